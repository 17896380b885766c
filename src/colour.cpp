// Colours by name and by hex, as people type them: CSS's 148 names (CSS
// Color Module Level 4, section 6.1, "Named Colors"; the same table as
// Pillow's ImageColor, which a test holds it against) and #rgb, #rrggbb,
// #rrggbbaa.
#include "lcd2inch/colour.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace lcd2inch {
namespace {

// Turns typed text into a colour, or into an error whose message helps the typist. Colour::parse
// lowers the text's case, then sends a leading '#' to parse_hex and anything else to a binary
// search of CSS_NAMES. A name that misses goes to nearest_names, which scores the whole table by
// nearness to suggest alternatives. Refusals show the text as typed, escaped by quoted, rather
// than the lowered copy. The helpers share no changing state, only the constant table, which
// colour_names also hands out as a vector.
constexpr Colour hex(uint32_t rgb)
{
    // The casts keep the low eight bits of each shift: 0xff8c00 >> 8 is 0xff8c, which becomes 0x8c
    // for green.
    return Colour::rgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb));
}

// Rows must stay in ascending byte order and lower case, since Colour::parse searches them by
// halves and compares with lowered text; a misplaced row could be missed. Two spellings of one
// colour, such as gray and grey, each need their own row.
const Colour_name CSS_NAMES[] = {
    {"aliceblue", hex(0xf0f8ff)},
    {"antiquewhite", hex(0xfaebd7)},
    {"aqua", hex(0x00ffff)},
    {"aquamarine", hex(0x7fffd4)},
    {"azure", hex(0xf0ffff)},
    {"beige", hex(0xf5f5dc)},
    {"bisque", hex(0xffe4c4)},
    {"black", hex(0x000000)},
    {"blanchedalmond", hex(0xffebcd)},
    {"blue", hex(0x0000ff)},
    {"blueviolet", hex(0x8a2be2)},
    {"brown", hex(0xa52a2a)},
    {"burlywood", hex(0xdeb887)},
    {"cadetblue", hex(0x5f9ea0)},
    {"chartreuse", hex(0x7fff00)},
    {"chocolate", hex(0xd2691e)},
    {"coral", hex(0xff7f50)},
    {"cornflowerblue", hex(0x6495ed)},
    {"cornsilk", hex(0xfff8dc)},
    {"crimson", hex(0xdc143c)},
    {"cyan", hex(0x00ffff)},
    {"darkblue", hex(0x00008b)},
    {"darkcyan", hex(0x008b8b)},
    {"darkgoldenrod", hex(0xb8860b)},
    {"darkgray", hex(0xa9a9a9)},
    {"darkgreen", hex(0x006400)},
    {"darkgrey", hex(0xa9a9a9)},
    {"darkkhaki", hex(0xbdb76b)},
    {"darkmagenta", hex(0x8b008b)},
    {"darkolivegreen", hex(0x556b2f)},
    {"darkorange", hex(0xff8c00)},
    {"darkorchid", hex(0x9932cc)},
    {"darkred", hex(0x8b0000)},
    {"darksalmon", hex(0xe9967a)},
    {"darkseagreen", hex(0x8fbc8f)},
    {"darkslateblue", hex(0x483d8b)},
    {"darkslategray", hex(0x2f4f4f)},
    {"darkslategrey", hex(0x2f4f4f)},
    {"darkturquoise", hex(0x00ced1)},
    {"darkviolet", hex(0x9400d3)},
    {"deeppink", hex(0xff1493)},
    {"deepskyblue", hex(0x00bfff)},
    {"dimgray", hex(0x696969)},
    {"dimgrey", hex(0x696969)},
    {"dodgerblue", hex(0x1e90ff)},
    {"firebrick", hex(0xb22222)},
    {"floralwhite", hex(0xfffaf0)},
    {"forestgreen", hex(0x228b22)},
    {"fuchsia", hex(0xff00ff)},
    {"gainsboro", hex(0xdcdcdc)},
    {"ghostwhite", hex(0xf8f8ff)},
    {"gold", hex(0xffd700)},
    {"goldenrod", hex(0xdaa520)},
    {"gray", hex(0x808080)},
    {"green", hex(0x008000)},
    {"greenyellow", hex(0xadff2f)},
    {"grey", hex(0x808080)},
    {"honeydew", hex(0xf0fff0)},
    {"hotpink", hex(0xff69b4)},
    {"indianred", hex(0xcd5c5c)},
    {"indigo", hex(0x4b0082)},
    {"ivory", hex(0xfffff0)},
    {"khaki", hex(0xf0e68c)},
    {"lavender", hex(0xe6e6fa)},
    {"lavenderblush", hex(0xfff0f5)},
    {"lawngreen", hex(0x7cfc00)},
    {"lemonchiffon", hex(0xfffacd)},
    {"lightblue", hex(0xadd8e6)},
    {"lightcoral", hex(0xf08080)},
    {"lightcyan", hex(0xe0ffff)},
    {"lightgoldenrodyellow", hex(0xfafad2)},
    {"lightgray", hex(0xd3d3d3)},
    {"lightgreen", hex(0x90ee90)},
    {"lightgrey", hex(0xd3d3d3)},
    {"lightpink", hex(0xffb6c1)},
    {"lightsalmon", hex(0xffa07a)},
    {"lightseagreen", hex(0x20b2aa)},
    {"lightskyblue", hex(0x87cefa)},
    {"lightslategray", hex(0x778899)},
    {"lightslategrey", hex(0x778899)},
    {"lightsteelblue", hex(0xb0c4de)},
    {"lightyellow", hex(0xffffe0)},
    {"lime", hex(0x00ff00)},
    {"limegreen", hex(0x32cd32)},
    {"linen", hex(0xfaf0e6)},
    {"magenta", hex(0xff00ff)},
    {"maroon", hex(0x800000)},
    {"mediumaquamarine", hex(0x66cdaa)},
    {"mediumblue", hex(0x0000cd)},
    {"mediumorchid", hex(0xba55d3)},
    {"mediumpurple", hex(0x9370db)},
    {"mediumseagreen", hex(0x3cb371)},
    {"mediumslateblue", hex(0x7b68ee)},
    {"mediumspringgreen", hex(0x00fa9a)},
    {"mediumturquoise", hex(0x48d1cc)},
    {"mediumvioletred", hex(0xc71585)},
    {"midnightblue", hex(0x191970)},
    {"mintcream", hex(0xf5fffa)},
    {"mistyrose", hex(0xffe4e1)},
    {"moccasin", hex(0xffe4b5)},
    {"navajowhite", hex(0xffdead)},
    {"navy", hex(0x000080)},
    {"oldlace", hex(0xfdf5e6)},
    {"olive", hex(0x808000)},
    {"olivedrab", hex(0x6b8e23)},
    {"orange", hex(0xffa500)},
    {"orangered", hex(0xff4500)},
    {"orchid", hex(0xda70d6)},
    {"palegoldenrod", hex(0xeee8aa)},
    {"palegreen", hex(0x98fb98)},
    {"paleturquoise", hex(0xafeeee)},
    {"palevioletred", hex(0xdb7093)},
    {"papayawhip", hex(0xffefd5)},
    {"peachpuff", hex(0xffdab9)},
    {"peru", hex(0xcd853f)},
    {"pink", hex(0xffc0cb)},
    {"plum", hex(0xdda0dd)},
    {"powderblue", hex(0xb0e0e6)},
    {"purple", hex(0x800080)},
    {"rebeccapurple", hex(0x663399)},
    {"red", hex(0xff0000)},
    {"rosybrown", hex(0xbc8f8f)},
    {"royalblue", hex(0x4169e1)},
    {"saddlebrown", hex(0x8b4513)},
    {"salmon", hex(0xfa8072)},
    {"sandybrown", hex(0xf4a460)},
    {"seagreen", hex(0x2e8b57)},
    {"seashell", hex(0xfff5ee)},
    {"sienna", hex(0xa0522d)},
    {"silver", hex(0xc0c0c0)},
    {"skyblue", hex(0x87ceeb)},
    {"slateblue", hex(0x6a5acd)},
    {"slategray", hex(0x708090)},
    {"slategrey", hex(0x708090)},
    {"snow", hex(0xfffafa)},
    {"springgreen", hex(0x00ff7f)},
    {"steelblue", hex(0x4682b4)},
    {"tan", hex(0xd2b48c)},
    {"teal", hex(0x008080)},
    {"thistle", hex(0xd8bfd8)},
    {"tomato", hex(0xff6347)},
    {"turquoise", hex(0x40e0d0)},
    {"violet", hex(0xee82ee)},
    {"wheat", hex(0xf5deb3)},
    {"white", hex(0xffffff)},
    {"whitesmoke", hex(0xf5f5f5)},
    {"yellow", hex(0xffff00)},
    {"yellowgreen", hex(0x9acd32)},
};
constexpr std::size_t CSS_NAME_COUNT = 148;
// A row added or dropped stops the build until the count is changed with it.
static_assert(sizeof CSS_NAMES / sizeof CSS_NAMES[0] == CSS_NAME_COUNT,
              "every CSS colour name, once");

