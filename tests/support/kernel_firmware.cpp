/*
 * Parses a firmware file from a fixed header into a list of commands, stopping at the first fault
 * with the reason as text. The length check comes first because the magic and version bytes are
 * then read without a bounds test. hex serves both the refusals and hex_bytes.
 */
#include "support/kernel_firmware.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

std::string hex(uint8_t byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string hex_bytes(const std::string &text)
{
    std::string out;
    for (unsigned char c : text)
        out += (out.empty() ? "" : " ") + hex(c);
    return out;
}

Checked check_like_the_kernel(const std::vector<uint8_t> &file)
{
    static const uint8_t MAGIC[15] = {'M', 'I', 'P', 'I', ' ', 'D', 'B', 'I', 0, 0, 0, 0, 0, 0, 0};
    const std::size_t HEADER = sizeof MAGIC + 1;
    Checked out;
    if (file.size() < HEADER + 2) {
        out.refusal = "file too short";
        return out;
    }
    if (!std::equal(MAGIC, MAGIC + sizeof MAGIC, file.begin())) {
        out.refusal = "bad magic";
        return out;
    }
    if (file[sizeof MAGIC] != 1) {
        out.refusal = "version " + std::to_string(file[sizeof MAGIC]) + " not supported";
        return out;
    }
    for (std::size_t at = HEADER; at < file.size();) {
        // The first test guards the read of the count byte, so a lone last byte is refused. With
        // 11 00 at byte 16 of 18, 16 + 2 + 0 is not past 18 and the command is kept.
        if (at + 2 > file.size() || at + 2 + file[at + 1] > file.size()) {
            out.refusal = "command 0x" + hex(file[at]) + " at byte " + std::to_string(at) +
                          ": parameters run past the end";
            // A refusal carries no half-parsed list.
            out.commands.clear();
            return out;
        }
        const auto first = file.begin() + static_cast<std::ptrdiff_t>(at) + 2;
        out.commands.push_back({file[at], std::vector<uint8_t>(first, first + file[at + 1])});
        at += 2 + file[at + 1];
    }
    return out;
}
