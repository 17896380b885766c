/*
 * Carries out one line of drawing steps, from the choice of model to the frame kept for the next
 * run. draw_and_push settles the model, loads the kept frame, lets the steps draw into one shared
 * Frame, then pushes and saves it. Frame owns the pixels in the panel's native layout, and its
 * canvases borrow that memory. Pusher opens the panel at its first push, so a step refused before
 * then leaves the board untouched. A failure returns at once, before the frame is saved.
 */
#include "command/panel.h"

#include <csignal>
#include <cstdlib>
#include <memory>

#include "command/options.h"
#include "command/state.h"
#include "lcd2inch/model_file.hpp"

namespace lcd2inch::command {
namespace {

// The driver's PWM range (100), at which every board holds the line high.
// At a level inside the range, the software PWM's thread would die with
// the process and leave the line at whatever half of its period it was in:
// a level holds only while the command runs.
constexpr int BACKLIGHT_FULL = 100;

// An unset brightness does not equal 0, so it ends at full, as 40 does; 0 alone ends dark.
int backlight_at_exit(const Line_settings &line)
{
    return line.brightness == 0 ? 0 : BACKLIGHT_FULL;
}

// `field` picks which half of the choice is set, so both options share one rule. Steps share the
// line's settings, so repeating the same value in a later step is accepted and a different one is
// refused. Empty text stands for not chosen.
std::string take_panel(Panel_choice &choice, std::string Panel_choice::*field, const std::string &option,
                       const std::string &value)
{
    std::string &kept = choice.*field;
    if (!kept.empty() && kept != value)
        return option + " given twice ('" + kept + "' and '" + value + "'): one panel a verb line";
    kept = value;
    return "";
}

}  // namespace

const char *const DRAWING_OPTIONS_HELP =
    "  --rotate R           the canvas turned R quarters (0 to 3) or degrees (0, 90,\n"
    "                       180, 270); default 3: 320 x 240, as the demo draws\n"
    "  --fresh              starts from black, not from the frame the panel shows\n"
    "  --brightness PERCENT the backlight, 0 to 100, while the command runs; at\n"
    "                       exit the line is left full on (off at 0): the\n"
    "                       backlight is a software PWM (default 100)\n"
    "  --panel NAME         the module's model (lcd2inch panels lists them; default\n"
    "                       LCD_PANEL, else st7789-240x320)\n"
    "  --panel-file FILE    a model file of a module the table does not hold\n"
    "                       (docs/models.md; default none)\n";

// The callbacks hold references to `line` and `rotation`, so both must outlive the returned
// options. Rotation is a separate argument because it belongs to one step, while the other values
// go to the whole line.
std::vector<Option> drawing_options(Line_settings &line, uint16_t &rotation)
{
    return {
        {"--panel", "NAME",
         [&line](const std::string &value) -> std::string {
             if (!find_model(value))
                 return "no panel model '" + value + "'; the models: " + model_names();
             return take_panel(line.panel, &Panel_choice::name, "--panel", value);
         }},
        {"--panel-file", "FILE",
         [&line](const std::string &value) {
             return take_panel(line.panel, &Panel_choice::file, "--panel-file", value);
         }},
        {"--rotate", "R",
         [&rotation](const std::string &value) -> std::string {
             const std::optional<uint16_t> parsed = parse_rotation(value);
             if (!parsed)
                 return "--rotate takes 0 to 3 quarters or 0, 90, 180 or 270 degrees: '" + value + "'";
             rotation = *parsed;
             return "";
         }},
        {"--fresh", nullptr,
         [&line](const std::string &) -> std::string {
             line.fresh = true;
             return "";
         }},
        {"--brightness", "PERCENT",
         [&line](const std::string &value) -> std::string {
             // parse_coordinate lets through values such as -1 and 101, so the percent range is
             // checked here.
             const std::optional<int> percent = parse_coordinate(value);
             if (!percent || *percent < 0 || *percent > 100)
                 return "--brightness takes 0 to 100 (percent): '" + value + "'";
             line.brightness = *percent;
             return "";
         }},
    };
}

Result<Model> panel_model(const Panel_choice &choice)
{
    // The clash is found here and not while parsing, since by now both fields are filled, whatever
    // the order of the options.
    if (!choice.file.empty()) {
        if (!choice.name.empty())
            return Error{Fault::argument, "--panel and --panel-file are one or the other"};
        return read_model_file(choice.file);
    }
    // The option comes first, then LCD_PANEL, then the default row. An empty LCD_PANEL counts as
    // unset, but one naming no row is refused instead of falling back to the default.
    std::string asked = choice.name;
    if (asked.empty())
        if (const char *setting = std::getenv("LCD_PANEL"))
            asked = setting;
    if (asked.empty())
        return default_model();
    if (const Model *row = find_model(asked))
        return *row;
    return Error{Fault::argument, "no panel model '" + asked + "'; the models: " + model_names()};
}

// Zero is black in RGB565 in either byte order, so a new frame is a black one. A 240 x 320 model
// takes 76800 entries.
Frame::Frame(const Model &model)
    : model_(model), entries_(std::size_t(model.width) * std::size_t(model.height), 0)
{
}

// The canvas points into entries_, so it must not outlive the Frame or a replacement of that
// vector's storage. The stride is in bytes, two a pixel: 480 for 240 columns.
lcd2inch::Canvas Frame::canvas(uint16_t rotation)
{
    // The model's sides lie within Canvas::max_side (the table's and a
    // model file's rules), so the borrow is never refused.
    auto borrowed = lcd2inch::Canvas::borrow(entries_.data(), model_.width, model_.height,
                                             std::size_t(model_.width) * 2, static_cast<Rotation>(rotation),
                                             Pixel_format::rgb565_wire);
    if (!borrowed) {
        say(borrowed.error().reason);
        std::abort();
    }
    return std::move(borrowed).value();
}

Surface Frame::surface(uint16_t rotation)
{
    Surface s = canvas(rotation).surface();
    s.lines = Lines{};
    return s;
}

namespace {

// The type a signal handler may write while the program reads it. It is not reset, so one
// interrupt holds for the rest of the run.
volatile std::sig_atomic_t interrupt_seen = 0;

void on_interrupt(int)
{
    interrupt_seen = 1;
}

}  // namespace

// Existing at all means that the panel is open; shown_once means that it has taken a whole frame,
// which later pushes of changes build on.
struct Pusher::Open {
    lcd2inch::Panel panel;
    bool shown_once = false;
};

// Keeps references to the line and the frame, so both must outlive the pusher. The signal handlers
// it installs serve the whole process and stay after it is gone.
Pusher::Pusher(const Line_settings &line, Frame &frame) : line_(line), frame_(frame)
{
    // Ctrl-C and a termination end a slideshow or an animation between its
    // frames, the last one kept.
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Defaulted here, where Open is complete, because unique_ptr must be able to delete it.
Pusher::~Pusher() = default;

bool Pusher::interrupted()
{
    return interrupt_seen != 0;
}

// Powers the panel up at the first push and pushes the frame whole; after
// it, only what changed.
Status Pusher::push()
{
    if (!open_) {
        lcd2inch::Options options;
        options.quiet = true;
        options.keep_on_exit = true;
        options.model = line_.panel.name;
        options.model_file = line_.panel.file;
        options.backlight = line_.brightness.value_or(BACKLIGHT_FULL);
        auto panel = lcd2inch::Panel::open(options);
        if (!panel) {
            say("the board could not be set up (GPIO or SPI); is SPI enabled?");
            return BOARD_FAILED;
        }
        open_ = std::make_unique<Open>(Open{std::move(panel).value(), false});
    }
    // Zero quarters, because the steps' turned canvases have already written into the native
    // layout; turning again would rotate the picture twice.
    const lcd2inch::Canvas canvas = frame_.canvas(0);
    if (!open_->shown_once) {
        const Result<void> shown = open_->panel.show(canvas);
        if (!shown)
            return refused(shown.error());
        // Set after a success only, so a failed first push would be followed by another whole one.
        open_->shown_once = true;
    } else {
        (void)open_->panel.show_changes(canvas);
        // The result of show_changes is dropped; this check is what decides the status of a push
        // of changes.
        if (const Result<void> whole = open_->panel.check_transfers(); !whole)
            return refused(whole.error());
    }
    pushed_last_ = true;
    return SHOWN;
}

void Pusher::wait(uint32_t ms)
{
    if (open_)
        open_->panel.wait(ms);
}

Status Pusher::finish()
{
    if (!open_)
        return SHOWN;
    (void)open_->panel.set_backlight(backlight_at_exit(line_));
    open_->panel.wait(1);
    return SHOWN;
}

Status draw_and_push(const Line_settings &line, const std::vector<Step> &steps)
{
    const Result<Model> model = panel_model(line.panel);
    // An unreadable model file is a refusal (status 3 for Fault::file), while a bad name or both
    // options together is a mistake in the command line (status 2).
    if (!model)
        return model.error().fault == Fault::file ? refused(model.error()) : usage_error(model.error().reason);
    const Result<std::string> folder = state_folder();
    if (!folder) {
        say(folder.error().reason);
        // Having no folder to name is tolerated: the line is said and the run goes on without
        // loading or saving. Other faults stop here, before a step draws or the panel is opened.
        if (folder.error().fault != Fault::argument)
            return BOARD_FAILED;
    }
    const std::string key = panel_key();
    Frame frame(*model);
    // Only the first step can make the kept frame pointless; a later one that starts afresh
    // follows steps that may still need it.
    const bool afresh = line.fresh || (!steps.empty() && steps.front().starts_afresh);
    // The move replaces the frame's storage, so it has to come before the first canvas is
    // borrowed.
    if (!afresh && folder)
        if (std::optional<Kept_frame> kept = kept_frame(*folder, key, *model))
            frame.entries() = std::move(kept->entries);
    Pusher pusher(line, frame);
    for (size_t i = 0; i < steps.size(); ++i) {
        // Marks the frame as not pushed before each step, so a push made inside the last step is
        // what leaves the mark set. Of three steps, the one at index 2 gets the pusher.
        pusher.drawn();
        if (const Status drawn = steps[i].draw(frame, i + 1 == steps.size() ? &pusher : nullptr); drawn != SHOWN)
            return drawn;
    }
    // A last step that played has already pushed its final frame, and it is not sent twice.
    if (!pusher.pushed_last())
        if (const Status pushed = pusher.push(); pushed != SHOWN)
            return pushed;
    if (const Status finished = pusher.finish(); finished != SHOWN)
        return finished;
    if (!folder)
        return SHOWN;
    // Saved after the push and finish succeed, so the file follows what the panel was sent; an
    // earlier return leaves the previous file as it was.
    const Result<void> kept = keep_frame(*folder, key, {model->name, model->width, model->height, frame.entries()});
    if (!kept) {
        say(kept.error().reason);
        return BOARD_FAILED;
    }
    return SHOWN;
}

}  // namespace lcd2inch::command
