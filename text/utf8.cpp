// UTF-8 decoding by the WHATWG decoder's state machine: each lead byte
// narrows the range of its first continuation byte (E0 and F0 exclude
// overlong forms, ED the surrogates, F4 what lies above U+10FFFF), and a
// byte that does not continue the sequence ends it with one U+FFFD and is
// then read again as a start. So every maximal subpart of an invalid
// sequence is one U+FFFD, as Unicode's chapter 3 counts them.
#include "lcd_text.h"

namespace lcd_text {

namespace {

struct Lead {
    int continuations;  // 0: not a lead byte
    uint8_t low;        // the first continuation byte's range
    uint8_t high;
    uint8_t payload;    // the lead byte's bits of the code point
};

Lead lead_of(uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1, 0x80, 0xBF, static_cast<uint8_t>(byte & 0x1F)};
    if (byte >= 0xE0 && byte <= 0xEF)
        return {2, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
                static_cast<uint8_t>(byte == 0xED ? 0x9F : 0xBF), static_cast<uint8_t>(byte & 0x0F)};
    if (byte >= 0xF0 && byte <= 0xF4)
        return {3, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
                static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF), static_cast<uint8_t>(byte & 0x07)};
    return {0, 0, 0, 0};
}

// The code point starting at bytes[at], and where the next one starts.
char32_t next_code_point(std::string_view bytes, size_t &at)
{
    const uint8_t first = static_cast<uint8_t>(bytes[at++]);
    if (first < 0x80)
        return first;
    const Lead lead = lead_of(first);
    if (lead.continuations == 0)
        return REPLACEMENT_CHARACTER;
    char32_t code_point = lead.payload;
    uint8_t low = lead.low, high = lead.high;
    for (int i = 0; i < lead.continuations; ++i) {
        if (at >= bytes.size())
            return REPLACEMENT_CHARACTER;
        const uint8_t byte = static_cast<uint8_t>(bytes[at]);
        if (byte < low || byte > high)
            return REPLACEMENT_CHARACTER;  // the byte starts the next sequence
        code_point = code_point << 6 | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
        ++at;
    }
    return code_point;
}

}  // namespace

Decoded decode_utf8_offsets(std::string_view bytes)
{
    Decoded decoded;
    size_t at = 0;
    while (at < bytes.size()) {
        decoded.offsets.push_back(at);
        decoded.code_points.push_back(next_code_point(bytes, at));
    }
    decoded.offsets.push_back(bytes.size());
    return decoded;
}

std::u32string decode_utf8(std::string_view bytes)
{
    std::u32string code_points;
    size_t at = 0;
    while (at < bytes.size())
        code_points.push_back(next_code_point(bytes, at));
    return code_points;
}

}  // namespace lcd_text
