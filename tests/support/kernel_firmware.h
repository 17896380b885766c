// A panel-mipi-dbi firmware file as the kernel reads it, without the
// kernel: the checks of panel_mipi_dbi_check_commands and the commands it
// would then send, for the tests of the committed files and of the tool
// that writes them.
#ifndef TESTS_SUPPORT_KERNEL_FIRMWARE_H
#define TESTS_SUPPORT_KERNEL_FIRMWARE_H

#include <cstdint>
#include <string>
#include <vector>

struct FirmwareCommand {
    uint8_t command;
    std::vector<uint8_t> parameters;
};

// A refusal in the kernel's terms, or the commands the kernel would send.
struct Checked {
    std::string refusal;
    std::vector<FirmwareCommand> commands;
};

// The checks the kernel applies before it uses a firmware file, and only
// those: at least the header and 2 bytes; the 15 magic bytes ("MIPI DBI"
// and seven zero bytes); version 1; and no command whose count byte or
// parameters run past the end.
Checked check_like_the_kernel(const std::vector<uint8_t> &file);

// "4F" for a byte.
std::string hex(uint8_t byte);

// "4D 49 50 ...": a file's bytes as a failure shows them.
std::string hex_bytes(const std::string &text);

#endif
