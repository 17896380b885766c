// The demo over many cycles, as it runs for weeks on a shelf: every frame
// the golden one, heap and descriptors given back, nothing printed beyond
// each cycle's lines; and the board's and the heap's faults.
//   LCD_SOAK_CYCLES  cycles of each long run (default 20; CI runs 1,000)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/bmp_writer.h"
#include "support/demo_run.h"
#include "support/panel_wire.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

const std::string PICTURE_FILE = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";
const std::string GOLDEN = std::string(LCD_SOURCE_DIR) + "/tests/golden";

const std::string OPENED = "open file ./fruits8.bmp sucess\r\n";

int soak_cycles()
{
    const char *text = getenv("LCD_SOAK_CYCLES");
    const int cycles = text != nullptr ? atoi(text) : 0;
    return cycles > 10 ? cycles : 20;
}

using Env = std::vector<std::pair<std::string, std::string>>;

ProgramRun run_probe(const std::string &dir, Env env)
{
    env.push_back({"LCDSIM_VIRTUAL_TIME", "1"});
    env.push_back({"LCDSIM_PNG", "off"});
    // Without libpng there are no golden frames to hold the glass against.
    if (png_available())
        env.push_back({"LCD_PROBE_GOLDEN", GOLDEN});
    return run_program(LCD_PROBE_PATH, dir, env);
}

// What the probe says at the end of the run.
struct ProbeReport {
    unsigned long long frames = 0, mismatched = 0;
    size_t heap_from = 0, heap_last = 0, fds_from = 0, fds_last = 0;
    bool found = false;
};

ProbeReport probe_report(const std::string &err)
{
    ProbeReport r;
    const size_t at = err.rfind("probe: frames");
    if (at != std::string::npos)
        r.found = sscanf(err.c_str() + at, "probe: frames %llu mismatched %llu heap %zu %zu descriptors %zu %zu",
                         &r.frames, &r.mismatched, &r.heap_from, &r.heap_last, &r.fds_from, &r.fds_last) == 6;
    return r;
}

// The picture in the working directory as each long run has it.
struct Picture {
    const char *name;
    void (*place)(const std::string &dir);
    const char *expect;   // the probe's frame order
    std::string lines;    // what the picture step prints each cycle
};

void copy_picture(const std::string &dir) { fs::copy_file(PICTURE_FILE, dir + "/fruits8.bmp"); }
void no_picture(const std::string &) {}
void truncated_picture(const std::string &dir)
{
    copy_picture(dir);
    fs::resize_file(dir + "/fruits8.bmp", 20000);
}
void oversized_picture(const std::string &dir)
{
    Bmp_spec spec;
    spec.width = 321;
    spec.height = 240;
    spec.rows.assign(240, Bytes(321 * 3, 0x80));
    write_file(dir + "/fruits8.bmp", bmp_bytes(spec));
}

const Picture PICTURES[] = {
    {"present", copy_picture, "alternate", DEMO_PICTURE},
    {"missing", no_picture, "scene", DEMO_NO_PICTURE},
    {"truncated", truncated_picture, "scene",
     OPENED + "bmp w*h: 320 x 240 bit_coun:8\r\nbmp file truncated!\r\n"},
    {"larger than the canvas", oversized_picture, "scene",
     OPENED + "bmp w*h: 321 x 240 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
};

TEST(Soak, EveryCycleTheSameFramesLinesHeapAndDescriptors)
{
    const int cycles = soak_cycles();
    for (const Picture &picture : PICTURES) {
        SCOPED_TRACE(picture.name);
        const std::string dir = fresh_directory(std::string("soak-") + picture.name);
        picture.place(dir);
        ProgramRun run = run_probe(dir, {{"LCDSIM_STOP_AFTER", std::to_string(2 * cycles)},
                                         {"LCD_PROBE_EXPECT", picture.expect}});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_TRUE(run.out == DEMO_START + repeated(DEMO_SCENE + picture.lines, cycles))
            << "first 400 bytes printed:\n" << run.out.substr(0, 400);
        ProbeReport report = probe_report(run.err);
        ASSERT_TRUE(report.found) << run.err;
        EXPECT_EQ(report.frames, 2ull * cycles);
        EXPECT_EQ(report.mismatched, 0u) << run.err;
        EXPECT_EQ(report.heap_last, report.heap_from) << "heap in use after cycle 10 and at the end";
        EXPECT_EQ(report.fds_last, report.fds_from) << "open descriptors after cycle 10 and at the end";
    }
}

// C for a command byte, D for a parameter byte, in the order sent.
std::string kinds_of(const std::vector<standin::Event> &events)
{
    std::string text;
    for (const standin::Event &e : events)
        if (e.call == standin::Call::Transfer && e.bytes.size() == 1)
            text += (e.dc ? 'D' : 'C');
    return text;
}

TEST(BoardFaults, AFailedLibrarySetUpIsReportedAndTheCycleRuns)
{
    const std::string dir = fresh_directory("fault-setup");
    copy_picture(dir);
    ProgramRun run = run_probe(dir, {{"LCDSIM_FAIL", "setup"},
                                     {"LCDSIM_STOP_AFTER", "2"},
                                     {"LCDSIM_RECORD", "record.txt"}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, DEMO_START + DEMO_SETUP_FAILED + DEMO_SCENE + PICTURES[0].lines);
    ProbeReport report = probe_report(run.err);
    EXPECT_EQ(report.mismatched, 0u) << run.err;
    // The power-up's commands with their parameters, then the first push's
    // window.
    const std::string expected = wire_kinds(PANEL_POWER_UP + PANEL_WHOLE_WINDOW);
    std::vector<standin::Event> events = standin::read_record_file(dir + "/record.txt").events;
    EXPECT_EQ(kinds_of(events).substr(0, expected.size()), expected);
}

// Nothing reaches the panel, so the glass never changes: the probe ends the
// run at the seventh pause (three in the reset, four holds).
TEST(BoardFaults, FailingTransfersLeaveTheCycleGoing)
{
    const std::string dir = fresh_directory("fault-transfer");
    copy_picture(dir);
    ProgramRun run = run_probe(dir, {{"LCDSIM_FAIL", "transfer"},
                                     {"LCD_PROBE_PAUSES", "7"},
                                     {"LCDSIM_RECORD", "record.txt"}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, DEMO_START + repeated(DEMO_SCENE + PICTURES[0].lines, 2));
    EXPECT_EQ(probe_report(run.err).frames, 0u);

    standin::RecordFile record = standin::read_record_file(dir + "/record.txt");
    size_t rows = 0;
    for (const standin::Event &e : record.events) {
        if (e.call == standin::Call::Transfer) {
            EXPECT_EQ(e.result, -1);
            rows += e.bytes.size() == 480 ? 1 : 0;
        }
    }
    EXPECT_EQ(pauses_of(record.events), DEMO_TWO_CYCLE_PAUSES);
    EXPECT_EQ(rows, 4u * 320u);
}

TEST(HeapFaults, NoFrameBufferEndsTheProgramWithAFailure)
{
    const std::string dir = fresh_directory("no-frame-buffer");
    ProgramRun run = run_probe(dir, {{"LCD_PROBE_NO_FRAME_BUFFER", "1"}});
    EXPECT_EQ(run.exit_status, EXIT_FAILURE);
    EXPECT_EQ(run.out, "no memory for the frame buffer\r\n");
    EXPECT_EQ(probe_report(run.err).frames, 0u);
}

}  // namespace
