/*
 * Draws test pictures in memory and encodes them as PNG, JPEG, GIF and, when LCD_TESTS_WEBP is
 * set, WebP. Drawing goes through picture(), which hands each pixel to a function; the encoders
 * take the resulting buffer or a spec and return the file's bytes. PNGs are made either by libpng
 * or by joining chunks by hand, which allows headers and image data that don't belong together.
 * Errors in libpng and libjpeg come back by longjmp and end as an empty result. The pixels depend
 * on the arguments alone, so every run gives the same picture.
 */
#include "pictures/picture_maker.h"

#if LCD_TESTS_WEBP
#include <webp/encode.h>
#include <webp/mux.h>
#endif

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace fixtures {
namespace {

// Rounds first and clamps after, so 254.6 gives 255, 300 gives 255 and -3 gives 0. lround returns
// a long, which is why the limits are longs too.
uint8_t clamp8(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A hash of (x, y, seed) in [0, 1): texture that is the same on every run.
double noise(int x, int y, int seed)
{
    // Unsigned arithmetic, so the products wrap around by definition instead of overflowing.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits and divides by 2 to the 24th: the largest result is 16777215 / 16777216, just
    // below 1.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

// libpng requires that an error handler does not return. This one drops the message and jumps to
// the setjmp in write_png.
void png_fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Called by libpng with each piece of output as it is ready. The io pointer is the buffer that
// write_png registered with png_set_write_fn.
void png_append(png_structp png, png_bytep data, size_t length)
{
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush in memory, but a function must be given: for a null one libpng uses
// its default, which takes the io pointer for a FILE.
void png_no_flush(png_structp) {}

// Samples per pixel for PNG's colour types: grey and palette index 1, grey with alpha 2, RGB 3,
// and RGBA (6) through the default.
int channels_of(int colour_type)
{
    switch (colour_type) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
    }
}

// The PNG's rows, one byte a sample below 8 bits (libpng packs them),
// two bytes big-endian at 16.
std::vector<Bytes> png_rows(const Png_spec &spec)
{
    const int channels = channels_of(spec.colour_type);
    const int bytes = spec.bit_depth == 16 ? 2 : 1;
    // A row of 10 RGB pixels takes 30 bytes at 8 bits and 60 at 16.
    std::vector<Bytes> rows(size_t(spec.height), Bytes(size_t(spec.width) * size_t(channels * bytes)));
    for (int y = 0; y < spec.height; ++y) {
        uint8_t *out = rows[size_t(y)].data();
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < channels; ++c) {
                // The sample is expected in the range of the bit depth; bits above it are cut off,
                // not scaled. At 16 bits 0x1234 is stored as 0x12, 0x34.
                const unsigned v = spec.sample(x, y, c);
                if (bytes == 2)
                    *out++ = uint8_t(v >> 8);
                *out++ = uint8_t(v);
            }
    }
    return rows;
}

bool write_png(const Png_spec &spec, std::vector<Bytes> &rows, Bytes &out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, nullptr);
    png_infop info = png_create_info_struct(png);
    // These point into `rows`, which must not be resized until the image is written.
    std::vector<png_bytep> pointers;
    for (Bytes &row : rows)
        pointers.push_back(row.data());
    // Returns 0 when set up; a later libpng error comes back here with 1, and both structs are
    // released before reporting failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, uint32_t(spec.width), uint32_t(spec.height), spec.bit_depth, spec.colour_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes the flat palette in threes and ignores an incomplete last one: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 colour{};
    // tRNS has two forms: one alpha per palette entry, or a single colour that counts as
    // transparent. The palette's form wins if both are given, and a `transparent` of neither 1 nor
    // 3 values writes no chunk.
    if (!spec.palette_alpha.empty())
        png_set_tRNS(png, info, spec.palette_alpha.data(), int(spec.palette_alpha.size()), nullptr);
    else if (spec.transparent.size() == 1 || spec.transparent.size() == 3) {
        if (spec.transparent.size() == 1)
            colour.gray = uint16_t(spec.transparent[0]);
        else
            colour = {0, uint16_t(spec.transparent[0]), uint16_t(spec.transparent[1]),
                      uint16_t(spec.transparent[2]), 0};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // png_rows made one byte per sample; this has libpng pack them to 1, 2 or 4 bits, and it must
    // be set before the rows are written.
    if (spec.bit_depth < 8)
        png_set_packing(png);
    // Writes all passes itself when the picture is interlaced, so the rows are handed over once.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Jpeg_errors {
    // Must stay the first member: jpeg_fail gets a pointer to it and casts that to the whole
    // struct.
    jpeg_error_mgr library;
    jmp_buf jump;
};

// Replaces libjpeg's own error_exit, which would end the process. Like that one it must not
// return.
void jpeg_fail(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<Jpeg_errors *>(cinfo->err)->jump, 1);
}

// One RGB pixel as CMYK ink, black taken out as far as it goes.
void to_ink(const uint8_t *rgb, uint8_t *cmyk)
{
    // For (200, 100, 50) top is 200, so black is 55 and the inks are 0, 127 and 191. Pure black
    // has top 0 and takes the branch without the division.
    const int top = std::max({rgb[0], rgb[1], rgb[2]});
    cmyk[3] = uint8_t(255 - top);
    for (int c = 0; c < 3; ++c)
        cmyk[c] = top == 0 ? 0 : uint8_t((top - rgb[c]) * 255 / top);
}

Bytes jpeg_rows(const Rgba &picture, Jpeg_space space, int y)
{
    const int channels = space == Jpeg_space::grey ? 1 : space == Jpeg_space::ycbcr ? 3 : 4;
    // Files with Adobe's marker customarily store CMYK inverted, 0 being full ink, so for these
    // two spaces the ink values are flipped below.
    const bool inverted = space == Jpeg_space::cmyk_adobe || space == Jpeg_space::ycck;
    Bytes row(size_t(picture.width) * size_t(channels));
    for (int x = 0; x < picture.width; ++x) {
        const uint8_t *in = picture.at(x, y);
        uint8_t *out = row.data() + size_t(x) * size_t(channels);
        if (channels == 1) {
            out[0] = clamp8(0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2]);
        } else if (channels == 3) {
            memcpy(out, in, 3);
        } else {
            to_ink(in, out);
            if (inverted)
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t(255 - out[c]);
        }
    }
    return row;
}

}  // namespace

