/*
 * Turns the words of a command line into values the verbs can use. parse_options walks the words,
 * looks each option up in the caller's table and hands its value to the row's take callback, which
 * stores it. Callbacks, take_colour and parse_options share one convention: an empty string means
 * accepted, other text is the reason to show. The coordinate, point and rotation readers return no
 * value on bad text and leave the wording to their caller.
 */
#include "command/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "lcd2inch/colour.hpp"

namespace lcd2inch::command {
namespace {

// Empty text fails as well, which is how parse_coordinate refuses both "" and a lone "-".
bool all_of_class(const std::string &text, int (*in_class)(int))
{
    for (char c : text)
        if (!in_class(static_cast<unsigned char>(c)))
            return false;
    return !text.empty();
}

const Option *find_option(const std::vector<Option> &options, const std::string &name)
{
    for (const Option &option : options)
        if (name == option.name)
            return &option;
    return nullptr;
}

}  // namespace

std::string parse_options(const Arguments &arguments, const std::vector<Option> &options,
                          std::vector<std::string> &operands)
{
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        // "-" alone and negative numbers are operands, not options.
        const bool option_like = word.size() >= 2 && word[0] == '-' &&
                                 (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])));
        // Once "--" has been seen this test comes first, so a second "--" is an operand like other
        // words.
        if (options_ended || !option_like) {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        // Splits at the first '=': "--output=a=b" gives the name "--output" and the value "a=b".
        // Without one, substr(0, npos) is the whole word.
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const Option *option = find_option(options, name);
        if (option == nullptr)
            return "unknown option " + name;
        std::string value;
        if (option->value == nullptr) {
            if (equals != std::string::npos)
                return name + " takes no value";
        } else if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next word is the value whatever it looks like, and advancing i keeps the loop
            // from reading it again.
            value = arguments[++i];
        } else {
            return name + " needs " + option->value;
        }
        // Values are stored as their words are met, so an error further on leaves the earlier ones
        // set.
        const std::string refused = option->take(value);
        if (!refused.empty())
            return refused;
    }
    return "";
}

std::string take_colour(const std::string &text, uint16_t &colour)
{
    const Result<Colour> parsed = Colour::parse(text);
    if (!parsed)
        return parsed.error().reason;
    colour = parsed->rgb565();
    return "";
}

std::optional<int> parse_coordinate(const std::string &text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (!all_of_class(digits, isdigit))
        return std::nullopt;
    // Held at a bound past the range, so that no count of digits overflows.
    constexpr long PAST_RANGE = 100000;
    long value = 0;
    // Capping at each digit keeps the product small: "1234567" reaches 123456, is held at 100000,
    // and the next digit is held there too, so the range check refuses it.
    for (char c : digits)
        value = std::min(value * 10 + (c - '0'), PAST_RANGE);
    if (negative)
        value = -value;
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::pair<int, int>> parse_point(const std::string &text)
{
    // Splits at the first comma; in "1,2,3" the second part is "2,3", whose comma is no digit, so
    // the point is refused.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const std::optional<int> x = parse_coordinate(text.substr(0, comma));
    const std::optional<int> y = parse_coordinate(text.substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return std::make_pair(*x, *y);
}

std::optional<uint16_t> parse_rotation(const std::string &text)
{
    // Quarters as Image_Init takes them, and the degrees people type.
    static const char *const FORMS[][2] = {{"0", "0"}, {"1", "90"}, {"2", "180"}, {"3", "270"}};
    for (uint16_t quarters = 0; quarters < 4; ++quarters)
        if (text == FORMS[quarters][0] || text == FORMS[quarters][1])
            return quarters;
    return std::nullopt;
}

}  // namespace lcd2inch::command
