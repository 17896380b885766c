// Scripted sessions of the input component, run as a program prints its
// events: on the stand-in over LCDSIM_INPUT, on the Linux board over the
// fake kernel's FAKEKERNEL_EVENTS; the same session gives the same events
// on both.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input_fake_kernel.h"
#include "support/fake_kernel.h"
#include "support/peak_memory.h"
#include "support/program.h"

// The runtime that must come before the fake kernel (AddressSanitizer's
// in a sanitized build), or none.
#ifndef LCD_PRELOAD_FIRST
#define LCD_PRELOAD_FIRST ""
#endif

namespace {

// The time stays text because it is copied into the scripts as it stands, which lets a session use
// "100.5" without a number being formatted on the way.
struct Press {
    const char *time;  // ms
    const char *key;
    bool down;
};

// The keys the sessions use, by BCM line.
const std::vector<std::pair<std::string, int>> KEYS = {{"up", 6}, {"down", 19}, {"press", 13}};

// Gives -1 for a name that is not in KEYS. kernel_script() would write that into its line
// unchecked, so a session's keys must come from KEYS.
int line_of(const std::string &key)
{
    for (const auto &k : KEYS)
        if (k.first == key)
            return k.second;
    return -1;
}

// Makes the NAME=LINE arguments of the events program, such as "up=6". Both boards get the same
// ones, so the names in their output compare directly.
std::vector<std::string> key_arguments()
{
    std::vector<std::string> args;
    for (const auto &k : KEYS)
        args.push_back(k.first + "=" + std::to_string(k.second));
    return args;
}

// The file is closed by the end of the statement that writes it, so the program started next reads
// all of it. An empty text still leaves an empty file.
std::string write_file(const std::string &dir, const std::string &name, const std::string &text)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The session as the stand-in's script and as the fake kernel's lines
// (active low: a press pulls the line to 0).
std::string standin_script(const std::vector<Press> &presses)
{
    // {"100", "up", true} becomes "100 key up down": the first "up" is the key's name, the last
    // word its state.
    std::string s;
    for (const Press &p : presses)
        s += std::string(p.time) + " key " + p.key + (p.down ? " down\n" : " up\n");
    return s;
}

std::string kernel_script(const std::vector<Press> &presses)
{
    std::string s;
    for (const Press &p : presses)
        s += std::string(p.time) + " line " + std::to_string(line_of(p.key)) + (p.down ? " 0\n" : " 1\n");
    return s;
}

ProgramRun run_standin(const std::string &dir, const std::string &script, std::vector<std::string> args)
{
    const std::string path = write_file(dir, "input.txt", script);
    return run_program(LCD_INPUT_EVENTS_STANDIN, dir,
                       {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "off"}, {"LCDSIM_INPUT", path}}, args);
}

// The fake kernel's counterpart of run_standin(), for sessions of keys only. Its log is looked for
// as kernel.log in the same directory, so each run needs a directory of its own.
ProgramRun run_kernel(const std::string &dir, const std::string &script, std::vector<std::string> args)
{
    const std::string path = write_file(dir, "events.txt", script);
    return run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir, args, {{"FAKEKERNEL_EVENTS", path}}, LCD_FAKE_KERNEL_PATH,
                              LCD_PRELOAD_FIRST);
}

// Works on its own copy of the first list and appends the second, so a shared list of arguments
// can be extended for one run without changing it.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// "press" goes down at 320 while "down" is still held until 400, so the session also shows that
// two keys held together are debounced and reported each on its own.
const std::vector<Press> SESSION = {
    {"100", "up", true},    {"180", "up", false},   {"300", "down", true}, {"320", "press", true},
    {"400", "down", false}, {"450", "press", false},
};
// Each change told once its level has held the 5 ms debounce.
const char SESSION_EVENTS[] =
    "105 key_down up\n185 key_up up\n305 key_down down\n325 key_down press\n"
    "405 key_up down\n455 key_up press\nquiet\n";

