// The package check in front of ./run, ./test, `make run` and `make test`
// (mk/need-packages.sh), run with stand-ins for dpkg-query, id, sudo and
// apt-get that say what they were asked and answer as the case needs; the
// lists it is given (mk/packages.sh); and the skipped tests' reasons after
// `make test`'s summary (mk/skipped.sh).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"
#include "support/scratch.h"

namespace {

// An absolute path into the source tree, so the script is found although each run starts in a
// scratch folder.
const std::string SCRIPT = std::string(LCD_SOURCE_DIR) + "/mk/need-packages.sh";
// The order counts: the script queries and reports names in the order it was given them, and QUERY
// and INSTALL below spell out this one. Most cases leave the last two missing.
const std::vector<std::string> NEEDED = {"cmake", "g++", "libgtest-dev", "libpng-dev"};

void write_tool(const std::string &path, const std::string &body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// A host shell script with its own environment, never under a cross-built
// suite's emulator.
ProgramRun run_script(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &env,
                      const std::vector<std::string> &args)
{
    const char *emulator = getenv("LCD_TEST_EMULATOR");
    // Copied before unsetenv, because the pointer getenv gave need not stay valid once the
    // variable is removed.
    const std::string kept = emulator != nullptr ? emulator : "";
    // Taken out of this process for the one call and put back after it, so later programs in the
    // suite still get their emulator.
    unsetenv("LCD_TEST_EMULATOR");
    ProgramRun run = run_program("/bin/sh", dir, env, args);
    // The pointer is only compared here, never read. A variable that was unset stays unset, and
    // one set to an empty string comes back empty.
    if (emulator != nullptr)
        setenv("LCD_TEST_EMULATOR", kept.c_str(), 1);
    return run;
}

// A package as dpkg's database has it: its three-letter db:Status-Abbrev
// (selection, state, error flag); a bare name is amd64's.
struct Known {
    std::string name;
    // Three characters, the last one a space when there is no error: "ii ", not "ii".
    std::string status;
};

// Gives every name the status "ii ", for the cases where only presence or absence matters.
std::vector<Known> installed(const std::vector<std::string> &names)
{
    std::vector<Known> known;
    for (const std::string &name : names)
        known.push_back({name, "ii "});
    return known;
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
        // Creates the log empty, so that calls() has a file to read even when nothing was called.
        // Tests that loop over cases do the same between rounds, because they compare the whole
        // log.
        std::ofstream(log).close();
    }

    std::string logged(const std::string &tool) const
    {
        return "printf '%s\\n' \"" + tool + " $*\" >> " + log + "\n";
    }

    // dpkg-query answers as dpkg does: a line for each package it knows,
    // in the format asked for; unknown names on standard error.
    void with_dpkg(const std::vector<Known> &known)
    {
        // The call is logged first, while its arguments are complete; `shift 3` then drops -W, the
        // format and `--`, leaving the package names for the loop.
        std::string body = logged("dpkg-query") + "shift 3\nfor p; do case $p in\n";
        // Each known name becomes a quoted case pattern that matches only that exact request, so a
        // package known as "libevdev-dev" does not answer for "libevdev-dev:arm64". Asked for
        // "cmake", the tool prints "ii ", a space and "cmake:amd64".
        for (const Known &package : known)
            body += "  '" + package.name + "') echo '" + package.status + " " + package.name +
                    (package.name.find(':') == std::string::npos ? ":amd64" : "") + "';;\n";
        body += "  *) echo \"dpkg-query: no packages found matching $p\" >&2;;\nesac; done\n";
        write_tool(tools + "/dpkg-query", body);
    }

    // dpkg's own architecture and the foreign ones it takes.
    void with_architectures(const std::string &native, const std::string &foreign)
    {
        // `foreign` is used as printf's format, so a backslash and n in it come out as a line
        // break, and an empty string prints nothing. An action matching neither pattern, such as
        // --add-architecture, is logged and succeeds.
        write_tool(tools + "/dpkg", logged("dpkg") + "case $1 in\n  --print-architecture) echo " + native +
                                        ";;\n  --print-foreign-architectures) printf '" + foreign +
                                        "';;\nesac\n");
    }

    // Prints the uid whatever it is asked; 0 makes the script act as root. The call is left out of
    // the log by default, so the expected call lists need not mention it.
    void as_user(int uid, bool log_it = false)
    {
        write_tool(tools + "/id", (log_it ? logged("id") : "") + "echo " + std::to_string(uid) + "\n");
    }

    void with_sudo(bool without_password)
    {
        write_tool(tools + "/true", "exit 0\n");
        write_tool(tools + "/sudo", without_password ? logged("sudo") + "shift\nexec \"$@\"\n"
                                                     : "echo \"sudo: a password is required\" >&2\nexit 1\n");
    }

    // apt-get fails its first install when `stale` (no package list yet).
    void with_apt(bool stale = false)
    {
        // When stale, install exits with 100 until the file `updated` exists, and update creates
        // that file. The first install therefore fails, and one after an update succeeds.
        write_tool(tools + "/apt-get", logged("apt-get") +
                                           (stale ? "[ $1 = install ] && [ ! -e " + dir +
                                                        "/updated ] && exit 100\n[ $1 = update ] && : > " + dir +
                                                        "/updated\n"
                                                  : "") +
                                           "exit 0\n");
        // Drops exactly one argument, the variable assignment, and becomes the rest. It neither
        // logs nor sets the variable.
        write_tool(tools + "/env", "shift\nexec \"$@\"\n");
    }

    ProgramRun check(const std::vector<std::string> &names = NEEDED) const
    {
        std::vector<std::string> args = {SCRIPT};
        args.insert(args.end(), names.begin(), names.end());
        return run_script(dir, {{"PATH", tools}, {"TMPDIR", dir}}, args);
    }

    std::string calls() const { return read_file(log); }

    std::string dir, tools, log;
};

// The one query the check makes, of these names.
std::string query_of(const std::string &names)
{
    // The doubled backslash leaves a backslash and an n in the expected text: the format reaches
    // dpkg-query unexpanded, and the log shows it that way.
    return "dpkg-query -W -f=${db:Status-Abbrev} ${Package}:${Architecture}\\n -- " + names + "\n";
}

const std::string QUERY = query_of("cmake g++ libgtest-dev libpng-dev");
// Names only the last two of NEEDED, so it fits just those tests whose dpkg knows cmake and g++ as
// installed and the other two not.
const std::string INSTALL = "apt-get install -q -y --no-install-recommends -o Dpkg::Use-Pty=0 -- libgtest-dev libpng-dev\n";

TEST_F(PackageCheck, SaysNothingWhenEverythingIsThere)
{
    // No sudo or apt-get is written here, so an attempt to install would show up as output or a
    // failing status.
    with_dpkg(installed(NEEDED));
    as_user(1000);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(calls(), QUERY) << "one query, nothing else";
}

TEST_F(PackageCheck, RootInstallsWhatIsMissing)
{
    // Two ways to be missing: libgtest-dev is known to dpkg but only its configuration is left,
    // and libpng-dev is not known at all. Both have to be installed.
    with_dpkg({{"cmake", "ii "}, {"g++", "ii "}, {"libgtest-dev", "rc "}});
    as_user(0);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The comparison is of the whole log, so it also shows that root does not go through sudo and
    // that a successful install is not followed by an update.
    EXPECT_EQ(calls(), QUERY + INSTALL);
    // apt-get's own lines go to the log, named once.
    const std::string log_line = "(apt-get's lines go to " + dir + "/lcd2inch-packages-";
    const std::string say = "installing the Debian packages that the build and the tests need: libgtest-dev libpng-dev\n";
    // Only the beginning is compared, because the log's name has a part that changes from run to
    // run. The next check picks up again at the name's ending.
    ASSERT_EQ(run.err.compare(0, say.size() + log_line.size(), say + log_line), 0) << run.err;
    EXPECT_EQ(run.err.substr(run.err.find(".log)\n")), ".log)\ninstalled: libgtest-dev libpng-dev\n");
}

TEST_F(PackageCheck, AptGetsLinesGoToTheLogItNames)
{
    with_dpkg(installed({"cmake", "g++"}));
    as_user(0);
    // This apt-get fails whatever it is asked and writes to both streams, to show that both land
    // in the log, in order. It does not write to calls.txt.
    write_tool(tools + "/apt-get", "echo \"Unpacking $*\"\necho \"a warning\" >&2\nexit 100\n");
    write_tool(tools + "/env", "shift\nexec \"$@\"\n");
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 1);
    const size_t at = run.err.find(dir + "/lcd2inch-packages-");
    ASSERT_NE(at, std::string::npos) << run.err;
    // Cuts the log's path out of the message: from `at` up to and including ".log", whose 4
    // characters are added to the length. Were the path to start at 130 and ".log" at 190, the
    // length would be 64.
    const std::string log = run.err.substr(at, run.err.find(".log", at) + 4 - at);
    EXPECT_EQ(run.err, "installing the Debian packages that the build and the tests need: libgtest-dev libpng-dev\n"
                       "(apt-get's lines go to " + log + ")\n"
                       "could not install: libgtest-dev libpng-dev (apt-get's lines in " + log + " say why)\n");
    const std::string install = "install -q -y --no-install-recommends -o Dpkg::Use-Pty=0 -- libgtest-dev libpng-dev\n";
    // Shows the path taken on failure: the install fails, the package list is fetched, and since
    // that fails too there is no second install.
    EXPECT_EQ(read_file(log), "Unpacking " + install + "a warning\n" + "Unpacking update -q\na warning\n");
}

