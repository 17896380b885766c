// The panel driver: a 240 x 320 ST7789 panel on SPI channel 0.
//
// These calls are the demo's own, a layer over one panel object
// (lcd2inch/panel_driver.hpp) on the bus of wiringPi's eight calls
// (lcd2inch/wiring_bus.hpp), with the demo's lines and levels. The driver
// works in the panel's native coordinates (240 columns, 320 rows). Besides the levels of the chip-select and data/command lines and
// the panel's own command state it keeps two things: the SPI clock that
// the next Lcd_Init asks of the board (Lcd_Set_Speed), and, once a program
// has called Display_changes, a copy of what it last sent to the panel's
// memory, so that the next Display_changes sends only what differs.
#ifndef LCD_2INCH_H
#define LCD_2INCH_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lcd2inch/model.hpp"
#include "lcd2inch/panel_driver.hpp"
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
using Lcd_Command = lcd2inch::Command_step;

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
// at the clock Lcd_Set_Speed chose (LCD_SPI_SPEED, 4 MHz, unless told) and
// the backlight at 80 %.
void Lcd_Gpio_Init(void);

// The highest SPI clock the controller is specified for: its serial write
// cycle is at least 16 ns.
constexpr uint32_t LCD_SPI_WRITE_CYCLE_HZ = 62500000;
// wiringPi takes the clock as an int.
constexpr uint32_t LCD_SPI_SPEED_MAX = 2147483647;

// The SPI clock in Hz that Lcd_Init asks of the board, from the next
// Lcd_Init on (default LCD_SPI_SPEED). 1 to 2,147,483,647 Hz; 0, or more
// than 2,147,483,647, is refused with one line on standard error, keeping
// the clock there was.
// Above 62.5 MHz the clock is taken, with one line on standard error saying
// that the controller is not specified for it. The Pi's kernel rounds the
// clock down to what its divider gives (see the README).
void Lcd_Set_Speed(uint32_t hz);

// Sends the whole frame buffer: the full window, then 320 rows of 480
// bytes, one transfer a row (or LCD_TRANSFER_ROWS rows, the last transfer
// taking what is left). The buffer is left as it was. Leaves chip select low and
// data/command high.
void Display(const uint16_t *frame);

// Sends only what differs from what the panel's memory holds, and returns
// the bytes it put on the wire: commands, parameters and pixels. Each
// window of changes goes out as Set_Window and its rows, with data/command
// high, LCD_TRANSFER_ROWS of the window's rows a transfer as Display sends
// them. Nothing changed: nothing is sent, not even a window, and the result
// is 0 (the stand-in makes a frame only when pixels arrived, so such a
// push makes none). The first call allocates the driver's copy of the
// glass (153,600 bytes); if that fails it sends the whole frame as Display
// does, says so once on standard error, and tries again at the next call.
// The whole frame goes out too after Lcd_Init or Lcd_Sleep, and after the
// program itself called Draw_Point, Set_Cursor, Spi_write_word or
// Set_Window, which change the glass behind the copy's back. Display and
// Lcd_Clear keep the copy up to date. Bytes a program sends with
// wiringPiSPIDataRW itself cannot be seen: after them, call Display once.
// Leaves chip select low and data/command high when it sent anything.
uint32_t Display_changes(const uint16_t *frame);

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
// Lcd_Init wakes it again, with its reset and power-up. The driver no
// longer knows the glass: the next Display_changes sends the whole frame.
void Lcd_Sleep(void);

// What Display_changes does before it sends, for tests and benchmarks: a
// window is columns x_start to x_end - 1, rows y_start to y_end - 1, as
// Set_Window takes them.
using Lcd_Window = lcd2inch::Window;
// Runs of changed rows are separated by unchanged ones, and each gives at
// most two windows.
constexpr int LCD_MAX_WINDOWS = 320;
// Compares `frame` with `copy` (both 240 x 320 entries), writes the windows
// that carry every difference, top to bottom, and brings `copy` up to
// `frame`; returns how many windows there are (0: nothing differs).
int Lcd_Find_Changes(const uint16_t *frame, uint16_t *copy, Lcd_Window *windows);
// The bytes Display_changes puts on the wire for those windows.
uint32_t Lcd_Window_Bytes(const Lcd_Window *windows, int count);

// For tests: how the copy of the glass is allocated from now on (null: the
// standard malloc). The copy held is released first; what `allocate`
// returns is released with free.
void Lcd_Set_Copy_Allocator(void *(*allocate)(std::size_t bytes));

#endif
