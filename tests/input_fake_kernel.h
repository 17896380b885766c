// What the input tests on the fake kernel need, and why they skip where it
// is not there (the input group's programs and libraries, as its CMake
// gives them).
#ifndef TESTS_INPUT_FAKE_KERNEL_H
#define TESTS_INPUT_FAKE_KERNEL_H

#include <string>

inline bool have_fake_kernel()
{
    return std::string(LCD_INPUT_EVENTS_LINUX).size() && std::string(LCD_FAKE_KERNEL_PATH).size();
}

// Why the fake kernel's touch screen cannot be read here, or "".
inline std::string without_touch()
{
    if (!have_fake_kernel())
        return "the Linux board is built on Linux only";
    if (!LCD_INPUT_HAVE_EVDEV)
        return "the input component has no touch without libevdev (Debian package libevdev-dev)";
    return "";
}

#endif
