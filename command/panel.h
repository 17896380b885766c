// The panel as the verbs use it: a canvas of the given rotation, then the
// panel powered up, pushed once and left showing.
#ifndef LCD2INCH_PANEL_H
#define LCD2INCH_PANEL_H

#include <cstdint>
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

// The --panel and --panel-file options of every verb.
struct Option;
std::vector<Option> panel_options(Panel_choice &choice);

class Panel {
public:
    // The canvas (rotation 0 to 3) of the module `model`, cleared to
    // `colour`; the board is not touched yet, so that a picture can be
    // refused first.
    Panel(uint16_t rotation, uint16_t colour, const Panel_choice &choice, const Model &model);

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
    Panel_choice choice_;
    lcd2inch::Canvas canvas_;
};

}  // namespace lcd2inch::command

#endif
