// The host's half of the real-kernel stage: reads the records the guest
// left on its virtio disk, decodes the trace of the GPIO lines into the
// bytes each chip select carried (trace.h), feeds them through the
// stand-in's own panel model and holds the result against the expected
// wire and the golden frames; the input steps' events against the fake
// kernel's for the same sessions. Prints one line a check; on a failure the
// first differing byte or pixel, and the guest's kernel log.
//   realkernel_check RECORDS_IMAGE CONSOLE_LOG WORK_DIR RECORDED_TABLE [COMMAND_STEPS]
//   realkernel_check --panels FIRMWARE_DIR   (the extra panels, for run.sh)
//   realkernel_check --pictures DIR          (the command's pictures, for run.sh)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "realkernel/pattern.h"
#include "realkernel/records.h"
#include "realkernel/trace.h"
#include "lcd2inch/model.hpp"
#include "standin/controller.h"
#include "standin/standin.h"
#include "support/golden.h"
#include "support/kernel_firmware.h"
#include "support/panel_wire.h"
#include "support/png_io.h"
#ifdef LCD_REALKERNEL_PICTURES
#include "pictures/picture_maker.h"
#endif

namespace {

using namespace realkernel;

using Records = std::map<std::string, std::string>;

bool read_records(const std::string &path, Records &records, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::size_t at = 0;
    for (;;) {
        uint8_t header[RECORD_HEADER];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char *>(header), sizeof header)) {
            error = "the records end without an end record (the guest stopped early)";
            return false;
        }
        std::string name;
        uint64_t length = 0;
        if (!read_record_header(header, name, length)) {
            error = "no record at byte " + std::to_string(at) + " (the guest stopped early)";
            return false;
        }
        if (name == "end")
            return true;
        std::string data(std::size_t(length), '\0');
        if (length && !in.read(&data[0], std::streamsize(length))) {
            error = "the record " + name + " is cut short";
            return false;
        }
        records[name] = std::move(data);
        at += record_aligned(RECORD_HEADER + std::size_t(length));
    }
}

class Checks {
public:
    Checks(const std::string &console, const std::string &work) : console_(console), work_(work) {}

    void pass(const std::string &what) { std::printf("real-kernel: ok    %s\n", what.c_str()); }
    void fail(const std::string &what)
    {
        std::printf("real-kernel: FAIL  %s\n", what.c_str());
        ++failures_;
    }
    void expect(bool ok, const std::string &what, const std::string &why = "")
    {
        if (ok)
            pass(what);
        else
            fail(what + (why.empty() ? "" : ": " + why));
    }
    const std::string &work() const { return work_; }
    int finish()
    {
        if (failures_) {
            std::fflush(stdout);
            std::fprintf(stderr, "real-kernel: %d check(s) failed; the guest's kernel log:\n", failures_);
            std::ifstream log(console_);
            std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        }
        return failures_ ? 1 : 0;
    }
    void expect_picture(const RgbImage &actual, const RgbImage &golden, const std::string &golden_path,
                        const std::string &label, const std::string &what)
    {
        const std::string difference = picture_difference(actual, golden, golden_path, work_, label);
        expect(difference.empty(), what, difference);
    }

private:
    std::string console_, work_;
    int failures_ = 0;
};

bool decode(const Records &records, const std::string &trace_name, const Wire_lines &lines,
            std::vector<Wire_item> &items, unsigned long &broken, std::string &error)
{
    Layout layout;
    error = read_layout(records.at("header_page"), records.at("format"), layout);
    if (!error.empty())
        return false;
    const long base = chip_base(records.at("gpio"), "lcd2inch-sim");
    if (base < 0) {
        error = "the guest's GPIO table names no lcd2inch-sim chip";
        return false;
    }
    const auto trace = records.find(trace_name);
    if (trace == records.end()) {
        error = "no record " + trace_name;
        return false;
    }
    const std::size_t page = 4096;
    Wire_decoder decoder(unsigned(base), lines);
    const std::string &pages = trace->second;
    for (std::size_t at = 0; at + page <= pages.size(); at += page) {
        std::vector<Gpio_event> events;
        if (!page_events(reinterpret_cast<const uint8_t *>(pages.data() + at), page, layout, events, error))
            return false;
        for (const Gpio_event &e : events)
            decoder.take(e, items);
    }
    broken = decoder.broken_bytes();
    return true;
}

