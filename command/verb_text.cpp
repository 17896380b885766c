// lcd2inch text "STRING" [--font NAME-OR-FILE] [--size PX] [--colour C]
//   [--background C] [--at X,Y | --centre] [--width PX], and the options
//   of every verb that draws
#include "command/options.h"
#include "command/panel.h"
#include "command/verbs.h"
#include "lcd_gui.h"
#if LCD2INCH_HAVE_TEXT
#include "text/lcd_text.h"
#endif

namespace lcd2inch::command {

const char *const TEXT_OPTIONS =
    "  --font NAME-OR-FILE  a fontconfig pattern (\"DejaVu Sans:bold\") or a font file\n"
    "                       (FILE:INDEX for a face of a collection); again for\n"
    "                       fallbacks, tried in turn for each character (default\n"
    "                       sans-serif, then a font of the language zh-cn where\n"
    "                       installed)\n"
    "  --size PX            pixels per em, 6 to 200 (default 24)\n"
    "  --colour C, --color C\n"
    "                       the text's COLOUR (default white)\n"
    "  --background C       fills the text's box with COLOUR first (default none:\n"
    "                       the glyphs blend over what the panel shows)\n"
    "  --at X,Y             the box's top-left corner on the canvas (default 0,0)\n"
    "  --centre             the box in the canvas's centre, its lines centred\n"
    "  --width PX           wraps the lines to PX pixels (default: no wrapping)\n"
    "A new line in STRING starts a line.\n";

#if LCD2INCH_HAVE_TEXT
namespace {

struct Text_request {
    std::vector<std::string> fonts;
    lcd_text::Style style;
    int x = 0;
    int y = 0;
    bool centre = false;
    // Tells an explicit "--at 0,0" from the default corner, which x and y alone cannot; the
    // conflict with --centre rests on it.
    bool at_given = false;
    uint16_t rotation = DEFAULT_ROTATION;
};

// Accepts low and high themselves, and writes `pixels` only on success. Like the other option
// callbacks it returns an empty string for accepted, else the line to report.
std::string take_pixels(const std::string &option, const std::string &value, int low, int high, int &pixels)
{
    const std::optional<int> parsed = parse_coordinate(value);
    if (!parsed || *parsed < low || *parsed > high)
        return option + " takes " + std::to_string(low) + " to " + std::to_string(high) + " pixels: '" + value + "'";
    pixels = *parsed;
    return "";
}

std::string take_point(const std::string &value, Text_request &request)
{
    const std::optional<std::pair<int, int>> point = parse_point(value);
    if (!point)
        return "--at takes X,Y, integers from -32768 to 32767: '" + value + "'";
    request.x = point->first;
    request.y = point->second;
    request.at_given = true;
    return "";
}

// The callbacks hold references to `r`, so the request must outlive the parsing that calls them.
std::vector<Option> text_options(Text_request &r, Line_settings &line)
{
    std::vector<Option> options = drawing_options(line, r.rotation);
    const auto colour = [&r](const std::string &v) { return take_colour(v, r.style.colour); };
    std::vector<Option> own = {
        {"--font", "NAME-OR-FILE", [&r](const std::string &v) { r.fonts.push_back(v); return std::string(); }},
        {"--size", "PX",
         [&r](const std::string &v) {
             return take_pixels("--size", v, lcd_text::MIN_SIZE, lcd_text::MAX_SIZE, r.style.size);
         }},
        {"--colour", "COLOUR", colour},
        {"--color", "COLOUR", colour},
        {"--background", "COLOUR",
         [&r](const std::string &v) {
             // Parsed into a local first, so that a refused COLOUR leaves the style's background
             // untouched.
             uint16_t colour = 0;
             const std::string refused = take_colour(v, colour);
             if (refused.empty())
                 r.style.background = colour;
             return refused;
         }},
        {"--at", "X,Y", [&r](const std::string &v) { return take_point(v, r); }},
        {"--centre", nullptr, [&r](const std::string &) { r.centre = true; return std::string(); }},
        {"--width", "PX", [&r](const std::string &v) { return take_pixels("--width", v, 1, 32767, r.style.width); }},
    };
    options.insert(options.end(), own.begin(), own.end());
    return options;
}

// The chain asked for, or the default one; the refusal of the first font
// that cannot be had.
lcd_text::Result faces_for(const std::vector<std::string> &fonts, lcd_text::Faces &faces)
{
    // The order of the --font options is kept, as it is the order of the fallbacks; the default
    // chain is used only when none was given.
    if (fonts.empty())
        return faces.add_default();
    for (const std::string &font : fonts)
        if (const lcd_text::Result added = faces.add(font); !added)
            return added;
    return {};
}

// Takes the request by value because centring rewrites its corner and alignment; the copy kept in
// the step stays as parsed.
Status draw_text(Text_request request, const std::string &text, Frame &frame)
{
    lcd_text::Faces faces;
    const lcd_text::Result found = faces_for(request.fonts, faces);
    // Said before the result is checked, so that the notes also appear when a font is refused.
    for (const std::string &note : lcd_text::take_fontconfig_notes())
        say(note);
    if (!found)
        return refused(found.error());
    const Surface canvas = frame.surface(request.rotation);
    if (request.centre) {
        // Set before measuring, so that measure() and draw() work from the same style.
        request.style.align = lcd_text::Align::centre;
        const lcd_text::Metrics box = lcd_text::measure(faces, text, request.style);
        // On a canvas 320 wide a box of 100 starts at 110. A box of 360 starts at -20 and
        // overhangs both sides equally.
        request.x = (canvas.width - box.width) / 2;
        request.y = (canvas.height - box.height) / 2;
    }
    if (const lcd_text::Result drawn = lcd_text::draw(canvas, faces, text, request.x, request.y, request.style);
        !drawn)
        return refused(drawn.error());
    if (const std::string missing = lcd_text::missing_line(faces, text); !missing.empty())
        say(missing);  // drawn as boxes; the text is shown all the same
    return SHOWN;
}

}  // namespace

Status verb_text(const Arguments &arguments, Line_settings &line, Step &step)
{
    Text_request request;
    // Set before parsing, so that --colour can replace it.
    request.style.colour = WHITE;
    std::vector<std::string> operands;
    const std::string error = parse_options(arguments, text_options(request, line), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.size() != 1)
        return usage_error("text takes one STRING");
    // Checked once all options are parsed, so the two conflict in either order.
    if (request.centre && request.at_given)
        return usage_error("--at and --centre are one or the other");
    const std::string text = operands[0];
    // Captures copies, since the step is drawn after this function has returned and its locals are
    // gone.
    step.draw = [request, text](Frame &frame, Pusher *) { return draw_text(request, text, frame); };
    return SHOWN;
}
#else
// Keeps the signature the table of verbs needs. TEXT_OPTIONS is defined in both builds and run()
// answers --help before parsing, so the verb's help still prints here.
Status verb_text(const Arguments &, Line_settings &, Step &)
{
    return usage_error("text is not built here: it needs the text library, which the Debian packages "
                       "libfreetype-dev libharfbuzz-dev libfontconfig-dev bring");
}
#endif

}  // namespace lcd2inch::command
