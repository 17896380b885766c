// The installed fonts the text tests draw with, at the paths Debian puts
// them. A test that only needs a font skips, naming its package, where it
// is not installed; a test of exact pixels or positions (the goldens, the
// layout table) also needs the very file it was written from, recorded by
// its SHA-256, and skips naming the package and version expected.
#ifndef TESTS_TEXT_FONTS_H
#define TESTS_TEXT_FONTS_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "text/lcd_text.h"

struct Font_File {
    const char *path;
    long index;
    const char *package;
    const char *version;
    const char *sha256;
};

inline const Font_File DEJAVU_SANS{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "fonts-dejavu-core",
                                   "2.37-6",
                                   "abdc775b21b1bc470d50c97e790d276f2054b7504e56e5bd3e64f48d68582322"};
// Face 2 of the collection is Noto Sans CJK SC.
inline const Font_File NOTO_SANS_CJK{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2, "fonts-noto-cjk",
                                     "1:20220127+repack1-1",
                                     "b76b0433203017ca80401b2ee0dd69350349871c4b19d504c34dbdd80541690a"};

// The default chain's Chinese after ./test's packages.
inline const Font_File WQY_MICROHEI{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, "fonts-wqy-microhei",
                                    "0.2.0-beta-3.1",
                                    "2420e8078af796b19a3f6ef13de527a1a91c1e7171eea115926c614ced1009b3"};

// The file's SHA-256 by coreutils' sha256sum; "" when it cannot be read.
inline std::string sha256_of(const std::string &path)
{
    const std::string command = "sha256sum '" + path + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char digest[65] = {};
    const bool read = fscanf(pipe, "%64s", digest) == 1;
    pclose(pipe);
    return read ? digest : "";
}

// Why `font` cannot serve a test: "" when it is installed (and, with
// `exact`, is the recorded file).
inline std::string font_unusable(const Font_File &font, bool exact)
{
    struct stat info;
    if (stat(font.path, &info) != 0)
        return std::string(font.path) + " is not installed (Debian package " + font.package + ")";
    if (exact && sha256_of(font.path) != font.sha256)
        return std::string(font.path) + " is not the file these pictures were drawn from (Debian package " +
               font.package + " version " + font.version + " expected)";
    return "";
}

// Skips the running test unless every font is usable.
#define SKIP_WITHOUT_FONTS(exact, ...)                                  \
    for (const Font_File *font_ : {__VA_ARGS__})                        \
        if (const std::string why_ = font_unusable(*font_, exact); !why_.empty()) \
            GTEST_SKIP() << why_

// A chain of the fonts given, in order.
inline lcd_text::Faces faces_of(std::initializer_list<const Font_File *> fonts)
{
    lcd_text::Faces faces;
    for (const Font_File *font : fonts) {
        const lcd_text::Result added = faces.add_file(font->path, font->index);
        EXPECT_TRUE(added.ok()) << added.reason();
    }
    return faces;
}

#endif
