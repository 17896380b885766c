// lcd2inch clear [COLOUR] [--panel NAME]
#include "command/options.h"
#include "command/panel.h"
#include "command/verbs.h"
#include "lcd_gui.h"

namespace lcd2inch::command {

Status verb_clear(const Arguments &arguments)
{
    std::vector<std::string> operands;
    Panel_choice choice;
    const std::string error = parse_options(arguments, panel_options(choice), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.size() > 1)
        return usage_error("clear takes one COLOUR at most");
    const Result<Model> model = panel_model(choice);
    if (!model)
        return model.error().fault == Fault::file ? refused(model.error()) : usage_error(model.error().reason);
    uint16_t colour = BLACK;
    if (!operands.empty()) {
        const std::optional<uint16_t> parsed = parse_colour(operands[0]);
        if (!parsed)
            return usage_error("not a colour: '" + operands[0] + "'");
        colour = *parsed;
    }
    return Panel(0, colour, choice, *model).show();
}

}  // namespace lcd2inch::command
