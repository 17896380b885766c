// The panel driver: power-up, address windows and frame transfer over SPI.
#include "lcd_2inch.h"
#include "lcd_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board_io.h"

namespace {

constexpr int PANEL_COLUMNS = 240;
constexpr int PANEL_ROWS = 320;
constexpr int ROW_BYTES = PANEL_COLUMNS * 2;
constexpr std::size_t PANEL_BYTES = std::size_t(PANEL_ROWS) * ROW_BYTES;
// A window's CASET and RASET with two parameters each way, and RAMWR.
constexpr uint32_t WINDOW_BYTES = 11;
constexpr uint32_t WHOLE_PUSH_BYTES = WINDOW_BYTES + PANEL_BYTES;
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
// takes what is left): `rows` rows of `row_bytes`, row y read from
// first_row + y * row_step. A whole push and a window of changes go out by
// this one rule.
void send_rows(const unsigned char *first_row, int row_step, int row_bytes, int rows)
{
    unsigned char scratch[LCD_TRANSFER_ROWS * ROW_BYTES];
    digitalWrite(LCD_DC, BOARD_HIGH);
    for (int y = 0; y < rows; y += LCD_TRANSFER_ROWS) {
        const int count = rows - y < LCD_TRANSFER_ROWS ? rows - y : LCD_TRANSFER_ROWS;
        for (int i = 0; i < count; ++i)
            memcpy(scratch + i * row_bytes, first_row + (y + i) * row_step, row_bytes);
        (void)wiringPiSPIDataRW(LCD_SPI_CHANNEL, scratch, count * row_bytes);
    }
}

// Transfers of a window of `rows` rows.
uint32_t transfers_of(uint32_t rows)
{
    return (rows + LCD_TRANSFER_ROWS - 1) / LCD_TRANSFER_ROWS;
}

// The SPI clock of the next Lcd_Init.
uint32_t spi_speed = LCD_SPI_SPEED;

// What the driver last sent to the panel's memory, in the frame buffer's
// own layout, and whether the glass still holds it. Allocated at the first
// Display_changes and kept: a program that calls it once calls it often.
struct Free {
    void operator()(void *block) const { std::free(block); }
};
struct Glass_Copy {
    std::unique_ptr<uint16_t, Free> pixels;
    bool known = false;
    void *(*allocate)(std::size_t) = std::malloc;
    bool failure_said = false;
};
Glass_Copy glass_copy;

// The glass changed in a way the copy does not follow.
void forget_glass(void)
{
    glass_copy.known = false;
}

uint16_t *copy_of_glass(void)
{
    if (!glass_copy.pixels) {
        glass_copy.pixels.reset(static_cast<uint16_t *>(glass_copy.allocate(PANEL_BYTES)));
        if (!glass_copy.pixels && !glass_copy.failure_said) {
            fprintf(stderr,
                    "Display_changes: no memory for the %zu-byte copy of the glass; sending "
                    "whole frames\n",
                    PANEL_BYTES);
            glass_copy.failure_said = true;
        }
    }
    return glass_copy.pixels.get();
}

// The board's set-up, the pins, SPI and the backlight; -1 when the board's
// own set-up or the SPI set-up failed (each is still followed by the rest).
int set_up_board(void)
{
    int status = 0;
    forget_glass();
    Lcd_line("Init gpio for wiringpi\r");
    if (wiringPiSetup() < 0) {
        Lcd_line("wiringPi lib init failed! \r");
        status = -1;
    }

    pinMode(LCD_CS, BOARD_OUTPUT);
    pinMode(LCD_RST, BOARD_OUTPUT);
    pinMode(LCD_DC, BOARD_OUTPUT);
    pinMode(LCD_BL, BOARD_OUTPUT);

    if (wiringPiSPISetup(LCD_SPI_CHANNEL, static_cast<int>(spi_speed)) < 0)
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

void open_window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end)
{
    send_range(CASET, x_start, static_cast<uint16_t>(x_end - 1));
    send_range(RASET, y_start, static_cast<uint16_t>(y_end - 1));
    Spi_write_cmd(RAMWR);
}

void send_whole(const uint16_t *frame)
{
    open_window(0, 0, PANEL_COLUMNS, PANEL_ROWS);
    send_rows(reinterpret_cast<const unsigned char *>(frame), ROW_BYTES, ROW_BYTES, PANEL_ROWS);
}

// The cost rule of the windows, in bytes' worth of wire time. A window
// costs its 11 command and parameter bytes and 2 bytes a pixel, and each of
// its transfers TRANSFER_COST more: the 11 go out one transfer each, its
// rows LCD_TRANSFER_ROWS a transfer. On the Linux board a transfer is a
// system call and the spidev driver's set-up of a message, and each
// command or parameter byte two or three writes of the control lines
// besides: some microseconds on a Pi, that is 2 to 4 bytes at 4 MHz and 16
// to 32 at 32 MHz. K = 16 sits in that range: too small a K costs a few
// more windows, too large a few unchanged pixels sent again, and either
// error is small beside the pixels a good split saves. Finding, merging
// and splitting the windows all weigh them by this function alone.
constexpr uint32_t TRANSFER_COST = 16;
uint32_t window_cost(uint32_t columns, uint32_t rows)
{
    return WINDOW_BYTES + 2 * columns * rows + TRANSFER_COST * (WINDOW_BYTES + transfers_of(rows));
}

// Inclusive bounds, as the finding works with them.
struct Box {
    int x0, x1, y0, y1;
};

uint32_t box_cost(const Box &box)
{
    return window_cost(uint32_t(box.x1 - box.x0 + 1), uint32_t(box.y1 - box.y0 + 1));
}

Box bounding(const Box &a, const Box &b)
{
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.x1 > b.x1 ? a.x1 : b.x1, a.y0 < b.y0 ? a.y0 : b.y0,
            a.y1 > b.y1 ? a.y1 : b.y1};
}

