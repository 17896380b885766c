#include "support/board_wiring.h"

#include <initializer_list>

#include "board_io.h"
#include "lcd_2inch.h"

void wire_up_board()
{
    wiringPiSetup();
    for (int pin : {LCD_CS, LCD_RST, LCD_DC, LCD_BL})
        pinMode(pin, BOARD_OUTPUT);
    wiringPiSPISetup(LCD_SPI_CHANNEL, LCD_SPI_SPEED);
    softPwmCreate(LCD_BL, 0, 100);
    softPwmWrite(LCD_BL, 80);
    digitalWrite(LCD_RST, 1);
}
