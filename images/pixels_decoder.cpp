// Pixels from memory behind the decoders' interface, so that they are
// placed, scaled, composited and dithered by the very code a picture goes
// through. RGBA rows are handed on as they lie; grey and RGB rows are
// widened to RGBA one row at a time.
#include <cstring>
#include <vector>

#include "images/decoder.h"
#include "images/images.h"

namespace lcd2inch::images {
namespace {

// Holds a copy of the Pixels description but not of the rows it points to, so that memory must
// stay readable until read_rows has returned. The numbers are used unchecked here; pixels_refusal
// holds the rules they must meet.
class Pixels_decoder : public Decoder {
public:
    explicit Pixels_decoder(const Pixels &pixels) : pixels_(pixels) {}

    std::string read_header(Header &header) override
    {
        header.size = {pixels_.width, pixels_.height};
        header.orientation = 1;
        // The channel test comes first because the alpha scan steps four bytes a pixel, which fits
        // RGBA rows only.
        header.opaque = pixels_.channels != 4 || every_alpha_opaque();
        return "";
    }

    std::string start(int scale_eighths, Size &decoded) override
    {
        (void)scale_eighths;
        // The requested scale is ignored and the full size reported, so any shrinking is left to
        // whoever takes the rows.
        decoded = {pixels_.width, pixels_.height};
        return "";
    }

    std::string read_rows(Row_sink &rows) override
    {
        // One widened row is reused for the whole picture, so a sink must take what it needs
        // before push_row returns. RGBA rows need no buffer.
        std::vector<uint8_t> rgba(pixels_.channels == 4 ? 0 : size_t(pixels_.width) * 4);
        for (int y = 0; y < pixels_.height; ++y) {
            if (!rows.wants_row(y))
                continue;
            const uint8_t *row = pixels_.data + size_t(y) * pixels_.row_bytes;
            if (pixels_.channels == 4) {
                rows.push_row(y, row);
                continue;
            }
            widen(row, rgba.data());
            rows.push_row(y, rgba.data());
        }
        return "";
    }

private:
    bool every_alpha_opaque() const
    {
        for (int y = 0; y < pixels_.height; ++y) {
            // Starts at the first pixel's alpha byte; padding after the last pixel is not looked
            // at.
            const uint8_t *p = pixels_.data + size_t(y) * pixels_.row_bytes + 3;
            for (int x = 0; x < pixels_.width; ++x, p += 4)
                if (*p != 255)
                    return false;
        }
        return true;
    }

    void widen(const uint8_t *row, uint8_t *rgba) const
    {
        const bool grey = pixels_.channels == 1;
        for (int x = 0; x < pixels_.width; ++x, rgba += 4) {
            const uint8_t *p = row + size_t(x) * size_t(pixels_.channels);
            rgba[0] = p[0];
            // A grey pixel has one byte: p[1] would be its neighbour, or lie past the row's pixels
            // at the last one.
            rgba[1] = grey ? p[0] : p[1];
            rgba[2] = grey ? p[0] : p[2];
            rgba[3] = 255;
        }
    }

    Pixels pixels_;
};

}  // namespace

std::string pixels_refusal(const Pixels &pixels)
{
    if (pixels.channels != 1 && pixels.channels != 3 && pixels.channels != 4)
        return "pixels have 1 channel (grey), 3 (RGB) or 4 (RGBA), not " + std::to_string(pixels.channels);
    if (pixels.width < 1 || pixels.height < 1)
        return "pixels are at least 1 x 1, not " + std::to_string(pixels.width) + " x " +
               std::to_string(pixels.height);
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The sides are known to be
    // positive by now, so the casts keep their values.
    if (uint64_t(pixels.width) * uint64_t(pixels.height) > MAX_PIXELS)
        return "more than 100 megapixels (" + std::to_string(pixels.width) + " x " +
               std::to_string(pixels.height) + ")";
    // Longer rows pass: 10 RGB pixels need 30 bytes, and 32 leaves 2 of padding.
    if (pixels.row_bytes < size_t(pixels.width) * size_t(pixels.channels))
        return "a row of " + std::to_string(pixels.row_bytes) + " bytes is shorter than its " +
               std::to_string(pixels.width) + " pixels of " + std::to_string(pixels.channels) + " bytes";
    if (pixels.data == nullptr)
        return "no pixels";
    return "";
}

std::unique_ptr<Decoder> pixels_decoder(const Pixels &pixels)
{
    return std::make_unique<Pixels_decoder>(pixels);
}

}  // namespace lcd2inch::images
