// What the command keeps between runs: the last frame it pushed to each
// panel, so that every verb starts from what the glass shows.
//
// The state folder is LCD2INCH_STATE_DIR when set, else
// $XDG_RUNTIME_DIR/lcd2inch, else /run/lcd2inch for root; made with mode
// 0700 and refused when it is a symbolic link, not a folder or not the
// user's. A frame is one file a panel, named by its key (the board, its
// SPI device and chip select, and on the stand-in the path of its
// picture), written whole by the house's writer: its key, model and native
// size in a header of text, then its pixels, RGB565 high byte first, row
// by row.
#ifndef LCD2INCH_STATE_H
#define LCD2INCH_STATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"
#include "lcd2inch/model.hpp"

namespace lcd2inch::command {

// A frame as the glass holds it: the model's native columns by rows, each
// entry RGB565 high byte first in memory (Pixel_format::rgb565_wire).
struct Kept_frame {
    std::string model;
    int width = 0;
    int height = 0;
    std::vector<uint16_t> entries;
};

// The state folder, made when missing; refused with the reason when it is
// not the user's own folder (Fault::file), or when none can be named (not
// root, and no XDG_RUNTIME_DIR: Fault::argument, and the command goes on
// keeping nothing).
Result<std::string> state_folder();

// The key of the panel the command drives: the board the build links, the
// SPI device of chip select 0, and on the stand-in its picture's absolute
// path (LCDSIM_PNG, panel.png by default).
std::string panel_key();

// The frame kept for `key` in `folder`: nothing when none was kept or it
// cannot be read; a frame of another model or size than `model`'s is
// ignored with one line.
std::optional<Kept_frame> kept_frame(const std::string &folder, const std::string &key, const Model &model);

// Keeps `frame` for `key` in `folder`, whole or not at all; the reason
// when it could not be written.
Result<void> keep_frame(const std::string &folder, const std::string &key, const Kept_frame &frame);

}  // namespace lcd2inch::command

#endif
