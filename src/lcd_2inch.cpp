// The panel driver: power-up, address windows and frame transfer over SPI.
#include "lcd_2inch.h"
#include "lcd_lines.h"

#include <cstdio>
#include <cstring>

#include "board_io.h"

namespace {

constexpr int PANEL_COLUMNS = 240;
constexpr int PANEL_ROWS = 320;
constexpr int ROW_BYTES = PANEL_COLUMNS * 2;
constexpr int RESET_WAIT_MS = 100;
constexpr int BACKLIGHT_RANGE = 100;
constexpr int BACKLIGHT_LEVEL = 80;
static_assert(BACKLIGHT_RANGE == 100, "Lcd_Set_Backlight's percent is the PWM's value");

void send_byte(uint8_t value)
{
    unsigned char byte = value;
    (void)wiringPiSPIDataRW(LCD_SPI_CHANNEL, &byte, 1);
}

// A command leaves chip select low, so that a memory write goes on over the
// data bytes that follow it.
void Spi_write_cmd(uint8_t command)
{
    digitalWrite(LCD_CS, BOARD_LOW);
    digitalWrite(LCD_DC, BOARD_LOW);
    send_byte(command);
}

// Each parameter byte goes out in a selection of its own; the rise of chip
// select pauses the link without ending the command.
void Spi_write_data(uint8_t parameter)
{
    digitalWrite(LCD_CS, BOARD_LOW);
    digitalWrite(LCD_DC, BOARD_HIGH);
    send_byte(parameter);
    digitalWrite(LCD_CS, BOARD_HIGH);
}

void send_range(uint8_t command, uint16_t first, uint16_t last)
{
    Spi_write_cmd(command);
    Spi_write_data(static_cast<uint8_t>(first >> 8));
    Spi_write_data(static_cast<uint8_t>(first & 0xFF));
    Spi_write_data(static_cast<uint8_t>(last >> 8));
    Spi_write_data(static_cast<uint8_t>(last & 0xFF));
}

// The reset line is not raised before the pulse: the board holds every
// output low from set-up on, which already keeps the panel in reset.
void Lcd_Reset(void)
{
    digitalWrite(LCD_CS, BOARD_HIGH);
    delay(RESET_WAIT_MS);
    digitalWrite(LCD_RST, BOARD_LOW);
    delay(RESET_WAIT_MS);
    digitalWrite(LCD_RST, BOARD_HIGH);
    delay(RESET_WAIT_MS);
}

// The bulk transfers go out in the selection that RAMWR left open. A
// transfer is full duplex and overwrites what it sends, so rows leave from
// a scratch copy, LCD_TRANSFER_ROWS of them at a time (the last transfer
// takes what is left); row y is read from first_row + y * row_step.
void send_rows(const unsigned char *first_row, int row_step)
{
    unsigned char rows[LCD_TRANSFER_ROWS * ROW_BYTES];
    digitalWrite(LCD_DC, BOARD_HIGH);
    for (int y = 0; y < PANEL_ROWS; y += LCD_TRANSFER_ROWS) {
        const int count = PANEL_ROWS - y < LCD_TRANSFER_ROWS ? PANEL_ROWS - y : LCD_TRANSFER_ROWS;
        for (int i = 0; i < count; ++i)
            memcpy(rows + i * ROW_BYTES, first_row + (y + i) * row_step, ROW_BYTES);
        (void)wiringPiSPIDataRW(LCD_SPI_CHANNEL, rows, count * ROW_BYTES);
    }
}

// The board's set-up, the pins, SPI and the backlight; -1 when the board's
// own set-up or the SPI set-up failed (each is still followed by the rest).
int set_up_board(void)
{
    int status = 0;
    Lcd_line("Init gpio for wiringpi\r");
    if (wiringPiSetup() < 0) {
        Lcd_line("wiringPi lib init failed! \r");
        status = -1;
    }

    pinMode(LCD_CS, BOARD_OUTPUT);
    pinMode(LCD_RST, BOARD_OUTPUT);
    pinMode(LCD_DC, BOARD_OUTPUT);
    pinMode(LCD_BL, BOARD_OUTPUT);

    if (wiringPiSPISetup(LCD_SPI_CHANNEL, LCD_SPI_SPEED) < 0)
        status = -1;

    (void)softPwmCreate(LCD_BL, 0, BACKLIGHT_RANGE);
    softPwmWrite(LCD_BL, BACKLIGHT_LEVEL);
    return status;
}

void send_power_up(void)
{
    Lcd_Reset();
    for (const Lcd_Command &step : Lcd_Power_Up) {
        Spi_write_cmd(step.command);
        for (uint8_t parameter : step.parameters)
            Spi_write_data(parameter);
    }
}

}  // namespace

void Lcd_Gpio_Init(void)
{
    (void)set_up_board();
}

void Lcd_Init(void)
{
    Lcd_Gpio_Init();
    send_power_up();
}

int Lcd_Init_status(void)
{
    if (set_up_board() < 0)
        return -1;
    send_power_up();
    return 0;
}

void Set_Window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end)
{
    send_range(CASET, x_start, static_cast<uint16_t>(x_end - 1));
    send_range(RASET, y_start, static_cast<uint16_t>(y_end - 1));
    Spi_write_cmd(RAMWR);
}

void Set_Cursor(uint16_t x, uint16_t y)
{
    send_range(CASET, x, x);
    send_range(RASET, y, y);
    Spi_write_cmd(RAMWR);
}

void Spi_write_word(uint16_t value)
{
    digitalWrite(LCD_CS, BOARD_LOW);
    digitalWrite(LCD_DC, BOARD_HIGH);
    send_byte(static_cast<uint8_t>(value >> 8));
    send_byte(static_cast<uint8_t>(value & 0xFF));
    digitalWrite(LCD_CS, BOARD_HIGH);
}

void Display(const uint16_t *frame)
{
    Set_Window(0, 0, PANEL_COLUMNS, PANEL_ROWS);
    send_rows(reinterpret_cast<const unsigned char *>(frame), ROW_BYTES);
}

void Lcd_Clear(uint16_t colour)
{
    unsigned char row[ROW_BYTES];
    for (int i = 0; i < ROW_BYTES; i += 2) {
        row[i] = static_cast<unsigned char>(colour >> 8);
        row[i + 1] = static_cast<unsigned char>(colour & 0xFF);
    }
    Set_Window(0, 0, PANEL_COLUMNS, PANEL_ROWS);
    // The same row for every transfer: send_rows refills its scratch copy
    // before each one.
    send_rows(row, 0);
}

void Draw_Point(uint16_t x, uint16_t y, uint16_t colour)
{
    Set_Cursor(x, y);
    Spi_write_word(colour);
}

void Lcd_Set_Backlight(uint8_t percent)
{
    softPwmWrite(LCD_BL, percent > BACKLIGHT_RANGE ? BACKLIGHT_RANGE : percent);
}

void Lcd_Sleep(void)
{
    Spi_write_cmd(DISPOFF);
    Spi_write_cmd(SLPIN);
    softPwmWrite(LCD_BL, 0);
}
