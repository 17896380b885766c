// The panel as the verbs use it: one frame the steps of a verb line draw
// into, each on a canvas of its own rotation, starting from the frame the
// command kept for the panel; then the panel powered up, the frame pushed
// once and whole, and kept for the next run.
#ifndef LCD2INCH_PANEL_H
#define LCD2INCH_PANEL_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "lcd2inch/lcd2inch.hpp"

namespace lcd2inch::command {

// The module a verb drives: a row's name (--panel) or a model file
// (--panel-file), neither meaning LCD_PANEL's row, else the demo's.
struct Panel_choice {
    std::string name;
    std::string file;
};

// The model of the choice, or the refusal: a name the table does not hold
// (with the rows' names), a model file's line.
Result<Model> panel_model(const Panel_choice &choice);

// What the steps of one verb line share: the panel, whether the kept frame
// is ignored, the backlight while the command runs.
struct Line_settings {
    Panel_choice panel;
    bool fresh = false;
    std::optional<int> brightness;
};

struct Option;
// The options of every verb that draws: --panel, --panel-file, --fresh
// and --brightness for the line, --rotate for the verb's own canvas.
std::vector<Option> drawing_options(Line_settings &line, uint16_t &rotation);
// Their lines for --help.
extern const char *const DRAWING_OPTIONS_HELP;

// The glass's frame: the model's native columns by rows, high byte first
// as the wire takes them.
class Frame {
public:
    explicit Frame(const Model &model);

    // A canvas over the frame turned `rotation` quarters; the library's
    // lines stay unsaid, standard output being the command's own.
    lcd2inch::Canvas canvas(uint16_t rotation);
    Surface surface(uint16_t rotation);

    const Model &model() const { return model_; }
    std::vector<uint16_t> &entries() { return entries_; }

private:
    Model model_;
    std::vector<uint16_t> entries_;
};

// The panel a line pushes to, opened at its first push: a slideshow or an
// animation pushes each of its frames (the first whole, then what changed)
// and waits between them.
class Pusher {
public:
    Pusher(const Line_settings &line, Frame &frame);
    ~Pusher();
    Pusher(const Pusher &) = delete;
    Pusher &operator=(const Pusher &) = delete;

    // The frame to the panel: SHOWN, or BOARD_FAILED with its line said.
    Status push();
    // Waits `ms` milliseconds, the backlight at the line's level.
    void wait(uint32_t ms);
    // Whether an interrupt (Ctrl-C) or a termination asked the command to
    // end: a player stops, keeping the frame it showed last.
    static bool interrupted();
    // Whether the frame was drawn on since it was last pushed.
    bool pushed_last() const { return pushed_last_; }
    void drawn() { pushed_last_ = false; }
    // The backlight left as the line asks at the end, and the stand-in's
    // pause; SHOWN or BOARD_FAILED.
    Status finish();

private:
    struct Open;
    const Line_settings &line_;
    Frame &frame_;
    std::unique_ptr<Open> open_;
    bool pushed_last_ = false;
};

// A verb's part of the line, parsed: what it draws on the frame (SHOWN, or
// the status of its refusal, said), and whether it makes the kept frame
// pointless (clear). The last step of a line may play: push frames itself
// through `pusher` (null for any other step, which draws once).
struct Step {
    std::function<Status(Frame &frame, Pusher *pusher)> draw;
    bool starts_afresh = false;
};

// The line's steps drawn in turn over the kept frame (or black), then the
// frame pushed whole and kept. BOARD_FAILED when the state folder is
// refused, the board's or the SPI set-up failed, a transfer failed or the
// stand-in could not write its picture, each with its line; a step's own
// status when it refused; else SHOWN.
Status draw_and_push(const Line_settings &line, const std::vector<Step> &steps);

}  // namespace lcd2inch::command

#endif