TEST_F(PackageCheck, AnEmptyPackageListIsFetchedOnceAndTheInstallTriedAgain)
{
    with_dpkg(installed({"cmake", "g++"}));
    as_user(0);
    with_apt(true);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The first INSTALL fails for want of a package list, the update creates the marker file, and
    // the second INSTALL succeeds. A single retry is enough for exit status 0.
    EXPECT_EQ(calls(), QUERY + INSTALL + "apt-get update -q\n" + INSTALL);
}

TEST_F(PackageCheck, AUserInstallsThroughSudoWithoutAPassword)
{
    with_dpkg(installed({"cmake", "g++"}));
    as_user(1000);
    with_sudo(true);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(calls(), QUERY + "sudo -n true\nsudo -n env DEBIAN_FRONTEND=noninteractive " + INSTALL + INSTALL);
}

TEST_F(PackageCheck, OtherwiseItStopsWithTheLineToType)
{
    with_dpkg(installed({"cmake", "g++"}));
    as_user(1000);
    with_sudo(false);
    // apt-get is there and would work, so an install attempted in spite of the refused password
    // would be seen in the log.
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "missing Debian packages: libgtest-dev libpng-dev\n"
                       "install them with:\n"
                       "    sudo apt-get install libgtest-dev libpng-dev\n");
    EXPECT_EQ(calls(), QUERY) << "nothing installed";
}

