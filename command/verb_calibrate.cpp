// lcd2inch calibrate [--touch DEVICE] [--output FILE] [--timeout MS]
// Draws three targets in turn, reads where the touch screen says each was
// touched, and writes the three-point calibration (docs/input.md).
#include <cstdio>

#include "command/options.h"
#include "command/verbs.h"
#include "lcd2inch/input.hpp"
#include "lcd2inch/lcd2inch.hpp"

namespace lcd2inch::command {
namespace {

constexpr int TARGET_RADIUS = 8;
constexpr char DEFAULT_TOUCH[] = "ADS7846 Touchscreen";
constexpr char DEFAULT_OUTPUT[] = "touch.cal";
constexpr int DEFAULT_TIMEOUT_MS = 30000;

// Clearing first removes the previous target. The arms reach 16 pixels to each side of the point,
// twice the ring's radius, so they show outside it.
void draw_target(Canvas &canvas, Point p)
{
    canvas.clear(Colour::white);
    canvas.line(p.x - 2 * TARGET_RADIUS, p.y, p.x + 2 * TARGET_RADIUS, p.y, Colour::black);
    canvas.line(p.x, p.y - 2 * TARGET_RADIUS, p.x, p.y + 2 * TARGET_RADIUS, Colour::black);
    canvas.circle(p.x, p.y, TARGET_RADIUS, Colour::red, Canvas::Style().width(2));
}

// The mean of a touch's points from its down to its up: a resistive
// screen's readings scatter, and a finger rolls.
std::optional<Point> one_touch(Input &input, int timeout_ms)
{
    long sx = 0, sy = 0, n = 0;
    // The timeout is handed afresh to each wait, so it applies to the gap between events.
    while (auto e = input.wait(timeout_ms)) {
        if (e->kind == Event::Kind::touch_down || e->kind == Event::Kind::touch_move) {
            sx += e->x;
            sy += e->y;
            ++n;
        } else if (e->kind == Event::Kind::touch_up && n) {
            // A release with no point gathered is skipped, as when a finger was already resting
            // there. Adding n / 2 rounds to the nearest: a sum of 11 over 4 points gives 13 / 4 =
            // 3, where plain division would give 2.
            return Point{int((sx + n / 2) / n), int((sy + n / 2) / n)};
        }
    }
    return std::nullopt;
}

}  // namespace

const char *const CALIBRATE_OPTIONS =
    "  --touch DEVICE    the touch screen: a path or its evdev name\n"
    "                    (default \"ADS7846 Touchscreen\")\n"
    "  --output FILE     where the calibration goes (default touch.cal)\n"
    "  --timeout MS      how long each target waits for its touch (default 30000)\n";

Status verb_calibrate(const Arguments &arguments)
{
    std::string touch = DEFAULT_TOUCH, output = DEFAULT_OUTPUT;
    int timeout = DEFAULT_TIMEOUT_MS;
    std::vector<std::string> operands;
    // The callbacks store the value before judging it, which does no harm because a refusal ends
    // the verb before the value is used.
    const std::vector<Option> options = {
        {"--touch", "DEVICE", [&](const std::string &v) { touch = v; return v.empty() ? "--touch needs a device" : ""; }},
        {"--output", "FILE", [&](const std::string &v) { output = v; return v.empty() ? "--output needs a file" : ""; }},
        {"--timeout", "MS", [&](const std::string &v) {
             // The upper limit comes from parse_coordinate: "40000" gives no value, while "0" and
             // "-5" parse and are refused by the sign test.
             const auto n = parse_coordinate(v);
             timeout = n ? *n : 0;
             return n && *n > 0 ? "" : "--timeout takes 1 to 32767 ms";
         }},
    };
    const std::string error = parse_options(arguments, options, operands);
    if (!error.empty())
        return usage_error(error);
    if (!operands.empty())
        return usage_error("calibrate takes no operand");

    // Panel, canvas and touch screen are all opened before the first target is drawn, so a missing
    // device ends the command before a touch is asked for.
    lcd2inch::Options panel_options;
    panel_options.keep_on_exit = true;
    panel_options.quiet = true;
    auto panel = lcd2inch::Panel::open(panel_options);
    if (!panel)
        return refused(panel.error());
    auto canvas = panel->make_canvas(Rotation::none);
    if (!canvas)
        return refused(canvas.error());
    InputOptions input_options;
    input_options.touch = touch;
    // The calibration is worked out from these readings, so they must be the screen's own and not
    // points already converted by an earlier calibration.
    input_options.raw_touch = true;
    auto input = Input::open(input_options);
    if (!input)
        return refused(input.error());

    // Taken from the canvas that is drawn on, so the targets fit the panel that was opened.
    const std::array<Point, 3> targets = calibration_targets(canvas->width(), canvas->height());
    std::array<Point, 3> readings;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        draw_target(*canvas, targets[i]);
        if (auto shown = panel->show(*canvas); !shown)
            return refused(shown.error());
        const auto reading = one_touch(*input, timeout);
        // One missed target ends the run, and the readings already taken are dropped; the output
        // file has not been touched yet.
        if (!reading) {
            say("no touch on target " + std::to_string(i + 1) + " within " + std::to_string(timeout) + " ms");
            return REFUSED;
        }
        // Stored at the target's own index, since from_targets is given the two arrays side by
        // side.
        readings[i] = *reading;
    }
    // Takes the last target off the glass, so that it does not seem to wait for another touch.
    canvas->clear(Colour::white);
    if (auto shown = panel->show(*canvas); !shown)
        return refused(shown.error());
    // Computed before the write, so readings that give no calibration leave an existing output
    // file as it was.
    const auto calibration = Calibration::from_targets(targets, readings);
    if (!calibration)
        return refused(calibration.error());
    const auto written = calibration->write(output);
    if (!written)
        return refused(written.error());
    say("calibration written to " + output);
    return SHOWN;
}

}  // namespace lcd2inch::command
