// The start time an example counts on from, "YYYY-MM-DDTHH:MM:SS" exactly,
// a real date of the years 1970 to 9999 and a time of day, and the calendar
// of the seconds since then. Kept apart from time_t, which is 32 bits on
// some systems and would end in 2038.
#ifndef EXAMPLES_START_TIME_H
#define EXAMPLES_START_TIME_H

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace start_time {

constexpr int FIRST_YEAR = 1970, LAST_YEAR = 9999;
constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int THURSDAY = 4;  // 1970-01-01, as tm_wday counts
constexpr int64_t SECONDS_A_DAY = 86400;

inline bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
inline int days_in_year(int year) { return leap(year) ? 366 : 365; }
inline int days_in_month(int year, int month)
{
    return month == 2 && leap(year) ? 29 : DAYS_IN_MONTH[month - 1];
}

// d a digit, anything else itself.
constexpr char PATTERN[] = "dddd-dd-ddTdd:dd:dd";

// The decimal number of `count` digits at `at`.
inline int digits_at(const char *text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Seconds from 1970-01-01T00:00:00, or false.
inline bool parse(const char *text, int64_t &when)
{
    if (std::strlen(text) != sizeof PATTERN - 1)
        return false;
    for (std::size_t i = 0; i + 1 < sizeof PATTERN; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (PATTERN[i] == 'd' ? !digit : text[i] != PATTERN[i])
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

// The calendar fields that a drawing reads, for seconds from 1970.
inline std::tm fields_of(int64_t when)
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

}  // namespace start_time

#endif