std::string step_text(bool dc, uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "%c:%02X", dc ? 'D' : 'C', byte);
    return text;
}

// The first `expected.size()` bytes of `wire` against `expected`: "" or
// the first difference.
std::string first_difference(const std::vector<std::pair<bool, uint8_t>> &wire,
                             const std::vector<std::pair<bool, uint8_t>> &expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i >= wire.size())
            return "the wire ends after " + std::to_string(i) + " bytes, " + std::to_string(expected.size()) +
                   " expected";
        if (wire[i] != expected[i])
            return "byte " + std::to_string(i) + " is " + step_text(wire[i].first, wire[i].second) + ", " +
                   step_text(expected[i].first, expected[i].second) + " expected";
    }
    return "";
}

std::vector<std::pair<bool, uint8_t>> wire_bytes(const WireSteps &steps)
{
    std::vector<std::pair<bool, uint8_t>> bytes;
    for (const WireStep &step : steps) {
        bytes.push_back({false, step.command});
        for (uint8_t parameter : step.parameters)
            bytes.push_back({true, parameter});
    }
    return bytes;
}

// The trace's time passing on the panel model's clock, in whole
// milliseconds.
struct Panel_clock {
    uint64_t last_ns = 0, left_ns = 0;
    void pass(standin::Controller &panel, uint64_t ns)
    {
        if (last_ns && ns > last_ns)
            left_ns += ns - last_ns;
        last_ns = ns;
        panel.pass_time(left_ns / 1000000);
        left_ns %= 1000000;
    }
};

RgbImage as_image(const standin::Picture &picture) { return RgbImage{picture.width, picture.height, picture.rgb}; }

// The demo's module on CE0 as the wire drove it, through the panel model.
struct Module_run {
    std::vector<std::pair<bool, uint8_t>> wire;  // CE0's bytes, DC-tagged
    bool reset_pulsed = false;   // low, then high, before the first byte
    bool backlight_lit = false;
    std::vector<standin::Picture> frames;  // the glass at each whole frame's last pixel
    standin::Picture glass;                // at the wire's end
    unsigned long misuses = 0;
};

Module_run play_on_model(const std::vector<Wire_item> &items)
{
    const Wire_lines lines;
    Module_run run;
    standin::Controller panel;
    Panel_clock clock;
    bool rst = true, reset_low_seen = false;
    constexpr uint64_t FRAME_PIXELS = 240 * 320;
    for (const Wire_item &item : items) {
        if (item.kind == Wire_item::Level) {
            if (item.line == lines.rst) {
                rst = item.high;
                if (!rst && run.wire.empty())
                    reset_low_seen = true;
                if (rst && reset_low_seen && run.wire.empty())
                    run.reset_pulsed = true;
                panel.set_lines(true, false, rst);
            }
            if (item.line == lines.bl && item.high)
                run.backlight_lit = true;
            continue;
        }
        if (item.chip_select != 0)
            continue;
        run.wire.push_back({item.dc, item.byte});
        clock.pass(panel, item.ns);
        panel.take(item.byte, false, item.dc, rst);
        if (panel.pixels_stored() == FRAME_PIXELS * (run.frames.size() + 1))
            run.frames.push_back(standin::glass_of(panel, standin::View::Canvas));
    }
    run.glass = standin::glass_of(panel, standin::View::Canvas);
    run.misuses = panel.misuse_total();
    return run;
}

// A program powering the demo's module up: the reset pulse, the
// backlight, the power-up and the first window as expected.
void check_power_up(const Module_run &run, Checks &checks, const std::string &label)
{
    checks.expect(run.reset_pulsed, label + ": reset pulsed low, then high, before the first byte");
    checks.expect(run.backlight_lit, label + ": the backlight line lit");
    const std::string power_up = first_difference(run.wire, wire_bytes(PANEL_POWER_UP + PANEL_WHOLE_WINDOW));
    checks.expect(power_up.empty(), label + ": the power-up and the first window as expected", power_up);
}

