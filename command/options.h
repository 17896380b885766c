// The command line's words: options with and without a value, and the
// values the verbs take (colours, coordinates, rotations).
#ifndef LCD2INCH_OPTIONS_H
#define LCD2INCH_OPTIONS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// A colour as lcd2inch::Colour::parse takes it (#rgb, #rrggbb, #rrggbbaa
// or a CSS name, either case), as RGB565 in `colour`; its refusal's line,
// the nearest names included, or "".
std::string take_colour(const std::string &text, uint16_t &colour);

// An integer from -32768 to 32767: an optional '-', then digits only.
std::optional<int> parse_coordinate(const std::string &text);

// "X,Y", each a coordinate.
std::optional<std::pair<int, int>> parse_point(const std::string &text);

// A canvas rotation: 0 to 3 quarters, or 0, 90, 180 or 270 degrees.
std::optional<uint16_t> parse_rotation(const std::string &text);

// The rotation every verb draws at unless --rotate says otherwise: the
// demo's, a landscape 320 x 240 canvas on its panel.
constexpr uint16_t DEFAULT_ROTATION = 3;

}  // namespace lcd2inch::command

#endif
