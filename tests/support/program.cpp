/*
 * Starts programs as child processes for the tests and collects how they ended. All starts go
 * through command_of, which builds the words, and spawn, which sets up directory, environment and
 * streams between fork and exec. run_program blocks and gathers output, status and peak memory,
 * while StartedProgram holds a running child that can be stopped, resumed, killed or waited for.
 * Its pid_ is positive just as long as there is a child left to reap.
 */
#include "support/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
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

namespace {

const char *emulator()
{
    const char *e = getenv("LCD_TEST_EMULATOR");
    return e != nullptr && *e != '\0' ? e : nullptr;
}

// The words to run: a cross-built suite runs the program under the same
// emulator as itself, with `preload` for the guest program alone.
std::vector<std::string> command_of(const std::string &path, const std::vector<std::string> &args,
                                    const std::string &preload)
{
    std::vector<std::string> command;
    if (emulator()) {
        command.push_back(emulator());
        if (!preload.empty()) {
            command.push_back("-E");
            // The emulator's -E sets the variable for the guest, so the emulator itself, a host
            // program, does not load a guest library.
            command.push_back("LD_PRELOAD=" + preload);
        }
    }
    command.push_back(path);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

const char *const MODULE_VARIABLES[] = {"LCDSIM_MODULE", "LCDSIM_MODULE_CE1", "LCDSIM_MODULE_FILE",
                                        "LCDSIM_MODULE_FILE_CE1", "LCD_PANEL"};

struct Streams {
    std::string in = "/dev/null", out, err;  // "": /dev/null
    std::vector<int> closed = {};            // of 0, 1 and 2: closed instead
};

// Forks; the child goes to `directory`, takes `env` and `streams` and
// becomes `command`. Returns the child's pid, or -1.
pid_t spawn(std::vector<std::string> command, const std::string &directory,
            const std::vector<std::pair<std::string, std::string>> &env, const std::string &preload,
            const Streams &streams)
{
    // The pointers lead into the strings of command, a by-value parameter that must stay unchanged
    // until exec. They are built before the fork, so the child has no need to allocate for them.
    std::vector<char *> argv;
    for (std::string &word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Done first, so that relative program, stream and environment paths resolve inside the
    // directory. Exit status 126 means the set-up failed, 127 below that exec did.
    if (chdir(directory.c_str()) != 0)
        _exit(126);
    // Which module the stand-in attaches is a choice of the shell's that no
    // test's program may inherit: each test names its own or has the
    // demo's.
    for (const char *name : MODULE_VARIABLES)
        unsetenv(name);
    // Comes after the unsetting, so a module variable the test itself passes survives.
    for (const auto &[name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    // Set in the child alone, and not under an emulator, where command_of has already put it among
    // the words.
    if (!preload.empty() && !emulator())
        setenv("LD_PRELOAD", preload.c_str(), 1);
    const auto opened = [](const std::string &path, int flags) {
        return open(path.empty() ? "/dev/null" : path.c_str(), flags, 0644);
    };
    const int in = opened(streams.in, O_RDONLY);
    const int out = opened(streams.out, O_WRONLY | O_CREAT | O_TRUNC);
    const int err = opened(streams.err, O_WRONLY | O_CREAT | O_TRUNC);
    if (out < 0 || err < 0 || in < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Closing has to follow the dup2 calls, which would otherwise open 0, 1 and 2 again.
    for (const int fd : streams.closed)
        close(fd);
    if (emulator())
        execvp(argv[0], argv.data());
    else
        execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

ProgramRun run_program(const std::string &path, const std::string &directory,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::string &preload)
{
    // The child opens these after its chdir, so the directory should be absolute: a relative "d"
    // would be looked for as d/d/.stdout.
    const std::string out_path = directory + "/.stdout";
    const std::string err_path = directory + "/.stderr";
    ProgramRun run;
    const pid_t child =
        spawn(command_of(path, args, preload), directory, env, preload, {"/dev/null", out_path, err_path});
    if (child < 0)
        return run;

    int status = 0;
    struct rusage usage {};
    // A signal handled by the test program can interrupt the wait, which is then simply repeated.
    // wait4 is used because it also returns this child's resource usage.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Linux gives ru_maxrss in KiB.
    run.peak_bytes = uint64_t(usage.ru_maxrss) * 1024;
    if (WIFEXITED(status))
        run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    // Read after the child has been reaped, when its own writing is finished.
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

void StartedProgram::reaped(int status)
{
    // Once reaped, the pid may be given to another process, so it is forgotten here and later
    // signals cannot reach a stranger. A death by signal is recorded as -1.
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StartedProgram::kill_now()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    // Reaps the child, so no zombie is left and pid_ is cleared.
    wait();
}

int StartedProgram::wait()
{
    int status = 0;
    // Without a child the loop is skipped and the status saved earlier is returned, so calling
    // this again after the end is harmless.
    while (pid_ > 0 && waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            pid_ = -1;  // not ours to wait for
            return -1;
        }
    }
    if (pid_ > 0)
        reaped(status);
    return status_;
}

bool StartedProgram::ended()
{
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which leaves pid_ positive and
    // the answer false.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
        reaped(status);
    return pid_ <= 0;
}

bool StartedProgram::stop()
{
    if (pid_ <= 0)
        return false;
    kill(pid_, SIGSTOP);
    int status = 0;
    pid_t seen = 0;
    // WUNTRACED lets the wait return once the child has really stopped, not merely been sent the
    // signal. If it ended first, this call has consumed its status, which must therefore be
    // recorded below.
    while ((seen = waitpid(pid_, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (seen == pid_ && WIFSTOPPED(status))
        return true;
    if (seen == pid_)
        reaped(status);
    return false;
}

void StartedProgram::resume()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

StartedProgram start_program(const std::string &path, const std::string &directory,
                             const std::vector<std::pair<std::string, std::string>> &env,
                             const std::vector<std::string> &arguments, const std::string &err)
{
    // Standard output is discarded; standard error goes to err, taken relative to the directory,
    // or is discarded too if err is empty.
    return StartedProgram(spawn(command_of(path, arguments, ""), directory, env, "",
                                {"/dev/null", "", err}));
}

int run_with_closed(const std::string &path, const std::string &directory,
                    const std::vector<std::pair<std::string, std::string>> &env, const std::vector<int> &closed)
{
    return StartedProgram(spawn(command_of(path, {}, ""), directory, env, "", {"/dev/null", "", "", closed})).wait();
}

DemoRun run_demo_of(const std::string &demo, const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &env, bool with_picture)
{
    DemoRun r;
    r.dir = fresh_directory(name);
    if (with_picture)
        std::filesystem::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", r.dir + "/fruits8.bmp");
    std::vector<std::pair<std::string, std::string>> all = env;
    // Appended after the caller's settings, and setenv overwrites, so these win: a caller's
    // LCDSIM_STOP_AFTER of 9 still becomes 4.
    all.insert(all.end(), {{"LCDSIM_VIRTUAL_TIME", "1"},
                           {"LCDSIM_STOP_AFTER", "4"},
                           {"LCDSIM_PNG", "off"},
                           {"LCDSIM_FRAMES", "frames"},
                           {"LCDSIM_RECORD", "record.txt"}});
    r.run = run_program(demo, r.dir, all);
    r.record_file = r.dir + "/record.txt";
    return r;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
