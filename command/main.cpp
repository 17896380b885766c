// lcd2inch: see command.h.
#include <cstdio>

#include "command/command.h"
#include "lcd_lines.h"

int main(int argc, char **argv)
{
    // Standard output is the command's own (--help, --version): the
    // library's diagnostic lines stay off.
    Lcd_Set_Quiet(true);
    const lcd2inch::command::Arguments arguments(argv + 1, argv + argc);
    return lcd2inch::command::run(arguments);
}
