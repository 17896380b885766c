// Where a test keeps its files: a folder of its own, so that test programs
// running at the same time, in one build tree or from any directory, never
// share one. Every test program makes one scratch folder per process, under
// $TMPDIR when it is set and under the build tree's Testing/Temporary
// otherwise, named after the program and unique (lcd-<program>-XXXXXX).
// Each test gets a folder inside it, made when the test first asks for it:
// removed when the test passes or skips, kept when it fails, and then named
// on standard error ("scratch: ... kept in <path>").
#ifndef TESTS_SUPPORT_SCRATCH_H
#define TESTS_SUPPORT_SCRATCH_H

#include <string>

// The running test's own scratch folder, made on first use.
std::string scratch_folder();

// A fresh empty folder `name` inside the running test's scratch folder.
std::string fresh_directory(const std::string &name);

#endif
