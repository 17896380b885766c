#include "command/panel.h"

#include <cstdlib>

namespace lcd2inch::command {
namespace {

// The driver's PWM range (100), at which every board holds the line high.
// At a level inside the range, wiringPi's PWM thread would die with the
// process and leave the line at whatever half of its period it was in.
constexpr int BACKLIGHT_STEADY = 100;

lcd2inch::Canvas canvas_of(uint16_t rotation, uint16_t colour)
{
    auto made = lcd2inch::Canvas::make(static_cast<Rotation>(rotation), Colour(colour));
    if (!made) {
        say(made.error().reason.c_str());
        std::exit(BOARD_FAILED);
    }
    return std::move(made).value();
}

}  // namespace

Panel::Panel(uint16_t rotation, uint16_t colour) : canvas_(canvas_of(rotation, colour)) {}

Status Panel::show()
{
    lcd2inch::Options options;
    options.quiet = true;
    options.keep_on_exit = true;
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