// The demo on the Linux board: its power-up, the reset pulse before it,
// the backlight, and its first two frames through the panel model.
void check_demo(const Records &records, Checks &checks)
{
    const auto status = records.find("demo-status");
    if (status == records.end()) {
        checks.fail("demo: the guest ran no demo");
        return;
    }
    checks.expect(status->second == "stopped after frame 2", "demo: stopped once the trace held frame 2",
                  status->second);
    const std::string &errors = records.at("demo-output");
    checks.expect(errors.find("linuxboard:") == std::string::npos, "demo: the Linux board said nothing",
                  errors);
    std::vector<Wire_item> items;
    unsigned long broken = 0;
    std::string error;
    if (!decode(records, "demo-trace", Wire_lines{}, items, broken, error)) {
        checks.fail("demo: trace decoded: " + error);
        return;
    }
    checks.expect(broken == 0, "demo: every byte whole within its chip select",
                  std::to_string(broken) + " bytes cut short");

    const Module_run run = play_on_model(items);
    const std::vector<standin::Picture> &frames = run.frames;
    check_power_up(run, checks, "demo");
    const char *goldens[] = {"scene.png", "picture.png"};
    for (std::size_t n = 0; n < 2; ++n) {
        const std::string what = "demo: frame " + std::to_string(n + 1) + " equals " + goldens[n];
        if (n >= frames.size()) {
            checks.fail(what + ": the wire holds " + std::to_string(frames.size()) + " frames");
            continue;
        }
        RgbImage golden;
        if (!read_golden(goldens[n], golden, error)) {
            checks.fail(what + ": " + error);
            continue;
        }
        checks.expect_picture(as_image(frames[n]), golden, golden_path(goldens[n]), "demo-frame-" + std::to_string(n + 1), what);
    }
    checks.expect(run.misuses == 0, "demo: the panel model saw no misuse", std::to_string(run.misuses) + " misuses");
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// panel-mipi-dbi on CE1 with the committed firmware file: after the last
// reset pulse the driver's 0x01, then the file's commands in order, each
// delay of the file at least kept before the command after it, then the
// whole frame, whose pixels through the panel model are the pattern.
// A module on a chip select under panel-mipi-dbi: its chip select, its
// row of the table of modules, its firmware file, its lines.
struct Panel {
    int chip_select;
    const lcd2inch::Model *model;
    std::string firmware;
    unsigned dc, rst;
};

void check_firmware(const Records &records, Checks &checks, const Panel &panel_wiring, const Wire_lines &lines)
{
    const std::string &firmware_name = panel_wiring.firmware;
    const std::string label = "firmware " + firmware_name + " (CS " + std::to_string(panel_wiring.chip_select) + ")";
    const auto status = records.find("firmware-status");
    if (status == records.end()) {
        checks.fail(label + ": the guest made no modeset");
        return;
    }
    const std::string &output = records.at("firmware-output");
    const std::string set_line = "spi0." + std::to_string(panel_wiring.chip_select) + " " +
                                 std::to_string(panel_wiring.model->width) + "x" +
                                 std::to_string(panel_wiring.model->height) + " set";
    checks.expect(status->second == "ended" && output.find(set_line) != std::string::npos,
                  label + ": the modeset went through", status->second + ": " + output);
    const std::string file = read_file(std::string(LCD_SOURCE_DIR) + "/firmware/" + firmware_name);
    const Checked firmware = check_like_the_kernel(std::vector<uint8_t>(file.begin(), file.end()));
    if (!firmware.refusal.empty()) {
        checks.fail(label + ": read: " + firmware.refusal);
        return;
    }
    std::vector<Wire_item> items;
    unsigned long broken = 0;
    std::string error;
    if (!decode(records, "firmware-trace", lines, items, broken, error)) {
        checks.fail(label + ": trace decoded: " + error);
        return;
    }
    std::size_t start = items.size();
    bool low = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != Wire_item::Level || items[i].line != panel_wiring.rst)
            continue;
        if (!items[i].high)
            low = true;
        else if (low)
            start = i;
    }
    if (start == items.size()) {
        checks.fail(label + ": the trace holds no reset pulse on its reset line");
        return;
    }
    // The expected commands, and after which command (by its index) each
    // of the file's delays comes.
    WireSteps expected = {{0x01, {}}};
    std::vector<std::pair<std::size_t, unsigned>> delays;
    for (const FirmwareCommand &c : firmware.commands) {
        if (c.command == 0x00 && c.parameters.size() == 1)
            delays.push_back({expected.size() - 1, c.parameters[0]});
        else
            expected.push_back({c.command, c.parameters});
    }
    const std::size_t commands = expected.size();
    const lcd2inch::Model &model = *panel_wiring.model;
    const int width = model.width, height = model.height;
    const int x0 = model.offsets[0].x, y0 = model.offsets[0].y;
    expected = expected + panel_window(x0, x0 + width - 1, y0, y0 + height - 1);

    std::vector<std::pair<bool, uint8_t>> wire;
    std::vector<uint64_t> command_ns;  // each command byte's time
    std::vector<uint64_t> last_byte_ns;  // each command's last byte's time
    standin::Controller panel(model);
    panel.set_label(model.name + " on CS " + std::to_string(panel_wiring.chip_select));
    Panel_clock clock;
    for (std::size_t i = start; i < items.size(); ++i) {
        const Wire_item &item = items[i];
        if (item.kind == Wire_item::Level || item.chip_select != panel_wiring.chip_select)
            continue;
        wire.push_back({item.dc, item.byte});
        if (!item.dc) {
            command_ns.push_back(item.ns);
            last_byte_ns.push_back(item.ns);
        } else if (!last_byte_ns.empty()) {
            last_byte_ns.back() = item.ns;
        }
        clock.pass(panel, item.ns);
        panel.take(item.byte, false, item.dc, true);
    }
    const std::string order = first_difference(wire, wire_bytes(expected));
    checks.expect(order.empty(), label + ": after the reset, 0x01 and the file's " + std::to_string(commands - 1) +
                                     " commands in order, then the window", order);
    std::string short_wait;
    for (const auto &delay : delays) {
        const std::size_t before = delay.first;
        if (before + 1 >= command_ns.size())
            continue;
        const uint64_t gap = command_ns[before + 1] - last_byte_ns[before];
        if (gap < uint64_t(delay.second) * 1000000 && short_wait.empty())
            short_wait = "command " + std::to_string(before + 1) + " came " + std::to_string(gap / 1000) +
                         " us after the one before, " + std::to_string(delay.second) + " ms asked";
    }
    checks.expect(short_wait.empty(), label + ": each of the file's " + std::to_string(delays.size()) +
                                          " delays kept at least", short_wait);
    // A round glass shows its bezel outside the circle, whatever was sent.
    std::string pixel;
    for (int y = 0; y < height && pixel.empty(); ++y)
        for (int x = 0; x < width && pixel.empty(); ++x)
            if (!(model.round && panel.glass_rgb(x, y) == standin::Controller::BEZEL) &&
                panel.glass_pixel(x, y) != pattern_pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "glass pixel (%d, %d) is %04X, the pattern's %04X", x, y,
                              panel.glass_pixel(x, y), pattern_pixel(x, y));
                pixel = text;
            }
    checks.expect(pixel.empty(), label + ": the glass shows the dumb buffer's pattern", pixel);
    checks.expect(broken == 0 && panel.misuse_total() == 0, label + ": the panel model saw no misuse",
                  std::to_string(panel.misuse_total()) + " misuses, " + std::to_string(broken) + " bytes cut short");
}

