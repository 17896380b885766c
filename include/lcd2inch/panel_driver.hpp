// A panel: a bus, the model of the module on it, the clock, and a kept
// copy of what the glass holds so that a push can send only what changed.
// One object a module; nothing of one panel is shared with another.
//
// The panel works in the model's native coordinates (its width columns by
// its height rows), and a canvas (a surface of the same native size, in
// either pixel format) is pushed as it lies in memory; the wire always
// takes each colour high byte first, so a canvas in the machine's own
// order is swapped on its way into the transfer buffer, never in place.
//
// Threads: one panel is driven by one thread at a time; two panels on
// two buses may be driven from two threads at once.
#ifndef LCD2INCH_PANEL_DRIVER_HPP
#define LCD2INCH_PANEL_DRIVER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lcd2inch/bus.hpp"
#include "lcd2inch/error.hpp"
#include "lcd2inch/model.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd2inch {

// Columns x_start to x_end - 1 and rows y_start to y_end - 1.
struct Window {
    uint16_t x_start, y_start, x_end, y_end;
};

// A window's CASET and RASET with four parameters each, and RAMWR.
constexpr uint32_t WINDOW_BYTES = 11;
// Linux's spidev takes at most 4,096 bytes a transfer unless told more.
constexpr std::size_t MAX_TRANSFER_BYTES = 4096;

// The windows that carry every difference between `frame` (rows `stride`
// entries apart) and `copy` (rows `width` entries apart), both `height`
// rows of `width` entries, top to bottom, with the cost rule of a panel
// whose whole push sends `rows_per_transfer` rows a transfer (a narrower
// window's transfers carry as many of its rows as make no more bytes),
// never making more of the board's calls than a whole push; `copy` is
// brought up to `frame`.
std::vector<Window> find_changes(const uint16_t *frame, std::size_t stride, uint16_t *copy,
                                 int width, int height, int rows_per_transfer);
// The bytes a push of those windows puts on the wire.
uint32_t window_bytes(const Window *windows, std::size_t count);

class Panel_driver {
public:
    // `rows_per_transfer` rows of pixels go out in one transfer, as many
    // as fit MAX_TRANSFER_BYTES at the most.
    Panel_driver(Bus &bus, const Model &model, uint32_t clock_hz, int rows_per_transfer = 1);

    const Model &model() const { return model_; }
    Bus &bus() { return bus_; }
    uint32_t clock_hz() const { return clock_hz_; }
    void set_clock(uint32_t hz) { clock_hz_ = hz; }

    // The bus's set-up at the clock, the backlight, then the reset and the
    // power-up; refused with the bus's reason, nothing sent.
    Result<void> power_up(int backlight_percent);
    // The reset pulse and the model's power-up sequence alone.
    void reset_and_power_up();

    // Turns the glass in the controller (the model's MADCTL for the
    // canvas rotation 0 to 3, with its offsets): a canvas pushed from then
    // on lies as drawn, width() x height(). The glass is no longer known.
    void turn(int rotation);
    // The glass as the panel now addresses it.
    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }

    // The memory write on a window of the glass, at the glass's offset in
    // the controller's memory; the glass's copy is kept up to date by the
    // caller or forgotten.
    void open_window(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end);

    // Whether a whole frame shown also becomes the copy that
    // show_changes() compares with: a program that never pushes changes
    // need not hold one.
    enum class Keep { if_held, always };
    // The whole canvas: the full window and every row. The canvas must
    // have the glass's size as the panel addresses it (width() x
    // height(), the model's native size unless turned). False when a
    // transfer failed.
    bool show(const Surface &canvas, Keep keep = Keep::if_held);
    // Only the windows that differ from the glass (all of it when the
    // glass is not known); the bytes put on the wire, 0 when nothing
    // changed and nothing was sent.
    uint32_t show_changes(const Surface &canvas);
    // The whole glass in one colour, the canvas untouched.
    void clear(uint16_t colour);
    // Display off and sleep in, the backlight off; the glass is no longer
    // known.
    void sleep();
    // Sleep out, the controller's settling wait, display on; the memory
    // kept through sleep shows again. The backlight is the caller's.
    void wake();
    // The controller takes no command this long after sleep out.
    static constexpr uint32_t SLPOUT_SETTLE_MS = 5;
    void set_backlight(int percent) { bus_.set_backlight(percent); }
    void wait(uint32_t ms) { bus_.wait(ms); }

    // The glass changed behind the copy's back.
    void forget() { known_ = false; }
    // How the copy of the glass is allocated (null: malloc); the copy held
    // is released first. What `allocate` returns is released with free.
    void set_copy_allocator(void *(*allocate)(std::size_t bytes));
    // Whether the copy could not be had since the last call (then whole
    // frames went out); reported once a failure, by the caller.
    bool take_copy_failure();
    // Transfers the board reported as failed so far.
    uint64_t failed_transfers() const { return failed_transfers_; }

private:
    struct Free {
        void operator()(void *block) const;
    };
    uint16_t *copy_of_glass();
    // `rows_a_transfer` rows a transfer, 0 for the panel's own; each row
    // also copied to `keep_into` (rows the panel's width apart) if given.
    bool send_rows(const uint16_t *first, std::ptrdiff_t row_step, int columns, int rows,
                   Pixel_format format, int rows_a_transfer = 0, uint16_t *keep_into = nullptr);
    void keep(const Surface &canvas);
    uint8_t madctl_for(int rotation) const;
    void fit_rows();

    Bus &bus_;
    const Model &model_;
    uint32_t clock_hz_;
    uint16_t width_;
    uint16_t height_;
    Glass_offset offset_;
    int pixel_bytes_;
    int rows_asked_;
    int rows_per_transfer_ = 1;
    std::vector<uint8_t> scratch_;
    std::unique_ptr<uint16_t, Free> copy_;
    bool known_ = false;
    // The format of the entries of the canvases the copy was taken from.
    Pixel_format copy_format_ = Pixel_format::rgb565_wire;
    void *(*allocate_)(std::size_t);
    bool copy_failed_ = false;
    bool copy_failure_said_ = false;
    uint64_t failed_transfers_ = 0;
};

}  // namespace lcd2inch

#endif
