// lcd2inch show FILE [--fit | --fill | --at X,Y] [--background COLOUR]
//                    [--no-dither], and the options of every verb that draws
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "command/options.h"
#include "command/panel.h"
#include "command/verbs.h"
#include "lcd2inch/drawing.hpp"
#include "lcd_gui.h"

#ifdef LCD2INCH_IMAGES
#include "images/images.h"
#endif

namespace lcd2inch::command {
namespace {

struct Show_request {
    std::string placement;  // the option that chose it, for the conflict line
    int x = 0;
    int y = 0;
    std::optional<uint16_t> background;
    uint16_t rotation = DEFAULT_ROTATION;
    bool dither = true;
};

std::vector<Option> show_options(Show_request &request, Line_settings &line)
{
    auto placement = [&request](const char *name) {
        return [&request, name](const std::string &) -> std::string {
            if (!request.placement.empty() && request.placement != name)
                return std::string(name) + " and " + request.placement + ": one placement at most";
            request.placement = name;
            return "";
        };
    };
    auto at = [&request, placement](const std::string &value) -> std::string {
        const std::optional<std::pair<int, int>> point = parse_point(value);
        if (!point)
            return "--at takes X,Y, integers from -32768 to 32767: '" + value + "'";
        request.x = point->first;
        request.y = point->second;
        return placement("--at")(value);
    };
    std::vector<Option> options = drawing_options(line, request.rotation);
    std::vector<Option> own = {
        {"--fit", nullptr, placement("--fit")},
        {"--fill", nullptr, placement("--fill")},
        {"--at", "X,Y", at},
        {"--background", "COLOUR",
         [&request](const std::string &value) -> std::string {
             uint16_t colour = 0;
             const std::string refused = take_colour(value, colour);
             if (refused.empty())
                 request.background = colour;
             return refused;
         }},
        {"--no-dither", nullptr,
         [&request](const std::string &) -> std::string {
             request.dither = false;
             return "";
         }},
    };
    options.insert(options.end(), own.begin(), own.end());
    return options;
}

#ifndef LCD2INCH_IMAGES
// Whether the file's first bytes are a BMP's "BM"; true when it cannot be
// read, for the loader to say why. A FIFO is not waited on.
bool starts_as_bmp(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    char head[2] = {0, 0};
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    return got != sizeof head || (head[0] == 'B' && head[1] == 'M');
}
#endif

// The library's refusal of the picture at `path`, its status from its
// fault.
Status refuse(const std::string &path, const Error &error)
{
    say(path + ": " + error.reason);
    return status_of(error);
}

// The command's own refusal of a file (a build without the images
// component has only those).
[[maybe_unused]] Status refuse(const std::string &path, const std::string &reason)
{
    return refuse(path, Error{Fault::file, reason});
}

#ifdef LCD2INCH_IMAGES
images::Options images_options(const Show_request &request)
{
    images::Options options;
    if (request.placement == "--fill")
        options.placement.kind = images::Placement_kind::fill;
    else if (request.placement == "--at")
        options.placement = {images::Placement_kind::at, request.x, request.y};
    options.background = request.background;
    options.dither = request.dither ? images::Dither::automatic : images::Dither::off;
    return options;
}
#endif

}  // namespace

const char *const SHOW_OPTIONS =
    "  --fit                the whole picture, centred, as large as it fits, the\n"
    "                       rest filled with the background (the default)\n"
    "  --fill               the canvas covered, the excess cropped equally on both\n"
    "                       sides\n"
    "  --at X,Y             one to one, its top-left corner at X,Y (-32768 to\n"
    "                       32767), clipped, over what the panel shows\n"
    "  --background COLOUR  the canvas filled with COLOUR first; transparent pixels\n"
    "                       over it (default none: over what the panel shows)\n"
    "  --no-dither          channels truncated to the panel's 5-6-5 bits (default:\n"
    "                       dithered where the picture is a JPEG or scaled)\n"
#ifdef LCD2INCH_IMAGES
    "A BMP file is read by the library's own loader, then placed as any picture.\n";
#else
    "A BMP file is shown by the library's own loader at 0,0, whatever the placement.\n";
#endif

static Status draw_picture(const Show_request &request, const std::string &path, Frame &frame)
{
    const Surface canvas = frame.surface(request.rotation);
#ifdef LCD2INCH_IMAGES
    // BMP files too: the component reads them with the library's loader,
    // so that a picture larger than the canvas is fitted like any other.
    const images::Result result = images::show_file(canvas, path.c_str(), images_options(request));
    if (!result)
        return refuse(path, result.error());
#else
    if (!starts_as_bmp(path.c_str()))
        return refuse(path, "not a BMP file (PNG and JPEG need the images component, built with "
                            "libpng-dev and libjpeg62-turbo-dev)");
    if (request.background)
        lcd2inch::clear(canvas, *request.background);
    if (const char *refusal = draw_bmp(canvas, path.c_str()))
        return refuse(path, refusal);
#endif
    return SHOWN;
}

Status verb_show(const Arguments &arguments, Line_settings &line, Step &step)
{
    Show_request request;
    std::vector<std::string> operands;
    const std::string error = parse_options(arguments, show_options(request, line), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.size() != 1)
        return usage_error("show takes one FILE");
    const std::string path = operands[0];
    step.draw = [request, path](Frame &frame) { return draw_picture(request, path, frame); };
    return SHOWN;
}

}  // namespace lcd2inch::command