using Table = std::vector<std::pair<std::string, std::string>>;

Table parse_table(const std::string &text)
{
    Table table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            table.push_back({line.substr(0, space), line.substr(space + 1)});
    }
    return table;
}


// The ioctl table: the guest's kernel against the fake kernel set to the
// same controller (spi-gpio) and the same released lines (mainline's),
// case by case; the fake's other controllers printed beside them, from
// their drivers' declarations.
void check_table(const Records &records, Checks &checks, const std::string &recorded_path)
{
    const auto guest = records.find("table");
    if (guest == records.end()) {
        checks.fail("table: the guest ran no ioctl table");
        return;
    }
    const Table kernel = parse_table(guest->second);
    const char *controllers[] = {"spi-gpio", "bcm2835", "designware"};
    std::vector<Table> fakes;
    for (const char *controller : controllers)
        fakes.push_back(parse_table(read_file(checks.work() + "/fake-table-" + controller + ".txt")));
    std::printf("%-40s %-30s %-30s %-30s %s\n", "case", "Linux 6.1 (spi-gpio)", "fake spi-gpio", "fake bcm2835",
                "fake designware");
    std::string differing;
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        std::string column[3];
        for (std::size_t f = 0; f < 3; ++f)
            column[f] = i < fakes[f].size() && fakes[f][i].first == kernel[i].first ? fakes[f][i].second : "(none)";
        const bool same = column[0] == kernel[i].second;
        std::printf("%-40s %-30s %-30s %-30s %s%s\n", kernel[i].first.c_str(), kernel[i].second.c_str(),
                    column[0].c_str(), column[1].c_str(), column[2].c_str(), same ? "" : "   <- differs");
        if (!same && differing.empty())
            differing = kernel[i].first + ": the kernel answers " + kernel[i].second + ", the fake " + column[0];
    }
    checks.expect(!kernel.empty() && kernel.size() == fakes[0].size(),
                  "table: " + std::to_string(kernel.size()) + " cases in the guest, as many on the fake",
                  std::to_string(fakes[0].size()) + " on the fake");
    checks.expect(differing.empty(), "table: the fake kernel answers every case as the real one", differing);
    // The suite holds the fake to these recorded answers without a kernel
    // (RealKernelTable.*); a kernel that answers otherwise shows here
    // first.
    const Table recorded = parse_table(read_file(recorded_path));
    std::string changed;
    for (std::size_t i = 0; i < std::max(recorded.size(), kernel.size()) && changed.empty(); ++i)
        if (i >= recorded.size() || i >= kernel.size() || recorded[i] != kernel[i])
            changed = "case " + std::to_string(i) + ": recorded " +
                      (i < recorded.size() ? recorded[i].first + " " + recorded[i].second : "nothing") + ", now " +
                      (i < kernel.size() ? kernel[i].first + " " + kernel[i].second : "nothing") +
                      " (a kernel that changed: record its table there again)";
    checks.expect(changed.empty(), "table: the kernel's answers are the ones recorded in " + recorded_path, changed);
}

