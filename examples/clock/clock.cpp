// A clock on the panel: the time in the ASCII font, a ring of sixty points
// that fills as the minute goes by, the weekday and the date, pushed once a
// second.
//
//   clock                        the local time, for ever
//   clock 2026-12-31T23:59:59    counts on from the given time instead, one
//                                second a push, so that the frames are the
//                                same on every run; exactly that form, a
//                                real date of the years 1970 to 9999
#include <cctype>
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

namespace {

constexpr uint16_t CENTRE_X = 160;
constexpr uint16_t CENTRE_Y = 120;
constexpr double RING_RADIUS = 104;
constexpr uint16_t DARK_GREY = 0x4208;
constexpr uint16_t LIGHT_GREY = 0xC618;
constexpr double PI = 3.14159265358979323846;

// The given time's calendar, kept apart from time_t, which is 32 bits on
// some systems and would end in 2038.
constexpr int FIRST_YEAR = 1970, LAST_YEAR = 9999;
constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int THURSDAY = 4;  // 1970-01-01, as tm_wday counts
constexpr int64_t SECONDS_A_DAY = 86400;

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int days_in_year(int year) { return leap(year) ? 366 : 365; }
int days_in_month(int year, int month) { return month == 2 && leap(year) ? 29 : DAYS_IN_MONTH[month - 1]; }

// "YYYY-MM-DDTHH:MM:SS" exactly: d a digit, anything else itself.
constexpr char TIME_PATTERN[] = "dddd-dd-ddTdd:dd:dd";

// The decimal number of `count` digits at `at`.
int digits_at(const char *text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// A real date of the years 1970 to 9999 and a time of day, as seconds from
// 1970-01-01T00:00:00, or false.
bool parse_time(const char *text, int64_t &when)
{
    if (std::strlen(text) != sizeof TIME_PATTERN - 1)
        return false;
    for (std::size_t i = 0; i + 1 < sizeof TIME_PATTERN; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (TIME_PATTERN[i] == 'd' ? !digit : text[i] != TIME_PATTERN[i])
            return false;
    }
    const int year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    const int hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    if (year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 59)
        return false;
    int64_t days = day - 1;
    for (int y = FIRST_YEAR; y < year; ++y)
        days += days_in_year(y);
    for (int m = 1; m < month; ++m)
        days += days_in_month(year, m);
    when = days * SECONDS_A_DAY + hour * 3600 + minute * 60 + second;
    return true;
}

// The calendar fields that the drawing reads, for seconds from 1970.
std::tm fields_of(int64_t when)
{
    std::tm t{};
    int64_t days = when / SECONDS_A_DAY;
    const int64_t of_day = when % SECONDS_A_DAY;
    t.tm_wday = int((days + THURSDAY) % 7);
    int year = FIRST_YEAR;
    for (; days >= days_in_year(year); ++year)
        days -= days_in_year(year);
    int month = 1;
    for (; days >= days_in_month(year, month); ++month)
        days -= days_in_month(year, month);
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = int(days) + 1;
    t.tm_hour = int(of_day / 3600);
    t.tm_min = int(of_day / 60 % 60);
    t.tm_sec = int(of_day % 60);
    return t;
}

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
    if (argc > 2 || (given && !parse_time(argv[1], start))) {
        std::fprintf(stderr, "usage: clock [YYYY-MM-DDTHH:MM:SS]   (a real date of the years %d to %d)\n",
                     FIRST_YEAR, LAST_YEAR);
        return 2;
    }

    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Lcd_Init();
    for (int64_t tick = 0;; ++tick) {
        std::tm now{};
        if (given) {
            now = fields_of(start + tick);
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
