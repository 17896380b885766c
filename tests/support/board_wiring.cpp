/*
 * Brings the board up through wiringPi and talks to the panel, setting the data/command line
 * before each transfer.
 */
#include "support/board_wiring.h"

#include <initializer_list>

#include "board_io.h"

using namespace panel_pins;

void wire_up_board()
{
    wiringPiSetup();
    for (int pin : {CS, RST, DC, BL})
        pinMode(pin, BOARD_OUTPUT);
    wiringPiSPISetup(SPI_CHANNEL, SPI_SPEED);
    softPwmCreate(BL, 0, 100);
    softPwmWrite(BL, 80);
    digitalWrite(RST, 1);
}

// Takes the bytes by value because the SPI call writes what it receives back over the buffer it
// sends.
int panel_send(bool dc, std::vector<uint8_t> bytes)
{
    digitalWrite(DC, dc);
    return wiringPiSPIDataRW(SPI_CHANNEL, bytes.data(), int(bytes.size()));
}

void panel_send(const WireSteps &steps)
{
    for (const WireStep &step : steps) {
        panel_send(false, {step.command});
        if (!step.parameters.empty())
            panel_send(true, step.parameters);
    }
}

void open_panel_window(int xs, int xe, int ys, int ye)
{
    panel_send(PANEL_AWAKE + panel_window(xs, xe, ys, ye));
    // Raised here so that pixels count as data even when the last step had no parameters.
    digitalWrite(DC, 1);
}
