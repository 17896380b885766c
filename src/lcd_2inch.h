// The panel driver: a 240 x 320 ST7789 panel on SPI channel 0.
//
// The driver works in the panel's native coordinates (240 columns, 320
// rows) and keeps no variables: its state is the level of the chip-select
// and data/command lines and the panel's own command state.
#ifndef LCD_2INCH_H
#define LCD_2INCH_H

#include <cstdint>
#include <initializer_list>

// Pins in wiringPi's numbering.
constexpr int LCD_CS = 10;   // chip select, low selects the panel
constexpr int LCD_RST = 3;   // reset, low holds the panel in reset
constexpr int LCD_DC = 6;    // data/command, low: command byte
constexpr int LCD_BL = 5;    // backlight, software PWM

constexpr int LCD_SPI_CHANNEL = 0;
constexpr int LCD_SPI_SPEED = 4000000;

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
    {0x36, {0x00}},  // MADCTL: rows top to bottom, columns left to right, RGB
    {0x3A, {0x05}},  // COLMOD: 16 bits a pixel on the serial interface
    {0x21, {}},      // INVON: this IPS glass shows true colours inverted
    {0x2A, {0x00, 0x00, 0x01, 0x3F}},            // CASET
    {0x2B, {0x00, 0x00, 0x00, 0xEF}},            // RASET
    {0xB2, {0x0C, 0x0C, 0x00, 0x33, 0x33}},      // PORCTRL
    {0xB7, {0x35}},                              // GCTRL
    {0xBB, {0x1F}},                              // VCOMS
    {0xC0, {0x2C}},                              // LCMCTRL
    {0xC2, {0x01}},                              // VDVVRHEN
    {0xC3, {0x12}},                              // VRHS
    {0xC4, {0x20}},                              // VDVS
    {0xC6, {0x0F}},                              // FRCTRL2
    {0xD0, {0xA4, 0xA1}},                        // PWCTRL1
    {0xE0, {0xD0, 0x08, 0x11, 0x08, 0x0C, 0x15, 0x39, 0x33, 0x50, 0x36, 0x13, 0x14, 0x29, 0x2D}},  // PVGAMCTRL
    {0xE1, {0xD0, 0x08, 0x10, 0x08, 0x06, 0x06, 0x39, 0x44, 0x51, 0x0B, 0x16, 0x14, 0x2F, 0x31}},  // NVGAMCTRL
    {0x21, {}},      // INVON
    {0x11, {}},      // SLPOUT
    {0x29, {}},      // DISPON, right after SLPOUT: the panel tolerates it
};

// Sets up the board, pulses reset and sends the power-up sequence. Leaves
// chip select and data/command low.
void Lcd_Init(void);

// Prints "Init gpio for wiringpi\r", sets up wiringPi (on failure prints
// "wiringPi lib init failed! \r" and goes on), the four pins, SPI channel 0
// at 4 MHz and the backlight at 80 %.
void Lcd_Gpio_Init(void);

// Sends the whole frame buffer: the full window, then 320 rows of 480
// bytes. The buffer is left as it was. Leaves chip select low and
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

#endif
