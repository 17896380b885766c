// Colours as people type them: hex forms, CSS names, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "lcd2inch/colour.hpp"

namespace {

using lcd2inch::Colour;

// Runs strings through Colour::parse and checks both outcomes: the colour when ok() holds, the
// exact error().reason when it does not. The table from colour_names() is then read back through
// the same parser, so a listed name and its value must agree with what parsing gives. The last
// test leaves text aside and pins the packing to RGB565 and what makes two colours equal.
struct Parsed {
    const char *text;
    Colour colour;
};

TEST(ColourParse, HexFormsAndNamesInAnyCase)
{
    const Parsed cases[] = {
        {"#f80", Colour::rgb(0xFF, 0x88, 0x00)},
        {"#FF8800", Colour::rgb(0xFF, 0x88, 0x00)},
        {"#ff880080", Colour::rgb(0xFF, 0x88, 0x00, 0x80)},
        {"#00000000", Colour::rgb(0, 0, 0, 0)},
        {"orange", Colour::rgb(0xFF, 0xA5, 0x00)},
        {"RebeccaPurple", Colour::rgb(0x66, 0x33, 0x99)},
        {"aliceblue", Colour::rgb(0xF0, 0xF8, 0xFF)},
        {"yellowgreen", Colour::rgb(0x9A, 0xCD, 0x32)},
        {"green", Colour::rgb(0x00, 0x80, 0x00)},
        {"lime", Colour::rgb(0x00, 0xFF, 0x00)},
    };
    for (const Parsed &c : cases) {
        const auto parsed = Colour::parse(c.text);
        // Stops the test here on a refusal, before value() is read from a result that holds none.
        ASSERT_TRUE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.value(), c.colour) << c.text;
    }
}

TEST(ColourParse, RefusalsSayWhatIsWrongAndOfferTheNearestNames)
{
    // Near misses list names, while an empty or far-off word gets two examples. Newline, quote and
    // backslash come back escaped, keeping the reason on one line.
    const std::pair<const char *, const char *> cases[] = {
        {"oragne", "not a colour name: \"oragne\" (the nearest: orange)"},
        {"darkslate", "not a colour name: \"darkslate\" (the nearest: darkslateblue, "
                      "darkslategray, darkslategrey)"},
        {"grey50", "not a colour name: \"grey50\" (the nearest: grey)"},
        {"", "not a colour name: \"\" (names are CSS's, such as orange or steelblue)"},
        {"#12", "not a colour: \"#12\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {"#ggg", "not a colour: \"#ggg\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {"#1234", "not a colour: \"#1234\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {"re\nd\"\\", "not a colour name: \"re\\nd\\\"\\\\\" (names are CSS's, such as orange or steelblue)"},
    };
    for (const auto &[text, reason] : cases) {
        const auto parsed = Colour::parse(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error().reason, reason);
    }
}

TEST(ColourNames, AllOfCssSortedOnceEachAndFound)
{
    const auto &names = lcd2inch::colour_names();
    ASSERT_EQ(names.size(), 148u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // Strictly below 0, so a duplicate fails as well as a wrong order.
            EXPECT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
        }
        const auto parsed = Colour::parse(names[i].name);
        ASSERT_TRUE(parsed.ok()) << names[i].name;
        EXPECT_EQ(parsed.value(), names[i].colour);
    }
}

TEST(Colour, Rgb565ValuesComeBackAndChannelsTruncate)
{
    // A 16-bit counter would wrap from 0xFFFF to 0 and loop for ever.
    for (unsigned value = 0; value <= 0xFFFF; ++value)
        ASSERT_EQ(Colour(static_cast<uint16_t>(value)).rgb565(), value);
    // 0xFF >> 3 is 31, 0x88 >> 2 is 34 and 0x07 >> 3 is 0, giving 0xF800 + 0x0440; rounding would
    // make the blue 1.
    EXPECT_EQ(Colour::rgb(0xFF, 0x88, 0x07).rgb565(), 0xFC40);
    EXPECT_EQ(Colour::red, Colour::rgb(255, 0, 0));
    EXPECT_NE(Colour::red, Colour::red.with_alpha(128));
}

}  // namespace