// An events program's lines without their times: the guest's clock is
// the emulator's, the fake kernel's the session's, so that the events'
// order, kinds, names and points are what the two hold in common.
std::string without_times(const std::string &events)
{
    std::istringstream in(events);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        const bool timed = space != std::string::npos && space > 0 &&
                           line.find_first_not_of("0123456789") == space;
        out += (timed ? line.substr(space + 1) : line) + "\n";
    }
    return out;
}

// An input step (`step`: input for the keys on gpio-sim's lines, touch
// for the touches on uinput's screen): the session gives the events the
// same session gives on the fake kernel (WORK_DIR/fake-STEP.txt), and the
// same messages.
void check_events(const Records &records, Checks &checks, const std::string &step)
{
    const auto status = records.find(step + "-status");
    if (status == records.end()) {
        checks.fail(step + ": the guest ran no " + step + " step");
        return;
    }
    checks.expect(status->second == "ended", step + ": the events program ended by itself", status->second);
    const auto output = records.find(step + "-output");
    const auto errors = records.find(step + "-errors");
    if (output == records.end() || errors == records.end())
        return;
    const std::string guest = without_times(output->second);
    const std::string fake = without_times(read_file(checks.work() + "/fake-" + step + ".txt"));
    checks.expect(!fake.empty() && guest == fake,
                  step + ": the session's " + std::to_string(std::count(fake.begin(), fake.end(), '\n')) +
                      " events as on the fake kernel",
                  "the guest's:\n" + guest + "the fake kernel's:\n" + fake);
    const std::string fake_errors = read_file(checks.work() + "/fake-" + step + "-errors.txt");
    checks.expect(errors->second == fake_errors, step + ": the same messages as on the fake kernel",
                  "the guest's \"" + errors->second + "\", the fake kernel's \"" + fake_errors + "\"");
}