// A minimal Debian has no sudo: the line to type is su's.
TEST_F(PackageCheck, WithoutSudoTheLineToTypeIsSus)
{
    // with_sudo is not called, so there is no sudo on PATH at all. That is a different case from a
    // sudo that asks for a password, and it gets another message.
    with_dpkg(installed({"cmake", "g++"}));
    as_user(1000);
    with_apt();
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "missing Debian packages: libgtest-dev libpng-dev\n"
                       "install them as root with:\n"
                       "    su -c 'apt-get install libgtest-dev libpng-dev'\n");
    EXPECT_EQ(calls(), QUERY) << "nothing installed";
}

TEST_F(PackageCheck, WithoutDpkgItSaysNothing)
{
    // No dpkg-query is written either. A system without it can't be checked, so the script
    // succeeds and lets the build go on.
    as_user(1000);
    const ProgramRun run = check();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(calls(), "");
}

// Installed is the state `i` without an error flag, whatever was selected.
TEST_F(PackageCheck, InstalledIsTheStateWithoutAnErrorWhateverTheSelection)
{
    // The first letter is the selection and varies freely among the installed rows; the second
    // must be `i` and the third a space. "hi " passes, "hiR" fails on the third and "iU " on the
    // second.
    const struct {
        const char *status;
        bool installed;
    } cases[] = {
        {"ii ", true},   // install, installed
        {"hi ", true},   // on hold
        {"ri ", true},   // selected for removal, not yet removed
        {"pi ", true},   // selected for purge, not yet removed
        {"ui ", true},   // selection unknown
        {"iiR", false},  // reinstallation required
        {"hiR", false},  // on hold and broken
        {"iU ", false},  // unpacked, not configured
        {"iF ", false},  // half-configured
        {"iH ", false},  // half-installed
        {"iW ", false},  // awaiting triggers
        {"it ", false},  // triggers pending
        {"rc ", false},  // removed, configuration kept
        {"un ", false},  // not installed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("status \"") + c.status + "\"");
        std::ofstream(log).close();
        // Only cmake's status changes from case to case. g++ stays installed, so the message must
        // name cmake alone.
        with_dpkg({{"cmake", c.status}, {"g++", "ii "}});
        as_user(1000);
        with_sudo(false);
        const ProgramRun run = check({"cmake", "g++"});
        EXPECT_EQ(run.exit_status, c.installed ? 0 : 1);
        EXPECT_EQ(run.err, c.installed ? ""
                                       : "missing Debian packages: cmake\n"
                                         "install them with:\n"
                                         "    sudo apt-get install cmake\n");
        EXPECT_EQ(calls(), query_of("cmake g++"));
    }
}