// A row's first and last changed columns; first > last when it is the same.
struct Row_Change {
    int first, last;
};

// memcmp finds the unchanged rows, most of them in a program's frame, at
// memory speed; a changed row is searched from both ends, which for a row
// that changed all over stops at once.
Row_Change row_change(const uint16_t *now, const uint16_t *was)
{
    if (memcmp(now, was, ROW_BYTES) == 0)
        return {1, 0};
    int first = 0;
    while (now[first] == was[first])
        ++first;
    int last = PANEL_COLUMNS - 1;
    while (now[last] == was[last])
        --last;
    return {first, last};
}

class Change_Finder {
public:
    Change_Finder(const uint16_t *frame, const uint16_t *copy) : frame_(frame), copy_(copy) {}

    bool column_same(int x, int y0, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            if (frame_[y * PANEL_COLUMNS + x] != copy_[y * PANEL_COLUMNS + x])
                return false;
        return true;
    }

    // The run split in two at its widest unchanged gap of columns, when
    // two windows cost less than one; else the run whole. Splitting saves
    // the gap's pixels and pays one window's fixed cost, so only a gap
    // wider than `least` pays; every such gap holds a column at a multiple
    // of `least` from the run's first, and only those columns are probed.
    int split(const Box &run, Box pieces[2]) const
    {
        const uint32_t rows = uint32_t(run.y1 - run.y0 + 1);
        const uint32_t fixed = window_cost(0, rows);
        const int least = int(fixed / (window_cost(1, rows) - fixed)) + 1;
        int gap_first = 0, gap_last = -1;
        for (int x = run.x0 + least; x < run.x1; x += least) {
            if (!column_same(x, run.y0, run.y1))
                continue;
            int first = x, last = x;
            while (first - 1 > run.x0 && column_same(first - 1, run.y0, run.y1))
                --first;
            while (last + 1 < run.x1 && column_same(last + 1, run.y0, run.y1))
                ++last;
            if (last - first > gap_last - gap_first) {
                gap_first = first;
                gap_last = last;
            }
            x = last;
        }
        const Box left{run.x0, gap_first - 1, run.y0, run.y1};
        const Box right{gap_last + 1, run.x1, run.y0, run.y1};
        if (gap_last >= gap_first && box_cost(left) + box_cost(right) < box_cost(run)) {
            pieces[0] = left;
            pieces[1] = right;
            return 2;
        }
        pieces[0] = run;
        return 1;
    }

private:
    const uint16_t *frame_;
    const uint16_t *copy_;
};

// A window joins the one before it when one window over both costs no
// more than the two.
void add_window(Box box, Box *boxes, int &count)
{
    if (count > 0) {
        const Box merged = bounding(boxes[count - 1], box);
        if (box_cost(merged) <= box_cost(boxes[count - 1]) + box_cost(box)) {
            boxes[count - 1] = merged;
            return;
        }
    }
    boxes[count++] = box;
}

uint32_t send_windows(const uint16_t *frame, const Lcd_Window *windows, int count)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(frame);
    for (int i = 0; i < count; ++i) {
        const Lcd_Window &w = windows[i];
        open_window(w.x_start, w.y_start, w.x_end, w.y_end);
        send_rows(bytes + (w.y_start * PANEL_COLUMNS + w.x_start) * 2, ROW_BYTES,
                  (w.x_end - w.x_start) * 2, w.y_end - w.y_start);
    }
    return Lcd_Window_Bytes(windows, count);
}

}  // namespace

// Unchanged rows part the runs, so there are at most half as many runs as
// rows, and a run gives one window or two.
static_assert(LCD_MAX_WINDOWS >= (PANEL_ROWS + 1) / 2 * 2, "room for every window");

