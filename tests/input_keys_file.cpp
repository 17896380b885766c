// A file of key lines over a preset: what it keeps, changes, adds and
// takes out, and the lines it refuses with their numbers.
#include <gtest/gtest.h>

#include <fstream>

#include "lcd2inch/input.hpp"
#include "support/scratch.h"

namespace {

using Keys = std::map<std::string, int>;

// Each call gets its own text in keys.txt under a directory named for the case. The stream is a
// temporary, closed before the path is returned, so read_keys() sees the whole text.
std::string written(const std::string &name, const std::string &text)
{
    const std::string path = fresh_directory("keys-" + name) + "/keys.txt";
    std::ofstream(path) << text;
    return path;
}

TEST(InputKeysFile, OverridesAddsAndTakesOutOverThePreset)
{
    // One line for each thing the format allows: a comment, a blank line, leading spaces, a tab
    // between name and number, a comment after the number, and "none", which takes key3 out of the
    // preset.
    const std::string path = written("over", "# my board\nup 17\n\n  key4\t4   # a fourth key\nkey3 none\n");
    const auto keys = lcd2inch::read_keys(path, lcd2inch::joystick_preset());
    ASSERT_TRUE(keys.ok()) << keys.error().reason;
    EXPECT_EQ(*keys, (Keys{{"up", 17}, {"down", 19}, {"left", 5}, {"right", 26}, {"press", 13},
                           {"key1", 21}, {"key2", 20}, {"key4", 4}}));
    // With no preset under it, "key3 none" takes out a key that was not there, which is no error.
    const auto alone = lcd2inch::read_keys(path);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(*alone, (Keys{{"up", 17}, {"key4", 4}}));
}

TEST(InputKeysFile, MalformedLinesAreRefusedWithTheirNumber)
{
    // 65536 is one past the highest line allowed, and 0x10 shows that only decimal is read. A good
    // line stands before each, so the number reported must be 2 and one bad line refuses the whole
    // file.
    const char *const lines[] = {"up", "up 6 7", "up -1", "up six", "up 65536", "up 0x10", "up 123456"};
    for (const char *line : lines) {
        const std::string path = written("bad", std::string("down 19\n") + line + "\n");
        const auto keys = lcd2inch::read_keys(path);
        ASSERT_FALSE(keys.ok()) << line;
        EXPECT_EQ(keys.error().fault, lcd2inch::Fault::file);
        EXPECT_EQ(keys.error().reason, "keys " + path + " line 2: not \"NAME LINE\" (a line of 0 to 65535, or none)")
            << line;
    }
    // A file that cannot be opened gives the system's reason and no line number.
    const auto missing = lcd2inch::read_keys("/no/such/keys.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().reason, "keys /no/such/keys.txt: No such file or directory");
}

}  // namespace
