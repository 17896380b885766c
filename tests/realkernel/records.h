// What the guest hands the host: named records one after another on a
// virtio disk, each a 64-byte header ("LCDR", the name, the length, all
// little-endian) and its bytes, each starting on a 512-byte boundary; a
// record named "end" ends them.
#ifndef TESTS_REALKERNEL_RECORDS_H
#define TESTS_REALKERNEL_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace realkernel {

constexpr std::size_t RECORD_HEADER = 64, RECORD_ALIGN = 512, RECORD_NAME = 28;
constexpr char RECORD_MAGIC[4] = {'L', 'C', 'D', 'R'};

inline std::size_t record_aligned(std::size_t n) { return (n + RECORD_ALIGN - 1) / RECORD_ALIGN * RECORD_ALIGN; }

inline void record_header(uint8_t *header, const std::string &name, uint64_t length)
{
    std::memset(header, 0, RECORD_HEADER);
    std::memcpy(header, RECORD_MAGIC, 4);
    std::memcpy(header + 4, name.data(), name.size() < RECORD_NAME ? name.size() : RECORD_NAME);
    for (int i = 0; i < 8; ++i)
        header[32 + i] = uint8_t(length >> (8 * i));
}

// The name and length of the header at `header`; false when it is none.
inline bool read_record_header(const uint8_t *header, std::string &name, uint64_t &length)
{
    if (std::memcmp(header, RECORD_MAGIC, 4) != 0)
        return false;
    name.assign(reinterpret_cast<const char *>(header + 4), strnlen(reinterpret_cast<const char *>(header + 4), RECORD_NAME));
    length = 0;
    for (int i = 0; i < 8; ++i)
        length |= uint64_t(header[32 + i]) << (8 * i);
    return true;
}

}  // namespace realkernel

#endif