Rgba picture(int width, int height, const std::function<void(int x, int y, uint8_t *rgba)> &pixel)
{
    // The buffer starts as zeros, so a pixel the function leaves alone is transparent black.
    Rgba out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, &out.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]);
    return out;
}

Rgba landscape(int width, int height)
{
    // The sun's place and size are fractions of the picture: at 320 by 240 its centre is (224,
    // 67.2) and its radius 14.4.
    const double sun_x = 0.7 * width, sun_y = 0.28 * height, sun_r = 0.06 * std::min(width, height);
    return picture(width, height, [=](int x, int y, uint8_t *p) {
        const double u = double(x) / width, v = double(y) / height;
        const double ridge_far = 0.55 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0 + 1.0);
        const double ridge_near = 0.68 + 0.08 * std::sin(u * 5.0 + 2.0) + 0.02 * std::sin(u * 41.0);
        const double shore = 0.82;
        double r, g, b;
        // The bands are tested from the top down and the first match wins. The near ridge is at
        // most 0.78 of the height, so there is always room for ground above the shore at 0.82.
        if (v < ridge_far) {
            // Sky: deep blue at the top to pale near the hills, a halo
            // around the sun.
            const double t = v / ridge_far;
            r = 40 + 150 * t;
            g = 90 + 120 * t;
            b = 170 + 70 * t;
            const double d = std::hypot(x - sun_x, y - sun_y);
            // Falls off from 1 at the sun's centre to about 0.37 at four radii.
            const double halo = std::exp(-std::pow(d / (sun_r * 4.0), 2.0));
            r += 60 * halo;
            g += 45 * halo;
            b += 10 * halo;
            if (d < sun_r)
                r = 255, g = 244, b = 200;
        } else if (v < ridge_near) {
            const double n = noise(x, y, 1);
            r = 70 + 30 * n;
            g = 100 + 30 * n;
            b = 120 + 20 * n;
        } else if (v < shore) {
            const double n = noise(x, y, 2);
            r = 40 + 50 * n;
            g = 110 + 60 * n;
            b = 30 + 20 * n;
        } else {
            const double ripple = 0.5 + 0.5 * std::sin(y * 0.9 + 3.0 * std::sin(x * 0.05));
            r = 50 + 40 * ripple;
            g = 90 + 50 * ripple;
            b = 140 + 60 * ripple;
        }
        p[0] = clamp8(r);
        p[1] = clamp8(g);
        p[2] = clamp8(b);
        p[3] = 255;
    });
}