// Names of Debian's form, odd ones included, reach dpkg-query and apt-get
// as they are, after `--`.
TEST_F(PackageCheck, EveryNameOfDebiansFormIsPassedAfterTheEndOfOptions)
{
    // Covers the edges of the rule: a digit in front ("0ad"), the shortest length of two ("xz",
    // "9p"), and all of the punctuation allowed ("a.b+c-d").
    const std::vector<std::string> names = {"g++", "0ad", "libstdc++-12-dev", "a.b+c-d", "xz", "9p"};
    // dpkg knows none of them, so every name has to reach both commands, in the order given.
    with_dpkg({});
    as_user(0);
    with_apt();
    const ProgramRun run = check(names);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(calls(), query_of("g++ 0ad libstdc++-12-dev a.b+c-d xz 9p") +
                           "apt-get install -q -y --no-install-recommends -o Dpkg::Use-Pty=0 -- g++ 0ad libstdc++-12-dev a.b+c-d xz 9p\n");
}

// A name of another architecture (the real kernel's 64-bit guest's
// libraries) is there in that architecture alone, not in the machine's
// own; an architecture dpkg does not take yet is added, and its package
// list fetched, before the install.
TEST_F(PackageCheck, AnotherArchitecturesPackageIsAddedWithItsArchitecture)
{
    const struct {
        std::string foreign;  // dpkg --print-foreign-architectures
        // The calls expected between the questions to dpkg and the install; empty when arm64 is
        // already among the foreign architectures.
        std::string before_install;
    } cases[] = {
        {"", "dpkg --add-architecture arm64\napt-get update -q\n"},
        {"i386\\narm64\\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("foreign \"" + c.foreign + "\"");
        std::ofstream(log).close();
        // libevdev-dev is installed for amd64 only. The bare name is satisfied by that, while
        // libevdev-dev:arm64 is still missing.
        with_dpkg({{"cmake", "ii "}, {"libevdev-dev", "ii "}});
        with_architectures("amd64", c.foreign);
        as_user(0);
        with_apt();
        const ProgramRun run = check({"cmake", "libevdev-dev", "libevdev-dev:arm64", "libpng-dev:arm64"});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        // The architectures are asked for after the query, and both missing arm64 packages share
        // one --add-architecture. The update has to come between adding and installing, since
        // apt-get has no list for the new architecture before it.
        EXPECT_EQ(calls(), query_of("cmake libevdev-dev libevdev-dev:arm64 libpng-dev:arm64") +
                               "dpkg --print-architecture\ndpkg --print-foreign-architectures\n" + c.before_install +
                               "apt-get install -q -y --no-install-recommends -o Dpkg::Use-Pty=0 -- "
                               "libevdev-dev:arm64 libpng-dev:arm64\n");
    }
}

