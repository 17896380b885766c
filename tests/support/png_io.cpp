/*
 * Reads and writes RGB pictures through libpng's simplified calls. A build without libpng gets the
 * same functions, where reading and writing fail with a reason, so callers need no conditions of
 * their own.
 */
#include "support/png_io.h"

#if LCD_HAVE_PNG
#include <png.h>

#include <cstring>

bool read_png(const std::string &path, RgbImage &image, std::string &error)
{
    png_image png;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    // Set between the two calls: the buffer's size is worked out from this format, and the second
    // call converts the pixels to it.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // The caller's picture is changed only from here on, so a failed read leaves it as it was.
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb = std::move(pixels);
    return true;
}

bool write_png(const std::string &path, const RgbImage &image, std::string &error)
{
    // libpng is not told the buffer's length and would read past a short one. A 320 x 240 picture
    // needs 230400 bytes.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != size_t(image.width) * image.height * 3) {
        error = path + ": the pixels do not make a " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " RGB picture";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

bool png_available() { return true; }

#else

bool read_png(const std::string &path, RgbImage &, std::string &error)
{
    error = path + ": built without libpng (Debian package libpng-dev)";
    return false;
}

bool write_png(const std::string &path, const RgbImage &, std::string &error)
{
    error = path + ": built without libpng (Debian package libpng-dev)";
    return false;
}

bool png_available() { return false; }

#endif
