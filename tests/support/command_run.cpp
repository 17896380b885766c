#include "support/command_run.h"

#include "support/scratch.h"

ProgramRun run_command_in(const std::string &command, const std::string &folder,
                          const std::vector<std::string> &arguments, const Env &extra)
{
    Env env = {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"},
               {"LCD2INCH_STATE_DIR", folder + "/state"}};
    env.insert(env.end(), extra.begin(), extra.end());
    return run_program(command, folder, env, arguments);
}

Command_run run_command_at(const std::string &command, const std::vector<std::string> &arguments,
                           const Env &extra)
{
    // The counter gives each run in this process its own folder name: run-1, run-2 and so on.
    static int runs = 0;
    const std::string folder = fresh_directory("run-" + std::to_string(++runs));
    return {run_command_in(command, folder, arguments, extra), folder};
}

std::string command_lines(const std::string &err)
{
    std::string kept;
    // Searching backwards from position 0 matches only a line that starts with the prefix.
    for (const std::string &line : lines_of(err))
        if (line.rfind("lcdsim: ", 0) != 0)
            kept += line + "\n";
    return kept;
}
