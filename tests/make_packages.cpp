// The package check in front of `make run` and `make test`
// (mk/need-packages.sh), run with stand-ins for dpkg-query, id, sudo and
// apt-get that say what they were asked and answer as the case needs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch.h"

namespace {

const std::string SCRIPT = std::string(LCD_SOURCE_DIR) + "/mk/need-packages.sh";
const std::vector<std::string> NEEDED = {"cmake", "g++", "libgtest-dev", "libpng-dev"};

void write_tool(const std::string &path, const std::string &body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// A folder of stand-in tools, the only things on PATH: every call is
// logged to calls.txt beside them.
class PackageCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fresh_directory("packages");
        tools = fresh_directory("tools");
        log = dir + "/calls.txt";
        std::ofstream(log).close();
    }

    // dpkg-query answers as dpkg does: a line for each package it knows,
    // `installed` ones "ii", `removed` ones "rc" (their configuration
    // kept); unknown names on standard error.
    void with_dpkg(const std::vector<std::string> &installed, const std::vector<std::string> &removed = {})
    {
        std::string body = "printf '%s\\n' \"dpkg-query $*\" >> " + log + "\nshift 2\nfor p; do case $p in\n";
        for (const std::string &p : installed)
            body += "  " + p + ") echo \"ii  $p\";;\n";
        for (const std::string &p : removed)
            body += "  " + p + ") echo \"rc  $p\";;\n";
        body += "  *) echo \"dpkg-query: no packages found matching $p\" >&2;;\nesac; done\n";
        write_tool(tools + "/dpkg-query", body);
    }

    void as_user(int uid) { write_tool(tools + "/id", "echo " + std::to_string(uid) + "\n"); }

    void with_sudo(bool without_password)
    {
        write_tool(tools + "/true", "exit 0\n");
        write_tool(tools + "/sudo", without_password ? "printf '%s\\n' \"sudo $*\" >> " + log + "\nshift\nexec \"$@\"\n"
                                                     : "echo \"sudo: a password is required\" >&2\nexit 1\n");
    }

    // apt-get fails its first install when `stale` (no package list yet).
    void with_apt(bool stale = false)
    {
        write_tool(tools + "/apt-get", "printf '%s\\n' \"apt-get $*\" >> " + log + "\n" +
                                           (stale ? "[ $1 = install ] && [ ! -e " + dir +
                                                        "/updated ] && exit 100\n[ $1 = update ] && : > " + dir +
                                                        "/updated\n"
                                                  : "") +
                                           "exit 0\n");
        write_tool(tools + "/env", "shift\nexec \"$@\"\n");
    }

    ProgramRun check() const
    {
        std::vector<std::string> args = {SCRIPT};
        args.insert(args.end(), NEEDED.begin(), NEEDED.end());
        // A host shell script: never under a cross-built suite's emulator.
        const char *emulator = getenv("LCD_TEST_EMULATOR");
        const std::string kept = emulator != nullptr ? emulator : "";
        unsetenv("LCD_TEST_EMULATOR");
        ProgramRun run = run_program("/bin/sh", dir, {{"PATH", tools}}, args);
        if (emulator != nullptr)
            setenv("LCD_TEST_EMULATOR", kept.c_str(), 1);
        return run;
    }

    std::string calls() const { return read_file(log); }

    std::string dir, tools, log;
};

const std::string QUERY = "dpkg-query -W -f=${db:Status-Abbrev} ${Package}\\n cmake g++ libgtest-dev libpng-dev\n";
const std::string INSTALL = "apt-get install -y --no-install-recommends libgtest-dev libpng-dev\n";

TEST_F(PackageCheck, SaysNothingWhenEverythingIsThere)
{
    with_dpkg(NEEDED);
    as_user(1000);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(calls(), QUERY) << "one query, nothing else";
}

TEST_F(PackageCheck, RootInstallsWhatIsMissing)
{
    with_dpkg({"cmake", "g++"}, {"libgtest-dev"});
    as_user(0);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(calls(), QUERY + INSTALL);
    EXPECT_NE(run.err.find("need: libgtest-dev libpng-dev\n"), std::string::npos) << run.err;
}

TEST_F(PackageCheck, AnEmptyPackageListIsFetchedOnceAndTheInstallTriedAgain)
{
    with_dpkg({"cmake", "g++"});
    as_user(0);
    with_apt(true);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(calls(), QUERY + INSTALL + "apt-get update\n" + INSTALL);
}

TEST_F(PackageCheck, AUserInstallsThroughSudoWithoutAPassword)
{
    with_dpkg({"cmake", "g++"});
    as_user(1000);
    with_sudo(true);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(calls(), QUERY + "sudo -n true\nsudo -n env DEBIAN_FRONTEND=noninteractive " + INSTALL + INSTALL);
}

TEST_F(PackageCheck, OtherwiseItStopsWithTheLineToType)
{
    with_dpkg({"cmake", "g++"});
    as_user(1000);
    with_sudo(false);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "missing Debian packages: libgtest-dev libpng-dev\n"
                       "install them with:\n"
                       "    sudo apt-get install libgtest-dev libpng-dev\n");
    EXPECT_EQ(calls(), QUERY) << "nothing installed";
}

TEST_F(PackageCheck, WithoutDpkgItSaysNothing)
{
    as_user(1000);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(calls(), "");
}

}  // namespace
