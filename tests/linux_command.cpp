// The lcd2inch command on the Linux board against the fake kernel: its
// status is 0 only when every SPI message went through, and 1 with its
// line when the kernel failed them (EIO) or spidev's buffer takes nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/command_run.h"
#include "support/fake_kernel.h"
#include "support/scratch.h"

namespace {

ProgramRun run_command_on_kernel(const std::string &folder, const Env &kernel)
{
    Env env = {{"LCD2INCH_STATE_DIR", folder + "/state"}};
    env.insert(env.end(), kernel.begin(), kernel.end());
    return run_on_fake_kernel(LCD_LINUX_COMMAND_PATH, folder, {"clear", "red"}, env, LCD_FAKE_KERNEL_PATH,
                              LCD_PRELOAD_FIRST);
}

TEST(LinuxCommand, EveryMessageSentIsStatusZero)
{
    const std::string folder = fresh_directory("sent");
    const ProgramRun r = run_command_on_kernel(folder, {});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(command_lines(r.err), "");
    const KernelLog log = read_kernel_log(folder + "/kernel.log");
    EXPECT_GT(log.count("spi0 message"), 0);
}

TEST(LinuxCommand, MessagesTheKernelFailsAreStatusOne)
{
    const std::string folder = fresh_directory("eio");
    const ProgramRun r = run_command_on_kernel(folder, {{"FAKEKERNEL_FAIL", "transfer"}});
    EXPECT_EQ(r.exit_status, 1);
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back().rfind("lcd2inch: the board reported ", 0), 0u) << r.err;
    EXPECT_NE(lines.back().find(" transfers to the panel as failed: the glass may not show the frame"),
              std::string::npos)
        << r.err;
}

// A buffer of one byte takes no transfer of the board's: nothing is sent,
// and every push says so.
TEST(LinuxCommand, ABufferThatTakesNothingIsStatusOne)
{
    const std::string folder = fresh_directory("buffer");
    const ProgramRun r = run_command_on_kernel(folder, {{"FAKEKERNEL_BUFSIZ", "1"}});
    EXPECT_EQ(r.exit_status, 1) << r.err;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back().rfind("lcd2inch: the board reported ", 0), 0u) << r.err;
    EXPECT_EQ(read_kernel_log(folder + "/kernel.log").count("spi0 message"), 0);
}

}  // namespace
