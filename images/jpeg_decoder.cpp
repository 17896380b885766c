// JPEG through libjpeg (libjpeg-turbo): baseline and progressive, grey,
// YCbCr, CMYK and YCCK (Adobe's inverted CMYK included) into 8-bit RGBA,
// decoded at the least of its scales that still covers the target, the
// EXIF orientation read from the first EXIF APP1 marker, the only marker
// kept: a file of a thousand APP1 markers costs no more than one of one.
// A progressive file of more scans than any encoder writes is refused
// before they are decoded, each scan being a pass over every coefficient.
//
// libjpeg reports an error, and here every warning too (a premature end, a
// corrupt Huffman code: data it would otherwise make up), through handlers
// that jump back to the setjmp of the call that was running; such calls
// are made from functions that hold no object with a destructor.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "images/decoder.h"

namespace lcd2inch::images {
namespace {

constexpr int EXIF_MARKER = JPEG_APP0 + 1;
constexpr uint8_t EXIF_HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
// libjpeg's own progressive script (jpeg_simple_progression) writes 10
// scans for colour and 6 for grey, encoders that choose their scans a few
// dozen; a scan may refine each coefficient of each component once a bit,
// which only a file made to cost far more than its size uses.
constexpr int MAX_SCANS = 100;
// A progressive picture keeps every coefficient: 64 of 2 bytes a block.
constexpr uint64_t COEFFICIENT_BLOCK_BYTES = DCTSIZE2 * sizeof(JCOEF);

struct Error_manager {
    jpeg_error_mgr library;
    jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

void jump_with_reason(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<Error_manager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->reason);
    longjmp(errors->jump, 1);
}

void on_message(j_common_ptr cinfo, int level)
{
    if (level < 0)
        jump_with_reason(cinfo);
}

void no_output(j_common_ptr) {}

// The next byte of the data; at its end libjpeg's sources warn (a
// refusal here) and give an end marker.
uint8_t next_byte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr *source = cinfo->src;
    if (source->bytes_in_buffer == 0)
        (*source->fill_input_buffer)(cinfo);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

void skip_bytes(j_decompress_ptr cinfo, long count)
{
    if (count > 0)
        (*cinfo->src->skip_input_data)(cinfo, count);
}

// Called as the scans are read: a file past the scan bound is refused.
void count_scans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const int scans = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scans > MAX_SCANS) {
        auto *errors = reinterpret_cast<Error_manager *>(cinfo->err);
        snprintf(errors->reason, sizeof errors->reason, "more than %d scans, more than any encoder writes",
                 MAX_SCANS);
        longjmp(errors->jump, 1);
    }
}

// CMYK as ink (0 none); Adobe's files store it inverted (255 none).
inline uint8_t ink_to_light(unsigned ink, unsigned black)
{
    return static_cast<uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}
inline uint8_t inverted_to_light(unsigned ink, unsigned black)
{
    return static_cast<uint8_t>((ink * black + 127) / 255);
}

class Jpeg_decoder : public Decoder {
public:
    explicit Jpeg_decoder(const Input &input) : input_(input)
    {
        cinfo_.err = jpeg_std_error(&errors_.library);
        errors_.library.error_exit = jump_with_reason;
        errors_.library.emit_message = on_message;
        errors_.library.output_message = no_output;
        cinfo_.client_data = this;  // kept by jpeg_create_decompress, unlike the rest
        progress_.progress_monitor = count_scans;
    }
    ~Jpeg_decoder() override
    {
        if (created_)
            jpeg_destroy_decompress(&cinfo_);
    }