// The last change is told at 455; a further 1000 ms without an event ends Input::wait(), and the
// program prints "quiet" rather than "ended" because the source is still there.
TEST(InputSessions, StandinScriptGivesTheKeysInOrder)
{
    const std::string dir = fresh_directory("standin");
    const ProgramRun run = run_standin(dir, standin_script(SESSION), with(key_arguments(), {"--timeout", "1000"}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, SESSION_EVENTS);
}

// Takes the same SESSION through the other board and holds it to the same constant, so the two
// boards are compared without running both in one test.
TEST(InputSessions, FakeKernelGivesTheSameEventsAsTheStandin)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const std::string dir = fresh_directory("kernel");
    const ProgramRun run = run_kernel(dir, kernel_script(SESSION), with(key_arguments(), {"--timeout", "1000"}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, SESSION_EVENTS);
    // One request of its own (the keys in their names' order), the keys as
    // edge-reporting inputs with the kernel's debounce.
    const KernelLog log = read_kernel_log(dir + "/kernel.log");
    EXPECT_EQ(log.starting("line-request"),
              std::vector<std::string>{"line-request chip0 19,13,6 in consumer input_events_linux"});
    // 5000 us is the 5 ms debounce the Input uses when no --debounce is given, set once for each
    // of the three lines.
    EXPECT_EQ(log.starting("line-edges"),
              std::vector<std::string>{"line-edges chip0 both active-low debounce-us 5000,5000,5000"});
}

// Five edges within 2 ms, then the key held: one press on each board.
// (Settling on a whole ms: the fake kernel's clock starts where the real
// one stood, at some fraction of a ms.)
const std::vector<Press> BOUNCES = {
    {"100", "up", true}, {"100.5", "up", false}, {"101", "up", true},
    {"101.5", "up", false}, {"102", "up", true}, {"200", "up", false},
};
// The 5 ms count from the last bounce, not the first: 102 + 5 = 107, where counting from the first
// edge would give 105. The release at 200 has no bounces and is told at 205.
const char BOUNCES_EVENTS[] = "107 key_down up\n205 key_up up\nquiet\n";

// An unknown name does not refuse the script: both "fire" lines are passed over, and "up" at 30 is
// still told at 35 after its debounce.
TEST(InputSessions, ScriptKeyOfNoNameAskedIsIgnoredAndSaidOnce)
{
    const std::string dir = fresh_directory("unknown-key");
    const ProgramRun run = run_standin(dir, "10 key fire down\n20 key fire up\n30 key up down\n",
                                       with(key_arguments(), {"--timeout", "100"}));
    EXPECT_EQ(run.out, "35 key_down up\nquiet\n");
    // Said once; the stand-in counts the rest at the end, as for any
    // report it holds back.
    EXPECT_EQ(run.err, "lcdsim: the input's key \"fire\" is none of the program's keys: ignored\n"
                       "lcdsim: 2 reports of input-key-fire in all, 1 not shown\n");
}

TEST(InputSessions, BouncingKeyPressesOnceOnTheStandin)
{
    const std::string dir = fresh_directory("bounce");
    const ProgramRun run = run_standin(dir, standin_script(BOUNCES), with(key_arguments(), {"--timeout", "1000"}));
    EXPECT_EQ(run.out, BOUNCES_EVENTS) << run.err;
}

TEST(InputSessions, BouncingKeyPressesOnceOnTheFakeKernel)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const std::string dir = fresh_directory("bounce-kernel");
    const ProgramRun run = run_kernel(dir, kernel_script(BOUNCES), with(key_arguments(), {"--timeout", "1000"}));
    EXPECT_EQ(run.out, BOUNCES_EVENTS) << run.err;
}

// The delay counts from the press as told, not from its edge: 105 + 400 = 505, then one each 50 ms
// up to 655. The next would fall due at 705, the very time the release is told, and the release
// takes its place.
TEST(InputSessions, HeldKeyRepeatsOnVirtualTime)
{
    const std::string dir = fresh_directory("repeat");
    const ProgramRun run = run_standin(dir, "100 key up down\n700 key up up\n",
                                       with(key_arguments(), {"--repeat", "400,50", "--timeout", "1000"}));
    EXPECT_EQ(run.out,
              "105 key_down up\n505 key_repeat up\n555 key_repeat up\n605 key_repeat up\n655 key_repeat up\n"
              "705 key_up up\nquiet\n")
        << run.err;
}

