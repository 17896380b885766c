// Runs a program as a separate process with extra environment variables and
// captures its standard output byte for byte.
#ifndef TESTS_SUPPORT_PROGRAM_H
#define TESTS_SUPPORT_PROGRAM_H

#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"  // fresh_directory, where programs are run

struct ProgramRun {
    int exit_status = -1;   // the exit code, or -1 when it did not exit
    int signal = 0;         // the signal that ended it, or 0
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs `path` with `arguments` in `directory`, with the current environment
// plus `env`. When LCD_TEST_EMULATOR names a program (qemu-user for a
// cross-built suite), the program runs under it.
ProgramRun run_program(const std::string &path, const std::string &directory,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::vector<std::string> &arguments = {});

// The same with `preload` (a list of libraries, ':'
// between) loaded into the program alone: under an emulator it goes to
// the guest program (qemu's -E), never to the emulator itself.
ProgramRun run_program(const std::string &path, const std::string &directory,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::string &preload);

// Whether an executable of that name is on PATH.
bool on_path(const std::string &tool);

// A file's whole content, or "" when it cannot be read.
std::string read_file(const std::string &path);

// A text's lines, without their line feeds.
std::vector<std::string> lines_of(const std::string &text);

#endif
