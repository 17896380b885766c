// PNG through libpng: every colour type and depth widened or narrowed to
// 8-bit RGBA (palettes and their transparency, grey, 16 bits rounded),
// rows pushed as they are decoded; an interlaced picture is read whole
// first, its passes need it.
//
// Only the chunks that make the picture are read (IHDR, PLTE, tRNS, IDAT,
// IEND): libpng skips every other one unparsed, so a text chunk costs its
// bytes read past, never its decompression, and nothing in a chunk the
// picture does not use can refuse it. What libpng then reports about the
// picture's own chunks, an error, a benign error ("IDAT: Too much image
// data") or a warning alike, is a refusal with libpng's words.
//
// libpng reports an error by a long jump back to the setjmp of the call
// that was running: each such call is made from a function that holds no
// object with a destructor, and whatever it changes lives in the decoder.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "images/decoder.h"

namespace lcd2inch::images {
namespace {

constexpr size_t REASON_BYTES = 200;

class Png_decoder : public Decoder {
public:
    explicit Png_decoder(const Input &input) : input_(input) {}
    ~Png_decoder() override
    {
        if (png_ != nullptr)
            png_destroy_read_struct(&png_, &info_, nullptr);
    }

    std::string read_header(Header &header) override
    {
        if (!create())
            return "out of memory";
        if (setjmp(png_jmpbuf(png_)))
            return reason_;
        png_read_info(png_, info_);
        header.size = {int(png_get_image_width(png_, info_)), int(png_get_image_height(png_, info_))};
        header.orientation = 1;
        header.opaque = !(png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) &&
                        !png_get_valid(png_, info_, PNG_INFO_tRNS);
        return unless_warned();
    }

    std::string start(int, Size &decoded) override
    {
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        // Before libpng allocates its rows (png_read_update_info).
        if (row_buffer_bytes() > MAX_DECODE_BYTES)
            return "needs more than 128 MiB to decode";
        if (setjmp(png_jmpbuf(png_)))
            return reason_;
        set_transforms();
        decoded = {int(width_), int(height_)};
        return unless_warned();
    }

    std::string read_rows(Row_sink &rows) override
    {
        // Sized here, outside the jumps: a row, or every row of an
        // interlaced picture, counted against the bound.
        const uint64_t row_bytes = uint64_t(width_) * 4;
        const uint64_t rows_kept = passes_ > 1 ? height_ : 1;
        if (png_get_rowbytes(png_, info_) != row_bytes)
            return "unexpected row layout after the transforms";
        if (row_bytes * rows_kept + rows.kept_bytes() > MAX_DECODE_BYTES)
            return "needs more than 128 MiB to decode";
        rows_.assign(size_t(row_bytes * rows_kept), 0);
        return decode_rows(rows, size_t(row_bytes));
    }

private:
    static void on_error(png_structp png, png_const_charp message)
    {
        auto *self = static_cast<Png_decoder *>(png_get_error_ptr(png));
        snprintf(self->reason_, REASON_BYTES, "%s", message);
        png_longjmp(png, 1);
    }
    // Kept, the first one, and refused with once the call is done: an
    // error that follows it is the better reason ("Invalid IHDR data"
    // after "Image width is zero in IHDR").
    static void on_warning(png_structp png, png_const_charp message)
    {
        auto *self = static_cast<Png_decoder *>(png_get_error_ptr(png));
        if (self->warning_[0] == '\0')
            snprintf(self->warning_, REASON_BYTES, "%s", message);
    }
    std::string unless_warned() const { return warning_; }

    // libpng's rows at their widest (its input row, the previous row for
    // the filters, and the row at the transforms' deepest, 8 bytes a
    // pixel) and the decoder's own 8-bit RGBA row.
    uint64_t row_buffer_bytes() const
    {
        const uint64_t stored = png_get_rowbytes(png_, info_) + 1;
        return 2 * stored + uint64_t(width_) * 8 + uint64_t(width_) * 4;
    }

    static void on_read(png_structp png, png_bytep out, size_t length)
    {
        auto *self = static_cast<Png_decoder *>(png_get_io_ptr(png));
        Input &in = self->input_;
        if (in.file != nullptr) {
            if (fread(out, 1, length, in.file) != length)
                png_error(png, ferror(in.file) ? "read error" : "truncated: the file ends early");
            return;
        }
        if (length > in.size)
            png_error(png, "truncated: the data ends early");
        memcpy(out, in.data, length);
        in.data += length;
        in.size -= length;
    }

    bool create()
    {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
        if (png_ == nullptr)
            return false;
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr)
            return false;
        png_set_read_fn(png_, this, on_read);
        png_set_user_limits(png_, uint32_t(MAX_PIXELS), uint32_t(MAX_PIXELS));
        png_set_chunk_malloc_max(png_, MAX_DECODE_BYTES);
        png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        png_set_benign_errors(png_, 0);
        // -1: every chunk but IHDR, PLTE, tRNS, IDAT and IEND.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        return true;
    }

    void set_transforms()
    {
        const int type = png_get_color_type(png_, info_);
        png_set_expand(png_);
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        passes_ = png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
    }

    std::string decode_rows(Row_sink &rows, size_t row_bytes)
    {
        if (setjmp(png_jmpbuf(png_)))
            return reason_;
        if (passes_ > 1) {
            for (int pass = 0; pass < passes_; ++pass)
                for (uint32_t y = 0; y < height_; ++y)
                    png_read_row(png_, rows_.data() + y * row_bytes, nullptr);
            for (uint32_t y = 0; y < height_; ++y)
                rows.push_row(int(y), rows_.data() + y * row_bytes);
        } else {
            for (uint32_t y = 0; y < height_; ++y) {
                png_read_row(png_, rows_.data(), nullptr);
                rows.push_row(int(y), rows_.data());
            }
        }
        png_read_end(png_, nullptr);
        return unless_warned();
    }

    Input input_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    char reason_[REASON_BYTES] = "";
    char warning_[REASON_BYTES] = "";
    int passes_ = 1;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> rows_;
};

}  // namespace

std::unique_ptr<Decoder> png_decoder(const Input &input)
{
    return std::make_unique<Png_decoder>(input);
}

}  // namespace lcd2inch::images
