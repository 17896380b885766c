#include "command/panel.h"

#include "board_io.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"

namespace lcd2inch::command {
namespace {

// Above the driver's PWM range (100), which every board clamps to: the
// line is then held high. At a level inside the range, wiringPi's PWM
// thread would die with the process and leave the line at whatever half of
// its period it was in.
constexpr int BACKLIGHT_STEADY = 100;

}  // namespace

Panel::Panel(uint16_t rotation, uint16_t colour) : frame_(FRAME_ENTRIES)
{
    Image_Init(frame_.data(), NATIVE_WIDTH, NATIVE_HEIGHT, rotation, 0);
    Gui_Clear(colour);
}

Status Panel::show()
{
    if (Lcd_Init_status() < 0) {
        say("the board could not be set up (GPIO or SPI); is SPI enabled?");
        return BOARD_FAILED;
    }
    Display(frame_.data());
    softPwmWrite(LCD_BL, BACKLIGHT_STEADY);
    delay(1);
    return SHOWN;
}

}  // namespace lcd2inch::command