    std::string read_header(Header &header) override
    {
        if (setjmp(errors_.jump))
            return errors_.reason;
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.progress = &progress_;
        cinfo_.mem->max_memory_to_use = long(MAX_DECODE_BYTES);
        if (input_.file != nullptr)
            jpeg_stdio_src(&cinfo_, input_.file);
        else
            jpeg_mem_src(&cinfo_, input_.data, static_cast<unsigned long>(input_.size));
        jpeg_set_marker_processor(&cinfo_, EXIF_MARKER, read_app1);
        if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK)
            return "no picture in the JPEG data";
        header.size = {int(cinfo_.image_width), int(cinfo_.image_height)};
        header.orientation = exif_.empty() ? 1 : exif_orientation(exif_.data(), exif_.size());
        header.opaque = true;
        return "";
    }

    std::string start(int scale_eighths, Size &decoded) override
    {
        if (coefficient_bytes() > MAX_DECODE_BYTES)
            return "needs more than 128 MiB to decode";
        if (setjmp(errors_.jump))
            return errors_.reason;
        cinfo_.scale_num = unsigned(scale_eighths);
        cinfo_.scale_denom = 8;
        // libjpeg-turbo writes RGBA itself (grey replicated); CMYK is
        // made light here.
        const bool ink = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        cinfo_.out_color_space = ink ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo_);
        decoded = {int(cinfo_.output_width), int(cinfo_.output_height)};
        return "";
    }

    std::string read_rows(Row_sink &rows) override
    {
        const size_t width = cinfo_.output_width;
        if (cinfo_.out_color_space == JCS_CMYK)
            samples_.assign(width * 4, 0);
        rgba_.assign(width * 4, 0);
        return decode_rows(rows);
    }

private:
    // An APP1 marker: the first that is EXIF kept whole (its payload, at
    // most 65,533 bytes), every other one passed over.
    static boolean read_app1(j_decompress_ptr cinfo)
    {
        auto *self = static_cast<Jpeg_decoder *>(cinfo->client_data);
        const unsigned high = next_byte(cinfo);
        long length = long(high << 8 | next_byte(cinfo)) - 2;
        if (self->exif_seen_) {
            skip_bytes(cinfo, length);
            return TRUE;
        }
        std::vector<uint8_t> &kept = self->exif_;
        for (; length > 0 && kept.size() < sizeof EXIF_HEADER; --length)
            kept.push_back(next_byte(cinfo));
        if (kept.size() < sizeof EXIF_HEADER || memcmp(kept.data(), EXIF_HEADER, sizeof EXIF_HEADER) != 0) {
            kept.clear();
            skip_bytes(cinfo, length);
            return TRUE;
        }
        self->exif_seen_ = true;
        for (; length > 0; --length)
            kept.push_back(next_byte(cinfo));
        return TRUE;
    }

    uint64_t coefficient_bytes() const
    {
        if (!cinfo_.progressive_mode)
            return 0;
        uint64_t bytes = 0;
        for (int c = 0; c < cinfo_.num_components; ++c)
            bytes += uint64_t(cinfo_.comp_info[c].width_in_blocks) *
                     cinfo_.comp_info[c].height_in_blocks * COEFFICIENT_BLOCK_BYTES;
        return bytes;
    }

    std::string decode_rows(Row_sink &rows)
    {
        if (setjmp(errors_.jump))
            return errors_.reason;
        while (cinfo_.output_scanline < cinfo_.output_height) {
            const int y = int(cinfo_.output_scanline);
            const bool ink = cinfo_.out_color_space == JCS_CMYK;
            JSAMPROW row = ink ? samples_.data() : rgba_.data();
            jpeg_read_scanlines(&cinfo_, &row, 1);
            if (rows.wants_row(y)) {
                if (ink)
                    ink_to_rgba();
                rows.push_row(y, rgba_.data());
            }
        }
        jpeg_finish_decompress(&cinfo_);
        return "";
    }

    void ink_to_rgba()
    {
        const size_t width = cinfo_.output_width;
        const uint8_t *in = samples_.data();
        uint8_t *out = rgba_.data();
        for (size_t x = 0; x < width; ++x, in += 4, out += 4) {
            for (int c = 0; c < 3; ++c)
                out[c] = cinfo_.saw_Adobe_marker ? inverted_to_light(in[c], in[3]) : ink_to_light(in[c], in[3]);
            out[3] = 255;
        }
    }

    Input input_;
    jpeg_decompress_struct cinfo_{};
    Error_manager errors_{};
    jpeg_progress_mgr progress_{};
    bool created_ = false;
    std::vector<uint8_t> exif_;  // the first EXIF APP1's payload
    bool exif_seen_ = false;
    std::vector<uint8_t> samples_;
    std::vector<uint8_t> rgba_;
};

}  // namespace

std::unique_ptr<Decoder> jpeg_decoder(const Input &input)
{
    return std::make_unique<Jpeg_decoder>(input);
}

}  // namespace lcd2inch::images
