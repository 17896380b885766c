// Runs a program as a separate process with extra environment variables and
// captures its standard output byte for byte.
#ifndef TESTS_SUPPORT_PROGRAM_H
#define TESTS_SUPPORT_PROGRAM_H

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"  // fresh_directory, where programs are run

struct ProgramRun {
    int exit_status = -1;   // the exit code, or -1 when it did not exit
    int signal = 0;         // the signal that ended it, or 0
    std::string out;        // standard output
    std::string err;        // standard error
    uint64_t peak_bytes = 0;  // its highest resident size (under an emulator, the emulator's)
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

// A program started and left running: its handle kills it when let go.
class StartedProgram {
public:
    explicit StartedProgram(pid_t pid) : pid_(pid) {}
    StartedProgram(StartedProgram &&other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;
    StartedProgram &operator=(StartedProgram &&) = delete;
    ~StartedProgram() { kill_now(); }

    // -1 once it has ended and been waited for.
    pid_t pid() const { return pid_; }
    // Ends it at once (SIGKILL) and waits for it.
    void kill_now();
    // Waits for it to end by itself: its exit status, or -1 (a signal).
    int wait();
    // Whether it has ended, without waiting; its status is then wait()'s.
    bool ended();
    // Stops it (SIGSTOP) and waits until it is: false when it ended first.
    bool stop();
    // Lets a stopped program go on.
    void resume();

private:
    void reaped(int status);

    pid_t pid_ = -1;
    int status_ = -1;
};

// Starts `path` with `arguments` in `directory`, with the current
// environment plus `env` (under LCD_TEST_EMULATOR when that names one), and
// returns at once. Standard input and output are /dev/null; standard error
// goes to the file `err` in `directory`, or nowhere when it is "".
StartedProgram start_program(const std::string &path, const std::string &directory,
                             const std::vector<std::pair<std::string, std::string>> &env,
                             const std::vector<std::string> &arguments = {}, const std::string &err = "");

// Runs `path` in `directory` as start_program does, with those of the
// standard descriptors 0, 1 and 2 in `closed` closed when it starts (the
// others on /dev/null), and waits: its exit status, or -1.
int run_with_closed(const std::string &path, const std::string &directory,
                    const std::vector<std::pair<std::string, std::string>> &env, const std::vector<int> &closed);

// The demo run as the whole-program tests run it: in a fresh folder `name`
// (with the picture fruits8.bmp unless `with_picture` is false), virtual
// time, stopped after four frames (two cycles), every frame in frames/, no
// latest picture, the record in record.txt; `env` on top.
struct DemoRun {
    std::string dir;
    ProgramRun run;
    std::string record_file;  // the record's path
};
DemoRun run_demo_of(const std::string &demo, const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &env, bool with_picture);
#ifdef LCD_DEMO_PATH
inline DemoRun run_demo(const std::string &name, const std::vector<std::pair<std::string, std::string>> &env = {},
                        bool with_picture = true)
{
    return run_demo_of(LCD_DEMO_PATH, name, env, with_picture);
}
#endif

// Whether an executable of that name is on PATH.
bool on_path(const std::string &tool);

// A file's whole content, or "" when it cannot be read.
std::string read_file(const std::string &path);

// A text's lines, without their line feeds.
std::vector<std::string> lines_of(const std::string &text);

#endif
