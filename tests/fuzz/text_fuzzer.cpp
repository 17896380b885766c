// Arbitrary bytes as a string to decode, lay out and draw. The first three
// bytes choose the size, the wrapping width, the alignment and the
// canvas's rotation; the rest is the text. Without the text library's
// libraries (LCD_FUZZ_TEXT_LAYOUT 0) or without DejaVu Sans, only the
// decoder is fuzzed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/lcd_text.h"
#if LCD_FUZZ_TEXT_LAYOUT
#include "lcd_gui.h"
#include "lcd_lines.h"
#endif

namespace {

void check(bool holds)
{
    if (!holds)
        abort();
}

std::string encoded(const std::u32string &code_points)
{
    std::string bytes;
    for (const char32_t c : code_points) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | c >> 6);
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | c >> 12);
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | c >> 18);
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// Every code point a scalar value, the offsets rising to the end, and the
// decoding of its own encoding the same.
void check_decoder(std::string_view bytes)
{
    const lcd_text::Decoded decoded = lcd_text::decode_utf8_offsets(bytes);
    check(decoded.offsets.size() == decoded.code_points.size() + 1);
    check(decoded.offsets.back() == bytes.size());
    for (size_t i = 0; i < decoded.code_points.size(); ++i) {
        const char32_t c = decoded.code_points[i];
        check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
        check(decoded.offsets[i] < decoded.offsets[i + 1] && decoded.offsets[i + 1] - decoded.offsets[i] <= 4);
    }
    check(lcd_text::decode_utf8(bytes) == decoded.code_points);
    check(lcd_text::decode_utf8(encoded(decoded.code_points)) == decoded.code_points);
}

#if LCD_FUZZ_TEXT_LAYOUT
std::vector<uint16_t> frame(FRAME_ENTRIES);

const lcd_text::Faces &faces()
{
    static const lcd_text::Faces chain = [] {
        lcd_text::Faces made;
        made.add_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return made;
    }();
    return chain;
}

// Lines in order, each within the text, and a drawing that stays on the
// canvas (AddressSanitizer watches the frame buffer's bounds).
void check_layout(const uint8_t *data, size_t size)
{
    if (size < 3 || faces().empty())
        return;
    lcd_text::Style style;
    style.size = lcd_text::MIN_SIZE + data[0] % 64;
    style.width = data[1] < 16 ? 0 : data[1];
    style.align = static_cast<lcd_text::Align>(data[2] % 3);
    if (data[2] & 0x80)
        style.background = 0x1234;
    const std::string_view text(reinterpret_cast<const char *>(data) + 3, size - 3);
    const lcd_text::Layout layout = lcd_text::lay_out(faces(), text, style);
    check(layout.result.ok());
    size_t previous = 0;
    for (const lcd_text::Line &line : layout.lines) {
        check(line.begin >= previous && line.begin <= line.end && line.end <= text.size());
        check(line.x >= 0);
        previous = line.end;
    }
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(data[2] >> 2 & 3), 0);
    const int x = static_cast<int8_t>(data[0]), y = static_cast<int8_t>(data[1]);
    check(lcd_text::draw(Image_surface(), faces(), text, x, y, style).ok());
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
#if LCD_FUZZ_TEXT_LAYOUT
    Lcd_Set_Quiet(true);  // a line for every canvas registered
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_decoder(std::string_view(reinterpret_cast<const char *>(data), size));
#if LCD_FUZZ_TEXT_LAYOUT
    check_layout(data, size);
#endif
    return 0;
}
