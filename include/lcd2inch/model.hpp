// A model: one module as data. Its size, its power-up sequence, its reset
// timing and the fastest clock its controller is rated for, one row a
// module; a panel (panel_driver.hpp) reads the row and nothing else about
// the glass.
#ifndef LCD2INCH_MODEL_HPP
#define LCD2INCH_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace lcd2inch {

// One command of a power-up and its parameters; the count is the list's
// own.
struct Command_step {
    uint8_t command;
    std::initializer_list<uint8_t> parameters;
};

struct Model {
    const char *name;
    const char *controller;
    uint16_t width;   // the glass in the controller's own orientation
    uint16_t height;
    const Command_step *power_up;  // sent after the reset, in order, with no waits
    std::size_t power_up_steps;
    uint32_t reset_wait_ms;  // before, during and after the reset pulse
    uint32_t max_clock_hz;   // the controller's fastest serial write clock
};

// The table's rows, the first the default.
const Model *models_begin();
const Model *models_end();
const Model &default_model();
// The row of that name, or nullptr.
const Model *find_model(const std::string &name);
// The rows' names, ", " between them, for a refusal.
std::string model_names();

}  // namespace lcd2inch

#endif
