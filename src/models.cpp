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

const Model MODELS[] = {
    {"st7789-240x320", "ST7789", 240, 320, Lcd_Power_Up, std::size(Lcd_Power_Up), RESET_WAIT_MS,
     ST7789_MAX_CLOCK_HZ},
};

}  // namespace

const Model *models_begin() { return std::begin(MODELS); }
const Model *models_end() { return std::end(MODELS); }
const Model &default_model() { return MODELS[0]; }

const Model *find_model(const std::string &name)
{
    for (const Model &model : MODELS)
        if (name == model.name)
            return &model;
    return nullptr;
}

std::string model_names()
{
    std::string names;
    for (const Model &model : MODELS)
        names += (names.empty() ? "" : ", ") + std::string(model.name);
    return names;
}

}  // namespace lcd2inch
