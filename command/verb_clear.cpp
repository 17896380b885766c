// lcd2inch clear [COLOUR], and the options of every verb that draws
#include "command/options.h"
#include "command/panel.h"
#include "command/verbs.h"
#include "lcd2inch/surface.hpp"

namespace lcd2inch::command {

const char *const CLEAR_OPTIONS = "  COLOUR               the panel's colour (default black)\n";

// The whole frame in one colour: what was kept is not read.
Status verb_clear(const Arguments &arguments, Line_settings &line, Step &step)
{
    std::vector<std::string> operands;
    uint16_t rotation = DEFAULT_ROTATION;
    const std::string error = parse_options(arguments, drawing_options(line, rotation), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.size() > 1)
        return usage_error("clear takes one COLOUR at most");
    uint16_t colour = 0;
    if (!operands.empty())
        if (const std::string refused = take_colour(operands[0], colour); !refused.empty())
            return usage_error(refused);
    step.starts_afresh = true;
    step.draw = [colour](Frame &frame, Pusher *) {
        lcd2inch::clear(frame.surface(0), colour);
        return SHOWN;
    };
    return SHOWN;
}

}  // namespace lcd2inch::command
