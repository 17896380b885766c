// A clock on the panel: the time in the ASCII font, a ring of sixty points
// that fills as the minute goes by, the weekday and the date, pushed once a
// second.
//
//   clock                        the local time, for ever
//   clock 2026-12-31T23:59:59    counts on from the given time instead, one
//                                second a push, so that the frames are the
//                                same on every run; exactly that form, a
//                                real date of the years 1970 to 9999
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "board_io.h"
#include "font24.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "../start_time.h"

namespace {

constexpr uint16_t CENTRE_X = 160;
constexpr uint16_t CENTRE_Y = 120;
constexpr double RING_RADIUS = 104;
constexpr uint16_t DARK_GREY = 0x4208;
constexpr uint16_t LIGHT_GREY = 0xC618;
constexpr double PI = 3.14159265358979323846;

// A line of text centred on the canvas, its cells' tops at row y.
void draw_centred(uint16_t y, const char *text, uint16_t colour)
{
    const auto width = static_cast<uint16_t>(std::strlen(text) * Font24.width);
    Gui_draw_str(static_cast<uint16_t>(CENTRE_X - width / 2), y, text, &Font24, colour, BLACK);
}

// Second 0 at the top, clockwise; the seconds gone so far of this minute
// lit, every fifth point larger.
void draw_ring(int seconds)
{
    for (int mark = 0; mark < 60; ++mark) {
        const double angle = mark * 2 * PI / 60;
        const auto x = static_cast<uint16_t>(CENTRE_X + std::lround(RING_RADIUS * std::sin(angle)));
        const auto y = static_cast<uint16_t>(CENTRE_Y - std::lround(RING_RADIUS * std::cos(angle)));
        const uint16_t colour = mark <= seconds ? YELLOW : DARK_GREY;
        Gui_draw_point(x, y, colour, mark % 5 == 0 ? 5 : 3);
    }
}

void draw_clock(const std::tm &now)
{
    char text[32];
    Gui_Clear(BLACK);
    draw_ring(now.tm_sec);
    std::strftime(text, sizeof text, "%A", &now);
    draw_centred(66, text, LIGHT_GREY);
    std::strftime(text, sizeof text, "%H:%M:%S", &now);
    draw_centred(108, text, WHITE);
    std::strftime(text, sizeof text, "%Y-%m-%d", &now);
    draw_centred(150, text, LIGHT_GREY);
}

// Milliseconds until the clock's next second begins.
unsigned int until_next_second()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return static_cast<unsigned int>(1000 - now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char **argv)
{
    int64_t start = 0;
    const bool given = argc == 2;
    if (argc > 2 || (given && !start_time::parse(argv[1], start))) {
        std::fprintf(stderr, "usage: clock [YYYY-MM-DDTHH:MM:SS]   (a real date of the years %d to %d)\n",
                     start_time::FIRST_YEAR, start_time::LAST_YEAR);
        return 2;
    }

    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Lcd_Init();
    for (int64_t tick = 0;; ++tick) {
        std::tm now{};
        if (given) {
            now = start_time::fields_of(start + tick);
        } else {
            const std::time_t when = std::time(nullptr);
            localtime_r(&when, &now);
        }
        draw_clock(now);
        // Most seconds change a digit and a point of the ring: only those
        // windows go to the panel.
        Display_changes(frame.data());
        delay(given ? 1000 : until_next_second());
    }
}
