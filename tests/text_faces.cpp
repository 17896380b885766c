// A font file cut short while a face holds it (a copy over it): the face
// reads the file, never maps it, so the next glyphs are an error of the
// drawing, not a SIGBUS that ends the program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "lcd_gui.h"
#include "lcd_lines.h"
#include "support/program.h"
#include "support/scratch.h"
#include "text_fonts.h"

namespace {

constexpr size_t KEPT_BYTES = 4096;  // the header and the first tables

// The font's first bytes written over it in place, as `cp` does.
bool cut_short(const std::string &path)
{
    const std::string whole = read_file(path);
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = write(fd, whole.data(), KEPT_BYTES) == ssize_t(KEPT_BYTES);
    return close(fd) == 0 && written;
}

TEST(TextFaces, AFontFileCutShortUnderAFaceIsNoSignal)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const std::string path = scratch_folder() + "/font.ttf";
    const std::string font = read_file(DEJAVU_SANS.path);
    ASSERT_GT(font.size(), KEPT_BYTES);
    FILE *copy = fopen(path.c_str(), "wb");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(fwrite(font.data(), 1, font.size(), copy), font.size());
    ASSERT_EQ(fclose(copy), 0);

    // A running program of its own: a signal ends it, not the test.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<uint16_t> frame(FRAME_ENTRIES);
        Lcd_Set_Quiet(true);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
        lcd_text::Faces faces;
        if (!faces.add_file(path).ok() || !lcd_text::draw(Image_surface(), faces, "Hello", 0, 0, {}).ok())
            _exit(3);
        if (!cut_short(path))
            _exit(4);
        lcd_text::clear_cache();
        (void)lcd_text::draw(Image_surface(), faces, "Sphinx of black quartz, judge my vow", 0, 40, {});
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace

namespace {

// What no face has, named in one line with the package that brings it.
TEST(TextMissing, CharactersNoFaceHasAreNamedWithTheirPackage)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces latin = faces_of({&DEJAVU_SANS});
    const std::string none = ": no installed font has them";
    const std::pair<std::string, std::string> cases[] = {
        {"Gr\u00FC\u00DFe, 23 \u00B0C\n\tnew line\u200B", ""},
        {"\u4F60\u597D\uFF0C\u4E16\u754C",
         "no font of the chain has U+4F60 U+597D U+FF0C U+4E16 U+754C: the Debian package fonts-wqy-microhei "
         "brings them"},
        {"\u4F60\u597D\u4F60\u4E16\u754C\u518D\u89C1",
         "no font of the chain has U+4F60 U+597D U+4E16 U+754C U+518D and 1 more: the Debian package "
         "fonts-wqy-microhei brings them"},
        {"\u05E9\u0E01\u3042", "no font of the chain has U+0E01 U+3042: the Debian packages fonts-noto-core and "
                               "fonts-wqy-microhei bring them"},
        {"\U000F0000", "no font of the chain has U+F0000" + none},
        {"\u4F60\U000F0000", "no font of the chain has U+4F60 U+F0000: the Debian package fonts-wqy-microhei "
                             "brings some; no installed font has the others"},
    };
    for (const auto &[text, line] : cases)
        EXPECT_EQ(lcd_text::missing_line(latin, text), line) << text;
}

}  // namespace
