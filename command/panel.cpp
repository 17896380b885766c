#include "command/panel.h"

#include <cstdlib>

#include "command/options.h"

namespace lcd2inch::command {
namespace {

// The driver's PWM range (100), at which every board holds the line high.
// At a level inside the range, wiringPi's PWM thread would die with the
// process and leave the line at whatever half of its period it was in.
constexpr int BACKLIGHT_STEADY = 100;

bool turned(uint16_t rotation)
{
    return rotation == 1 || rotation == 3;
}

// The demo's module keeps the demo's own canvas; any other its size.
lcd2inch::Canvas canvas_of(uint16_t rotation, uint16_t colour, const std::string &model)
{
    const Result<const Model *> row = panel_model(model);
    const Model &shown = row ? *row.value() : default_model();
    auto made = &shown == &default_model()
                    ? lcd2inch::Canvas::make(static_cast<Rotation>(rotation), Colour(colour))
                    : lcd2inch::Canvas::make(turned(rotation) ? shown.height : shown.width,
                                             turned(rotation) ? shown.width : shown.height,
                                             static_cast<Rotation>(rotation));
    if (!made) {
        say(made.error().reason.c_str());
        std::exit(BOARD_FAILED);
    }
    if (&shown != &default_model())
        made->clear(Colour(colour));
    return std::move(made).value();
}

}  // namespace

Result<const Model *> panel_model(const std::string &name)
{
    std::string asked = name;
    if (asked.empty())
        if (const char *setting = std::getenv("LCD_PANEL"))
            asked = setting;
    if (asked.empty())
        return &default_model();
    if (const Model *row = find_model(asked))
        return row;
    return Error{Fault::argument, "no panel model '" + asked + "'; the models: " + model_names()};
}

Option panel_option(std::string &model)
{
    return {"--panel", "NAME", [&model](const std::string &value) -> std::string {
                const Result<const Model *> row = panel_model(value);
                if (!row)
                    return row.error().reason;
                model = value;
                return "";
            }};
}

Panel::Panel(uint16_t rotation, uint16_t colour, const std::string &model)
    : model_(model), canvas_(canvas_of(rotation, colour, model))
{
}

Status Panel::show()
{
    lcd2inch::Options options;
    options.quiet = true;
    options.keep_on_exit = true;
    options.model = model_;
    auto panel = lcd2inch::Panel::open(options);
    if (!panel) {
        say("the board could not be set up (GPIO or SPI); is SPI enabled?");
        return BOARD_FAILED;
    }
    panel->show(canvas_);
    (void)panel->set_backlight(BACKLIGHT_STEADY);
    panel->wait(1);
    return SHOWN;
}

}  // namespace lcd2inch::command
