// The kernel's own record of the wire, and the wire read back from it: the
// gpio:gpio_value events of ftrace's binary ring-buffer pages (a CPU's
// trace_pipe_raw), decoded into the bytes each chip select carried, each
// with its data/command level, as the guest and the host both need them.
//
// The page's layout comes from tracefs's events/header_page, the event's
// from events/gpio/gpio_value/format, as text the guest passes on; the ring
// buffer's event headers are documented in the kernel's
// include/linux/ring_buffer.h (type_len 0: length in the next word; 1..28:
// that many words; 29 padding; 30 time extend; 31 absolute time stamp).
// Every field is read little-endian byte by byte: the guests (arm64,
// armhf) are, and the host that decodes need not be.
#ifndef TESTS_REALKERNEL_TRACE_H
#define TESTS_REALKERNEL_TRACE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace realkernel {

inline uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t le64(const uint8_t *p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// "field:unsigned gpio;\toffset:8;\tsize:4;" -> the offset and size of the
// field named `name` in tracefs's format text; false when it is absent.
inline bool field_place(const std::string &format, const std::string &name, std::size_t &offset, std::size_t &size)
{
    std::size_t at = 0;
    while ((at = format.find("field:", at)) != std::string::npos) {
        const std::size_t semicolon = format.find(';', at);
        if (semicolon == std::string::npos)
            return false;
        std::string declaration = format.substr(at + 6, semicolon - at - 6);
        const std::size_t bracket = declaration.find('[');
        if (bracket != std::string::npos)
            declaration.erase(bracket);
        const std::size_t space = declaration.find_last_of(" \t");
        const std::string field = declaration.substr(space == std::string::npos ? 0 : space + 1);
        at = semicolon;
        if (field != name)
            continue;
        const std::size_t o = format.find("offset:", at), s = format.find("size:", at);
        if (o == std::string::npos || s == std::string::npos)
            return false;
        offset = std::strtoul(format.c_str() + o + 7, nullptr, 10);
        size = std::strtoul(format.c_str() + s + 5, nullptr, 10);
        return true;
    }
    return false;
}

// The first GPIO number of the chip labelled `label`, from debugfs's
// gpio table ("gpiochip0: GPIOs 458-511, parent: platform/..., label:"),
// or -1: the trace names lines by that number plus their offset.
inline long chip_base(const std::string &table, const std::string &label)
{
    const std::size_t at = table.find(label);
    if (at == std::string::npos)
        return -1;
    const std::size_t newline = table.rfind('\n', at);
    const std::size_t gpios = table.find("GPIOs ", newline == std::string::npos ? 0 : newline);
    return gpios == std::string::npos || gpios > at ? -1 : std::strtol(table.c_str() + gpios + 6, nullptr, 10);
}

// Where a page's parts and an event's fields lie.
struct Layout {
    std::size_t commit_offset = 8, commit_size = 8, data_offset = 16;
    std::size_t gpio_offset = 8, get_offset = 12, value_offset = 16;
};

// From header_page and gpio_value's format; "" or what was missing.
inline std::string read_layout(const std::string &header_page, const std::string &format, Layout &layout)
{
    std::size_t size = 0;
    if (!field_place(header_page, "commit", layout.commit_offset, layout.commit_size) ||
        !field_place(header_page, "data", layout.data_offset, size))
        return "header_page has no commit or data field";
    if (!field_place(format, "gpio", layout.gpio_offset, size) || size != 4 ||
        !field_place(format, "get", layout.get_offset, size) || size != 4 ||
        !field_place(format, "value", layout.value_offset, size) || size != 4)
        return "gpio_value's format has no 4-byte gpio, get and value";
    return "";
}

struct Gpio_event {
    uint32_t gpio;
    int32_t get;
    int32_t value;
    uint64_t ns;  // the trace clock's time stamp
};

// The ring buffer's commit word: the data's length, and two flags above it.
constexpr uint64_t MISSED_EVENTS = uint64_t(1) << 31, MISSED_STORED = uint64_t(1) << 30;
constexpr uint64_t COMMIT_LENGTH = (uint64_t(1) << 30) - 1;

// The gpio_value events of one page (`page_size` bytes), appended to
// `events`; false with the reason when the page says events were lost or
// it cannot be read.
inline bool page_events(const uint8_t *page, std::size_t page_size, const Layout &layout,
                        std::vector<Gpio_event> &events, std::string &error)
{
    const uint64_t commit = layout.commit_size == 8 ? le64(page + layout.commit_offset) : le32(page + layout.commit_offset);
    if (commit & (MISSED_EVENTS | MISSED_STORED)) {
        error = "the trace lost events (the buffer filled before it was read)";
        return false;
    }
    const std::size_t length = std::size_t(commit & COMMIT_LENGTH);
    if (layout.data_offset + length > page_size) {
        error = "a trace page longer than a page";
        return false;
    }
    const uint8_t *p = page + layout.data_offset, *end = p + length;
    // A page's events carry their time as deltas from the page's stamp;
    // a time extend adds a longer one, an absolute stamp replaces the low
    // 59 bits (rb_fix_abs_ts() in kernel/trace/ring_buffer.c).
    uint64_t ns = le64(page);
    while (p + 4 <= end) {
        const uint32_t header = le32(p);
        const unsigned type_len = header & 31u;
        const uint32_t delta = header >> 5;
        std::size_t data_length = 0;
        const uint8_t *data = nullptr;
        if (type_len == 29) {  // padding: the page's rest when its delta is 0
            if (delta == 0)
                break;
            p += 4 + le32(p + 4);
            continue;
        }
        if (type_len == 30 || type_len == 31) {  // time extend, time stamp
            const uint64_t value = uint64_t(le32(p + 4)) << 27 | delta;
            constexpr uint64_t LOW_BITS = (uint64_t(1) << 59) - 1;
            ns = type_len == 30 ? ns + value : (ns & ~LOW_BITS) | (value & LOW_BITS);
            p += 8;
            continue;
        }
        ns += delta;
        if (type_len == 0) {
            data_length = le32(p + 4) - 4;
            data = p + 8;
        } else {
            data_length = std::size_t(type_len) * 4;
            data = p + 4;
        }
        if (data + data_length > end) {
            error = "an event past its page's end";
            return false;
        }
        if (data_length >= layout.value_offset + 4)
            events.push_back({le32(data + layout.gpio_offset), int32_t(le32(data + layout.get_offset)),
                              int32_t(le32(data + layout.value_offset)), ns});
        p = data + data_length;
    }
    return true;
}

// A chip select beyond the header's two, with its module's data/command
// line.
struct Extra_select {
    unsigned cs, dc;
};

// The header's lines (BCM numbers) the wire is read from.
struct Wire_lines {
    unsigned sclk = 11, mosi = 10, ce0 = 8, ce1 = 7;
    unsigned dc = 25, rst = 22, bl = 24;           // the demo's module, on CE0
    unsigned ce1_dc = 27, ce1_rst = 17, ce1_bl = 23;  // the module on CE1
    std::vector<Extra_select> extra;               // chip selects 2, 3, ...
};

// One thing seen on the wire: a byte (`chip_select` 0 or 1 selected, its
// data/command level), or a level change of a line other than SPI's.
struct Wire_item {
    enum Kind : uint8_t { Byte, Level } kind;
    uint8_t chip_select;  // Byte: 0, 1, or 2 on for the extra ones
    bool dc;              // Byte: the module's data/command line
    uint8_t byte;         // Byte
    unsigned line;        // Level: the BCM line
    bool high;            // Level
    uint64_t ns;          // the trace's time of the byte's last bit, or of the level's change
};

// Turns the events into wire items. The events kept are the writes (get 0),
// of the clock only its rising edges: at each, with one chip select low,
// the data line's level is the next bit, highest first (mode 0).
class Wire_decoder {
public:
    Wire_decoder(unsigned base, const Wire_lines &lines) : base_(base), lines_(lines) {}

    void take(const Gpio_event &event, std::vector<Wire_item> &out)
    {
        if (event.get != 0 || event.gpio < base_)
            return;
        const unsigned line = event.gpio - base_;
        const bool high = event.value != 0;
        if (line == lines_.sclk) {
            if (!high || selected() < 0)
                return;
            shift_ = uint8_t(shift_ << 1 | (mosi_ ? 1 : 0));
            if (++bits_ == 8) {
                const int cs = selected();
                const bool dc = level(dc_line(cs));
                out.push_back({Wire_item::Byte, uint8_t(cs), dc, shift_, 0, false, event.ns});
                bits_ = 0;
                shift_ = 0;
            }
            return;
        }
        if (line == lines_.mosi) {
            mosi_ = high;
            return;
        }
        if (line < 64) {
            const bool before = level(line), first = !seen(line);
            levels_ = high ? levels_ | (uint64_t(1) << line) : levels_ & ~(uint64_t(1) << line);
            seen_ |= uint64_t(1) << line;
            if (is_select(line)) {
                if (bits_ != 0)
                    ++broken_bytes_;
                bits_ = 0;
                shift_ = 0;
                return;
            }
            if (before != high || first)
                out.push_back({Wire_item::Level, 0, false, 0, line, high, event.ns});
        }
    }

    // Bytes a chip select's rise cut short: a wire the decoder misread.
    unsigned long broken_bytes() const { return broken_bytes_; }

private:
    bool level(unsigned line) const { return (levels_ >> line) & 1; }
    bool seen(unsigned line) const { return (seen_ >> line) & 1; }
    unsigned select_line(std::size_t i) const { return i == 0 ? lines_.ce0 : i == 1 ? lines_.ce1 : lines_.extra[i - 2].cs; }
    unsigned dc_line(int i) const { return i == 0 ? lines_.dc : i == 1 ? lines_.ce1_dc : lines_.extra[std::size_t(i) - 2].dc; }
    std::size_t selects() const { return 2 + lines_.extra.size(); }
    bool is_select(unsigned line) const
    {
        for (std::size_t i = 0; i < selects(); ++i)
            if (select_line(i) == line)
                return true;
        return false;
    }
    // The one chip select held low, or -1 (none, or more than one).
    int selected() const
    {
        int found = -1;
        for (std::size_t i = 0; i < selects(); ++i) {
            const unsigned line = select_line(i);
            if (seen(line) && !level(line)) {
                if (found >= 0)
                    return -1;
                found = int(i);
            }
        }
        return found;
    }

    unsigned base_;
    Wire_lines lines_;
    uint64_t levels_ = ~uint64_t(0);  // chip selects idle high
    uint64_t seen_ = 0;
    bool mosi_ = false;
    int bits_ = 0;
    uint8_t shift_ = 0;
    unsigned long broken_bytes_ = 0;
};

}  // namespace realkernel

#endif
