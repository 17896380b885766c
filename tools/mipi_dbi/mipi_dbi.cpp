// Writes the firmware file that the Linux kernel's panel-mipi-dbi driver
// sends to the panel when it powers it up, made from the driver's own
// power-up table (Lcd_Power_Up in src/lcd_2inch.h), so that the two cannot
// drift apart; or the file of a model, a row of the table or a model file
// (docs/models.md), with the overlay line that goes with it.
//
//   mipi_dbi OUTPUT
//   mipi_dbi --panel NAME OUTPUT
//   mipi_dbi --panel-file FILE OUTPUT
//   mipi_dbi --list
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
// never ends early, so the wait is at least that long on any kernel. A
// model's file gets the same wait after a SLPOUT that its power-up does not
// already follow with one: every controller of the table speaks the DCS,
// whose sleep out asks it.
//
// A model's glass goes to the overlay as its size and its offset in the
// controller's memory at rotation 0 (the overlay's x-offset and y-offset
// become the mode's back porches, which panel_mipi_dbi_get_mode takes for
// the offsets), with write-only, as the module's MISO is not read. A model
// of 18-bit pixels is refused: the driver sends RGB565 unless the device
// tree names another format, and the Raspberry Pi overlay has no parameter
// that names one (panel_mipi_dbi_get_format in
// drivers/gpu/drm/tiny/panel-mipi-dbi.c; older kernels know RGB565 alone).
//
// The file appears whole or not at all, and only over a regular file or
// none (common/whole_file.h): a device, a FIFO or a link at OUTPUT is
// refused and left as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "lcd2inch/model.hpp"
#include "lcd2inch/model_file.hpp"
#include "lcd_2inch.h"
#include "lcd_lines.h"
#include "st7789_commands.h"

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

std::vector<uint8_t> header()
{
    std::vector<uint8_t> file(MAGIC, MAGIC + sizeof MAGIC);
    file.push_back(FORMAT_VERSION);
    return file;
}

std::vector<uint8_t> firmware()
{
    std::vector<uint8_t> file = header();
    for (const Lcd_Command &step : Lcd_Power_Up) {
        append_command(file, step.command, step.parameters);
        for (const Wait &wait : WAITS)
            if (wait.after == step.command)
                append_command(file, WAIT_COMMAND, {wait.milliseconds});
    }
    return file;
}

bool is_wait_at(const std::vector<uint8_t> &bytes, std::size_t at)
{
    return at + 2 < bytes.size() && bytes[at] == WAIT_COMMAND && bytes[at + 1] == 1;
}

// A model's power-up as the file, with the waits of WAITS where the model
// gives none of its own; not_for_the_kernel has seen that its commands
// parse.
std::vector<uint8_t> firmware(const lcd2inch::Model &model)
{
    std::vector<uint8_t> file = header();
    const std::vector<uint8_t> &bytes = model.power_up;
    for (std::size_t at = 0; at + 2 <= bytes.size();) {
        const std::size_t next = at + 2 + bytes[at + 1];
        file.insert(file.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(next));
        for (const Wait &wait : WAITS)
            if (bytes[at] == wait.after && bytes[at + 1] == 0 && !is_wait_at(bytes, next))
                append_command(file, WAIT_COMMAND, {wait.milliseconds});
        at = next;
    }
    return file;
}

// Why the kernel cannot drive the model from a file of this tool, or "".
std::string not_for_the_kernel(const lcd2inch::Model &model)
{
    if (model.wire == lcd2inch::Wire_pixels::rgb666)
        return model.name + " takes 18-bit pixels (RGB666), and the kernel's panel-mipi-dbi driver sends 16 "
                            "(RGB565) unless the device tree names another format, which the mipi-dbi-spi "
                            "overlay cannot (drivers/gpu/drm/tiny/panel-mipi-dbi.c, panel_mipi_dbi_get_format)";
    if (model.power_up.empty())
        return model.name + " has no power-up, and the kernel takes a file of one command or more";
    std::string file(MAGIC, sizeof MAGIC);
    file += char(FORMAT_VERSION);
    file.append(model.power_up.begin(), model.power_up.end());
    if (const auto power_up = lcd2inch::firmware_power_up(file); !power_up)
        return model.name + "'s power-up is no list of commands: " + power_up.error().reason;
    return "";
}

// What the overlay takes of the model, as a line of the boot configuration.
std::string overlay_line(const lcd2inch::Model &model)
{
    return "dtparam=width=" + std::to_string(model.width) + ",height=" + std::to_string(model.height) +
           ",x-offset=" + std::to_string(model.offsets[0].x) + ",y-offset=" + std::to_string(model.offsets[0].y) +
           ",write-only";
}

int usage()
{
    std::fprintf(stderr, "usage: mipi_dbi OUTPUT\n"
                         "       mipi_dbi --panel NAME OUTPUT\n"
                         "       mipi_dbi --panel-file FILE OUTPUT\n"
                         "       mipi_dbi --list\n"
                         "writes the panel's power-up as firmware for the Linux kernel's panel-mipi-dbi driver:\n"
                         "the demo's, or a model's (a row of the table, or a model file) with its overlay line;\n"
                         "--list names the rows that the driver can take\n");
    return 2;
}

int write_file(const std::string &output, const std::vector<uint8_t> &bytes)
{
    std::string error;
    if (!common::write_whole_file(output, std::string(bytes.begin(), bytes.end()), error)) {
        std::fprintf(stderr, "mipi_dbi: cannot write %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", Lcd_printed_name(output).c_str(), bytes.size());
    return 0;
}

int write_model(const lcd2inch::Model &model, const std::string &output)
{
    if (const std::string why = not_for_the_kernel(model); !why.empty()) {
        std::fprintf(stderr, "mipi_dbi: %s\n", why.c_str());
        return 1;
    }
    if (const int status = write_file(output, firmware(model)); status != 0)
        return status;
    std::printf("%s\n", overlay_line(model).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        for (const lcd2inch::Model &model : lcd2inch::models())
            if (not_for_the_kernel(model).empty())
                std::printf("%s\n", model.name.c_str());
        return 0;
    }
    if (args.size() == 1 && args[0].rfind("--", 0) != 0)
        return write_file(args[0], firmware());
    if (args.size() != 3)
        return usage();
    if (args[0] == "--panel") {
        const lcd2inch::Model *model = lcd2inch::find_model(args[1]);
        if (!model) {
            std::fprintf(stderr, "mipi_dbi: no model \"%s\" (the rows: %s)\n", args[1].c_str(),
                         lcd2inch::model_names().c_str());
            return 1;
        }
        return write_model(*model, args[2]);
    }
    if (args[0] == "--panel-file") {
        const lcd2inch::Result<lcd2inch::Model> model = lcd2inch::read_model_file(args[1]);
        if (!model) {
            std::fprintf(stderr, "mipi_dbi: %s\n", model.error().reason.c_str());
            return 1;
        }
        return write_model(*model, args[2]);
    }
    return usage();
}
