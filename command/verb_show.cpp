// lcd2inch show FILE [--fit | --fill | --at X,Y] [--background COLOUR]
//                    [--no-dither], and the options of every verb that draws
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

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

// The kinds of picture the build shows, for the line that refuses others.
#ifdef LCD2INCH_IMAGES
constexpr const char *KNOWN_KINDS_LINE = images::KNOWN_KINDS;
#else
constexpr const char *KNOWN_KINDS_LINE = "BMP";
#endif

// feh's and fbi's pace: a picture every 3 seconds.
constexpr uint32_t DEFAULT_DELAY_MS = 3000;
// A day, at the most, between two pictures.
constexpr double MAX_DELAY_SECONDS = 86400;
// Standard input is read whole, up to the memory a picture may need.
constexpr size_t MAX_INPUT_BYTES = size_t(128) << 20;
constexpr const char *STANDARD_INPUT = "-";

struct Show_request {
    std::string placement;  // the option that chose it, for the conflict line
    int x = 0;
    int y = 0;
    std::optional<uint16_t> background;
    uint16_t rotation = DEFAULT_ROTATION;
    bool dither = true;
    uint32_t delay_ms = DEFAULT_DELAY_MS;
    bool loop = false;
    bool shuffle = false;
    bool recursive = false;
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
        {"--delay", "SECONDS",
         [&request](const std::string &value) -> std::string {
             char *end = nullptr;
             const double seconds = std::strtod(value.c_str(), &end);
             if (value.empty() || *end != '\0' || !(seconds >= 0 && seconds <= MAX_DELAY_SECONDS) ||
                 !std::isdigit(static_cast<unsigned char>(value[0])))
                 return "--delay takes 0 to 86400 seconds: '" + value + "'";
             request.delay_ms = uint32_t(seconds * 1000 + 0.5);
             return "";
         }},
        {"--loop", nullptr,
         [&request](const std::string &) -> std::string {
             request.loop = true;
             return "";
         }},
        {"--shuffle", nullptr,
         [&request](const std::string &) -> std::string {
             request.shuffle = true;
             return "";
         }},
        {"--recursive", nullptr,
         [&request](const std::string &) -> std::string {
             request.recursive = true;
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

const char *const SHOW_OPTIONS =
    "  FILE                 a PNG, JPEG, BMP, GIF or WebP picture (by its content);\n"
    "                       - for standard input; a folder's pictures by name\n"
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
    "  --delay SECONDS      between two pictures of several (default 3)\n"
    "  --loop               the pictures, or an animation, again and again until\n"
    "                       Ctrl-C (default: once)\n"
    "  --shuffle            the pictures in a random order (default: as given)\n"
    "  --recursive          a folder's folders too (default: its own pictures)\n"
    "An animated GIF or WebP plays its frames at their delays, pushing what\n"
    "changed; Ctrl-C ends it or a slideshow, the last frame kept.\n"
#ifdef LCD2INCH_IMAGES
    "A BMP file is read by the library's own loader, then placed as any picture.\n";
#else
    "A BMP file is shown by the library's own loader at 0,0, whatever the placement.\n";
#endif

namespace {

// A picture's bytes when it came on standard input, else its path.
struct Source {
    std::string path;
    std::shared_ptr<const std::string> bytes;
};

bool has_picture_name(const std::filesystem::path &path)
{
    static const char *const NAMES[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"};
    std::string extension = path.extension().string();
    for (char &c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *name : NAMES)
        if (extension == name)
            return true;
    return false;
}

// A folder's pictures by their names, its folders' too with --recursive;
// a file as it is.
std::string add_sources(const std::string &operand, bool recursive, std::vector<Source> &sources)
{
    std::error_code error;
    if (!std::filesystem::is_directory(operand, error)) {
        sources.push_back({operand, nullptr});
        return "";
    }
    std::vector<std::string> found;
    const auto take = [&found](const std::filesystem::directory_entry &entry) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && has_picture_name(entry.path()))
            found.push_back(entry.path().string());
    };
    if (recursive) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(operand, error))
            take(entry);
    } else {
        for (const auto &entry : std::filesystem::directory_iterator(operand, error))
            take(entry);
    }
    if (error)
        return operand + ": " + error.message();
    if (found.empty())
        return operand + ": no " + std::string(KNOWN_KINDS_LINE) + " pictures in the folder" +
               (recursive ? "" : " (--recursive for its folders)");
    std::sort(found.begin(), found.end());
    for (const std::string &path : found)
        sources.push_back({path, nullptr});
    return "";
}

std::shared_ptr<const std::string> read_standard_input(std::string &reason)
{
    auto bytes = std::make_shared<std::string>();
    char block[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reason = std::string("standard input cannot be read: ") + std::strerror(errno);
            return nullptr;
        }
        bytes->append(block, size_t(got));
        if (bytes->size() > MAX_INPUT_BYTES) {
            reason = "standard input holds more than the 128 MiB a picture may need";
            return nullptr;
        }
    }
    return bytes;
}

