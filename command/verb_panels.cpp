// lcd2inch panels: the table of modules, one line a row.
#include <cstdio>

#include "command/options.h"
#include "command/verbs.h"
#include "lcd2inch/model.hpp"

namespace lcd2inch::command {

// Prints one row per entry of models() to standard output; an unknown option or an operand ends in
// a usage error before the first row.
Status verb_panels(const Arguments &arguments)
{
    std::vector<std::string> operands;
    const std::string error = parse_options(arguments, {}, operands);
    if (!error.empty())
        return usage_error(error);
    if (!operands.empty())
        return usage_error("panels takes no operand");
    for (const Model &row : models()) {
        // Stays as it is when max_clock_hz is zero; a rating of 62500000 overwrites it with "up to
        // 62.5 MHz".
        char clock[32] = "clock not rated";
        if (row.max_clock_hz != 0)
            snprintf(clock, sizeof clock, "up to %.1f MHz", row.max_clock_hz / 1e6);
        printf("%-16s %-8s %4d x %-4d offset %d,%d  %s\n", row.name.c_str(), row.controller.c_str(),
               row.width, row.height, row.offsets[0].x, row.offsets[0].y, clock);
    }
    return SHOWN;
}

}  // namespace lcd2inch::command
