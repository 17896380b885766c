// libjpeg's own decode of a JPEG, which the images tests hold the
// component's pixels against.
#ifndef TESTS_IMAGES_LIBJPEG_H
#define TESTS_IMAGES_LIBJPEG_H

#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

#include "pictures/picture_maker.h"

// 8-bit RGBA, rows from the top.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// libjpeg's own decode at full scale with its defaults; CMYK made light
// as ink (Adobe's files inverted).
inline Decoded libjpeg_rgba(const fixtures::Bytes &bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    Decoded out{int(cinfo.output_width), int(cinfo.output_height), {}};
    std::vector<uint8_t> row(size_t(out.width) * size_t(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
        for (int x = 0; x < out.width; ++x) {
            const uint8_t *s = row.data() + size_t(x) * size_t(cinfo.output_components);
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                if (!cmyk)
                    rgb[c] = cinfo.output_components == 1 ? s[0] : s[c];
                else if (cinfo.saw_Adobe_marker)
                    rgb[c] = uint8_t((s[c] * s[3] + 127) / 255);
                else
                    rgb[c] = uint8_t(((255 - s[c]) * (255 - s[3]) + 127) / 255);
            }
            out.rgba.insert(out.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

#endif