Rgba ramps(int width, int height)
{
    return picture(width, height, [=](int x, int y, uint8_t *p) {
        // Divides by width - 1 so that the last column reaches 255: a width of 5 gives 0, 63, 127,
        // 191, 255. A width of 1 would divide by zero and gets 0 instead.
        const uint8_t v = uint8_t(width > 1 ? x * 255 / (width - 1) : 0);
        // Red, green and blue bands from the top: with a height of 10 they are rows 0 to 3, 4 to 6
        // and 7 to 9.
        const int band = std::min(2, y * 3 / height);
        p[0] = band == 0 ? v : 0;
        p[1] = band == 1 ? v : 0;
        p[2] = band == 2 ? v : 0;
        p[3] = 255;
    });
}

Rgba checkerboard(int width, int height)
{
    return picture(width, height, [](int x, int y, uint8_t *p) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    });
}

// An empty result means that libpng reported an error; whatever it had written by then is thrown
// away.
Bytes png_bytes(const Png_spec &spec)
{
    std::vector<Bytes> rows = png_rows(spec);
    Bytes out;
    if (!write_png(spec, rows, out))
        out.clear();
    return out;
}

Bytes png_of(const Rgba &picture, bool interlaced)
{
    // A single pixel with alpha below 255 makes the file RGBA; otherwise the alpha channel is left
    // out and the file is plain RGB.
    bool opaque = true;
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        opaque = opaque && picture.pixels[i] == 255;
    Png_spec spec;
    spec.width = picture.width;
    spec.height = picture.height;
    spec.colour_type = opaque ? 2 : 6;
    spec.interlaced = interlaced;
    spec.sample = [&picture](int x, int y, int c) { return unsigned(picture.at(x, y)[c]); };
    return png_bytes(spec);
}

Bytes exif_payload(int orientation, bool big_endian)
{
    auto u16 = [big_endian](Bytes &b, unsigned v) {
        if (big_endian)
            b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    // Writes the two halves in the order of the byte marker: 8 becomes 00 00 00 08 big-endian and
    // 08 00 00 00 little-endian.
    auto u32 = [&u16, big_endian](Bytes &b, uint32_t v) {
        u16(b, big_endian ? v >> 16 : v & 0xFFFF);
        u16(b, big_endian ? v & 0xFFFF : v >> 16);
    };
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.insert(b.end(), big_endian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(b, 42);
    u32(b, 8);   // the first directory right after the header
    u16(b, 2);   // two entries: a resolution unit first, then the orientation
    // Each entry takes 12 bytes: tag, type 3 (a 16-bit number), a count of 1, and a four-byte
    // value field whose first half holds the number. A reader has to step over this entry to reach
    // the orientation.
    u16(b, 0x0128); u16(b, 3); u32(b, 1); u16(b, 2); u16(b, 0);
    u16(b, 0x0112); u16(b, 3); u32(b, 1); u16(b, unsigned(orientation)); u16(b, 0);
    u32(b, 0);   // no next directory
    return b;
}

namespace {

// A grey picture's valid script of `count` scans (0: none).
std::vector<jpeg_scan_info> one_coefficient_scans(int count)
{
    std::vector<jpeg_scan_info> script;
    if (count <= 0)
        return script;
    // One DC scan, then up to 63 scans of high bits and 63 of low bits, so counts above 127 still
    // give 127. A count of 65 ends after the low bit of coefficient 1. A coefficient's low bit may
    // only follow its high bits, hence two loops.
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});  // DC whole
    for (int k = 1; k <= 63 && int(script.size()) < count; ++k)
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, 1});  // its high bits
    for (int k = 1; k <= 63 && int(script.size()) < count; ++k)
        script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});  // its low bit
    return script;
}

}  // namespace

