// A panel: power-up, address windows and frame transfer over its bus, and
// the windows of what changed.
#include "lcd2inch/panel_driver.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "st7789_commands.h"

namespace lcd2inch {

namespace {

// Transfers of a window of `rows` rows.
uint32_t transfers_of(uint32_t rows, uint32_t rows_per_transfer)
{
    return (rows + rows_per_transfer - 1) / rows_per_transfer;
}

// The cost rule of the windows, in bytes' worth of wire time. A window
// costs its 11 command and parameter bytes and 2 bytes a pixel, and each of
// its transfers TRANSFER_COST more: the 11 go out one transfer each on the
// demo's wire, its rows some rows a transfer. On the Linux board a
// transfer is a system call and the spidev driver's set-up of a message,
// and each command or parameter byte two or three writes of the control
// lines besides: some microseconds on a Pi, that is 2 to 4 bytes at 4 MHz
// and 16 to 32 at 32 MHz. K = 16 sits in that range: too small a K costs a
// few more windows, too large a few unchanged pixels sent again, and
// either error is small beside the pixels a good split saves. Finding,
// merging and splitting the windows all weigh them by this function alone.
constexpr uint32_t TRANSFER_COST = 16;

// The board's calls a window makes besides its rows' transfers, on the
// demo's bus (Wiring_bus::Selection::demo), which makes the most: 3
// commands of a transfer and 2 line writes each, 8 parameters of a
// transfer and 3 line writes each. A call costs the processor far more
// than its bytes, so many small windows can cost more than one whole
// push, whose calls are WINDOW_CALLS and a transfer a row: the windows
// found never make more calls than that (see find_changes).
constexpr uint32_t WINDOW_CALLS = 3 * (1 + 2) + 8 * (1 + 3);

// The rows of a window of `columns` that go out in one transfer: as many
// as make no more bytes than a whole push's transfer carries, its
// `rows_per_transfer` rows of `width` (a window's rows are one stream in
// the controller's memory write, so a transfer may end anywhere in them).
// A narrow window thus takes few transfers, each of them a call.
int rows_at_once(int columns, int width, int rows_per_transfer)
{
    return std::max(1, rows_per_transfer * width / std::max(columns, 1));
}

class Costs {
public:
    Costs(uint32_t rows_per_transfer, int width, uint32_t transfer_cost)
        : rows_per_transfer_(rows_per_transfer), width_(width), transfer_cost_(transfer_cost)
    {
    }
    uint64_t window(uint32_t columns, uint32_t rows) const
    {
        return WINDOW_BYTES + 2 * uint64_t(columns) * rows +
               uint64_t(transfer_cost_) * (WINDOW_BYTES + transfers(columns, rows));
    }
    uint32_t transfers(uint32_t columns, uint32_t rows) const
    {
        return transfers_of(rows, uint32_t(rows_at_once(int(columns), width_, int(rows_per_transfer_))));
    }

private:
    uint32_t rows_per_transfer_;
    int width_;
    uint32_t transfer_cost_;
};

// Inclusive bounds, as the finding works with them.
struct Box {
    int x0, x1, y0, y1;
};

uint64_t box_cost(const Costs &costs, const Box &box)
{
    return costs.window(uint32_t(box.x1 - box.x0 + 1), uint32_t(box.y1 - box.y0 + 1));
}

Box bounding(const Box &a, const Box &b)
{
    return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// A row's first and last changed columns; first > last when it is the same.
struct Row_change {
    int first, last;
};

// Rows are searched a block of entries at a time, GCC and clang comparing
// a block of a fixed size with vector compares in line (only equality is
// asked, so any byte order), and only the block where they differ is
// searched entry by entry.
constexpr int SCAN_BLOCK = 16;

bool block_same(const uint16_t *now, const uint16_t *was)
{
    return memcmp(now, was, SCAN_BLOCK * 2) == 0;
}

// The first column from `first` on where the two differ; there is one.
int first_difference(const uint16_t *now, const uint16_t *was, int first, int width)
{
    while (first + SCAN_BLOCK <= width && block_same(now + first, was + first))
        first += SCAN_BLOCK;
    while (now[first] == was[first])
        ++first;
    return first;
}

// The last column up to `last` where the two differ; there is one.
int last_difference(const uint16_t *now, const uint16_t *was, int last)
{
    while (last + 1 >= SCAN_BLOCK && block_same(now + last + 1 - SCAN_BLOCK, was + last + 1 - SCAN_BLOCK))
        last -= SCAN_BLOCK;
    while (now[last] == was[last])
        --last;
    return last;
}

// A row's two end entries tell at once where a row changed at either end
// begins or ends its change, and a frame changed all over is read no
// further before it is sent (a block compare of each end cost as much
// again as finding its one window). A row's first block tells a row
// changed near its start at once; memcmp finds the other unchanged rows,
// most of them in a program's frame, at memory speed; a changed row is
// searched from both ends.
Row_change row_change(const uint16_t *now, const uint16_t *was, int width)
{
    if (width <= 0)
        return {1, 0};
    const bool head_changed = now[0] != was[0], tail_changed = now[width - 1] != was[width - 1];
    if (!head_changed && !tail_changed) {
        const bool head_same = width < SCAN_BLOCK || block_same(now, was);
        if (head_same && memcmp(now, was, size_t(width) * 2) == 0)
            return {1, 0};
    }
    const int first = head_changed ? 0 : first_difference(now, was, 0, width);
    const int last = tail_changed ? width - 1 : last_difference(now, was, width - 1);
    return {first, last};
}

class Change_finder {
public:
    Change_finder(const uint16_t *frame, std::size_t stride, const uint16_t *copy, int width,
                  const Costs &costs)
        : frame_(frame), stride_(stride), copy_(copy), width_(width), costs_(costs)
    {
    }

    bool column_same(int x, int y0, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            if (frame_[size_t(y) * stride_ + size_t(x)] != copy_[size_t(y) * size_t(width_) + size_t(x)])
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
        const uint64_t fixed = costs_.window(0, rows);
        const uint64_t least_wide = fixed / (costs_.window(1, rows) - fixed) + 1;
        if (least_wide >= uint64_t(run.x1 - run.x0)) {
            pieces[0] = run;
            return 1;
        }
        const int least = int(least_wide);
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
        if (gap_last >= gap_first &&
            box_cost(costs_, left) + box_cost(costs_, right) < box_cost(costs_, run)) {
            pieces[0] = left;
            pieces[1] = right;
            return 2;
        }
        pieces[0] = run;
        return 1;
    }

private:
    const uint16_t *frame_;
    std::size_t stride_;
    const uint16_t *copy_;
    int width_;
    const Costs &costs_;
};

// A window joins the one before it when one window over both costs no
// more than the two.
void add_window(const Costs &costs, Box box, std::vector<Box> &boxes)
{
    if (!boxes.empty()) {
        const Box merged = bounding(boxes.back(), box);
        if (box_cost(costs, merged) <= box_cost(costs, boxes.back()) + box_cost(costs, box)) {
            boxes.back() = merged;
            return;
        }
    }
    boxes.push_back(box);
}

void send_range(Bus &bus, uint8_t command, uint16_t first, uint16_t last)
{
    const uint8_t parameters[4] = {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF),
                                   static_cast<uint8_t>(last >> 8), static_cast<uint8_t>(last & 0xFF)};
    bus.command(command, parameters, sizeof parameters);
}

// Each entry into the wire's order, high byte first, as it is copied: on
// a little-endian machine a canvas in its own order is swapped a lane at
// a time (GCC and clang vectorise the loop), on a big-endian one its order
// is the wire's already.
void copy_as_wire(uint8_t *out, const uint16_t *entries, int count, Pixel_format format)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    (void)format;  // the machine's order is the wire's
    const bool same = true;
#else
    const bool same = format == Pixel_format::rgb565_wire;
#endif
    if (same) {
        memcpy(out, entries, size_t(count) * 2);
        return;
    }
    // Blocks of one 16-byte vector: GCC at -O2 vectorises a loop of a
    // fixed length, while one whose count is known only at run time stays
    // at one entry a step (the benchmark bench/wire_swap.cpp found 8
    // entries the fastest block, at 1.3 x a memcpy of the frame).
    constexpr int BLOCK = 8;
    uint16_t swapped[BLOCK];
    int i = 0;
    for (; i + BLOCK <= count; i += BLOCK) {
        for (int k = 0; k < BLOCK; ++k)
            swapped[k] = static_cast<uint16_t>(entries[i + k] << 8 | entries[i + k] >> 8);
        memcpy(out + 2 * i, swapped, sizeof swapped);
    }
    for (; i < count; ++i) {
        const uint16_t one = static_cast<uint16_t>(entries[i] << 8 | entries[i] >> 8);
        memcpy(out + 2 * i, &one, sizeof one);
    }
}

// Each colour as the three bytes of 18-bit RGB666, each channel in a
// byte's top six bits, its 5-bit channels widened by repeating their top
// bit, as a controller itself widens 16-bit pixels.
void copy_as_rgb666(uint8_t *out, const uint16_t *entries, int count, Pixel_format format)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t colour = colour_of(format, entries[i]);
        const unsigned r5 = colour >> 11, g6 = colour >> 5 & 0x3F, b5 = colour & 0x1F;
        out[3 * i] = static_cast<uint8_t>((r5 << 1 | r5 >> 4) << 2);
        out[3 * i + 1] = static_cast<uint8_t>(g6 << 2);
        out[3 * i + 2] = static_cast<uint8_t>((b5 << 1 | b5 >> 4) << 2);
    }
}

}  // namespace

