// Running a program built with the Linux board against the fake kernel
// (tests/fakekernel), and reading what the fake kernel saw.
#ifndef TESTS_SUPPORT_FAKE_KERNEL_H
#define TESTS_SUPPORT_FAKE_KERNEL_H

#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

// The fake kernel's log (FAKEKERNEL_LOG), one event a line.
struct KernelLog {
    std::vector<std::string> lines;

    // The lines that start with `prefix`.
    std::vector<std::string> starting(const std::string &prefix) const;
    // How many lines start with `prefix`.
    int count(const std::string &prefix) const;
};

KernelLog read_kernel_log(const std::string &path);

// A line's words.
std::vector<std::string> words_of(const std::string &line);

// Runs `program` in `directory` with `args` and `env`, with the fake kernel
// (`fake_kernel`, after `first`, a runtime that must come first if not
// empty) preloaded into it alone; the log goes to kernel.log there.
ProgramRun run_on_fake_kernel(const std::string &program, const std::string &directory,
                              const std::vector<std::string> &args,
                              std::vector<std::pair<std::string, std::string>> env,
                              const std::string &fake_kernel, const std::string &first);

#endif
