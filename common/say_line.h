// The one shape of a board's or a program's own line on standard error,
// "<who>: <text>\n", printed in one call so that the lines of two threads
// never mix: the stand-in's ("lcdsim"), the Linux board's ("linuxboard")
// and the command's ("lcd2inch"). Standard output is the program's.
#ifndef COMMON_SAY_LINE_H
#define COMMON_SAY_LINE_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace common {

// The most of a formatted line's text that is printed; the rest is cut.
constexpr std::size_t FORMATTED_TEXT_MAX = 511;

inline void say_line(const char *who, const char *text)
{
    std::fprintf(stderr, "%s: %s\n", who, text);
}

inline void vsay_line(const char *who, const char *format, va_list args)
{
    char text[FORMATTED_TEXT_MAX + 1];
    std::vsnprintf(text, sizeof text, format, args);
    say_line(who, text);
}

}  // namespace common

#endif