int Lcd_Find_Changes(const uint16_t *frame, uint16_t *copy, Lcd_Window *windows)
{
    Row_Change rows[PANEL_ROWS];
    for (int y = 0; y < PANEL_ROWS; ++y)
        rows[y] = row_change(frame + y * PANEL_COLUMNS, copy + y * PANEL_COLUMNS);

    const Change_Finder finder(frame, copy);
    Box boxes[LCD_MAX_WINDOWS];
    int count = 0;
    for (int y = 0; y < PANEL_ROWS;) {
        if (rows[y].first > rows[y].last) {
            ++y;
            continue;
        }
        Box run{rows[y].first, rows[y].last, y, y};
        for (++y; y < PANEL_ROWS && rows[y].first <= rows[y].last; ++y) {
            run.x0 = rows[y].first < run.x0 ? rows[y].first : run.x0;
            run.x1 = rows[y].last > run.x1 ? rows[y].last : run.x1;
            run.y1 = y;
        }
        Box pieces[2];
        const int made = finder.split(run, pieces);
        for (int i = 0; i < made; ++i)
            add_window(pieces[i], boxes, count);
    }

    for (int y = 0; y < PANEL_ROWS; ++y)
        if (rows[y].first <= rows[y].last)
            memcpy(copy + y * PANEL_COLUMNS + rows[y].first, frame + y * PANEL_COLUMNS + rows[y].first,
                   size_t(rows[y].last - rows[y].first + 1) * 2);
    for (int i = 0; i < count; ++i)
        windows[i] = {uint16_t(boxes[i].x0), uint16_t(boxes[i].y0), uint16_t(boxes[i].x1 + 1),
                      uint16_t(boxes[i].y1 + 1)};
    return count;
}

uint32_t Lcd_Window_Bytes(const Lcd_Window *windows, int count)
{
    uint32_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += WINDOW_BYTES + 2u * uint32_t(windows[i].x_end - windows[i].x_start) *
                                    uint32_t(windows[i].y_end - windows[i].y_start);
    return bytes;
}

void Lcd_Set_Copy_Allocator(void *(*allocate)(std::size_t bytes))
{
    glass_copy.pixels.reset();
    glass_copy.known = false;
    glass_copy.allocate = allocate ? allocate : std::malloc;
    glass_copy.failure_said = false;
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
    forget_glass();
    open_window(x_start, y_start, x_end, y_end);
}

void Set_Cursor(uint16_t x, uint16_t y)
{
    forget_glass();
    send_range(CASET, x, x);
    send_range(RASET, y, y);
    Spi_write_cmd(RAMWR);
}

void Spi_write_word(uint16_t value)
{
    forget_glass();
    digitalWrite(LCD_CS, BOARD_LOW);
    digitalWrite(LCD_DC, BOARD_HIGH);
    send_byte(static_cast<uint8_t>(value >> 8));
    send_byte(static_cast<uint8_t>(value & 0xFF));
    digitalWrite(LCD_CS, BOARD_HIGH);
}

void Display(const uint16_t *frame)
{
    send_whole(frame);
    if (glass_copy.pixels) {
        memcpy(glass_copy.pixels.get(), frame, PANEL_BYTES);
        glass_copy.known = true;
    }
}

uint32_t Display_changes(const uint16_t *frame)
{
    uint16_t *copy = copy_of_glass();
    if (!copy || !glass_copy.known) {
        Display(frame);
        return WHOLE_PUSH_BYTES;
    }
    Lcd_Window windows[LCD_MAX_WINDOWS];
    const int count = Lcd_Find_Changes(frame, copy, windows);
    return send_windows(frame, windows, count);
}

void Lcd_Clear(uint16_t colour)
{
    unsigned char row[ROW_BYTES];
    for (int i = 0; i < ROW_BYTES; i += 2) {
        row[i] = static_cast<unsigned char>(colour >> 8);
        row[i + 1] = static_cast<unsigned char>(colour & 0xFF);
    }
    open_window(0, 0, PANEL_COLUMNS, PANEL_ROWS);
    // The same row for every transfer: send_rows refills its scratch copy
    // before each one.
    send_rows(row, 0, ROW_BYTES, PANEL_ROWS);
    if (glass_copy.pixels) {
        auto *copy = reinterpret_cast<unsigned char *>(glass_copy.pixels.get());
        for (int y = 0; y < PANEL_ROWS; ++y)
            memcpy(copy + y * ROW_BYTES, row, ROW_BYTES);
        glass_copy.known = true;
    }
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
    forget_glass();
    Spi_write_cmd(DISPOFF);
    Spi_write_cmd(SLPIN);
    softPwmWrite(LCD_BL, 0);
}
