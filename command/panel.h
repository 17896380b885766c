// The panel as the verbs use it: powered up with a canvas of the given
// rotation over a frame buffer of the command's own, then pushed once and
// left showing.
#ifndef LCD2INCH_PANEL_H
#define LCD2INCH_PANEL_H

#include <cstdint>
#include <vector>

#include "command/command.h"

namespace lcd2inch::command {

class Panel {
public:
    // Registers the canvas (rotation 0 to 3) and cleared to `colour`; the
    // board is not touched yet, so that a picture can be refused first.
    Panel(uint16_t rotation, uint16_t colour);

    // Sets up the board and powers the panel up, pushes the frame buffer,
    // and leaves the backlight steadily on; then pauses once, so that the
    // stand-in makes its frame. BOARD_FAILED when the board's or the SPI
    // set-up failed, with its line; else SHOWN.
    Status show();

private:
    std::vector<uint16_t> frame_;
};

}  // namespace lcd2inch::command

#endif