namespace {

// The windows of the changed rows, weighed by `costs`.
std::vector<Box> windows_of(const std::vector<Row_change> &rows, const Change_finder &finder,
                            const Costs &costs)
{
    const int height = int(rows.size());
    std::vector<Box> boxes;
    for (int y = 0; y < height;) {
        if (rows[size_t(y)].first > rows[size_t(y)].last) {
            ++y;
            continue;
        }
        Box run{rows[size_t(y)].first, rows[size_t(y)].last, y, y};
        for (++y; y < height && rows[size_t(y)].first <= rows[size_t(y)].last; ++y) {
            run.x0 = std::min(rows[size_t(y)].first, run.x0);
            run.x1 = std::max(rows[size_t(y)].last, run.x1);
            run.y1 = y;
        }
        Box pieces[2];
        const int made = finder.split(run, pieces);
        for (int i = 0; i < made; ++i)
            add_window(costs, pieces[i], boxes);
    }
    return boxes;
}

uint64_t calls_of(const std::vector<Box> &boxes, const Costs &costs)
{
    uint64_t calls = 0;
    for (const Box &box : boxes)
        calls += WINDOW_CALLS + costs.transfers(uint32_t(box.x1 - box.x0 + 1), uint32_t(box.y1 - box.y0 + 1));
    return calls;
}

// The weights of a transfer tried in turn, from the wire's own up to
// about what a call costs the processor in bytes' worth: on the stand-in
// and over the fake kernel a call and its locking take some 100 to 200 ns,
// what a thousand bytes of pixels take on their way to the panel's memory
// (bench/changes_shapes.cpp).
constexpr uint32_t TRANSFER_WEIGHTS[] = {TRANSFER_COST, 4 * TRANSFER_COST, 16 * TRANSFER_COST,
                                         64 * TRANSFER_COST};

}  // namespace

