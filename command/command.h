// The lcd2inch command: one program, a verb a task.
//
//   lcd2inch VERB [ARGUMENTS...] [+ VERB [ARGUMENTS...]]...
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
    SHOWN = 0,         // every byte reached the panel's board (and the stand-in
                       // wrote its picture)
    BOARD_FAILED = 1,  // the board, a transfer, the stand-in's picture or the
                       // state folder failed
    USAGE = 2,         // the command line was not understood
    REFUSED = 3,       // the picture was refused (its line said why)
};

using Arguments = std::vector<std::string>;

struct Line_settings;
struct Step;

// A verb: its name, the words after it for the usage, one line of what it
// does, the lines of its options for --help (each with its default), and
// either `parse`, for a verb that draws (its arguments into the line's
// settings and its step; SHOWN, or USAGE with its line said), or `run`,
// for one that does not (panels), alone on its line.
struct Verb {
    const char *name;
    const char *usage;
    const char *summary;
    const char *options;
    Status (*parse)(const Arguments &arguments, Line_settings &line, Step &step);
    Status (*run)(const Arguments &arguments);
};

// The word that separates the steps of one verb line.
inline constexpr const char *STEP_SEPARATOR = "+";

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
