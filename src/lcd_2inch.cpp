// The panel driver: power-up, address windows and frame transfer over SPI.
#include "lcd_2inch.h"

#include <cstdio>
#include <cstring>

#include "board_io.h"

namespace {

// ST7789 command bytes of the address window; the power-up's are in its
// table in lcd_2inch.h.
enum : uint8_t {
    CASET = 0x2A,
    RASET = 0x2B,
    RAMWR = 0x2C,
};

constexpr int PANEL_COLUMNS = 240;
constexpr int PANEL_ROWS = 320;
constexpr int ROW_BYTES = PANEL_COLUMNS * 2;
constexpr int RESET_WAIT_MS = 100;
constexpr int BACKLIGHT_RANGE = 100;
constexpr int BACKLIGHT_LEVEL = 80;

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
// transfer is full duplex and overwrites what it sends, so each row leaves
// from a scratch copy.
void send_rows(const unsigned char *first_row, int row_step)
{
    unsigned char row[ROW_BYTES];
    digitalWrite(LCD_DC, BOARD_HIGH);
    for (int y = 0; y < PANEL_ROWS; ++y) {
        memcpy(row, first_row + y * row_step, ROW_BYTES);
        (void)wiringPiSPIDataRW(LCD_SPI_CHANNEL, row, ROW_BYTES);
    }
}

}  // namespace

void Lcd_Gpio_Init(void)
{
    puts("Init gpio for wiringpi\r");
    if (wiringPiSetup() < 0)
        puts("wiringPi lib init failed! \r");

    pinMode(LCD_CS, BOARD_OUTPUT);
    pinMode(LCD_RST, BOARD_OUTPUT);
    pinMode(LCD_DC, BOARD_OUTPUT);
    pinMode(LCD_BL, BOARD_OUTPUT);

    (void)wiringPiSPISetup(LCD_SPI_CHANNEL, LCD_SPI_SPEED);

    (void)softPwmCreate(LCD_BL, 0, BACKLIGHT_RANGE);
    softPwmWrite(LCD_BL, BACKLIGHT_LEVEL);
}

void Lcd_Init(void)
{
    Lcd_Gpio_Init();
    Lcd_Reset();
    for (const Lcd_Command &step : Lcd_Power_Up) {
        Spi_write_cmd(step.command);
        for (uint8_t parameter : step.parameters)
            Spi_write_data(parameter);
    }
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
