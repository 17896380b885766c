// The library's diagnostic lines ("img w*h-...", "open file ... sucess",
// "ERR:..."), printed on standard output as the demo has always printed
// them. A program that keeps standard output for its own use (a command
// whose output is piped, say) turns them off with Lcd_Set_Quiet(true).
#ifndef LCD_LINES_H
#define LCD_LINES_H

#include <atomic>
#include <cstdarg>
#include <cstdio>

// False until a program asks for quiet: the demo prints every line.
// Atomic, as panels opened on two threads each set it.
inline std::atomic<bool> Lcd_quiet{false};

inline void Lcd_Set_Quiet(bool quiet)
{
    Lcd_quiet = quiet;
}

// puts, unless the lines are turned off.
inline void Lcd_line(const char *line)
{
    if (!Lcd_quiet)
        puts(line);
}

// printf, unless the lines are turned off.
__attribute__((format(printf, 1, 2))) inline void Lcd_linef(const char *format, ...)
{
    if (Lcd_quiet)
        return;
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
}

#endif