TEST(InputSessions, HeldKeyRepeatsOnTheFakeKernelsClock)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const std::string dir = fresh_directory("repeat-kernel");
    const ProgramRun run = run_kernel(dir, "100 line 6 0\n700 line 6 1\n",
                                      with(key_arguments(), {"--repeat", "400,50", "--timeout", "1000"}));
    EXPECT_EQ(run.out,
              "105 key_down up\n505 key_repeat up\n555 key_repeat up\n605 key_repeat up\n655 key_repeat up\n"
              "705 key_up up\nquiet\n")
        << run.err;
}

// A touch's stroke in native coordinates and the points it gives at each
// rotation of a 240 x 320 panel's canvas.
TEST(InputSessions, TouchPointsAtTheFourRotations)
{
    // The up is scripted at (10, 300) but is expected at the last point the touch had, (239, 319):
    // a release reports where the touch was, not its own coordinates.
    const char script[] = "10 touch 0 0 down\n20 touch 239 0 move\n30 touch 239 319 move\n40 touch 10 300 up\n";
    // With native (x, y), rotation 1 gives (y, 239 - x), rotation 2 gives (239 - x, 319 - y) and
    // rotation 3 gives (319 - y, x). At rotation 1 the native corner (239, 319) becomes (319, 0),
    // on a canvas 320 wide and 240 high.
    const struct {
        int rotation;
        const char *events;
    } cases[] = {
        {0, "10 touch_down 0 0\n20 touch_move 239 0\n30 touch_move 239 319\n40 touch_up 239 319\nquiet\n"},
        {1, "10 touch_down 0 239\n20 touch_move 0 0\n30 touch_move 319 0\n40 touch_up 319 0\nquiet\n"},
        {2, "10 touch_down 239 319\n20 touch_move 0 319\n30 touch_move 0 0\n40 touch_up 0 0\nquiet\n"},
        {3, "10 touch_down 319 0\n20 touch_move 319 239\n30 touch_move 0 239\n40 touch_up 0 239\nquiet\n"},
    };
    for (const auto &c : cases) {
        const std::string dir = fresh_directory("touch-" + std::to_string(c.rotation));
        const ProgramRun run = run_standin(dir, script,
                                           {"--touch", "script", "--rotation", std::to_string(c.rotation),
                                            "--timeout", "100"});
        EXPECT_EQ(run.out, c.events) << "rotation " << c.rotation << "\n" << run.err;
    }
}

// The same stroke from the fake kernel's touch screen, its raw 0 to 4095
// stretched over the panel: the same points at each rotation.
TEST(InputSessions, FakeKernelTouchGivesTheStandinsPoints)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    // Raw 0 to 4095 spans 0 to 239 across and 0 to 319 down, so 171 x 239 / 4095 rounds to 10 and
    // 3851 x 319 / 4095 to 300. Each raw line is thus the native line below it in other units.
    const char raw[] = "10 0 0 down\n20 4095 0 move\n30 4095 4095 move\n40 171 3851 up\n";
    const char native[] = "10 touch 0 0 down\n20 touch 239 0 move\n30 touch 239 319 move\n40 touch 10 300 up\n";
    for (int rotation = 0; rotation < 4; ++rotation) {
        const std::vector<std::string> args = {"--touch", "/dev/input/event0", "--rotation", std::to_string(rotation),
                                               "--timeout", "100"};
        const std::string dir = fresh_directory("touch-kernel-" + std::to_string(rotation));
        const std::string touches = write_file(dir, "touch.txt", raw);
        const ProgramRun kernel = run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir, args,
                                                     {{"FAKEKERNEL_TOUCH", touches}}, LCD_FAKE_KERNEL_PATH,
                                                     LCD_PRELOAD_FIRST);
        const ProgramRun standin = run_standin(dir, native, args);
        EXPECT_EQ(kernel.err, "");
        EXPECT_EQ(kernel.out, standin.out) << "rotation " << rotation;
        // Four events and "quiet". Without this count, two runs that both printed nothing would
        // pass as equal.
        EXPECT_EQ(lines_of(kernel.out).size(), 5u) << kernel.out;
    }
}

