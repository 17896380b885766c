// The panel as the verbs use it: a canvas of the given rotation, then the
// panel powered up, pushed once and left showing.
#ifndef LCD2INCH_PANEL_H
#define LCD2INCH_PANEL_H

#include <cstdint>
#include <string>

#include "command/command.h"
#include "lcd2inch/lcd2inch.hpp"

namespace lcd2inch::command {

class Panel {
public:
    // The canvas (rotation 0 to 3) of the module `model` (a row's name;
    // empty: LCD_PANEL, else the demo's), cleared to `colour`; the board is
    // not touched yet, so that a picture can be refused first. The name
    // is one the verb checked with panel_model.
    Panel(uint16_t rotation, uint16_t colour, const std::string &model = "");

    // What the verbs draw on; the library's lines stay unsaid, standard
    // output being the command's own.
    Surface surface() const
    {
        Surface s = canvas_.surface();
        s.lines = Lines{};
        return s;
    }
    int width() const { return canvas_.width(); }
    int height() const { return canvas_.height(); }

    // Sets up the board and powers the panel up, pushes the canvas, and
    // leaves the backlight steadily on; then pauses once, so that the
    // stand-in makes its frame. BOARD_FAILED when the board's or the SPI
    // set-up failed, with its line; else SHOWN.
    Status show();

private:
    std::string model_;
    lcd2inch::Canvas canvas_;
};

// The row `name` names (empty: LCD_PANEL's, else the demo's), or the
// refusal that lists the rows.
Result<const Model *> panel_model(const std::string &name);

// The --panel option of every verb.
struct Option;
Option panel_option(std::string &model);

}  // namespace lcd2inch::command

#endif