// The command's pictures: those of the command's own golden frames, and
// for the change-only push the landscape at the canvas's size and the same
// with one block painted white.
struct Block {
    int x, y, width, height;
};
constexpr Block CHANGED_BLOCK{100, 60, 24, 16};
constexpr int COMMAND_CANVAS_WIDTH = 320, COMMAND_CANVAS_HEIGHT = 240;

#ifdef LCD_REALKERNEL_PICTURES
int write_pictures(const std::string &folder)
{
    fixtures::Rgba changed = fixtures::landscape(COMMAND_CANVAS_WIDTH, COMMAND_CANVAS_HEIGHT);
    for (int y = CHANGED_BLOCK.y; y < CHANGED_BLOCK.y + CHANGED_BLOCK.height; ++y)
        for (int x = CHANGED_BLOCK.x; x < CHANGED_BLOCK.x + CHANGED_BLOCK.width; ++x)
            std::fill_n(&changed.pixels[(std::size_t(y) * std::size_t(changed.width) + std::size_t(x)) * 4], 4, 255);
    const std::pair<const char *, fixtures::Bytes> pictures[] = {
        {"photo.jpg", fixtures::jpeg_of(fixtures::landscape(640, 480))},
        {"portrait.png", fixtures::png_of(fixtures::landscape(300, 500))},
        {"one.png", fixtures::png_of(fixtures::landscape(COMMAND_CANVAS_WIDTH, COMMAND_CANVAS_HEIGHT))},
        {"two.png", fixtures::png_of(changed)},
    };
    for (const auto &picture : pictures)
        if (picture.second.empty() || !fixtures::write_bytes(folder + "/" + picture.first, picture.second)) {
            std::fprintf(stderr, "realkernel_check: %s/%s could not be written\n", folder.c_str(), picture.first);
            return 1;
        }
    return 0;
}
#endif

struct Command_step {
    std::string name, expected;
};

std::vector<Command_step> read_command_steps(const std::string &path)
{
    std::vector<Command_step> steps;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
        if (second != std::string::npos)
            steps.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1)});
    }
    return steps;
}

// A push's window, from the CASET and RASET before its RAMWR, and the
// pixel bytes after it.
struct Push {
    int columns = 0, rows = 0;
    std::size_t bytes = 0;
};

std::vector<Push> pushes_of(const std::vector<std::pair<bool, uint8_t>> &wire)
{
    std::vector<Push> pushes;
    int columns = 0, rows = 0;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (wire[i].first)
            continue;
        const uint8_t command = wire[i].second;
        if ((command == 0x2A || command == 0x2B) && i + 4 < wire.size()) {
            const int span = (wire[i + 3].second << 8 | wire[i + 4].second) - (wire[i + 1].second << 8 | wire[i + 2].second) + 1;
            (command == 0x2A ? columns : rows) = span;
        } else if (command == 0x2C) {
            Push push{columns, rows, 0};
            for (std::size_t j = i + 1; j < wire.size() && wire[j].first; ++j)
                ++push.bytes;
            pushes.push_back(push);
        }
    }
    return pushes;
}

