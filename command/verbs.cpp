// The table of verbs, --help and --version, and the dispatch.
#include <cstdio>

#include "command/command.h"
#include "command/verbs.h"

#ifndef LCD2INCH_VERSION
#define LCD2INCH_VERSION "unknown"
#endif

namespace lcd2inch::command {
namespace {

constexpr const char *PROGRAM = "lcd2inch";

void print_verb_help(const Verb &verb)
{
    printf("Usage: %s %s%s%s\n%s\n", PROGRAM, verb.name, verb.usage[0] ? " " : "", verb.usage,
           verb.summary);
    if (verb.options[0] != '\0')
        printf("\n%s", verb.options);
}

void print_help()
{
    printf("Usage: %s VERB [ARGUMENTS...]\n"
           "Shows pictures on the 2-inch 240 x 320 panel.\n\nVerbs:\n",
           PROGRAM);
    for (const Verb &verb : verbs())
        printf("  %s%s%s\n      %s\n", verb.name, verb.usage[0] ? " " : "", verb.usage, verb.summary);
    printf("\n"
           "  %s VERB --help   the verb's options\n"
           "  %s --version     the version\n\n"
           "COLOUR is one of black white red green blue yellow, or #rrggbb.\n"
           "Exit status: 0 shown, 1 the board failed, 2 usage, 3 the picture was refused.\n",
           PROGRAM, PROGRAM);
}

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
    static const std::vector<Verb> table = {
        {"show", "FILE [--fit | --fill | --at X,Y] [--background COLOUR] [--rotate 0-3] [--no-dither]",
         "Shows a PNG, JPEG or BMP picture and leaves it on the glass.",
         "  --fit             the whole picture, centred, as large as it fits (the default)\n"
         "  --fill            the canvas covered, the excess cropped equally on both sides\n"
         "  --at X,Y          one to one, its top-left corner at X,Y (-32768 to 32767), clipped\n"
         "  --background COLOUR\n"
         "                    the canvas filled with COLOUR first; transparent pixels over it\n"
         "                    (else over black)\n"
         "  --rotate 0-3      the canvas turned 0 to 3 quarters (3: 320 x 240, the default)\n"
         "  --no-dither       channels truncated to the panel's 5-6-5 bits, no dithering\n"
         "  --panel NAME      the module's model (lcd2inch panels lists them; default\n"
         "                    LCD_PANEL, else st7789-240x320)\n"
         "  --panel-file FILE a model file of a module the table does not hold\n"
         "                    (docs/models.md)\n"
#ifdef LCD2INCH_IMAGES
         "A BMP file is read by the library's own loader, then placed as any picture.\n",
#else
         "A BMP file is shown by the library's own loader at 0,0, whatever the placement.\n",
#endif
         verb_show},
        {"clear", "[COLOUR]", "Fills the panel with COLOUR (black when none is given).",
         "  --panel NAME      the module's model (lcd2inch panels lists them; default\n"
         "                    LCD_PANEL, else st7789-240x320)\n"
         "  --panel-file FILE a model file of a module the table does not hold\n"
         "                    (docs/models.md)\n",
         verb_clear},
        {"panels", "", "Lists the modules' models: name, controller, glass, offset and clock.", "",
         verb_panels},
        {"text", "STRING [--font NAME-OR-FILE] [--size PX] [--colour C] [--background C] [--at X,Y | --centre] [--width PX] [--rotate 0-3]",
         "Writes STRING (UTF-8) in any installed font, anti-aliased.", TEXT_OPTIONS, verb_text},
        {"calibrate", "[--touch DEVICE] [--output FILE] [--timeout MS]",
         "Draws three targets, reads their touches and writes the touch screen's calibration.",
         CALIBRATE_OPTIONS, verb_calibrate},
    };
    return table;
}

void say(const std::string &text)
{
    fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str());
}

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

Status run(const Arguments &arguments)
{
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
    const Verb *verb = find_verb(first);
    if (verb == nullptr)
        return usage_error("unknown verb '" + first + "'");
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (asks_for_help(rest)) {
        print_verb_help(*verb);
        return SHOWN;
    }
    return verb->run(rest);
}

}  // namespace lcd2inch::command
