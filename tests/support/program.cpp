#include "support/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool on_path(const std::string &tool)
{
    const char *path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

ProgramRun run_program(const std::string &path, const std::string &directory,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::vector<std::string> &arguments)
{
    return run_program(path, directory, arguments, env, "");
}

ProgramRun run_program(const std::string &path, const std::string &directory,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::string &preload)
{
    const std::string out_path = directory + "/.stdout";
    const std::string err_path = directory + "/.stderr";
    ProgramRun run;

    // A cross-built suite runs the program under the same emulator as itself.
    const char *emulator = getenv("LCD_TEST_EMULATOR");
    const bool emulated = emulator != nullptr && *emulator != '\0';
    std::vector<std::string> command;
    if (emulated) {
        command.push_back(emulator);
        if (!preload.empty())
            command.push_back("-E");
        if (!preload.empty())
            command.push_back("LD_PRELOAD=" + preload);
    }
    command.push_back(path);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        if (!preload.empty() && !emulated)
            setenv("LD_PRELOAD", preload.c_str(), 1);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (emulated)
            execvp(argv[0], argv.data());
        else
            execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        return run;

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
