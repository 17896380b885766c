// The table of verbs, --help and --version, and the dispatch.
#include <cstdio>

#include "command/command.h"
#include "command/panel.h"
#include "common/say_line.h"
#include "command/verbs.h"

#ifndef LCD2INCH_VERSION
// Turns the command line into steps and hands them over to be drawn together. run() cuts the words
// at each lone "+", finds each step's verb in the table and lets it parse its own words into a
// Step, with one Line_settings shared by the whole line. Drawing starts only after every step has
// parsed, so a mistake in the last one stops the line before the first is drawn. Verbs that draw
// nothing carry a run function instead and are called at once. The help is printed from the same
// table, and the reporting functions here serve the verbs too.
#define LCD2INCH_VERSION "unknown"
#endif

namespace lcd2inch::command {
namespace {

constexpr const char *PROGRAM = "lcd2inch";

// A verb with a parse function draws, so the shared drawing options follow its own. One with
// neither options nor parse, such as panels, gets no "Options:" heading.
void print_verb_help(const Verb &verb)
{
    printf("Usage: %s %s%s%s\n%s\n", PROGRAM, verb.name, verb.usage[0] ? " " : "", verb.usage,
           verb.summary);
    if (verb.options[0] != '\0' || verb.parse)
        printf("\nOptions:\n%s", verb.options);
    if (verb.parse)
        printf("%s", DRAWING_OPTIONS_HELP);
}

void print_help()
{
    printf("Usage: %s VERB [ARGUMENTS...] [+ VERB [ARGUMENTS...]]...\n"
           "Shows pictures and text on a small SPI panel (the 2-inch 240 x 320 one by\n"
           "default). Each verb starts from what the panel shows; verbs joined by '+'\n"
           "draw in turn and the panel is pushed once.\n\nVerbs:\n",
           PROGRAM);
    for (const Verb &verb : verbs())
        printf("  %s%s%s\n      %s\n", verb.name, verb.usage[0] ? " " : "", verb.usage, verb.summary);
    printf("\n"
           "Options of every verb that draws:\n%s"
           "\n"
           "  %s VERB --help   the verb's options\n"
           "  %s --help        this help\n"
           "  %s --version     the version\n\n"
           "COLOUR is #rgb, #rrggbb, #rrggbbaa or a CSS name (orange, steelblue, ...).\n"
           "The last frame pushed to each panel is kept in LCD2INCH_STATE_DIR, else\n"
           "$XDG_RUNTIME_DIR/lcd2inch, else /run/lcd2inch as root.\n"
           "Exit status: 0 shown (every byte reached the panel's board), 1 the board, a\n"
           "transfer or the state folder failed, 2 usage, 3 the picture was refused.\n",
           DRAWING_OPTIONS_HELP, PROGRAM, PROGRAM, PROGRAM);
}

// Matches the whole name only. The pointer is into the static table and stays valid; it is null
// for an unknown verb.
const Verb *find_verb(const std::string &name)
{
    for (const Verb &verb : verbs())
        if (name == verb.name)
            return &verb;
    return nullptr;
}

bool asks_for_help(const Arguments &arguments)
{
    for (const std::string &word : arguments) {
        // What follows "--" is operands: `text -- --help` writes the word instead of printing the
        // help.
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

}  // namespace

const std::vector<Verb> &verbs()
{
    // The rows' order is the order in --help. The last two fields are parse and run, and each row
    // sets exactly one: run() calls parse whenever run is null, so a row with neither would call a
    // null pointer.
    static const std::vector<Verb> table = {
        {"show", "FILE... [--fit | --fill | --at X,Y] [--background COLOUR] [--no-dither] [--delay SECONDS] [--loop] [--shuffle] [--recursive]",
         "Shows PNG, JPEG, BMP, GIF and WebP pictures, one after another, animations played, and leaves the last on the glass.",
         SHOW_OPTIONS, verb_show, nullptr},
        {"clear", "[COLOUR]", "Fills the panel with COLOUR (black when none is given).", CLEAR_OPTIONS,
         verb_clear, nullptr},
        {"panels", "", "Lists the modules' models: name, controller, glass, offset and clock.", "",
         nullptr, verb_panels},
        {"text", "STRING [--font NAME-OR-FILE] [--size PX] [--colour C] [--background C] [--at X,Y | --centre] [--width PX]",
         "Writes STRING (UTF-8) in any installed font, anti-aliased, over what the panel shows.",
         TEXT_OPTIONS, verb_text, nullptr},
        {"calibrate", "[--touch DEVICE] [--output FILE] [--timeout MS]",
         "Draws three targets, reads their touches and writes the touch screen's calibration.",
         CALIBRATE_OPTIONS, nullptr, verb_calibrate},
    };
    return table;
}

void say(const std::string &text)
{
    common::say_line(PROGRAM, text.c_str());
}

// Returns the status as well, so that a caller can report and leave in one return statement.
Status usage_error(const std::string &text)
{
    say(text);
    fprintf(stderr, "Try '%s --help'.\n", PROGRAM);
    return USAGE;
}

Status refused(const Error &error)
{
    say(error.reason);
    return status_of(error);
}

namespace {

// The words of a verb line cut at each lone "+".
std::vector<Arguments> steps_of(const Arguments &arguments)
{
    // Starts with one empty step, so the result is never empty. "clear + text hi" gives {clear}
    // and {text, hi}; "clear +" gives {clear} and an empty step, which run() refuses.
    std::vector<Arguments> steps(1);
    for (const std::string &word : arguments) {
        if (word == STEP_SEPARATOR)
            steps.emplace_back();
        else
            steps.back().push_back(word);
    }
    return steps;
}

}  // namespace

Status run(const Arguments &arguments)
{
    // Must come before arguments[0] is read below.
    if (arguments.empty())
        return usage_error("no verb given");
    const std::string &first = arguments[0];
    if (first == "--help" || first == "-h") {
        print_help();
        return SHOWN;
    }
    if (first == "--version") {
        printf("%s %s\n", PROGRAM, LCD2INCH_VERSION);
        return SHOWN;
    }
    const std::vector<Arguments> words = steps_of(arguments);
    Line_settings line;
    std::vector<Step> steps;
    for (const Arguments &step_words : words) {
        if (step_words.empty())
            return usage_error(std::string("no verb after '") + STEP_SEPARATOR + "'");
        const Verb *verb = find_verb(step_words[0]);
        if (verb == nullptr)
            return usage_error("unknown verb '" + step_words[0] + "'");
        const Arguments rest(step_words.begin() + 1, step_words.end());
        // Looked at before the verb parses or runs, so help is given even where the other words
        // would be refused.
        if (asks_for_help(rest)) {
            print_verb_help(*verb);
            return SHOWN;
        }
        if (verb->run) {
            // Counts all the steps of the line, so such a verb is refused wherever it stands among
            // others.
            if (words.size() > 1)
                return usage_error(std::string(verb->name) + " draws nothing and stands alone on its line");
            return verb->run(rest);
        }
        // The verb fills its step in place. The reference it gets holds only for that call, as the
        // next emplace_back may move the steps.
        steps.emplace_back();
        if (const Status parsed = verb->parse(rest, line, steps.back()); parsed != SHOWN)
            return parsed;
    }
    return draw_and_push(line, steps);
}

}  // namespace lcd2inch::command