// The command on the Linux board, run after run as the steps file gives
// them: each ended well and said nothing, powered the module up as the
// demo does, and left the glass its golden frame or the host's stand-in
// shows; the change-only push sent only the changed block's window.
void check_command(const Records &records, Checks &checks, const std::string &steps_path)
{
    const std::vector<Command_step> steps = read_command_steps(steps_path);
    checks.expect(!steps.empty(), "command: the steps file names runs", steps_path);
    for (const Command_step &step : steps) {
        const std::string label = "command " + step.name;
        const auto status = records.find("command-" + step.name + "-status");
        if (status == records.end()) {
            checks.fail(label + ": the guest did not run it");
            continue;
        }
        const std::string &output = records.at("command-" + step.name + "-output");
        checks.expect(status->second == "ended" && output.empty(), label + ": ended with status 0 and said nothing",
                      status->second + ": \"" + output + "\"");
        std::vector<Wire_item> items;
        unsigned long broken = 0;
        std::string error;
        if (!decode(records, "command-" + step.name + "-trace", Wire_lines{}, items, broken, error)) {
            checks.fail(label + ": trace decoded: " + error);
            continue;
        }
        const Module_run run = play_on_model(items);
        check_power_up(run, checks, label);
        checks.expect(broken == 0 && run.misuses == 0, label + ": the panel model saw no misuse",
                      std::to_string(run.misuses) + " misuses, " + std::to_string(broken) + " bytes cut short");
        const bool host = step.expected == "host";
        const std::string expected_path =
            host ? checks.work() + "/host-" + step.name + ".png" : golden_path(step.expected);
        RgbImage expected;
        if (!read_png(expected_path, expected, error)) {
            checks.fail(label + ": " + error);
            continue;
        }
        checks.expect_picture(as_image(run.glass), expected, expected_path, "command-" + step.name,
                              label + ": the glass equals " +
                                  (host ? "the host's stand-in after the same runs" : step.expected));
        if (step.name != "changes")
            continue;
        const std::vector<Push> pushes = pushes_of(run.wire);
        const Block &b = CHANGED_BLOCK;
        const bool block_window = pushes.size() == 2 &&
                                  ((pushes[1].columns == b.width && pushes[1].rows == b.height) ||
                                   (pushes[1].columns == b.height && pushes[1].rows == b.width)) &&
                                  pushes[1].bytes == std::size_t(b.width * b.height * 2);
        std::string seen;
        for (const Push &p : pushes)
            seen += " " + std::to_string(p.columns) + "x" + std::to_string(p.rows) + " (" + std::to_string(p.bytes) +
                    " bytes)";
        checks.expect(block_window,
                      label + ": the second push sent only the changed " + std::to_string(b.width) + " x " +
                          std::to_string(b.height) + " block's window",
                      "the pushes:" + seen);
    }
}

// The lines the guest's device tree wires and the trace is read on are
// the README's wiring table's BCM numbers.
void check_wiring(Checks &checks)
{
    const Wire_lines lines;
    const std::pair<const char *, unsigned> rows[] = {
        {"| chip select (CS) |", lines.ce0},
        {"| reset (RST) |", lines.rst},
        {"| data/command (DC) |", lines.dc},
        {"| backlight (BL) |", lines.bl},
        {"| a second module's chip select (CE1) |", lines.ce1},
        {"| its reset |", lines.ce1_rst},
        {"| its data/command |", lines.ce1_dc},
        {"| its backlight |", lines.ce1_bl},
        {"| data in (DIN, MOSI) |", lines.mosi},
        {"| clock (CLK, SCLK) |", lines.sclk},
    };
    std::ifstream readme(std::string(LCD_SOURCE_DIR) + "/README.md");
    std::map<std::string, long> bcm;
    for (std::string line; std::getline(readme, line);)
        for (const auto &row : rows)
            if (line.rfind(row.first, 0) == 0) {
                // | label | wiringPi | BCM | pin |: the BCM column's number
                std::size_t at = line.find('|', std::strlen(row.first));
                bcm[row.first] = at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 1, nullptr, 10);
            }
    std::string differing;
    for (const auto &row : rows) {
        const auto found = bcm.find(row.first);
        if (found == bcm.end() || found->second != long(row.second)) {
            differing = std::string(row.first) + " " +
                        (found == bcm.end() ? "not in the README" : "BCM " + std::to_string(found->second)) +
                        ", traced on " + std::to_string(row.second);
            break;
        }
    }
    checks.expect(differing.empty(), "wiring: the lines traced are the README's BCM lines", differing);
}

// Lines of the simulated bank no other part of the guest takes, for the
// extra panels' chip selects, data/command and reset lines.
const unsigned FREE_LINES[] = {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                               45, 46, 47, 48, 49, 50, 51, 52, 53, 0,  1,  2,  3,  4,  13, 14, 15, 16};
constexpr int FIRST_EXTRA_SELECT = 2;