Bytes jpeg_of(const Rgba &picture, const Jpeg_spec &spec)
{
    jpeg_compress_struct cinfo{};
    Jpeg_errors errors{};
    cinfo.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = jpeg_fail;
    // jpeg_mem_dest allocates the buffer and leaves it to the caller, so both the failing and the
    // normal way out free it.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const Bytes exif = spec.orientation ? exif_payload(spec.orientation, spec.big_endian_exif) : Bytes();
    std::vector<Bytes> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(jpeg_rows(picture, spec.space, y));
    // Set before jpeg_create_compress, because from there on any libjpeg call may jump back here.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    const bool four = spec.space != Jpeg_space::grey && spec.space != Jpeg_space::ycbcr;
    cinfo.input_components = spec.space == Jpeg_space::grey ? 1 : four ? 4 : 3;
    cinfo.in_color_space = spec.space == Jpeg_space::grey ? JCS_GRAYSCALE : four ? JCS_CMYK : JCS_RGB;
    // Chooses the file's colour space from in_color_space, so it comes after that is set and
    // before the changes below, which it would undo.
    jpeg_set_defaults(&cinfo);
    if (spec.space == Jpeg_space::ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (spec.space == Jpeg_space::cmyk_plain)
        cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    const std::vector<jpeg_scan_info> script = one_coefficient_scans(spec.scans);
    if (spec.progressive)
        jpeg_simple_progression(&cinfo);
    // Comes after jpeg_simple_progression, so a script of its own replaces that one. libjpeg keeps
    // the pointer, so `script` has to live until compression is finished.
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = int(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Markers can only be written between jpeg_start_compress and the first row. These come before
    // the Exif marker, so a reader has to get past them to find the orientation.
    for (const Bytes &marker : spec.app1_before)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, marker.data(), unsigned(marker.size()));
    if (!exif.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    // The most a marker can hold: its 16-bit length goes up to 65535 and counts its own two bytes.
    const Bytes full(65533, 'x');
    for (int n = 0; n < spec.full_app1_after; ++n)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, full.data(), unsigned(full.size()));
    for (Bytes &row : rows) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer's address and size are final only after jpeg_finish_compress, since libjpeg may
    // move the buffer as it grows.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

namespace {

uint32_t crc32_of(const uint8_t *data, size_t size)
{
    return uint32_t(crc32(0, data, uInt(size)));
}

void append_be32(Bytes &out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The length counts the data alone, while the CRC covers the type and the data; that is why the
// two are joined first. `type` must have four characters.
void append_chunk(Bytes &out, const char *type, const Bytes &data)
{
    append_be32(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    append_be32(out, crc32_of(typed.data(), typed.size()));
}

}  // namespace

Bytes png_header_only(uint32_t width, uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    append_be32(ihdr, width);
    append_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    append_chunk(out, "IHDR", ihdr);
    // The image data is these four bytes whatever size the header claims, and there is no IEND:
    // the file is 49 bytes long for any width and height.
    append_chunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00});
    return out;
}

Bytes zlib_of(const Bytes &data)
{
    // The worst case for this input, so compress2 can't run out of room. It then sets `size` to
    // the length really used.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

Bytes zlib_of_zeros(uint64_t count)
{
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        return {};
    // One block of 1 MiB is fed again and again, so a huge count takes no matching memory.
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    uint8_t buffer[1 << 16];
    int flush = Z_NO_FLUSH;
    do {
        // Refills only when the last block is used up. A count of 2.5 MiB goes in as 1, 1 and 0.5
        // MiB, the last with Z_FINISH; a count of 0 finishes at once.
        if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
            const uint64_t now = std::min<uint64_t>(count, zeros.size());
            stream.next_in = const_cast<uint8_t *>(zeros.data());
            stream.avail_in = uInt(now);
            count -= now;
            if (count == 0)
                flush = Z_FINISH;
        }
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        // With Z_FINISH set, room left in the buffer shows that the stream is complete. A buffer
        // filled to the brim may hide more output, so the loop goes round again.
        deflate(&stream, flush);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (!(flush == Z_FINISH && stream.avail_out != 0));
    deflateEnd(&stream);
    return out;
}

Bytes png_chunk(const char *type, const Bytes &data)
{
    Bytes out;
    append_chunk(out, type, data);
    return out;
}

Bytes png_with_chunks(const Bytes &png, const Bytes &chunks)
{
    // Comes to 33 bytes. `png` must be at least that long and start with its IHDR, as the standard
    // demands; the new chunks go right behind it.
    constexpr size_t AFTER_HEADER = 8 + 4 + 4 + 13 + 4;  // signature, IHDR's length, name, data, CRC
    Bytes out(png.begin(), png.begin() + long(AFTER_HEADER));
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), png.begin() + long(AFTER_HEADER), png.end());
    return out;
}

// The rows must already carry their filter bytes: a matching 8-bit RGB picture has height * (1 + 3
// * width) bytes. The amount is not compared with the header, so a caller can make the two
// disagree.
Bytes png_of_image_data(uint32_t width, uint32_t height, const Bytes &filtered_rows)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    append_be32(ihdr, width);
    append_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    append_chunk(out, "IHDR", ihdr);
    append_chunk(out, "IDAT", zlib_of(filtered_rows));
    append_chunk(out, "IEND", {});
    return out;
}

