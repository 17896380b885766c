// Writes the firmware file that the Linux kernel's panel-mipi-dbi driver
// sends to the panel when it powers it up, made from the driver's own
// power-up table (Lcd_Power_Up in src/lcd_2inch.h), so that the two cannot
// drift apart.
//
//   mipi_dbi OUTPUT
//
// The kernel's format: 15 magic bytes ("MIPI DBI" and seven zero bytes),
// one byte of format version (1), then each command as its byte, its number
// of parameters and the parameters. Command 0x00 with exactly one parameter
// is a wait of that many milliseconds; the controller's own 0x00, NOP,
// takes no parameters, so the two never meet.
//
// Before it sends these commands the kernel pulses the panel's reset line,
// waits the 120 ms that the ST7789 asks after a reset, sends a software
// reset (SWRESET) of its own and waits 5 to 20 ms, so the file carries none
// of that. Its first flush is a whole frame as the driver's Display sends
// it (column and row address set, memory write, RGB565 high byte first);
// after that it sends only what changed, merged into one rectangle.
// The table's MADCTL 0x00 addresses the memory as the panel's own 240 x 320
// portrait, the size to give the kernel.
//
// One wait is added to the driver's sequence. After SLPOUT the ST7789 asks
// 5 ms before the next command; the demo sends DISPON at once, which real
// panels tolerate, and keeps doing so. The file waits the 5 ms the
// controller asks: it is spent once per power-up, and the kernel's sleep
// never ends early, so the wait is at least that long on any kernel.
//
// The file appears whole or not at all, and only over a regular file or
// none (common/whole_file.h): a device, a FIFO or a link at OUTPUT is
// refused and left as it is.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "lcd_2inch.h"
#include "st7789_commands.h"
#include "whole_file.h"

namespace {

constexpr char MAGIC[15] = {'M', 'I', 'P', 'I', ' ', 'D', 'B', 'I', 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t FORMAT_VERSION = 1;
constexpr uint8_t WAIT_COMMAND = 0x00;

// Waits the file adds after a command of the driver's sequence.
struct Wait {
    uint8_t after;
    uint8_t milliseconds;
};
constexpr Wait WAITS[] = {
    {SLPOUT, 5},  // 5 ms before the next command
};

// Every command of the table must fit the format: at most 255 parameters,
// and no 0x00 with one parameter, which the kernel would take for a wait.
constexpr bool table_fits_the_format()
{
    for (const Lcd_Command &step : Lcd_Power_Up)
        if (step.parameters.size() > 255 || (step.command == WAIT_COMMAND && step.parameters.size() == 1))
            return false;
    return true;
}
static_assert(table_fits_the_format(), "the power-up table cannot be written as panel-mipi-dbi firmware");

void append_command(std::vector<uint8_t> &file, uint8_t command, std::initializer_list<uint8_t> parameters)
{
    file.push_back(command);
    file.push_back(static_cast<uint8_t>(parameters.size()));
    file.insert(file.end(), parameters.begin(), parameters.end());
}

std::vector<uint8_t> firmware()
{
    std::vector<uint8_t> file(MAGIC, MAGIC + sizeof MAGIC);
    file.push_back(FORMAT_VERSION);
    for (const Lcd_Command &step : Lcd_Power_Up) {
        append_command(file, step.command, step.parameters);
        for (const Wait &wait : WAITS)
            if (wait.after == step.command)
                append_command(file, WAIT_COMMAND, {wait.milliseconds});
    }
    return file;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mipi_dbi OUTPUT\n"
                             "writes the panel's power-up as firmware for the Linux kernel's panel-mipi-dbi driver\n");
        return 2;
    }
    const std::string output = argv[1];
    const std::vector<uint8_t> bytes = firmware();
    std::string error;
    if (!write_whole_file(output, std::string(bytes.begin(), bytes.end()), error)) {
        std::fprintf(stderr, "mipi_dbi: cannot write %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", output.c_str(), bytes.size());
    return 0;
}