// With no touches the variable is left out altogether, which gives a fake kernel without a touch
// screen rather than one that stays silent.
ProgramRun run_touch(const std::string &dir, const std::string &touches, const std::vector<std::string> &args)
{
    std::vector<std::pair<std::string, std::string>> env;
    if (!touches.empty())
        env.push_back({"FAKEKERNEL_TOUCH", write_file(dir, "touch.txt", touches)});
    return run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir, args, env, LCD_FAKE_KERNEL_PATH, LCD_PRELOAD_FIRST);
}

// Named as the ads7846 driver names its device: found among the event
// devices /dev/input lists, each opened to read its name, and then the
// same events as by its path.
TEST(InputSessions, FakeKernelTouchFoundByItsNameGivesTheEventsOfItsPath)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    const char raw[] = "10 0 0 down\n20 4095 0 move\n30 4095 4095 move\n40 171 3851 up\n";
    const std::vector<std::string> args = {"--rotation", "1", "--timeout", "100"};
    const ProgramRun by_path = run_touch(fresh_directory("touch-path"), raw,
                                         with({"--touch", "/dev/input/event0"}, args));
    const std::string dir = fresh_directory("touch-name");
    const ProgramRun by_name = run_touch(dir, raw, with({"--touch", "ADS7846 Touchscreen"}, args));
    // The run by path is held to points written out here, so that the comparison below cannot pass
    // on two runs that fail alike.
    EXPECT_EQ(by_path.out, "10 touch_down 0 239\n20 touch_move 0 0\n30 touch_move 319 0\n40 touch_up 319 0\nquiet\n")
        << by_path.err;
    EXPECT_EQ(by_name.out, by_path.out);
    EXPECT_EQ(by_name.err, "");
    const KernelLog log = read_kernel_log(dir + "/kernel.log");
    // One listing is expected: the directory is searched once, when the Input is opened, and not
    // again while events are read.
    EXPECT_EQ(log.starting("list"), std::vector<std::string>{"list /dev/input"});
    // Opened to be asked its name, then for its events.
    EXPECT_EQ(log.starting("open /dev/input"),
              (std::vector<std::string>{"open /dev/input/event0", "open /dev/input/event0"}));
}

TEST(InputSessions, TouchNameOfNoDeviceIsRefusedSayingWhereItLooked)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    // The two ways a name can fail: a touch screen is there under another name, or there is none
    // at all. Both must end in the same message, before any event is printed.
    const struct {
        const char *name;
        const char *touches;  // the fake's touch screen, or none
    } cases[] = {
        {"FT6236 Touchscreen", "10 0 0 down\n"},
        {"ADS7846 Touchscreen", ""},
    };
    for (const auto &c : cases) {
        const ProgramRun run = run_touch(fresh_directory("touch-none"), c.touches, {"--touch", c.name});
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_EQ(run.err, std::string("input_events: no input device named \"") + c.name +
                               "\" under /dev/input; is its overlay loaded (docs/input.md)?\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(InputSessions, FakeKernelTouchOutOfRangeIsClampedAndTheUnplugSaidOnce)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    const std::string dir = fresh_directory("touch-kernel-hostile");
    // Raw 5000 stretches to 5000 x 239 / 4095 = 292 and -100 to -8, clamped to (239, 0). The move
    // to raw 6000 clamps to that same point, so no touch_move is told for it.
    const std::string touches = write_file(dir, "touch.txt",
                                           "10 5000 -100 down\n20 6000 0 move\n30 6000 0 up\n40 unplug\n");
    // A timeout of -1 waits without limit, so only the unplug can end this run: "ended" in the
    // output proves that it did.
    const ProgramRun run = run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir,
                                              {"--touch", "/dev/input/event0", "--timeout", "-1"},
                                              {{"FAKEKERNEL_TOUCH", touches}}, LCD_FAKE_KERNEL_PATH,
                                                     LCD_PRELOAD_FIRST);
    EXPECT_EQ(run.out, "10 touch_down 239 0\n30 touch_up 239 0\nended\n");
    EXPECT_EQ(run.err, "lcd2inch: a touch at (292, -8) lies outside the panel's 240 x 320: clamped to its edge\n"
                       "lcd2inch: the touch device ADS7846 Touchscreen is gone: No such device\n");
}