// How many names a refusal offers.
constexpr std::size_t NEAREST_OFFERED = 3;

std::string lower(std::string_view text)
{
    std::string lowered(text);
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative for bytes above 0x7F, hence the cast through unsigned char.
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Capitals give -1 as well, so callers pass text that has already been through lower.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "#rgb", "#rrggbb" or "#rrggbbaa", lower case; the channels, else none.
bool parse_hex(const std::string &text, Colour &colour)
{
    // Empty text would wrap this count round to a huge number; parse calls here only with text
    // that starts with '#'.
    const std::size_t digits = text.size() - 1;
    if (text[0] != '#' || (digits != 3 && digits != 6 && digits != 8))
        return false;
    // Alpha starts opaque and is overwritten only when eight digits supply a fourth channel.
    uint8_t channels[4] = {0, 0, 0, 255};
    // The loop then runs 3/1, 6/2 or 8/2 times, so it fills three or four channels and cannot pass
    // the end of the array.
    const std::size_t per_channel = digits == 3 ? 1 : 2;
    for (std::size_t channel = 0; channel < digits / per_channel; ++channel) {
        int value = 0;
        for (std::size_t i = 0; i < per_channel; ++i) {
            const int digit = hex_digit(text[1 + channel * per_channel + i]);
            // Leaves before `colour` is written, so a refusal keeps the caller's value as it was.
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        // One digit a channel stands for the digit twice: #f80 is #ff8800.
        channels[channel] = static_cast<uint8_t>(per_channel == 1 ? value * 17 : value);
    }
    colour = Colour::rgb(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// Edits from one name to the other: insertions, deletions, substitutions
// and swaps of two neighbours (the optimal string alignment distance).
std::size_t edit_distance(const std::string &a, const std::string &b)
{
    // d[i][j] is the cost of turning the first i letters of a into the first j of b; the extra row
    // and column stand for empty prefixes.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Takes the cheapest of dropping a letter of a, adding one of b, or pairing the two
            // last letters, which is free when they match.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap counts as one edit: "rde" to "red" costs d[1][1] + 1 = 1 here, where the step
            // above gives 2. The checks on i and j keep the indices two back inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// How far a known name is from what was typed: a name the text begins
// ("dark" for "darkblue") is as near as one edit.
std::size_t nearness(const std::string &typed, const std::string &known)
{
    // One or two letters begin too many names to be a useful hint, so such short text is judged by
    // edit distance alone.
    constexpr std::size_t SHORTEST_PREFIX = 3;
    // Without this, "dark" would be four edits from "darkblue" and fall outside the one edit that
    // nearest_names allows it. A known name shorter than the typed text cannot compare equal.
    if (typed.size() >= SHORTEST_PREFIX && known.compare(0, typed.size(), typed) == 0)
        return 1;
    return edit_distance(typed, known);
}

// Up to NEAREST_OFFERED names within a third of the typed length's edits
// (at least one), nearest first, or none.
std::string nearest_names(const std::string &typed)
{
    // Four letters allow one edit and nine allow three. Empty text allows one, yet the shortest
    // names have three letters, so it gets no suggestions.
    const std::size_t allowed = std::max<std::size_t>(1, typed.size() / 3);
    std::vector<std::pair<std::size_t, const char *>> ranked;
    for (const Colour_name &known : CSS_NAMES) {
        const std::size_t distance = nearness(typed, known.name);
        if (distance <= allowed)
            ranked.emplace_back(distance, known.name);
    }
    // Stability keeps equally near names in table order, so "dark" offers darkblue, darkcyan and
    // darkgoldenrod.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string names;
    for (std::size_t i = 0; i < std::min(NEAREST_OFFERED, ranked.size()); ++i)
        names += (i ? ", " : "") + std::string(ranked[i].second);
    return names;
}

// The text as it can stand in a one-line message: quotes, backslashes and
// control characters escaped.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Read as unsigned, bytes from 0x80 up don't look like control characters, so UTF-8 text
        // passes through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two digits and the terminator; a tab becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

const std::vector<Colour_name> &colour_names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this initialisation thread-safe.
    static const std::vector<Colour_name> names(std::begin(CSS_NAMES), std::end(CSS_NAMES));
    return names;
}

// Only case is forgiven: surrounding spaces are not trimmed, so " red" is refused, with red among
// the suggestions. Empty text takes the name path and is refused there.
Result<Colour> Colour::parse(std::string_view text)
{
    const std::string lowered = lower(text);
    Colour colour;
    if (!lowered.empty() && lowered[0] == '#') {
        if (parse_hex(lowered, colour))
            return colour;
        return Error{Fault::argument, "not a colour: " + quoted(text) +
                                          " (hex colours are #rgb, #rrggbb or #rrggbbaa)"};
    }
    // Finds the first name not less than the typed one, which is merely where it would stand:
    // "orang" lands on orange.
    const auto known = std::lower_bound(
        std::begin(CSS_NAMES), std::end(CSS_NAMES), lowered,
        [](const Colour_name &entry, const std::string &name) { return entry.name < name; });
    // The end test must come first, as text sorting after the last name leaves no entry to read.
    if (known != std::end(CSS_NAMES) && known->name == lowered)
        return known->colour;
    // The lowered text is compared, so capitals don't count as edits.
    const std::string nearest = nearest_names(lowered);
    return Error{Fault::argument,
                 "not a colour name: " + quoted(text) +
                     (nearest.empty() ? " (names are CSS's, such as orange or steelblue)"
                                      : " (the nearest: " + nearest + ")")};
}

}  // namespace lcd2inch
