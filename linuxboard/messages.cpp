// The board's lines on standard error, each said once where it would
// repeat. Apart from the eight calls (board.cpp), so that a program on the
// Linux bus alone links none of wiringPi's names.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "common/say_line.h"
#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

std::mutex said_mutex;

void vsay(const char *format, va_list args)
{
    common::vsay_line("linuxboard", format, args);
}

bool first_time(const std::string &key)
{
    // Keys already said; never destroyed, since the PWM thread may still
    // say something while the process exits.
    static auto *said = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(said_mutex);
    return said->insert(key).second;
}

}  // namespace

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
}

void say_once(const char *kind, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (first_time(kind))
        vsay(format, args);
    va_end(args);
}

void say_once_for_pin(const char *kind, int pin, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (first_time(std::string(kind) + " " + std::to_string(pin)))
        vsay(format, args);
    va_end(args);
}

}  // namespace linuxboard
