// A file of key lines over a preset: the way a maker's own wiring is said
// once and read by every program.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lcd2inch/input.hpp"

namespace lcd2inch {
namespace {

// GPIO line offsets and wiringPi pins are small; anything longer is a typo.
constexpr int MOST_LINE = 65535;

bool parse_line_number(const std::string &word, int &line)
{
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    line = std::stoi(word);
    return line <= MOST_LINE;
}

}  // namespace

Result<std::map<std::string, int>> read_keys(const std::string &path, std::map<std::string, int> keys)
{
    std::ifstream in(path);
    if (!in)
        return Error{Fault::file, "keys " + path + ": " + std::strerror(errno)};
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const std::size_t comment = text.find('#');
        std::istringstream words(text.substr(0, comment));
        std::string name, line_word, extra;
        if (!(words >> name))
            continue;
        int line = 0;
        const bool none = (words >> line_word) && line_word == "none";
        if (line_word.empty() || (words >> extra) || (!none && !parse_line_number(line_word, line)))
            return Error{Fault::file, "keys " + path + " line " + std::to_string(number) +
                                          ": not \"NAME LINE\" (a line of 0 to 65535, or none)"};
        if (none)
            keys.erase(name);
        else
            keys[name] = line;
    }
    return keys;
}

}  // namespace lcd2inch
