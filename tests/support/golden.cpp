#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/png_io.h"

namespace fs = std::filesystem;

void expect_frame(const std::string &frame, const std::string &golden)
{
    if (!png_available())
        return;  // no pictures without libpng; the record and the output are still checked
    RgbImage actual, expected;
    std::string error;
    ASSERT_TRUE(read_png(golden, expected, error)) << error;
    ASSERT_TRUE(read_png(frame, actual, error)) << error;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);

    RgbImage diff = expected;
    size_t wrong = 0;
    for (size_t i = 0; i < diff.rgb.size(); i += 3) {
        const bool same = actual.rgb[i] == expected.rgb[i] && actual.rgb[i + 1] == expected.rgb[i + 1] &&
                          actual.rgb[i + 2] == expected.rgb[i + 2];
        wrong += same ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            diff.rgb[i + c] = same ? uint8_t(expected.rgb[i + c] / 4 + 96) : uint8_t(c == 0 ? 255 : 0);
    }
    if (wrong == 0)
        return;
    const std::string stem = fs::path(frame).parent_path().parent_path().filename().string() + "-" +
                             fs::path(frame).stem().string();
    const std::string kept = (fs::current_path() / (stem + "-actual.png")).string();
    const std::string marked = (fs::current_path() / (stem + "-diff.png")).string();
    fs::copy_file(frame, kept, fs::copy_options::overwrite_existing);
    write_png(marked, diff, error);
    ADD_FAILURE() << wrong << " pixels differ from " << golden << "; see " << kept << " and " << marked;
}