TEST_F(PackageCheck, AnotherArchitecturesInstalledPackageIsThere)
{
    with_dpkg({{"libevdev-dev:arm64", "ii "}, {"libc6:amd64", "ii "}});
    as_user(1000);
    const ProgramRun run = check({"libevdev-dev:arm64", "libc6:amd64"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(calls(), query_of("libevdev-dev:arm64 libc6:amd64")) << "one query, nothing else";
}

TEST_F(PackageCheck, TheLineToTypeAddsTheArchitectureFirst)
{
    with_dpkg({});
    with_architectures("amd64", "");
    as_user(1000);
    with_sudo(false);
    const ProgramRun run = check({"libevdev-dev:arm64"});
    EXPECT_EQ(run.exit_status, 1);
    // All three commands are wrapped in one `sh -c`, so that sudo covers each of them; with a
    // plain `sudo a && b` only the first would run as root. `&&` stops the chain at the first
    // failure.
    EXPECT_EQ(run.err, "missing Debian packages: libevdev-dev:arm64\n"
                       "install them with:\n"
                       "    sudo sh -c 'dpkg --add-architecture arm64 && apt-get update && "
                       "apt-get install libevdev-dev:arm64'\n");
}

// Any other name is refused in one line before anything runs: not even
// dpkg-query or id is asked, however well the other names look.
TEST_F(PackageCheck, AnyOtherNameIsRefusedBeforeACommandRuns)
{
    // The end of the message, the same for every refused name.
    const char *const rule =
        " (two or more of a-z 0-9 + - ., the first a letter or digit; perhaps :ARCHITECTURE of a-z 0-9 -)\n";
    const struct {
        std::string name;
        // The name in quotes as it was given, except when it holds a line break or a tab: then its
        // position among the arguments stands in for it, which keeps the message to one line.
        std::string shown;
    } cases[] = {
        {"-oDPkg::Pre-Invoke::=x", "'-oDPkg::Pre-Invoke::=x'"},
        {"--reinstall", "'--reinstall'"},
        {"*", "'*'"},
        {"lib*", "'lib*'"},
        {"[a-z]?", "'[a-z]?'"},
        {"A", "'A'"},
        {"Cmake", "'Cmake'"},
        {"x", "'x'"},
        {"", "''"},
        {".ab", "'.ab'"},
        {"+ab", "'+ab'"},
        {"libc6:", "'libc6:'"},
        {"libc6:AMD64", "'libc6:AMD64'"},
        {"libc6:arm64:x", "'libc6:arm64:x'"},
        {"libc6:-o", "'libc6:-o'"},
        {":arm64", "':arm64'"},
        {"cmake=3.25", "'cmake=3.25'"},
        {"two words", "'two words'"},
        {"ab\ncd", "argument 2"},
        {"ab\tcd", "argument 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        std::ofstream(log).close();
        with_dpkg({});
        as_user(0, true);
        with_sudo(true);
        with_apt();
        // The odd name stands between two ordinary ones, which makes it argument 2 and shows that
        // all the names are looked at before the first command.
        const ProgramRun run = check({"cmake", c.name, "g++"});
        // A status of its own: 1 means that packages are missing, 2 that the script was called
        // wrongly.
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "not a Debian package name: " + c.shown + rule);
        EXPECT_EQ(calls(), "");
    }
}

// ./run and ./test, started from elsewhere, as on a machine with nothing
// but sh: their packages first, then make in the source tree, given the
// arguments and the environment.
TEST_F(PackageCheck, TheTwoCommandsCheckTheirPackagesThenHandEverythingToMake)
{
    ASSERT_EQ(symlink("/bin/sh", (tools + "/sh").c_str()), 0);
    // Writes each argument in brackets on a line of its own, unlike logged(), because
    // "CMAKE_FLAGS=-DA=1 -DB=2" has to arrive as one argument with its space. The braces send all
    // the output to the log through one redirection.
    write_tool(tools + "/make", "{ echo make; printf '[%s]\\n' \"$@\"\n"
                                "  echo \"in $(pwd -P) with LCDSIM_STOP_AFTER=$LCDSIM_STOP_AFTER\"; } >> " +
                                    log + "\n");
    as_user(1000);
    with_sudo(false);
    char *source = realpath(LCD_SOURCE_DIR, nullptr);
    ASSERT_NE(source, nullptr);
    const std::string tree = source;
    free(source);
    const struct {
        const char *command;
        const char *packages;
    } cases[] = {
        {"run", "cmake make g++ libpng-dev libsdl2-dev"},
        {"test", "cmake make g++ libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei python3-dev python3-pybind11 python3-pytest python3-numpy python3-pil python3-setuptools python3-wheel python3-venv python3-pip mypy libx11-dev libevdev-dev pkg-config libcairo2-dev libsdl2-dev"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const std::string query = query_of(c.packages);
        // ON_A_PI is set outright, so that the expected package lists do not depend on the machine
        // running the tests.
        const std::vector<std::pair<std::string, std::string>> env = {
            {"PATH", tools}, {"ON_A_PI", "no"}, {"LCDSIM_STOP_AFTER", "2"}};
        const std::vector<std::string> args = {tree + "/" + c.command, "JOBS=2", "CMAKE_FLAGS=-DA=1 -DB=2"};

        std::ofstream(log).close();
        // Everything that either command needs, with libgtest-dev on hold to show that this counts
        // as installed here too. Packages that `run` doesn't ask for are simply never answered.
        with_dpkg({{"cmake", "ii "}, {"make", "ii "}, {"g++", "ii "}, {"libgtest-dev", "hi "},
                   {"libpng-dev", "ii "}, {"libsdl2-dev", "ii "}, {"libjpeg62-turbo-dev", "ii "}, {"libgif-dev", "ii "}, {"libwebp-dev", "ii "},
                   {"libfreetype-dev", "ii "}, {"libharfbuzz-dev", "ii "}, {"libfontconfig-dev", "ii "}, {"fonts-dejavu-core", "ii "}, {"fonts-wqy-microhei", "ii "}, {"python3-dev", "ii "},
                   {"python3-pybind11", "ii "}, {"python3-pytest", "ii "}, {"python3-numpy", "ii "},
                   {"python3-pil", "ii "}, {"python3-setuptools", "ii "}, {"python3-wheel", "ii "},
                   {"python3-venv", "ii "}, {"python3-pip", "ii "}, {"mypy", "ii "}, {"libx11-dev", "ii "},
                   {"libevdev-dev", "ii "}, {"pkg-config", "ii "}, {"libcairo2-dev", "ii "}});
        ProgramRun run = run_script(dir, env, args);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        // The command's own name becomes make's first argument, followed by the caller's arguments
        // unchanged. make runs in the source tree although the command was started from the
        // scratch folder.
        EXPECT_EQ(calls(), query + "make\n[" + c.command + "]\n[JOBS=2]\n[CMAKE_FLAGS=-DA=1 -DB=2]\nin " + tree +
                               " with LCDSIM_STOP_AFTER=2\n");

        std::ofstream(log).close();
        // The same machine without make, the one package that this round must report.
        with_dpkg({{"cmake", "ii "}, {"g++", "ii "}, {"libgtest-dev", "ii "}, {"libpng-dev", "ii "},
                   {"libsdl2-dev", "ii "}, {"libjpeg62-turbo-dev", "ii "}, {"libgif-dev", "ii "}, {"libwebp-dev", "ii "},
                   {"libfreetype-dev", "ii "}, {"libharfbuzz-dev", "ii "}, {"libfontconfig-dev", "ii "}, {"fonts-dejavu-core", "ii "}, {"fonts-wqy-microhei", "ii "}, {"python3-dev", "ii "},
                   {"python3-pybind11", "ii "}, {"python3-pytest", "ii "}, {"python3-numpy", "ii "},
                   {"python3-pil", "ii "}, {"python3-setuptools", "ii "}, {"python3-wheel", "ii "},
                   {"python3-venv", "ii "}, {"python3-pip", "ii "}, {"mypy", "ii "}, {"libx11-dev", "ii "},
                   {"libevdev-dev", "ii "}, {"pkg-config", "ii "}, {"libcairo2-dev", "ii "}});
        run = run_script(dir, env, args);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "missing Debian packages: make\ninstall them with:\n    sudo apt-get install make\n");
        EXPECT_EQ(calls(), query) << "make is never started without its packages";
    }
}

TEST(PackageLists, OnAPiTheRunNeedsTheBuildToolsAloneAndTheSuiteNoWindow)
{
    // On a Pi `run` drops both libpng-dev and libsdl2-dev, while `test` drops only libsdl2-dev and
    // keeps libpng-dev.
    const struct {
        const char *on_a_pi;
        const char *command;
        const char *packages;
    } cases[] = {
        {"yes", "run", "cmake make g++\n"},
        {"yes", "test", "cmake make g++ libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei python3-dev python3-pybind11 python3-pytest python3-numpy python3-pil python3-setuptools python3-wheel python3-venv python3-pip mypy libx11-dev libevdev-dev pkg-config libcairo2-dev\n"},
        {"no", "run", "cmake make g++ libpng-dev libsdl2-dev\n"},
        {"no", "test", "cmake make g++ libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei python3-dev python3-pybind11 python3-pytest python3-numpy python3-pil python3-setuptools python3-wheel python3-venv python3-pip mypy libx11-dev libevdev-dev pkg-config libcairo2-dev libsdl2-dev\n"},
    };
    const std::string dir = fresh_directory("lists");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with ON_A_PI=" + c.on_a_pi);
        const ProgramRun run = run_script(dir, {{"ON_A_PI", c.on_a_pi}},
                                          {std::string(LCD_SOURCE_DIR) + "/mk/packages.sh", c.command});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, c.packages);
    }
    // Any word but the two commands gets the usage on standard error. Standard output stays empty,
    // so a caller reading the list from there does not take the message for package names.
    const ProgramRun run = run_script(dir, {}, {std::string(LCD_SOURCE_DIR) + "/mk/packages.sh", "all"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: sh mk/packages.sh run|test\n");
}

const std::string SKIPPED = std::string(LCD_SOURCE_DIR) + "/mk/skipped.sh";

// The lines `make test` prints after ctest's summary (mk/skipped.sh):
// each skipped test with the reason GoogleTest gave, read from ctest's log.

// One test's entry in Testing/Temporary/LastTest.log, as ctest writes it.
std::string entry(int number, const std::string &name, const std::string &output)
{
    // The prefix both header lines share: entry 3 starts with "3/9 Testing:" and goes on with "3/9
    // Test:". The total of 9 is fixed, even for entry 140.
    const std::string id = std::to_string(number) + "/9 ";
    // The "Testing:" line carries a parameter remark after the name and the "Test:" line does not,
    // while the expected reports show the bare name.
    return id + "Testing: " + name + "  # GetParam() = x\n" + id + "Test: " + name +
           "\nCommand: \"gui_tests\" \"--gtest_filter=" + name + "\"\nOutput:\n"
           "----------------------------------------------------------\n"
           "[ RUN      ] " +
           name + "\n" + output + "<end of output>\nTest time =   0.01 sec\n"
                                  "----------------------------------------------------------\n\n";
}

ProgramRun skipped_in(const std::string &build)
{
    // The build folder is both the working directory and the script's only argument.
    return run_script(build, {}, {SKIPPED, build});
}

TEST(SkippedTests, EachIsSaidOnceWithTheLineGoogleTestGaveAsItsReason)
{
    const std::string build = fresh_directory("build");
    // mkdir makes one level at a time, so the outer folder has to come first.
    mkdir((build + "/Testing").c_str(), 0755);
    mkdir((build + "/Testing/Temporary").c_str(), 0755);
    // The entries cover a pass, a plain reason, a passing test whose own output ends in ":
    // Skipped", a reason of two lines, and a skip with an empty reason. Their numbers are out of
    // order on purpose of the comparison below, which expects the log's order.
    std::ofstream(build + "/Testing/Temporary/LastTest.log")
        << "Start testing: Dec 24 21:27 UTC\n----------------------------------------------------------\n"
        << entry(3, "Picture.Passes", "[       OK ] Picture.Passes (1 ms)\n")
        << entry(12, "Recipes/Convert.Fit/a",
                 "tests/gui_imagemagick.cpp:100: Skipped\n"
                 "ImageMagick's convert is missing (Debian package imagemagick)\n"
                 "[  SKIPPED ] Recipes/Convert.Fit/a (0 ms)\n")
        << entry(4, "Record.SaysSkipped", "the step: Skipped\n[       OK ] Record.SaysSkipped (0 ms)\n")
        << entry(140, "Window.Capture",
                 "tests/capture/window_capture.cpp:247: Skipped\n"
                 "Xvfb (Debian package xvfb) is not installed\n"
                 "and a second line\n"
                 "[  SKIPPED ] Window.Capture (0 ms)\n")
        << entry(7, "Bare.Skip", "tests/gui_bmp.cpp:9: Skipped\n\n[  SKIPPED ] Bare.Skip (0 ms)\n");

    const ProgramRun run = skipped_in(build);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Only the first line of a reason is kept, and an empty one becomes "(no reason given)".
    // Numbers are padded to three places: 12 gets one space in front and 7 gets two.
    EXPECT_EQ(run.out, "Why the skipped tests did not run:\n"
                       "\t 12 - Recipes/Convert.Fit/a: ImageMagick's convert is missing (Debian package imagemagick)\n"
                       "\t140 - Window.Capture: Xvfb (Debian package xvfb) is not installed\n"
                       "\t  7 - Bare.Skip: (no reason given)\n");
}

TEST(SkippedTests, NothingIsSaidWhenNoneSkippedOrNoTestRan)
{
    const std::string build = fresh_directory("build");
    // The folder is still empty: a missing log is no error, it just means there is nothing to say.
    ProgramRun run = skipped_in(build);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "") << "no log yet";

    mkdir((build + "/Testing").c_str(), 0755);
    mkdir((build + "/Testing/Temporary").c_str(), 0755);
    // Now the log exists but holds only a pass. The heading must be left out as well, not printed
    // above an empty list.
    std::ofstream(build + "/Testing/Temporary/LastTest.log")
        << entry(1, "Picture.Passes", "[       OK ] Picture.Passes (1 ms)\n");
    run = skipped_in(build);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out + run.err, "");
}

}  // namespace