// Raw readings through a calibration file: the points the transform
// gives, worked out here.
TEST(InputSessions, FakeKernelTouchGoesThroughTheCalibration)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    const std::string dir = fresh_directory("touch-kernel-calibrated");
    // x = 0.06 Y - 12, y = -0.08 X + 330 (a screen turned against the glass).
    write_file(dir, "touch.cal", "lcd2inch-calibration 1\n0 0.06 -12 -0.08 0 330\n");
    // The release at raw (0, 0) would transform to (-12, 330), outside the panel. The expected
    // output has it at (216, 90) instead, the last point of the touch.
    const std::string touches = write_file(dir, "touch.txt", "10 1000 600 down\n20 3000 3800 move\n30 0 0 up\n");
    const ProgramRun run = run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir,
                                              {"--touch", "/dev/input/event0", "--calibration", dir + "/touch.cal",
                                               "--timeout", "100"},
                                              {{"FAKEKERNEL_TOUCH", touches}}, LCD_FAKE_KERNEL_PATH,
                                                     LCD_PRELOAD_FIRST);
    // (0.06 x 600 - 12, -0.08 x 1000 + 330) = (24, 250); (216, 90).
    EXPECT_EQ(run.out, "10 touch_down 24 250\n20 touch_move 216 90\n30 touch_up 216 90\nquiet\n") << run.err;
}

// Each coordinate is clamped by itself: (-5, 400) becomes (0, 319), and (300, 10) keeps its y and
// becomes (239, 10). The second point is outside too, yet only the first is reported.
TEST(InputSessions, TouchOutsideThePanelIsClampedAndSaidOnce)
{
    const std::string dir = fresh_directory("clamp");
    const ProgramRun run = run_standin(dir, "10 touch -5 400 down\n20 touch 300 10 move\n30 touch 300 10 up\n",
                                       {"--touch", "script", "--timeout", "100"});
    EXPECT_EQ(run.out, "10 touch_down 0 319\n20 touch_move 239 10\n30 touch_up 239 10\nquiet\n");
    EXPECT_EQ(run.err, "lcd2inch: a touch at (-5, 400) lies outside the panel's 240 x 320: clamped to its edge\n");
}

// The key is held when the input goes at 150. The release scripted for 200 is not played, and no
// key_up is made up in its place, so a program can be left with a key that it last saw down.
TEST(InputSessions, UnpluggedInputIsSaidOnceAndEndsTheWait)
{
    const std::string dir = fresh_directory("unplug");
    const ProgramRun run = run_standin(dir, "100 key up down\n150 unplug\n200 key up up\n",
                                       with(key_arguments(), {"--timeout", "-1"}));
    const std::string input = dir + "/input.txt";
    EXPECT_EQ(run.out, "105 key_down up\nended\n");
    EXPECT_EQ(run.err, "lcd2inch: LCDSIM_INPUT " + input + ": the input was unplugged at 150 ms (No such device)\n");
}

// The same session on the Linux board: the held key gets no key_up here either, and only the
// message differs, naming the chip in place of the script.
TEST(InputSessions, UnpluggedChipIsSaidOnceAndEndsTheWait)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const std::string dir = fresh_directory("unplug-kernel");
    const ProgramRun run = run_kernel(dir, "100 line 6 0\n150 unplug\n200 line 6 1\n",
                                      with(key_arguments(), {"--timeout", "-1"}));
    EXPECT_EQ(run.out, "105 key_down up\nended\n");
    EXPECT_EQ(run.err, "lcd2inch: the keys' lines of /dev/gpiochip0 (pinctrl-bcm2711) are gone: No such device\n");
}

