/*
 * Builds the steps of an address window, joins lists of steps, and turns them into text, letters
 * or counts for tests to compare.
 */
#include "support/panel_wire.h"

#include <cstdio>

WireSteps panel_window(int xs, int xe, int ys, int ye)
{
    auto pair = [](int a, int b) {
        // High byte first; the cast keeps the low eight bits. The pair 0 and 319 (0x013F) becomes
        // 00 00 01 3F.
        return std::vector<uint8_t>{uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)};
    };
    return {{0x2A, pair(xs, xe)}, {0x2B, pair(ys, ye)}, {0x2C, {}}};
}

std::string wire_text(const WireSteps &steps)
{
    std::string text;
    // A piece such as "C:2A " is five characters and a closing zero, so it fits.
    char byte[8];
    for (const WireStep &step : steps) {
        std::snprintf(byte, sizeof byte, "C:%02X ", step.command);
        text += byte;
        for (uint8_t parameter : step.parameters) {
            std::snprintf(byte, sizeof byte, "D:%02X ", parameter);
            text += byte;
        }
    }
    // Drops the space after the last piece; pop_back on an empty string would be undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string wire_kinds(const WireSteps &steps)
{
    std::string kinds;
    for (const WireStep &step : steps)
        kinds += "C" + std::string(step.parameters.size(), 'D');
    return kinds;
}

size_t command_count(const WireSteps &steps) { return steps.size(); }

size_t parameter_count(const WireSteps &steps)
{
    size_t count = 0;
    for (const WireStep &step : steps)
        count += step.parameters.size();
    return count;
}

WireSteps operator+(WireSteps first, const WireSteps &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
