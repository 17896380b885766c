/*
 * Splits the words after a verb into options and operands and checks the values they carry.
 * parse_options looks each option up in the verb's own list and passes its value to that option's
 * take function, while the parse_ functions turn text into numbers and answer bad text with
 * nullopt, leaving the wording of the error to their caller. The returned string carries only the
 * error: operands and values taken before it stay as they were set, so a caller must test it
 * before using them.
 */
#include "command/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "lcd_colour.h"
#include "lcd_gui.h"

namespace lcd2inch::command {
namespace {

struct Named_colour {
    const char *name;
    uint16_t colour;
};

// The names must be lower case, because parse_colour lowers its input before comparing.
constexpr Named_colour NAMED_COLOURS[] = {
    {"black", BLACK}, {"white", WHITE}, {"red", RED},
    {"green", GREEN}, {"blue", BLUE},   {"yellow", YELLOW},
};

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool all_of_class(const std::string &text, int (*in_class)(int))
{
    for (char c : text)
        if (!in_class(static_cast<unsigned char>(c)))
            return false;
    // Empty text belongs to no class, so a lone "-" fails as a coordinate once its sign is cut
    // off.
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
        if (options_ended || !option_like) {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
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
            // The next word is taken whatever it looks like, so "--at -5,10" works although its
            // value starts with a dash.
            value = arguments[++i];
        } else {
            return name + " needs " + option->value;
        }
        const std::string refused = option->take(value);
        if (!refused.empty())
            return refused;
    }
    return "";
}

std::optional<uint16_t> parse_colour(const std::string &text)
{
    const std::string name = lower(text);
    for (const Named_colour &named : NAMED_COLOURS)
        if (name == named.name)
            return named.colour;
    // The length is tested before the first character is read, and the digits before stoul, which
    // would throw on text that is not hexadecimal.
    if (name.size() != 7 || name[0] != '#' || !all_of_class(name.substr(1), isxdigit))
        return std::nullopt;
    const unsigned long rgb = std::stoul(name.substr(1), nullptr, 16);
    // The casts keep the low eight bits: #ff8000 gives 0xff, 0x80 and 0x00.
    return Colour_rgb565(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                         static_cast<uint8_t>(rgb));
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
    for (char c : digits)
        value = std::min(value * 10 + (c - '0'), PAST_RANGE);
    if (negative)
        value = -value;
    // Tested after the sign is applied, since 32768 is valid only as -32768.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<uint16_t> parse_rotation(const std::string &text)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '3')
        return std::nullopt;
    return static_cast<uint16_t>(text[0] - '0');
}

}  // namespace lcd2inch::command
