// A script of timed lines that the fake kernel plays (FAKEKERNEL_EVENTS,
// FAKEKERNEL_TOUCH): its file named by an environment variable, read a
// line of words at a time, blank lines and '#' comments passed over. A
// script that cannot be read or holds a malformed line ends the program
// with status 125 and a line naming the file and the line.
#ifndef FAKEKERNEL_SCRIPT_H
#define FAKEKERNEL_SCRIPT_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fakekernel {

class Script {
public:
    explicit Script(const char *variable) : variable_(variable) {}

    // Opens the script the first time it is asked: true then, when the
    // variable names one; false every other time.
    bool open()
    {
        if (opened_)
            return false;
        opened_ = true;
        const char *path = std::getenv(variable_);
        if (!path || !*path)
            return false;
        path_ = path;
        file_.open(path);
        if (!file_) {
            std::fprintf(stderr, "fakekernel: cannot read %s %s: %s\n", variable_, path, std::strerror(errno));
            std::_Exit(125);
        }
        return true;
    }

    // Whether the variable named a script (once open was asked).
    bool named() const { return !path_.empty(); }

    // The next line that holds words, split at white space; false at the
    // end.
    bool next_words(std::vector<std::string> &words)
    {
        std::string text;
        while (std::getline(file_, text)) {
            ++line_number_;
            std::istringstream in(text);
            words.clear();
            for (std::string word; in >> word;)
                words.push_back(word);
            if (!words.empty() && words[0][0] != '#')
                return true;
        }
        return false;
    }

    [[noreturn]] void malformed(const std::string &why) const
    {
        std::fprintf(stderr, "fakekernel: %s %s line %llu: %s\n", variable_, path_.c_str(),
                     static_cast<unsigned long long>(line_number_), why.c_str());
        std::_Exit(125);
    }

private:
    const char *variable_;
    bool opened_ = false;
    std::string path_;
    std::ifstream file_;
    uint64_t line_number_ = 0;
};

}  // namespace fakekernel

#endif
