// A model: one module as data. Its controller, its glass and where the
// glass lies in the controller's memory, how the controller turns, its
// colours, its power-up sequence, its reset timing and the fastest clock
// it is rated for, one row a module; a panel (panel_driver.hpp) reads the
// row and nothing else about the module.
#ifndef LCD2INCH_MODEL_HPP
#define LCD2INCH_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lcd2inch {

// One command of a power-up and its parameters; the count is the list's
// own. Command 0x00 with exactly one parameter is a wait of that many
// milliseconds, as the kernel's panel-mipi-dbi firmware has it (the
// controllers' own 0x00, NOP, takes no parameters, so the two never meet).
struct Command_step {
    uint8_t command;
    std::initializer_list<uint8_t> parameters;
};

constexpr uint8_t POWER_UP_WAIT = 0x00;

// MADCTL's bits, as MIPI DCS's set_address_mode names them.
namespace madctl {
constexpr uint8_t MY = 0x80;   // rows bottom to top
constexpr uint8_t MX = 0x40;   // columns right to left
constexpr uint8_t MV = 0x20;   // rows and columns exchanged
constexpr uint8_t ML = 0x10;   // the glass refreshed bottom to top
constexpr uint8_t BGR = 0x08;  // blue first
constexpr uint8_t MH = 0x04;   // the glass refreshed right to left
}  // namespace madctl

enum class Colour_order : uint8_t { rgb, bgr };

// What a pixel is on the wire: RGB565 in two bytes, or RGB666 in three
// (the top six bits of each byte), for controllers that take no 16 bits
// over SPI.
enum class Wire_pixels : uint8_t { rgb565, rgb666 };

// Where the glass's first column and row lie in the controller's memory.
struct Glass_offset {
    uint16_t x = 0;
    uint16_t y = 0;
};

struct Model {
    std::string name;
    std::string controller;  // the command set it speaks: "ST7789", "ILI9341", ...
    // The glass in the controller's own orientation (rotation 0).
    uint16_t width = 0;
    uint16_t height = 0;
    // The controller's memory, columns by rows.
    uint16_t memory_width = 0;
    uint16_t memory_height = 0;
    // For each rotation the controller turns to (0 to 3, as the canvas's),
    // the glass's offset in the memory as the controller then addresses
    // it, and the MADCTL that turns it so, the module's mounting and colour
    // order included. Rotation 0's are what a panel turned in software
    // uses.
    Glass_offset offsets[4];
    uint8_t madctl[4] = {0, 0, 0, 0};
    // The module's mounting, which madctl holds: mirrored (left and right
    // exchanged: MADCTL's column order flipped at every rotation) or upside
    // down (both orders flipped). A model file that changes them from its
    // base flips its MADCTL values and its power-up's (model_file.hpp).
    bool mirrored = false;
    bool upside_down = false;
    Colour_order colour_order = Colour_order::rgb;
    bool inverted = false;  // the glass shows colours inverted (the power-up sends INVON)
    bool round = false;     // a round glass: outside the circle is the bezel
    Wire_pixels wire = Wire_pixels::rgb565;
    // The power-up, sent after the reset: the kernel's panel-mipi-dbi
    // commands (command, count, parameters; 0x00 with one parameter a
    // wait), without the firmware file's header.
    std::vector<uint8_t> power_up;
    uint32_t reset_wait_ms = 100;  // before, during and after the reset pulse
    uint32_t max_clock_hz = 0;     // the controller's fastest serial write clock
};

// The power-up bytes of a table of steps.
std::vector<uint8_t> power_up_bytes(std::initializer_list<Command_step> steps);
std::vector<uint8_t> power_up_bytes(const Command_step *steps, std::size_t count);

// The table's rows, the first the default.
const std::vector<Model> &models();
const Model &default_model();
// The row of that name, or nullptr.
const Model *find_model(const std::string &name);
// The rows' names, ", " between them, for a refusal.
std::string model_names();

}  // namespace lcd2inch

#endif
