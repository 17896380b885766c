// The unmodified demo built with the Linux board, run against the fake
// kernel as a person would run it on a Pi: what it prints, what the glass
// shows after every push, the messages on the wire, and its heap and
// descriptors over many cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/fake_kernel.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

struct LinuxDemo {
    std::string dir;
    ProgramRun run;
    KernelLog log;
    standin::RecordFile record;
};

LinuxDemo run_linux_demo(const std::string &name, bool with_picture, int frames)
{
    LinuxDemo demo;
    demo.dir = fresh_directory("linux-demo-" + name);
    if (with_picture)
        fs::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", demo.dir + "/fruits8.bmp");
    demo.run = run_on_fake_kernel(LCD_LINUX_DEMO_PATH, demo.dir, {},
                                  {{"LCDSIM_STOP_AFTER", std::to_string(frames)},
                                   {"LCDSIM_PNG", "off"},
                                   {"LCDSIM_FRAMES", frames <= 4 ? "frames" : "off"},
                                   {"LCDSIM_RECORD", "record.txt"},
                                   {"LCDSIM_RECORD_LIMIT", "10000000"}},
                                  LCD_FAKE_KERNEL_PATH, LCD_PRELOAD_FIRST);
    demo.log = read_kernel_log(demo.dir + "/kernel.log");
    demo.record = standin::read_record_file(demo.dir + "/record.txt");
    return demo;
}

// SPI messages between one pause of the program and the next.
std::vector<int> messages_between_pauses(const KernelLog &log)
{
    std::vector<int> counts{0};
    for (const std::string &line : log.lines) {
        if (line.compare(0, 6, "pause ") == 0)
            counts.push_back(0);
        else if (line.compare(0, 13, "spi0 message ") == 0)
            ++counts.back();
    }
    return counts;
}

TEST(LinuxDemo, ShowsTheGoldenScreensAndPrintsItsLines)
{
    const LinuxDemo demo = run_linux_demo("with-picture", true, 4);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, 2));
    EXPECT_EQ(demo.run.err.find("linuxboard:"), std::string::npos) << demo.run.err;
    for (int n = 1; n <= 4; ++n)
        expect_run_frame(demo.dir, n, n % 2 ? "scene.png" : "picture.png");
    EXPECT_EQ(pauses_of(demo.record.events), (std::vector<int>{100, 100, 100, 3000, 3000, 3000, 3000}));
}

TEST(LinuxDemo, WithoutThePictureShowsTheSceneEveryTime)
{
    const LinuxDemo demo = run_linux_demo("without-picture", false, 4);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_NO_PICTURE, 2));
    for (int n = 1; n <= 4; ++n)
        expect_run_frame(demo.dir, n, "scene.png");
}

// A frame is 331 messages: the window's 3 commands and 8 parameters, then
// 320 rows; the power-up's 71 bytes go before the first.
TEST(LinuxDemo, AFrameIs331SpiMessages)
{
    const LinuxDemo demo = run_linux_demo("messages", true, 4);
    // (The last pause ends the program: nothing after it.)
    EXPECT_EQ(messages_between_pauses(demo.log), (std::vector<int>{0, 0, 0, 71 + 331, 331, 331, 331, 0}));
    int rows = 0;
    for (const std::string &line : demo.log.starting("spi0 message 480 "))
        rows += line == "spi0 message 480 dc 1 rst 1";
    EXPECT_EQ(rows, 4 * 320);
}

#ifdef LCD_DEMO_ON_STANDIN
// The same bytes with the same data/command and reset levels as the demo
// on the stand-in: only chip select differs, held by the kernel here.
TEST(LinuxDemo, PutsTheStandinDemosBytesOnTheWire)
{
    const LinuxDemo linux_demo = run_linux_demo("wire", true, 4);
    const std::string dir = fresh_directory("linux-demo-wire-standin");
    fs::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", dir + "/fruits8.bmp");
    const ProgramRun standin_run = run_program(LCD_DEMO_PATH, dir,
                                               {{"LCDSIM_VIRTUAL_TIME", "1"},
                                                {"LCDSIM_STOP_AFTER", "4"},
                                                {"LCDSIM_PNG", "off"},
                                                {"LCDSIM_RECORD", "record.txt"},
                                                {"LCDSIM_RECORD_LIMIT", "10000000"}});
    ASSERT_EQ(standin_run.exit_status, 0);
    const standin::RecordFile standin_record = standin::read_record_file(dir + "/record.txt");
    auto wire = [](const standin::RecordFile &r) {
        std::vector<std::tuple<bool, bool, std::vector<uint8_t>>> transfers;
        for (const standin::Event &e : r.events)
            if (e.call == standin::Call::Transfer)
                transfers.emplace_back(e.dc, e.rst, e.bytes);
        return transfers;
    };
    const auto here = wire(linux_demo.record), there = wire(standin_record);
    EXPECT_EQ(here.size(), 71u + 4 * 331);
    EXPECT_TRUE(here == there);
}
#endif

// Twenty cycles: from the tenth on, the heap in use and the open
// descriptors stay where they were.
TEST(LinuxDemo, HeapAndDescriptorsStayFlat)
{
    const int cycles = 20;
    const LinuxDemo demo = run_linux_demo("soak", true, 2 * cycles);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, cycles));
    const std::vector<std::string> pauses = demo.log.starting("pause 3000 ");
    ASSERT_EQ(pauses.size(), size_t(2 * cycles));
    const std::vector<std::string> baseline = words_of(pauses[2 * 10 - 1]);
    for (size_t i = 2 * 10; i < pauses.size(); ++i) {
        SCOPED_TRACE(pauses[i]);
        const std::vector<std::string> w = words_of(pauses[i]);
        EXPECT_EQ(w[3], baseline[3]);  // heap
        EXPECT_EQ(w[5], baseline[5]);  // descriptors
    }
}

}  // namespace