// The bad line comes fourth, after a comment, a blank line and a good event, so the number must
// count every line of the file. The script is refused when the Input is opened: the good event
// before it is not printed.
TEST(InputSessions, MalformedScriptLinesAreRefusedWithTheirNumber)
{
    // "1.2345" is refused although BOUNCES uses "100.5", so fractions are accepted only up to some
    // length. The last case is well formed by itself and fails only because 5 comes after 10.
    const struct {
        const char *line;
        const char *why;
    } cases[] = {
        {"ten key up down", "\"ten\" is not a time in ms"},
        {"-5 key up down", "\"-5\" is not a time in ms"},
        {"1.2345 key up down", "\"1.2345\" is not a time in ms"},
        {"10 key up sideways", "not \"TIME key NAME down|up\", \"TIME touch X Y down|move|up\" or \"TIME unplug\""},
        {"10 touch 1 y down", "\"1 y\" is not a point"},
        {"10 touch 1 999999 down", "\"1 999999\" is not a point"},
        {"10 key up", "not \"TIME key NAME down|up\", \"TIME touch X Y down|move|up\" or \"TIME unplug\""},
        {"5 key up down", "its time is before the line above's"},
    };
    for (const auto &c : cases) {
        const std::string dir = fresh_directory("malformed");
        const std::string script = std::string("# a session\n\n10 key up down\n") + c.line + "\n";
        const ProgramRun run = run_standin(dir, script, key_arguments());
        EXPECT_EQ(run.exit_status, 1) << c.line;
        EXPECT_EQ(run.err, "input_events: LCDSIM_INPUT " + dir + "/input.txt line 4: " + c.why + "\n") << c.line;
        EXPECT_EQ(run.out, "");
    }
}

TEST(InputSessions, LineHeldByAnotherConsumerIsRefusedNamingIt)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const std::string dir = fresh_directory("busy");
    // Line 8 is spi0's CE0, which the SPI controller holds.
    const ProgramRun run = run_kernel(dir, "", {"up=6", "select=8"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "input_events: cannot have the key \"select\" (GPIO 8 of /dev/gpiochip0 (pinctrl-bcm2711)): "
                       "Device or resource busy, held by \"spi0 CS0\"\n");
}

// A million events through the stand-in's script, played as they are
// read: the program's peak resident size stays below the script's own
// size, which keeping it would take at least.
TEST(InputSessions, MillionEventScriptPlaysInBoundedMemory)
{
    const std::string dir = fresh_directory("million");
    const std::string path = dir + "/input.txt";
    {
        // The inner block closes the stream before the program starts; otherwise the end of the
        // script could still be in the buffer. The last pair has i = 499999, giving times 9999980
        // and 9999990.
        std::ofstream out(path);
        for (int i = 0; i < 500000; ++i)
            out << i * 20 << " key up down\n" << i * 20 + 10 << " key up up\n";
    }
    // Without a debounce each event is told at its scripted time, so the lines checked below can
    // be worked out from i alone.
    const ProgramRun run = run_program(LCD_INPUT_EVENTS_STANDIN, dir,
                                       {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "off"}, {"LCDSIM_INPUT", path}},
                                       {"up=6", "--debounce", "0", "--timeout", "1000", "--peak-memory"});
    const std::vector<std::string> out = lines_of(run.out);
    // A million events and the closing "quiet", which shows that none was dropped or told twice on
    // the way.
    ASSERT_EQ(out.size(), 1000001u) << run.err;
    EXPECT_EQ(out[999998], "9999980 key_down up");
    EXPECT_EQ(out[999999], "9999990 key_up up");
    long peak_kb = 0;
    // The peak must be the first thing on standard error, so a warning printed before it fails the
    // test here.
    ASSERT_EQ(std::sscanf(run.err.c_str(), "peak %ld kB", &peak_kb), 1) << run.err;
    // Skips only the comparison of sizes. The events were already checked above, so a sanitized
    // build still tests that all of them are played.
    if (!measured_memory_is_the_programs())
        GTEST_SKIP() << "a sanitizer's or an emulator's memory is not the program's: the peak says nothing of the script";
    // Opened at its end, the stream's position is the file's size, about 19 MB. The peak is in kB
    // and is brought to bytes for the comparison.
    std::ifstream script(path, std::ios::ate);
    EXPECT_LT(peak_kb * 1024, long(script.tellg()));
}

}  // namespace