bool write_bytes(const std::string &path, const Bytes &bytes)
{
    // Written beside the target and then renamed, so another process sees the old file or the
    // whole new one. The process id keeps two writers from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    FILE *file = fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is tested first so that the file is closed even after a short write; it also reports
    // errors that only show when the buffer is flushed.
    if (fclose(file) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        return false;
    }
    return true;
}

namespace {

// GIF's numbers are little-endian: 300 becomes 2C 01.
void append16(Bytes &bytes, int value)
{
    bytes.push_back(uint8_t(value & 0xFF));
    bytes.push_back(uint8_t(value >> 8 & 0xFF));
}

// LZW with a minimum code size of 2: a clear code (4) before every
// pixel, the end (5) after the last, 3 bits each, least significant first.
Bytes gif_codes(const std::vector<uint8_t> &indices)
{
    // Clearing before every pixel keeps the code table from growing, so the codes stay 3 bits
    // wide. A single pixel of index 1 gives the codes 4, 1, 5, packed as 4C 01, and the result is
    // 02 02 4C 01 00.
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(uint8_t(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (uint8_t index : indices) {
        put(4);
        put(index & 3u);
    }
    put(5);
    if (count > 0)
        packed.push_back(uint8_t(bits & 0xFF));
    Bytes blocks = {2};  // the minimum code size
    // GIF data goes in blocks of at most 255 bytes, each behind its length; a block of length 0
    // ends them.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t length = std::min<size_t>(255, packed.size() - at);
        blocks.push_back(uint8_t(length));
        blocks.insert(blocks.end(), packed.begin() + long(at), packed.begin() + long(at + length));
    }
    blocks.push_back(0);
    return blocks;
}

}  // namespace

Bytes gif_bytes(const Gif_spec &spec)
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    append16(gif, spec.width);
    append16(gif, spec.height);
    gif.push_back(0x81);  // a global table of 4 colours
    gif.push_back(0);
    gif.push_back(0);
    gif.insert(gif.end(), spec.palette, spec.palette + 12);
    for (const Gif_frame &frame : spec.frames) {
        gif.insert(gif.end(), {0x21, 0xF9, 4});
        // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
        // transparent colour gives 9. A negative `transparent` means none.
        gif.push_back(uint8_t((frame.disposal & 7) << 2 | (frame.transparent >= 0 ? 1 : 0)));
        append16(gif, frame.delay);
        gif.push_back(uint8_t(frame.transparent >= 0 ? frame.transparent : 0));
        gif.push_back(0);
        gif.push_back(0x2C);
        append16(gif, frame.left);
        append16(gif, frame.top);
        append16(gif, frame.width);
        append16(gif, frame.height);
        gif.push_back(0);
        const Bytes codes = gif_codes(frame.indices);
        gif.insert(gif.end(), codes.begin(), codes.end());
    }
    gif.push_back(0x3B);
    return gif;
}

Bytes gif_of_frames(int width, int height, int frames)
{
    Gif_spec spec;
    spec.width = width;
    spec.height = height;
    for (int i = 0; i < frames; ++i) {
        Gif_frame frame;
        // Frames alternate between colours 0 and 1, so neighbouring ones differ. The delay of 10
        // is in hundredths of a second.
        frame.indices = {uint8_t(i % 2)};
        frame.delay = 10;
        spec.frames.push_back(frame);
    }
    return gif_bytes(spec);
}

#if LCD_TESTS_WEBP
Bytes webp_of(const Rgba &picture)
{
    uint8_t *out = nullptr;
    // The library allocates the output, so it is copied and then given back with WebPFree.
    const size_t size = WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height,
                                               picture.width * 4, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

Bytes animated_webp_of(const std::vector<Rgba> &frames, const std::vector<int> &durations_ms)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 1;
    // The canvas takes the first frame's size, so there must be at least one frame, and
    // `durations_ms` needs an entry for each.
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        WebPPicture frame;
        WebPPictureInit(&frame);
        frame.use_argb = 1;
        frame.width = frames[i].width;
        frame.height = frames[i].height;
        WebPPictureImportRGBA(&frame, frames[i].pixels.data(), frames[i].width * 4);
        WebPAnimEncoderAdd(encoder, &frame, timestamp, &config);
        WebPPictureFree(&frame);
        timestamp += durations_ms[i];
    }
    // Frames are added with their start times, so the last one's length is known only from this
    // closing call. Durations of 100 and 200 put the frames at 0 and 100 and the end at 300.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    Bytes bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}
#endif

}  // namespace fixtures
