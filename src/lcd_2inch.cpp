// The panel driver's calls: the demo's layer over one panel object on the
// bus of wiringPi's eight calls, with the demo's lines and levels.
#include "lcd_2inch.h"
#include "lcd_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lcd2inch/wiring_bus.hpp"
#include "lcd_gui.h"

namespace {

constexpr int BACKLIGHT_LEVEL = 80;
constexpr uint8_t BACKLIGHT_FULL = 100;
constexpr std::size_t PANEL_BYTES = FRAME_BYTES;
static_assert(LCD_MAX_TRANSFER_BYTES == int(lcd2inch::MAX_TRANSFER_BYTES),
              "the build's rows a transfer fit what the panel sends in one");

// The SPI clock of the next Lcd_Init.
uint32_t spi_speed = LCD_SPI_SPEED;

// The one panel of the demo's calls: the first module's lines, chip select
// left low after a command as the demo has always left it.
struct Demo_panel {
    lcd2inch::Wiring_bus bus{{LCD_CS, LCD_DC, LCD_RST, LCD_BL, LCD_SPI_CHANNEL},
                             lcd2inch::Wiring_bus::Selection::demo};
    lcd2inch::Panel_driver driver{bus, lcd2inch::default_model(), uint32_t(LCD_SPI_SPEED),
                                  LCD_TRANSFER_ROWS};
};

Demo_panel &demo()
{
    static Demo_panel panel;
    return panel;
}

// A frame of the panel's 240 x 320 entries, high byte first.
lcd2inch::Surface frame_surface(const uint16_t *frame)
{
    lcd2inch::Surface s;
    s.buffer = const_cast<uint16_t *>(frame);
    s.stride = NATIVE_WIDTH;
    s.native_width = s.width = NATIVE_WIDTH;
    s.native_height = s.height = NATIVE_HEIGHT;
    s.format = lcd2inch::Pixel_format::rgb565_wire;
    return s;
}

// The board's set-up, the pins, SPI and the backlight; -1 when the board's
// own set-up or the SPI set-up failed (each is still followed by the rest).
int set_up_board(void)
{
    Demo_panel &panel = demo();
    int status = 0;
    panel.driver.forget();
    Lcd_line("Init gpio for wiringpi\r");
    if (!panel.bus.start_board()) {
        Lcd_line("wiringPi lib init failed! \r");
        status = -1;
    }
    if (!panel.bus.start_link(spi_speed))
        status = -1;
    panel.bus.set_backlight(BACKLIGHT_LEVEL);
    return status;
}

void say_copy_failure(void)
{
    if (demo().driver.take_copy_failure())
        fprintf(stderr,
                "Display_changes: no memory for the %zu-byte copy of the glass; sending "
                "whole frames\n",
                PANEL_BYTES);
}

}  // namespace

int Lcd_Find_Changes(const uint16_t *frame, uint16_t *copy, Lcd_Window *windows)
{
    const std::vector<lcd2inch::Window> found =
        lcd2inch::find_changes(frame, NATIVE_WIDTH, copy, NATIVE_WIDTH, NATIVE_HEIGHT, LCD_TRANSFER_ROWS);
    // Unchanged rows part the runs, so there are at most half as many runs
    // as rows, and a run gives one window or two.
    static_assert(LCD_MAX_WINDOWS >= (NATIVE_HEIGHT + 1) / 2 * 2, "room for every window");
    std::copy(found.begin(), found.end(), windows);
    return int(found.size());
}

uint32_t Lcd_Window_Bytes(const Lcd_Window *windows, int count)
{
    return lcd2inch::window_bytes(windows, size_t(count < 0 ? 0 : count));
}

void Lcd_Set_Copy_Allocator(void *(*allocate)(std::size_t bytes))
{
    demo().driver.set_copy_allocator(allocate);
}

void Lcd_Set_Speed(uint32_t hz)
{
    if (hz == 0 || hz > LCD_SPI_SPEED_MAX) {
        fprintf(stderr,
                "Lcd_Set_Speed: %u Hz refused: the SPI clock is 1 to %u Hz; it stays %u Hz\n",
                unsigned(hz), unsigned(LCD_SPI_SPEED_MAX), unsigned(spi_speed));
        return;
    }
    if (hz > LCD_SPI_WRITE_CYCLE_HZ)
        fprintf(stderr,
                "Lcd_Set_Speed: %u Hz taken, above the %u Hz of the controller's 16 ns write "
                "cycle\n",
                unsigned(hz), unsigned(LCD_SPI_WRITE_CYCLE_HZ));
    spi_speed = hz;
}

void Lcd_Gpio_Init(void)
{
    (void)set_up_board();
}

void Lcd_Init(void)
{
    Lcd_Gpio_Init();
    demo().driver.reset_and_power_up();
}

int Lcd_Init_status(void)
{
    if (set_up_board() < 0)
        return -1;
    demo().driver.reset_and_power_up();
    return 0;
}

void Set_Window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end)
{
    demo().driver.forget();
    demo().driver.open_window(x_start, y_start, x_end, y_end);
}

void Set_Cursor(uint16_t x, uint16_t y)
{
    demo().driver.forget();
    demo().driver.open_window(x, y, static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y + 1));
}

void Spi_write_word(uint16_t value)
{
    demo().driver.forget();
    demo().bus.demo_word(value);
}

void Display(const uint16_t *frame)
{
    (void)demo().driver.show(frame_surface(frame));
}

uint32_t Display_changes(const uint16_t *frame)
{
    const uint32_t bytes = demo().driver.show_changes(frame_surface(frame));
    say_copy_failure();
    return bytes;
}

void Lcd_Clear(uint16_t colour)
{
    demo().driver.clear(colour);
}

void Draw_Point(uint16_t x, uint16_t y, uint16_t colour)
{
    Set_Cursor(x, y);
    Spi_write_word(colour);
}

void Lcd_Set_Backlight(uint8_t percent)
{
    demo().bus.set_backlight(percent > BACKLIGHT_FULL ? BACKLIGHT_FULL : percent);
}

void Lcd_Sleep(void)
{
    demo().driver.sleep();
}
