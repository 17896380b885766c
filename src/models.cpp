// The table of modules.
#include "lcd2inch/model.hpp"

#include <iterator>

#include "lcd_2inch.h"

namespace lcd2inch {

namespace {

// The controller's serial write cycle is at least 16 ns.
constexpr uint32_t ST7789_MAX_CLOCK_HZ = 62500000;
// The demo's waits around its reset pulse.
constexpr uint32_t RESET_WAIT_MS = 100;

// The demo's own module: a 240 x 320 ST7789 whose glass fills the
// controller's memory, its power-up the demo's 19 commands.
Model st7789_240x320()
{
    Model m;
    m.name = "st7789-240x320";
    m.controller = "ST7789";
    m.width = m.memory_width = 240;
    m.height = m.memory_height = 320;
    m.inverted = true;
    m.power_up = power_up_bytes(Lcd_Power_Up, std::size(Lcd_Power_Up));
    m.reset_wait_ms = RESET_WAIT_MS;
    m.max_clock_hz = ST7789_MAX_CLOCK_HZ;
    return m;
}

std::vector<Model> table()
{
    return {st7789_240x320()};
}

}  // namespace

std::vector<uint8_t> power_up_bytes(const Command_step *steps, std::size_t count)
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(steps[i].command);
        bytes.push_back(static_cast<uint8_t>(steps[i].parameters.size()));
        bytes.insert(bytes.end(), steps[i].parameters.begin(), steps[i].parameters.end());
    }
    return bytes;
}

std::vector<uint8_t> power_up_bytes(std::initializer_list<Command_step> steps)
{
    return power_up_bytes(steps.begin(), steps.size());
}

const std::vector<Model> &models()
{
    static const std::vector<Model> rows = table();
    return rows;
}

const Model &default_model()
{
    return models().front();
}

const Model *find_model(const std::string &name)
{
    for (const Model &model : models())
        if (name == model.name)
            return &model;
    return nullptr;
}

std::string model_names()
{
    std::string names;
    for (const Model &model : models())
        names += (names.empty() ? "" : ", ") + model.name;
    return names;
}

}  // namespace lcd2inch
