// A slideshow on the panel: every BMP picture of a folder in turn, in the
// order of their names, each captioned with its file name and held a few
// seconds, round and round. A picture the loader refuses is skipped, and
// the slideshow says so under the loader's own line that gives the reason.
//
//   slideshow FOLDER [SECONDS]    SECONDS a picture (1 to 86400, in digits),
//                                 3 by default
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "board_io.h"
#include "font24.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "lcd_lines.h"

namespace fs = std::filesystem;

namespace {

bool is_bmp_name(const fs::path &path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".bmp";
}

// The names of the folder's BMP files, sorted; false with the reason when
// the folder cannot be read.
bool bmp_files(const fs::path &folder, std::vector<std::string> &names, std::string &error)
{
    names.clear();
    std::error_code failure;
    fs::directory_iterator entry(folder, failure), end;
    for (; !failure && entry != end; entry.increment(failure)) {
        std::error_code ignored;
        if (entry->is_regular_file(ignored) && is_bmp_name(entry->path()))
            names.push_back(entry->path().filename().string());
    }
    if (failure) {
        error = failure.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

// The file name at the bottom of the canvas, centred, white on black
// cells; a name too long for one line is cut and ends in "...".
void draw_caption(std::string name)
{
    const std::size_t fits = Image.width / Font24.width;
    if (name.size() > fits)
        name = name.substr(0, fits - 3) + "...";
    const auto width = static_cast<uint16_t>(name.size() * Font24.width);
    Gui_draw_str(static_cast<uint16_t>((Image.width - width) / 2),
                 static_cast<uint16_t>(Image.height - Font24.height), name.c_str(), &Font24,
                 WHITE, BLACK);
}

// A picture's time on the glass: at least a second, at most a day.
constexpr unsigned int MOST_SECONDS = 86400;

// Whether `text` is a whole number of seconds from 1 to MOST_SECONDS in
// decimal digits alone: no sign, no space.
bool parse_seconds(const char *text, unsigned int &seconds)
{
    if (!*text)
        return false;
    unsigned long value = 0;
    for (const char *c = text; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        if (value > MOST_SECONDS)
            return false;
    }
    if (value < 1)
        return false;
    seconds = static_cast<unsigned int>(value);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    unsigned int seconds = 3;
    if (argc < 2 || argc > 3 || (argc == 3 && !parse_seconds(argv[2], seconds))) {
        std::fprintf(stderr, "usage: slideshow FOLDER [SECONDS]   (SECONDS from 1 to %u)\n", MOST_SECONDS);
        return 2;
    }
    const fs::path folder = argv[1];

    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Lcd_Init();
    for (;;) {
        std::vector<std::string> names;
        std::string error;
        if (!bmp_files(folder, names, error)) {
            std::fprintf(stderr, "slideshow: cannot read %s: %s\n", Lcd_printed_name(folder.string()).c_str(), error.c_str());
            return 1;
        }
        int shown = 0;
        for (const std::string &name : names) {
            Gui_Clear(BLACK);
            if (Gui_show_bmp((folder / name).c_str()) != 0) {
                std::printf("skipped %s: the picture loader refused it, for the reason above\n",
                            Lcd_printed_name(name).c_str());
                continue;
            }
            draw_caption(name);
            Display(frame.data());
            delay(seconds * 1000);
            ++shown;
        }
        if (shown == 0) {
            std::fprintf(stderr, "slideshow: no picture in %s that the loader shows\n",
                         Lcd_printed_name(folder.string()).c_str());
            return 1;
        }
    }
}
