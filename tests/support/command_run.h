// The built lcd2inch command run as a separate program on the stand-in.
#ifndef TESTS_SUPPORT_COMMAND_RUN_H
#define TESTS_SUPPORT_COMMAND_RUN_H

#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

using Env = std::vector<std::pair<std::string, std::string>>;

struct Command_run {
    ProgramRun run;
    std::string folder;
};

// `command` with `arguments` in a fresh folder, on virtual time, its glass
// in panel.png there and its kept frames in state/ there; `extra` added to
// the environment.
Command_run run_command_at(const std::string &command, const std::vector<std::string> &arguments,
                           const Env &extra = {});

// The same in `folder`, which runs before and after may share: its kept
// frames are the folder's.
ProgramRun run_command_in(const std::string &command, const std::string &folder,
                          const std::vector<std::string> &arguments, const Env &extra = {});

// Standard error less the stand-in's own lines ("lcdsim: ...").
std::string command_lines(const std::string &err);

#endif