// The windows are weighed by the wire's cost rule. When they would make
// more of the board's calls than a whole push (scattered changes: a line
// of text across the canvas is a window a glyph in the panel's rows), they
// are weighed again with a transfer four times as heavy, up to what it
// costs the processor; and if that still makes more, one window takes
// them all. So a push of changes never makes more calls, nor sends more
// bytes, than a whole push, and sends few more bytes than the wire's rule
// would.
namespace {

// find_changes' windows, the copy left as it is.
std::vector<Window> changed_windows(const uint16_t *frame, std::size_t stride, const uint16_t *copy, int width,
                                    int height, int rows_per_transfer)
{
    const uint32_t per_transfer = uint32_t(std::max(rows_per_transfer, 1));
    std::vector<Row_change> rows(size_t(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = row_change(frame + size_t(y) * stride, copy + size_t(y) * size_t(width), width);

    const uint64_t whole_calls = WINDOW_CALLS + transfers_of(uint32_t(std::max(height, 0)), per_transfer);
    std::vector<Box> boxes;
    for (uint32_t weight : TRANSFER_WEIGHTS) {
        const Costs costs(per_transfer, width, weight);
        boxes = windows_of(rows, Change_finder(frame, stride, copy, width, costs), costs);
        if (calls_of(boxes, costs) <= whole_calls)
            break;
    }
    if (calls_of(boxes, Costs(per_transfer, width, 0)) > whole_calls) {
        Box all = boxes.front();
        for (const Box &box : boxes)
            all = bounding(all, box);
        boxes.assign(1, all);
    }
    std::vector<Window> windows;
    windows.reserve(boxes.size());
    for (const Box &box : boxes)
        windows.push_back({uint16_t(box.x0), uint16_t(box.y0), uint16_t(box.x1 + 1), uint16_t(box.y1 + 1)});
    return windows;
}

}  // namespace

// The windows hold every change, and outside them the frame is the copy
// already: the copy takes the windows.
std::vector<Window> find_changes(const uint16_t *frame, std::size_t stride, uint16_t *copy,
                                 int width, int height, int rows_per_transfer)
{
    std::vector<Window> windows = changed_windows(frame, stride, copy, width, height, rows_per_transfer);
    for (const Window &w : windows)
        for (int y = w.y_start; y < w.y_end; ++y)
            memcpy(copy + size_t(y) * size_t(width) + w.x_start, frame + size_t(y) * stride + w.x_start,
                   size_t(w.x_end - w.x_start) * 2);
    return windows;
}

uint32_t window_bytes(const Window *windows, std::size_t count)
{
    uint32_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += WINDOW_BYTES + 2u * uint32_t(windows[i].x_end - windows[i].x_start) *
                                    uint32_t(windows[i].y_end - windows[i].y_start);
    return bytes;
}

void Panel_driver::Free::operator()(void *block) const
{
    std::free(block);
}

Panel_driver::Panel_driver(Bus &bus, const Model &model, uint32_t clock_hz, int rows_per_transfer)
    : bus_(bus),
      model_(model),
      clock_hz_(clock_hz),
      width_(model.width),
      height_(model.height),
      offset_(model.offsets[0]),
      pixel_bytes_(model.wire == Wire_pixels::rgb666 ? 3 : 2),
      rows_asked_(rows_per_transfer),
      allocate_(std::malloc)
{
    // Either orientation's rows fit the scratch buffer.
    const int longest = std::max(model.width, model.height);
    scratch_.resize(size_t(std::max(rows_per_transfer, 1)) * size_t(pixel_bytes_) * size_t(longest));
    fit_rows();
}

// As many of the rows asked for as fit one transfer, whole rows of the
// glass as it is addressed.
void Panel_driver::fit_rows()
{
    const int row_bytes = std::max(pixel_bytes_ * width_, 1);
    const int fit = std::max(1, int(MAX_TRANSFER_BYTES) / row_bytes);
    rows_per_transfer_ = std::clamp(rows_asked_, 1, fit);
}

uint8_t Panel_driver::madctl_for(int rotation) const
{
    // The row's values hold its mounting already.
    return model_.madctl[rotation & 3];
}

void Panel_driver::turn(int rotation)
{
    rotation &= 3;
    const bool quarter = rotation == 1 || rotation == 3;
    width_ = quarter ? model_.height : model_.width;
    height_ = quarter ? model_.width : model_.height;
    offset_ = model_.offsets[rotation];
    fit_rows();
    const uint8_t bits = madctl_for(rotation);
    bus_.command(MADCTL, &bits, 1);
    // The copy's rows are the other orientation's now.
    copy_.reset();
    forget();
}

Result<void> Panel_driver::power_up(int backlight_percent)
{
    forget();
    if (Result<void> started = bus_.start(clock_hz_); !started)
        return started;
    bus_.set_backlight(backlight_percent);
    reset_and_power_up();
    return {};
}

// The reset line is not raised before the pulse: the board holds every
// output low from set-up on, which already keeps the panel in reset.
void Panel_driver::reset_and_power_up()
{
    forget();
    bus_.deselect();
    bus_.wait(model_.reset_wait_ms);
    bus_.set_reset(false);
    bus_.wait(model_.reset_wait_ms);
    bus_.set_reset(true);
    bus_.wait(model_.reset_wait_ms);
    // The sequence is the model's, checked where it was made: each command
    // holds its count of parameters.
    const std::vector<uint8_t> &bytes = model_.power_up;
    for (std::size_t at = 0; at + 2 <= bytes.size();) {
        const uint8_t command = bytes[at], count = bytes[at + 1];
        const uint8_t *parameters = bytes.data() + at + 2;
        if (at + 2 + count > bytes.size())
            break;
        if (command == POWER_UP_WAIT && count == 1)
            bus_.wait(parameters[0]);
        else
            bus_.command(command, parameters, count);
        at += 2 + size_t(count);
    }
}

void Panel_driver::open_window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end)
{
    // The glass's columns and rows, where its first lie in the memory.
    const auto moved = [](uint16_t at, uint16_t by) { return static_cast<uint16_t>(at + by); };
    send_range(bus_, CASET, moved(x_start, offset_.x), static_cast<uint16_t>(moved(x_end, offset_.x) - 1));
    send_range(bus_, RASET, moved(y_start, offset_.y), static_cast<uint16_t>(moved(y_end, offset_.y) - 1));
    bus_.command(RAMWR, nullptr, 0);
}

// The bulk transfers go out in the memory write the window opened. A
// transfer is full duplex and overwrites what it sends, so rows leave
// from the scratch buffer, rows_per_transfer_ of them at a time (the last
// transfer takes what is left): `rows` rows of `columns` entries, row y
// read from first + y * row_step. A whole push, a window of changes and a
// clear go out by this one rule.
bool Panel_driver::send_rows(const uint16_t *first, std::ptrdiff_t row_step, int columns, int rows,
                             Pixel_format format, int rows_a_transfer, uint16_t *keep_into)
{
    bool sent = true;
    const int at_once = rows_a_transfer > 0 ? rows_a_transfer : rows_per_transfer_;
    bus_.begin_pixels();
    for (int y = 0; y < rows; y += at_once) {
        const int count = std::min(rows - y, at_once);
        const size_t row_bytes = size_t(columns) * size_t(pixel_bytes_);
        for (int i = 0; i < count; ++i) {
            uint8_t *out = scratch_.data() + size_t(i) * row_bytes;
            const uint16_t *row = first + (y + i) * row_step;
            if (pixel_bytes_ == 3)
                copy_as_rgb666(out, row, columns, format);
            else
                copy_as_wire(out, row, columns, format);
            // While the row is in the cache.
            if (keep_into)
                memcpy(keep_into + size_t(y + i) * size_t(width_), row, size_t(columns) * 2);
        }
        if (!bus_.send_pixels(scratch_.data(), size_t(count) * row_bytes)) {
            ++failed_transfers_;
            sent = false;
        }
    }
    bus_.end_pixels();
    return sent;
}

uint16_t *Panel_driver::copy_of_glass()
{
    if (!copy_) {
        copy_.reset(static_cast<uint16_t *>(allocate_(size_t(width_) * height_ * 2)));
        if (!copy_ && !copy_failure_said_)
            copy_failed_ = true;
    }
    return copy_.get();
}

bool Panel_driver::take_copy_failure()
{
    if (!copy_failed_)
        return false;
    copy_failed_ = false;
    copy_failure_said_ = true;
    return true;
}

void Panel_driver::set_copy_allocator(void *(*allocate)(std::size_t bytes))
{
    copy_.reset();
    known_ = false;
    allocate_ = allocate ? allocate : std::malloc;
    copy_failed_ = false;
    copy_failure_said_ = false;
}

// The copy keeps the canvas's entries as they lie, in the canvas's own
// format: it is only ever compared with the same canvas's.
void Panel_driver::keep(const Surface &canvas)
{
    if (!copy_)
        return;
    for (int y = 0; y < height_; ++y)
        memcpy(copy_.get() + size_t(y) * width_, canvas.buffer + size_t(y) * canvas.stride,
               size_t(width_) * 2);
    copy_format_ = canvas.format;
    known_ = true;
}

bool Panel_driver::show(const Surface &canvas, Keep keep_copy)
{
    if (keep_copy == Keep::always)
        copy_of_glass();
    open_window(0, 0, width_, height_);
    const bool sent = send_rows(canvas.buffer, std::ptrdiff_t(canvas.stride), width_,
                                height_, canvas.format);
    keep(canvas);
    return sent;
}

uint32_t Panel_driver::show_changes(const Surface &canvas)
{
    uint16_t *copy = copy_of_glass();
    if (!copy || !known_ || canvas.format != copy_format_) {
        show(canvas);
        return WINDOW_BYTES + uint32_t(width_) * height_ * uint32_t(pixel_bytes_);
    }
    // The copy takes each window's rows as they are sent.
    const std::vector<Window> windows =
        changed_windows(canvas.buffer, canvas.stride, copy, width_, height_, rows_per_transfer_);
    for (const Window &w : windows) {
        open_window(w.x_start, w.y_start, w.x_end, w.y_end);
        const int columns = w.x_end - w.x_start;
        send_rows(canvas.buffer + size_t(w.y_start) * canvas.stride + w.x_start, std::ptrdiff_t(canvas.stride),
                  columns, w.y_end - w.y_start, canvas.format, rows_at_once(columns, width_, rows_per_transfer_),
                  copy + size_t(w.y_start) * size_t(width_) + w.x_start);
    }
    if (pixel_bytes_ == 2)
        return window_bytes(windows.data(), windows.size());
    uint32_t bytes = 0;
    for (const Window &w : windows)
        bytes += WINDOW_BYTES + uint32_t(pixel_bytes_) * uint32_t(w.x_end - w.x_start) *
                                    uint32_t(w.y_end - w.y_start);
    return bytes;
}

void Panel_driver::clear(uint16_t colour)
{
    std::vector<uint16_t> row(width_, wire_entry(colour));
    open_window(0, 0, width_, height_);
    // The same row for every transfer.
    send_rows(row.data(), 0, width_, height_, Pixel_format::rgb565_wire);
    if (copy_) {
        std::fill(copy_.get(), copy_.get() + size_t(width_) * height_,
                  entry_of(copy_format_, colour));
        known_ = true;
    }
}

void Panel_driver::sleep()
{
    forget();
    bus_.command(DISPOFF, nullptr, 0);
    bus_.command(SLPIN, nullptr, 0);
    bus_.set_backlight(0);
}

void Panel_driver::wake()
{
    bus_.command(SLPOUT, nullptr, 0);
    bus_.wait(SLPOUT_SETTLE_MS);
    bus_.command(DISPON, nullptr, 0);
}

}  // namespace lcd2inch
