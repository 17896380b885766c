// The panel driver: a 240 x 320 ST7789 panel on SPI channel 0.
//
// The driver works in the panel's native coordinates (240 columns, 320
// rows) and keeps no variables: its state is the level of the chip-select
// and data/command lines and the panel's own command state.
#ifndef LCD_2INCH_H
#define LCD_2INCH_H

#include <cstdint>
#include <initializer_list>

#include "lcd_pins.h"
#include "st7789_commands.h"


// Opt-in build settings for frames faster than the demo's (CMake's
// LCD_SPI_SPEED and LCD_ROWS_PER_TRANSFER): the SPI clock in Hz, and how
// many native rows go out in one transfer. The defaults, 4 MHz and one row,
// are the program's own wire.
#ifndef LCD_SPI_SPEED_HZ
#define LCD_SPI_SPEED_HZ 4000000
#endif
#ifndef LCD_ROWS_PER_TRANSFER
#define LCD_ROWS_PER_TRANSFER 1
#endif

constexpr int LCD_SPI_CHANNEL = 0;
constexpr int LCD_SPI_SPEED = LCD_SPI_SPEED_HZ;
constexpr int LCD_TRANSFER_ROWS = LCD_ROWS_PER_TRANSFER;
// Linux's spidev takes at most 4,096 bytes a transfer unless told more.
constexpr int LCD_MAX_TRANSFER_BYTES = 4096;
static_assert(LCD_SPI_SPEED > 0, "the SPI clock is a positive number of Hz");
static_assert(LCD_TRANSFER_ROWS >= 1 && LCD_TRANSFER_ROWS * 480 <= LCD_MAX_TRANSFER_BYTES,
              "rows per transfer: 1 to 8, at most 4,096 bytes a transfer");

// One command of the power-up and its parameters; the count is the list's
// own.
struct Lcd_Command {
    uint8_t command;
    std::initializer_list<uint8_t> parameters;
};

// The power-up sequence that Lcd_Init sends after the reset, in this order
// and with no waits between its commands. It is here rather than in the
// driver's source so that a host tool reads the very table the driver sends
// without linking the driver (tools/mipi_dbi makes the Linux kernel's panel
// firmware from it).
inline constexpr Lcd_Command Lcd_Power_Up[] = {
    {MADCTL, {0x00}},  // rows top to bottom, columns left to right, RGB
    {COLMOD, {0x05}},  // 16 bits a pixel on the serial interface
    {INVON, {}},  // this IPS glass shows true colours inverted
    {CASET, {0x00, 0x00, 0x01, 0x3F}},
    {RASET, {0x00, 0x00, 0x00, 0xEF}},
    {PORCTRL, {0x0C, 0x0C, 0x00, 0x33, 0x33}},
    {GCTRL, {0x35}},
    {VCOMS, {0x1F}},
    {LCMCTRL, {0x2C}},
    {VDVVRHEN, {0x01}},
    {VRHS, {0x12}},
    {VDVS, {0x20}},
    {FRCTRL2, {0x0F}},
    {PWCTRL1, {0xA4, 0xA1}},
    {PVGAMCTRL, {0xD0, 0x08, 0x11, 0x08, 0x0C, 0x15, 0x39, 0x33, 0x50, 0x36, 0x13, 0x14, 0x29, 0x2D}},
    {NVGAMCTRL, {0xD0, 0x08, 0x10, 0x08, 0x06, 0x06, 0x39, 0x44, 0x51, 0x0B, 0x16, 0x14, 0x2F, 0x31}},
    {INVON, {}},
    {SLPOUT, {}},
    {DISPON, {}},  // right after SLPOUT: the panel tolerates it
};

// Sets up the board, pulses reset and sends the power-up sequence. Leaves
// chip select and data/command low.
void Lcd_Init(void);

// Lcd_Init for programs that want to know whether the board answered: the
// same set-up and lines, then 0 after the power-up; or -1, with nothing sent
// to the panel, when the board's set-up (wiringPiSetup) or the SPI set-up
// failed.
int Lcd_Init_status(void);

// Prints "Init gpio for wiringpi\r", sets up wiringPi (on failure prints
// "wiringPi lib init failed! \r" and goes on), the four pins, SPI channel 0
// at LCD_SPI_SPEED (4 MHz) and the backlight at 80 %.
void Lcd_Gpio_Init(void);

// Sends the whole frame buffer: the full window, then 320 rows of 480
// bytes, one transfer a row (or LCD_TRANSFER_ROWS rows, the last transfer
// taking what is left). The buffer is left as it was. Leaves chip select low and
// data/command high.
void Display(const uint16_t *frame);

// Fills the whole panel with `colour` without touching the frame buffer.
void Lcd_Clear(uint16_t colour);

// One pixel straight to the panel at native (x, y).
void Draw_Point(uint16_t x, uint16_t y, uint16_t colour);

// Opens a memory write on columns x_start to x_end - 1 and rows y_start to
// y_end - 1 (ends exclusive). Chip select stays low.
void Set_Window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end);

// Opens a memory write on the one pixel (x, y).
void Set_Cursor(uint16_t x, uint16_t y);

// Sends a 16-bit value as data, high byte first, in a selection of its own.
void Spi_write_word(uint16_t value);

// The backlight's brightness in percent, on the soft PWM that the set-up
// creates over a range of 100 steps: 0 is off, 100 fully on (the set-up's
// own level is 80). Values above 100 are taken as 100. Call it after
// Lcd_Init, which sets the level back to 80.
void Lcd_Set_Backlight(uint8_t percent);

// Puts the panel to sleep: display off (DISPOFF), sleep in (SLPIN), then
// the backlight off. The panel's memory is kept but no longer shown;
// Lcd_Init wakes it again, with its reset and power-up.
void Lcd_Sleep(void);

#endif