// Every row of the table of modules with 16-bit pixels and a committed
// firmware file, each on a chip select of its own from CS 2.
std::vector<Panel> extra_panels(const std::string &firmware_dir)
{
    std::vector<Panel> panels;
    std::size_t next_line = 0;
    for (const lcd2inch::Model &model : lcd2inch::models()) {
        const std::string file = model.name + ".bin";
        if (model.wire != lcd2inch::Wire_pixels::rgb565 || !std::ifstream(firmware_dir + "/" + file))
            continue;
        if (next_line + 3 > sizeof FREE_LINES / sizeof FREE_LINES[0])
            break;
        panels.push_back({FIRST_EXTRA_SELECT + int(panels.size()), &model, file, FREE_LINES[next_line + 1],
                          FREE_LINES[next_line + 2]});
        next_line += 3;
    }
    return panels;
}

// "CS NAME WIDTH HEIGHT X_OFFSET Y_OFFSET CS_LINE DC_LINE RESET_LINE", one a
// panel, for the device tree.
void print_panels(const std::string &firmware_dir)
{
    std::size_t n = 0;
    for (const Panel &p : extra_panels(firmware_dir)) {
        std::printf("%d %s %u %u %u %u %u %u %u\n", p.chip_select, p.model->name.c_str(), p.model->width,
                    p.model->height, p.model->offsets[0].x, p.model->offsets[0].y, FREE_LINES[3 * n], p.dc, p.rst);
        ++n;
    }
}

// The panels the device tree was given, as print_panels wrote them.
std::vector<Panel> read_panels(const std::string &path, Wire_lines &lines)
{
    std::vector<Panel> panels;
    std::ifstream in(path);
    int cs;
    std::string name;
    unsigned width, height, x, y, cs_line, dc, rst;
    while (in >> cs >> name >> width >> height >> x >> y >> cs_line >> dc >> rst) {
        const lcd2inch::Model *model = lcd2inch::find_model(name);
        if (!model)
            continue;
        panels.push_back({cs, model, name + ".bin", dc, rst});
        lines.extra.push_back({cs_line, dc});
    }
    return panels;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--panels") {
        print_panels(argv[2]);
        return 0;
    }
#ifdef LCD_REALKERNEL_PICTURES
    if (argc == 3 && std::string(argv[1]) == "--pictures")
        return write_pictures(argv[2]);
#endif
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: realkernel_check RECORDS_IMAGE CONSOLE_LOG WORK_DIR RECORDED_TABLE [COMMAND_STEPS]\n"
                             "       realkernel_check --panels FIRMWARE_DIR\n"
                             "       realkernel_check --pictures DIR\n");
        return 2;
    }
    Checks checks(argv[2], argv[3]);
    Records records;
    std::string error;
    if (!read_records(argv[1], records, error)) {
        checks.fail("the guest's records: " + error);
        return checks.finish();
    }
    check_wiring(checks);
    check_demo(records, checks);
    if (argc == 6)
        check_command(records, checks, argv[5]);
    Wire_lines lines;
    const std::vector<Panel> extra = read_panels(checks.work() + "/panels.txt", lines);
    const Panel lcd_2inch{1, &lcd2inch::default_model(), "lcd-2inch.bin", lines.ce1_dc, lines.ce1_rst};
    check_firmware(records, checks, lcd_2inch, lines);
    for (const Panel &panel : extra)
        check_firmware(records, checks, panel, lines);
    check_table(records, checks, argv[4]);
    check_events(records, checks, "input");
    // Touch where the stage played it on the fake kernel (the 64-bit
    // guest), at each rotation.
    for (int rotation = 0; rotation < 4; ++rotation)
        if (std::ifstream(checks.work() + "/fake-touch-rotation-" + std::to_string(rotation) + ".txt"))
            check_events(records, checks, "touch-rotation-" + std::to_string(rotation));
    if (std::ifstream(checks.work() + "/fake-touch-unplug.txt"))
        check_events(records, checks, "touch-unplug");
    return checks.finish();
}
