// A touch screen through evdev (libevdev): found by its path or its
// device name, its single-touch X, Y and BTN_TOUCH (the pointer that the
// kernel's multi-touch drivers emulate from their first slot) read as
// native points through a calibration, or through the device's own range
// stretched over the panel.
#ifndef INPUT_EVDEV_H
#define INPUT_EVDEV_H

#include <memory>
#include <optional>
#include <string>

#include "lcd2inch/input.hpp"
#include "lcd2inch/input_source.hpp"

namespace lcd2inch::input {

struct Touch_setup {
    std::string device;  // a path, or an evdev name
    std::optional<Calibration> calibration;
    int native_width = 240;
    int native_height = 320;
    bool raw = false;  // the device's own X and Y
};

// Whether this build has libevdev.
bool have_evdev();
Result<std::unique_ptr<Input_source>> open_evdev_touch(const Touch_setup &setup);

// A raw reading stretched from the device's range [min, max] over
// [0, size - 1].
int stretched(int value, int min, int max, int size);

}  // namespace lcd2inch::input

#endif
