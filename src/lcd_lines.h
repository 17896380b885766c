// The library's diagnostic lines ("img w*h-...", "open file ... sucess",
// "ERR:..."), printed on standard output as the demo has always printed
// them. A program that keeps standard output for its own use (a command
// whose output is piped, say) turns them off with Lcd_Set_Quiet(true).
#ifndef LCD_LINES_H
#define LCD_LINES_H

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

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

// A file name as every line of the library, the boards and the tools
// prints it: a control character, a backslash or a double quote escaped
// (\n, \r, \t, \\, \", else \xNN), so that no name splits a line in two
// or ends a quoted one; every other byte, UTF-8 included, as it is, so an
// ordinary name prints exactly as it always has.
inline std::string Lcd_printed_name(std::string_view name)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string printed;
    printed.reserve(name.size());
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\n': printed += "\\n"; break;
        case '\r': printed += "\\r"; break;
        case '\t': printed += "\\t"; break;
        case '\\': printed += "\\\\"; break;
        case '"': printed += "\\\""; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                printed += "\\x";
                printed += HEX[byte >> 4];
                printed += HEX[byte & 0xF];
            } else {
                printed += c;
            }
        }
    }
    return printed;
}

#endif
