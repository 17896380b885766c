// lcd2inch show FILE [--fit | --fill | --at X,Y] [--background COLOUR]
//                    [--rotate 0-3] [--no-dither]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "command/options.h"
#include "command/panel.h"
#include "command/verbs.h"
#include "lcd2inch/drawing.hpp"
#include "lcd_gui.h"
#include "lcd_lines.h"

#ifdef LCD2INCH_IMAGES
#include "images/images.h"
#endif

namespace lcd2inch::command {
namespace {

// The canvas of the demo and of the stand-in's pictures: 320 x 240.
constexpr uint16_t DEFAULT_ROTATION = 3;

struct Show_request {
    std::string placement;  // the option that chose it, for the conflict line
    int x = 0;
    int y = 0;
    std::optional<uint16_t> background;
    uint16_t rotation = DEFAULT_ROTATION;
    bool dither = true;
    Panel_choice panel;
};

std::vector<Option> show_options(Show_request &request)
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
        const size_t comma = value.find(',');
        const std::optional<int> x = parse_coordinate(value.substr(0, comma));
        const std::optional<int> y =
            comma == std::string::npos ? std::nullopt : parse_coordinate(value.substr(comma + 1));
        if (!x || !y)
            return "--at takes X,Y, integers from -32768 to 32767: '" + value + "'";
        request.x = *x;
        request.y = *y;
        return placement("--at")(value);
    };
    std::vector<Option> options = panel_options(request.panel);
    std::vector<Option> own = {
        {"--fit", nullptr, placement("--fit")},
        {"--fill", nullptr, placement("--fill")},
        {"--at", "X,Y", at},
        {"--background", "COLOUR",
         [&request](const std::string &value) -> std::string {
             request.background = parse_colour(value);
             return request.background ? "" : "not a colour: '" + value + "'";
         }},
        {"--rotate", "0-3",
         [&request](const std::string &value) -> std::string {
             const std::optional<uint16_t> rotation = parse_rotation(value);
             if (!rotation)
                 return "--rotate takes 0, 1, 2 or 3: '" + value + "'";
             request.rotation = *rotation;
             return "";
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
    say(Lcd_printed_name(path) + ": " + error.reason);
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

Status verb_show(const Arguments &arguments)
{
    Show_request request;
    std::vector<std::string> operands;
    const std::string error = parse_options(arguments, show_options(request), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.size() != 1)
        return usage_error("show takes one FILE");
    const std::string &path = operands[0];

    const Result<Model> model = panel_model(request.panel);
    if (!model)
        return model.error().fault == Fault::file ? refused(model.error()) : usage_error(model.error().reason);
    Panel panel(request.rotation, request.background.value_or(BLACK), request.panel, *model);
#ifdef LCD2INCH_IMAGES
    // BMP files too: the component reads them with the library's loader,
    // so that a picture larger than the canvas is fitted like any other.
    const images::Result result = images::show_file(panel.surface(), path.c_str(), images_options(request));
    if (!result)
        return refuse(path, result.error());
#else
    if (!starts_as_bmp(path.c_str()))
        return refuse(path, "not a BMP file (PNG and JPEG need the images component, built with "
                            "libpng-dev and libjpeg62-turbo-dev)");
    if (const char *refusal = draw_bmp(panel.surface(), path.c_str()))
        return refuse(path, refusal);
#endif
    return panel.show();
}

}  // namespace lcd2inch::command
