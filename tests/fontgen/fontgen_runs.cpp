// fontgen run as a separate program: a font path that names no regular
// file is refused at once (a FIFO is never waited on), and the font it
// reads into memory renders the tables the tree holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string FONTGEN = LCD_FONTGEN;
// The Chinese font's package carries the copyright file fontgen asks for.
const std::string CJK_PACKAGE = "fonts-noto-cjk";
const std::string CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

bool cjk_package_there() { return fs::exists("/usr/share/doc/" + CJK_PACKAGE + "/copyright"); }

ProgramRun run_fontgen(const std::string &folder, const std::string &font)
{
    return run_program(FONTGEN, folder, {}, {"cjk", "out.cpp", "--font", font, "--package", CJK_PACKAGE});
}

struct Refusal {
    const char *name;
    std::string font;  // inside the scratch folder unless absolute
    std::string line;
};

TEST(Fontgen, RefusesAFontPathThatNamesNoRegularFontFile)
{
    if (FONTGEN.empty())
        GTEST_SKIP() << "fontgen is not built here (LCD_TOOLS off, or no libfreetype-dev)";
    if (!cjk_package_there())
        GTEST_SKIP() << "fontgen reads the font's licence from the Debian package " << CJK_PACKAGE;
    const std::string folder = scratch_folder();
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    fs::create_directory(folder + "/folder");
    {
        std::FILE *text = std::fopen((folder + "/text.otf").c_str(), "w");
        ASSERT_NE(text, nullptr);
        std::fputs("not a font\n", text);
        std::fclose(text);
    }
    const Refusal refusals[] = {
        {"fifo", "fifo", "fontgen: the font fifo is not a regular file\n"},
        {"folder", "folder", "fontgen: the font folder is not a regular file\n"},
        {"device", "/dev/null", "fontgen: the font /dev/null is not a regular file\n"},
        {"missing", "missing.otf", "fontgen: cannot open the font missing.otf: No such file or directory\n"},
        {"not-a-font", "text.otf", "fontgen: cannot open the font text.otf\n"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        const ProgramRun run = run_fontgen(folder, r.font);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, r.line);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(folder + "/out.cpp"));
    }
}

// The face reads from the copy in memory for as long as it renders.
TEST(Fontgen, RendersTheChineseTableTheTreeHoldsFromTheFontInMemory)
{
    if (FONTGEN.empty())
        GTEST_SKIP() << "fontgen is not built here (LCD_TOOLS off, or no libfreetype-dev)";
    if (!cjk_package_there() || !fs::exists(CJK_FONT))
        GTEST_SKIP() << "the Chinese font comes with the Debian package " << CJK_PACKAGE;
    const std::string folder = scratch_folder();
    const ProgramRun run = run_fontgen(folder, CJK_FONT);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(folder + "/out.cpp"), read_file(LCD_SOURCE_DIR "/src/font24x24_cn.cpp"));
}

}  // namespace
