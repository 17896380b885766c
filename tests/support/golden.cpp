/*
 * Holds a picture against its golden frame and, when they differ, leaves PNG files that show
 * where. The golden frame is loaded first, then picture_difference compares and writes the files;
 * its message, empty for equal pictures, decides the assertion. Pictures in memory and pictures in
 * PNG files take the same path once loaded, and a demo frame is handled as a PNG file whose name
 * and label are worked out from the run's folder.
 */
#include "support/golden.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "support/scratch.h"

std::string golden_path(const std::string &name) { return std::string(LCD_SOURCE_DIR) + "/tests/golden/" + name; }

bool read_golden(const std::string &name, RgbImage &golden, std::string &error)
{
    const std::string path = golden_path(name);
    struct stat info;
    // Looked for apart from read_png, so that a missing frame gets a message saying how to make
    // it, while a damaged one gets read_png's own reason.
    if (stat(path.c_str(), &info) != 0) {
        error = "the golden frame " + path + " is missing (make golden takes it from the built demo)";
        return false;
    }
    return read_png(path, golden, error);
}

namespace {

// Differing pixels full red, the others a dimmed copy of the expected ones.
RgbImage difference_picture(const RgbImage &actual, const RgbImage &expected, size_t &differing,
                            std::string &first)
{
    RgbImage diff = expected;
    differing = 0;
    // Both pictures must hold the same number of bytes, since actual is indexed up to the expected
    // picture's length. picture_difference makes sure of it before the call.
    for (size_t i = 0; i < diff.rgb.size(); i += 3) {
        const bool same = actual.rgb[i] == expected.rgb[i] && actual.rgb[i + 1] == expected.rgb[i + 1] &&
                          actual.rgb[i + 2] == expected.rgb[i + 2];
        // The count goes up for a differing pixel alone, and its old value 0 marks the first. In a
        // picture 320 wide, i = 966 is pixel 322, reported as "(2, 1)": column, then row.
        if (!same && differing++ == 0) {
            const size_t pixel = i / 3;
            first = "(" + std::to_string(pixel % size_t(expected.width)) + ", " +
                    std::to_string(pixel / size_t(expected.width)) + ")";
        }
        // Equal bytes are squeezed into 96 to 159 (255 / 4 + 96 = 159), so a matching pixel can
        // never look like the full red of a differing one.
        for (size_t c = 0; c < 3; ++c)
            diff.rgb[i + c] = same ? uint8_t(expected.rgb[i + c] / 4 + 96) : uint8_t(c == 0 ? 255 : 0);
    }
    return diff;
}

std::string size_of(const RgbImage &image)
{
    return std::to_string(image.width) + " x " + std::to_string(image.height);
}

}  // namespace

std::string picture_difference(const RgbImage &actual, const RgbImage &expected,
                               const std::string &expected_path, const std::string &folder,
                               const std::string &label)
{
    // The sides are compared as well as the bytes: 2 x 3 and 3 x 2 pictures hold equally many.
    if (actual.width == expected.width && actual.height == expected.height && actual.rgb == expected.rgb)
        return "";
    std::string error;
    const std::string actual_path = folder + "/" + label + "-actual.png";
    // A picture that cannot be written does not hide the difference: the reason takes the path's
    // place in the message.
    const std::string kept = write_png(actual_path, actual, error) ? actual_path : "(not written: " + error + ")";
    // Must come before difference_picture, which would read past the end of a smaller actual
    // picture.
    if (actual.width != expected.width || actual.height != expected.height || actual.rgb.size() != expected.rgb.size())
        return "the picture is " + size_of(actual) + ", " + expected_path + " is " + size_of(expected) +
               "; the picture is " + kept;

    size_t differing = 0;
    std::string first;
    const RgbImage diff = difference_picture(actual, expected, differing, first);
    const std::string diff_path = folder + "/" + label + "-diff.png";
    const std::string marked = write_png(diff_path, diff, error) ? diff_path : "(not written: " + error + ")";
    return std::to_string(differing) + " pixels differ from " + expected_path + ", the first at " + first +
           "; the picture is " + kept + ", the difference " + marked;
}

testing::AssertionResult matches_golden(const RgbImage &actual, const std::string &golden,
                                        const std::string &label)
{
    RgbImage expected;
    std::string error;
    if (!read_golden(golden, expected, error))
        return testing::AssertionFailure() << error;
    const std::string difference = picture_difference(actual, expected, golden_path(golden), scratch_folder(), label);
    if (!difference.empty())
        return testing::AssertionFailure() << difference;
    return testing::AssertionSuccess();
}

testing::AssertionResult png_matches_golden(const std::string &actual_path, const std::string &golden,
                                            const std::string &label)
{
    RgbImage expected, actual;
    std::string error;
    if (!read_golden(golden, expected, error))
        return testing::AssertionFailure() << error;
    if (!read_png(actual_path, actual, error))
        return testing::AssertionFailure() << "no picture to compare with " << golden_path(golden) << ": " << error;
    const std::string difference = picture_difference(actual, expected, golden_path(golden), scratch_folder(), label);
    if (!difference.empty())
        return testing::AssertionFailure() << difference;
    return testing::AssertionSuccess();
}

void expect_run_frame(const std::string &dir, int n, const std::string &golden)
{
    if (!png_available())
        return;
    char name[32];
    snprintf(name, sizeof name, "/frames/frame-%04d.png", n);
    // Without a '/' in dir, find_last_of gives npos, and npos + 1 wraps to 0, so the whole of dir
    // becomes the name.
    const std::string folder_name = dir.substr(dir.find_last_of('/') + 1);
    EXPECT_TRUE(png_matches_golden(dir + name, golden, folder_name + "-frame-" + std::to_string(n)));
}