#ifdef LCD2INCH_IMAGES
// The bytes of a GIF or a WebP, which may be an animation: standard
// input's as they came, a file's read whole; false for any other.
bool animation_bytes(const Source &source, std::string &bytes)
{
    if (source.bytes) {
        bytes = *source.bytes;
    } else {
        std::string reason;
        const images::Format format = images::format_of_file(source.path.c_str(), reason);
        if (format != images::Format::gif && format != images::Format::webp)
            return false;
        std::ifstream in(source.path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const images::Format format = images::format_of(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return format == images::Format::gif || format == images::Format::webp;
}

std::string name_of(const Source &source)
{
    return source.bytes ? "standard input" : source.path;
}

// Plays an animation's frames onto the frame: each pushed as what changed,
// after the frame before it was shown its delay; once, or with --loop for
// ever, until an interrupt. Most files ask to loop for ever: a command
// that never ends unless asked would surprise more than one that plays once.
Status play(const Show_request &request, const std::string &name, images::Animation &animation, Frame &frame,
            Pusher &pusher)
{
    const bool for_ever = request.loop;
    // Each frame over what the panel showed before the animation: its
    // transparent pixels (a disposal to the background) show that.
    const std::vector<uint16_t> under = frame.entries();
    std::vector<uint8_t> rgba;
    for (int shown = 0; for_ever || shown < animation.frame_count(); ++shown) {
        frame.entries() = under;
        int delay_ms = 0;
        if (const std::string reason = animation.next(rgba, delay_ms); !reason.empty())
            return refuse(name, Error{Fault::file, reason});
        const images::Result drawn = images::show_rgba(frame.surface(request.rotation), rgba.data(),
                                                       animation.width(), animation.height(),
                                                       images_options(request), name.c_str());
        if (!drawn)
            return refuse(name, drawn.error());
        pusher.drawn();
        if (const Status pushed = pusher.push(); pushed != SHOWN)
            return pushed;
        if (Pusher::interrupted())
            break;
        pusher.wait(uint32_t(delay_ms));
        if (Pusher::interrupted())
            break;
    }
    return SHOWN;
}
#endif

// One picture onto the frame; an animation played where the step may
// push (else its first frame drawn).
Status draw_source(const Show_request &request, const Source &source, Frame &frame, Pusher *pusher)
{
    const Surface canvas = frame.surface(request.rotation);
#ifdef LCD2INCH_IMAGES
    std::string bytes, reason;
    if (pusher && animation_bytes(source, bytes)) {
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        std::unique_ptr<images::Animation> animation = images::open_animation(data, bytes.size(), reason);
        if (!reason.empty())
            return refuse(name_of(source), Error{Fault::file, reason});
        if (animation)
            return play(request, name_of(source), *animation, frame, *pusher);
    }
    // BMP files too: the component reads them with the library's loader,
    // so that a picture larger than the canvas is fitted like any other.
    const images::Result result = source.bytes ? images::show_memory(canvas,
                                                                     reinterpret_cast<const uint8_t *>(source.bytes->data()),
                                                                     source.bytes->size(), images_options(request),
                                                                     "standard input")
                                               : images::show_file(canvas, source.path.c_str(),
                                                                   images_options(request));
    if (!result)
        return refuse(name_of(source), result.error());
#else
    (void)pusher;
    if (source.bytes || !starts_as_bmp(source.path.c_str()))
        return refuse(source.bytes ? "standard input" : source.path,
                      "not a BMP file (PNG, JPEG, GIF and WebP need the images component, built with "
                      "libpng-dev and libjpeg62-turbo-dev)");
    if (request.background)
        lcd2inch::clear(canvas, *request.background);
    if (const char *refusal = draw_bmp(canvas, source.path.c_str()))
        return refuse(source.path, refusal);
#endif
    if (pusher)
        pusher->drawn();
    return SHOWN;
}

// The pictures in turn, each shown its delay; again with --loop, until an
// interrupt. A step that may not push draws the first picture only.
Status show_all(const Show_request &request, std::vector<Source> sources, Frame &frame, Pusher *pusher)
{
    if (request.shuffle) {
        std::random_device seed;
        std::shuffle(sources.begin(), sources.end(), std::mt19937(seed()));
    }
    if (!pusher || (sources.size() == 1 && !request.loop))
        return draw_source(request, sources.front(), frame, pusher);
    do {
        for (size_t i = 0; i < sources.size(); ++i) {
            if (const Status drawn = draw_source(request, sources[i], frame, pusher); drawn != SHOWN)
                return drawn;
            if (!pusher->pushed_last())
                if (const Status pushed = pusher->push(); pushed != SHOWN)
                    return pushed;
            if (Pusher::interrupted())
                return SHOWN;
            if (i + 1 < sources.size() || request.loop)
                pusher->wait(request.delay_ms);
            if (Pusher::interrupted())
                return SHOWN;
        }
    } while (request.loop);
    return SHOWN;
}

}  // namespace

Status verb_show(const Arguments &arguments, Line_settings &line, Step &step)
{
    Show_request request;
    std::vector<std::string> operands;
    const std::string error = parse_options(arguments, show_options(request, line), operands);
    if (!error.empty())
        return usage_error(error);
    if (operands.empty())
        return usage_error("show takes one FILE or more");
    if (std::count(operands.begin(), operands.end(), STANDARD_INPUT) > 1)
        return usage_error("standard input (-) is one FILE at most");
    std::vector<Source> sources;
    for (const std::string &operand : operands) {
        if (operand == STANDARD_INPUT) {
            std::string reason;
            std::shared_ptr<const std::string> bytes = read_standard_input(reason);
            if (!bytes) {
                say(reason);
                return REFUSED;
            }
            sources.push_back({operand, bytes});
        } else if (const std::string refusal = add_sources(operand, request.recursive, sources); !refusal.empty()) {
            say(refusal);
            return REFUSED;
        }
    }
    step.draw = [request, sources](Frame &frame, Pusher *pusher) {
        return show_all(request, sources, frame, pusher);
    };
    return SHOWN;
}

}  // namespace lcd2inch::command
