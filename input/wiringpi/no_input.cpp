// wiringPi's board where its libwiringPi lacks the input calls: every
// Input is refused, saying why.
#include "lcd2inch/input_source.hpp"

namespace lcd2inch {

Result<Board_inputs> open_board_inputs(const Board_input_request &)
{
    return Error{Fault::board, "this libwiringPi has no wiringPiISR: no keys on wiringPi's board; "
                               "build with LCD_BOARD=LINUX for the kernel's GPIO lines"};
}

}  // namespace lcd2inch
