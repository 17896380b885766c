// The lcd2inch command: one program, a verb a task.
//
//   lcd2inch VERB [ARGUMENTS...]
//
// The verbs are rows of one table (verbs.cpp); each is a function given the
// arguments after its name. The command keeps standard output for --help
// and --version and writes every other line on standard error, prefixed
// "lcd2inch: ". Its exit status means one thing each.
#ifndef LCD2INCH_COMMAND_H
#define LCD2INCH_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"

namespace lcd2inch::command {

enum Status : int {
    SHOWN = 0,         // the panel shows what was asked
    BOARD_FAILED = 1,  // the board's or the SPI set-up failed
    USAGE = 2,         // the command line was not understood
    REFUSED = 3,       // the picture was refused (its line said why)
};

using Arguments = std::vector<std::string>;

// A verb: its name, the words after it for the usage, one line of what it
// does, the lines of its options for --help, and its function.
struct Verb {
    const char *name;
    const char *usage;
    const char *summary;
    const char *options;
    Status (*run)(const Arguments &arguments);
};

// The table, in the order --help lists it.
const std::vector<Verb> &verbs();

// The command: argv without the program's name.
Status run(const Arguments &arguments);

// "lcd2inch: <text>" on standard error.
void say(const std::string &text);

// A usage error: its line, a pointer to --help, and USAGE.
Status usage_error(const std::string &text);

// The status of a refusal by the library: BOARD_FAILED for the board's,
// REFUSED for any other.
inline Status status_of(const Error &error)
{
    return error.fault == Fault::board ? BOARD_FAILED : REFUSED;
}

// A refusal by the library: its reason said, and its status.
Status refused(const Error &error);

}  // namespace lcd2inch::command

#endif
