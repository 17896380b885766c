#include "command/panel.h"

#include <cstdlib>

#include "command/options.h"
#include "lcd2inch/model_file.hpp"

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
lcd2inch::Canvas canvas_of(uint16_t rotation, uint16_t colour, const Model &model)
{
    const bool demos = model.name == default_model().name && model.width == default_model().width &&
                       model.height == default_model().height;
    auto made = demos ? lcd2inch::Canvas::make(static_cast<Rotation>(rotation), Colour(colour))
                      : lcd2inch::Canvas::make(turned(rotation) ? model.height : model.width,
                                               turned(rotation) ? model.width : model.height,
                                               static_cast<Rotation>(rotation));
    if (!made) {
        say(made.error().reason.c_str());
        std::exit(BOARD_FAILED);
    }
    if (!demos)
        made->clear(Colour(colour));
    return std::move(made).value();
}

}  // namespace

Result<Model> panel_model(const Panel_choice &choice)
{
    if (!choice.file.empty()) {
        if (!choice.name.empty())
            return Error{Fault::argument, "--panel and --panel-file are one or the other"};
        return read_model_file(choice.file);
    }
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

std::vector<Option> panel_options(Panel_choice &choice)
{
    return {
        {"--panel", "NAME",
         [&choice](const std::string &value) -> std::string {
             if (!find_model(value))
                 return "no panel model '" + value + "'; the models: " + model_names();
             choice.name = value;
             return "";
         }},
        {"--panel-file", "FILE",
         [&choice](const std::string &value) -> std::string {
             choice.file = value;
             return "";
         }},
    };
}

Panel::Panel(uint16_t rotation, uint16_t colour, const Panel_choice &choice, const Model &model)
    : choice_(choice), canvas_(canvas_of(rotation, colour, model))
{
}

Status Panel::show()
{
    lcd2inch::Options options;
    options.quiet = true;
    options.keep_on_exit = true;
    options.model = choice_.name;
    options.model_file = choice_.file;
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
