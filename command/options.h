// The command line's words: options with and without a value, and the
// values the verbs take (colours, coordinates, rotations).
#ifndef LCD2INCH_OPTIONS_H
#define LCD2INCH_OPTIONS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"

namespace lcd2inch::command {

// One option of a verb. `value` names what follows it ("COLOUR") or is
// null for a flag; `take` gets the value ("" for a flag) and returns the
// reason it is refused, or "" to accept it.
struct Option {
    const char *name;
    const char *value;
    std::function<std::string(const std::string &value)> take;
};

// Walks `arguments`: each option of `options` ("--name VALUE" or
// "--name=VALUE"), the other words into `operands` (a lone "--" ends the
// options). Returns the first usage error, or "".
std::string parse_options(const Arguments &arguments, const std::vector<Option> &options,
                          std::vector<std::string> &operands);

// A colour: black white red green blue yellow, or #rrggbb, either case;
// RGB565 as the panel takes it.
std::optional<uint16_t> parse_colour(const std::string &text);

// An integer from -32768 to 32767: an optional '-', then digits only.
std::optional<int> parse_coordinate(const std::string &text);

// A canvas rotation, 0 to 3.
std::optional<uint16_t> parse_rotation(const std::string &text);

}  // namespace lcd2inch::command

#endif
