/*
 * Turns environment strings into Settings and weeds out output paths that clash or name the wrong
 * kind of thing. parse_settings takes LCD_PANEL first, then runs each LCDSIM_ entry through the
 * ENTRIES table; what it cannot use goes into s.problems and, unless it is a look or an unknown
 * name, sets stop_before_start. refuse_unsafe_outputs works on the filled Settings and clears the
 * path of each output it refuses, and second_module_outputs derives the "-ce1" paths from those it
 * is given. Throughout, an empty path means no output, and two paths are one file when
 * file_identity gives them the same text.
 */
#include "standin/settings.h"
#include "lcd_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "lcd2inch/model_file.hpp"
#include "standin/controller.h"
#include "standin/output_file.h"
#include "standin/report.h"

extern char **environ;

namespace standin {
namespace {

// An array rather than a pointer, so that sizeof PREFIX - 1 is its length, 7, in parse_settings.
const char PREFIX[] = "LCDSIM_";

bool parse_count(const std::string &text, uint64_t &out)
{
    // strtoull would take leading blanks and signs, and turn "-1" into a huge number, so anything
    // but digits is refused beforehand. On failure `out` keeps its value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would refuse a good number.
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    out = n;
    return true;
}

bool parse_span(const std::string &text, VcdSpan &out)
{
    if (text == "setup" || text == "all") {
        out = {text == "setup" ? VcdSpan::Setup : VcdSpan::All, 0};
        return true;
    }
    const std::size_t colon = text.find(':');
    // "frames:3" splits at 6 into "frames" and 3. Without a colon `kind` is the whole text, and
    // the test for npos below comes first, so colon + 1 is not used then. A count of 0, as in
    // "bytes:0", is refused.
    const std::string kind = text.substr(0, colon);
    uint64_t n = 0;
    if (colon == std::string::npos || (kind != "frames" && kind != "bytes") ||
        !parse_count(text.substr(colon + 1), n) || n == 0)
        return false;
    out = {kind == "frames" ? VcdSpan::Frames : VcdSpan::Bytes, n};
    return true;
}

// A file or folder to write, or "off" for none. Whether the path may be
// written is looked at when the outputs open (refuse_unsafe_outputs).
bool read_path(const std::string &value, std::string &out)
{
    // An empty value counts as not understood, which for these settings stops the program; "off"
    // is the way to ask for no output.
    if (value.empty())
        return false;
    out = value == "off" ? "" : value;
    return true;
}

bool read_limit(const std::string &value, uint64_t least, uint64_t &out)
{
    uint64_t n = 0;
    if (!parse_count(value, n) || n < least)
        return false;
    out = n;
    return true;
}

// Why `name` names no module the stand-in can attach, or "".
std::string module_refusal(const std::string &name)
{
    const lcd2inch::Model *row = lcd2inch::find_model(name);
    if (!row)
        return "no module has that name; the modules: " + lcd2inch::model_names();
    return module_problem(*row);
}

bool read_module(const std::string &name, lcd2inch::Model &out)
{
    if (!module_refusal(name).empty())
        return false;
    // An empty refusal means that find_model found a row for this name, so the pointer is not null
    // here.
    out = *lcd2inch::find_model(name);
    return true;
}

// A module of a model file (LCDSIM_MODULE_FILE, LCDSIM_MODULE_FILE_CE1),
// read as a program reads it; a file that cannot be had is refused with
// its line, so that a run never shows another module than the one asked
// for.
bool read_module_file(const std::string &path, lcd2inch::Model &out)
{
    lcd2inch::Result<lcd2inch::Model> read = lcd2inch::read_model_file(path);
    if (!read || !module_problem(read.value()).empty())
        return false;
    out = std::move(read).value();
    return true;
}

std::string module_file_refusal(const std::string &path)
{
    // Reads the file a second time, only to word the message after read_module_file has returned
    // false. The reason is the reader's own or, when the file reads well, module_problem's.
    const lcd2inch::Result<lcd2inch::Model> read = lcd2inch::read_model_file(path);
    return read ? module_problem(read.value()) : read.error().reason;
}

// Each setting: its name after the prefix, how its value lands in
// Settings (false when the value makes no sense), and whether it only
// chooses a look. A look not understood keeps its default; any other
// setting not understood stops the program before it starts, since the
// run would not be the one asked for (bounded, faulty, written where said,
// on the module asked for). `why`, when there is one, says what was wrong
// with the value.
struct Entry {
    const char *name;
    // A plain function pointer, so the lambdas in ENTRIES can capture nothing and reach the run's
    // state only through `s`.
    bool (*apply)(const std::string &value, Settings &s);
    bool look = false;
    std::string (*why)(const std::string &value) = nullptr;
};

const Entry ENTRIES[] = {
    {"PNG", [](const std::string &v, Settings &s) { return read_path(v, s.png); }},
    {"FRAMES", [](const std::string &v, Settings &s) { return read_path(v, s.frames); }},
    {"RECORD", [](const std::string &v, Settings &s) { return read_path(v, s.record); }},
    {"VCD", [](const std::string &v, Settings &s) { return read_path(v, s.vcd); }},
    {"INPUT", [](const std::string &v, Settings &s) { return read_path(v, s.input); }},
    {"VIEW", [](const std::string &v, Settings &s) {
         if (v != "canvas" && v != "native")
             return false;
         s.view = v == "canvas" ? View::Canvas : View::Native;
         return true;
     }, true},
    {"VIRTUAL_TIME", [](const std::string &v, Settings &s) {
         if (v != "0" && v != "1")
             return false;
         s.virtual_time = v == "1";
         return true;
     }},
    {"PACE", [](const std::string &v, Settings &s) {
         if (v != "0" && v != "1")
             return false;
         s.paced_wire = v == "1";
         return true;
     }},
    {"STOP_AFTER", [](const std::string &v, Settings &s) { return parse_count(v, s.stop_after); }},
    {"RECORD_LIMIT", [](const std::string &v, Settings &s) {
         uint64_t n = 0;
         // Matters where size_t is narrower than 64 bits: with 32 bits, 4294967296 would be cut to
         // a limit of 0.
         if (!read_limit(v, 0, n) || n > SIZE_MAX)
             return false;
         s.record_limit = std::size_t(n);
         return true;
     }},
    {"WINDOW", [](const std::string &v, Settings &s) {
         static const struct {
             const char *name;
             WindowMode mode;
         } modes[] = {{"off", WindowMode::Off}, {"on", WindowMode::On}, {"auto", WindowMode::Auto}};
         for (const auto &m : modes)
             if (v == m.name) {
                 s.window = m.mode;
                 return true;
             }
         return false;
     }, true},
    {"SCALE", [](const std::string &v, Settings &s) {
         uint64_t n = 0;
         // The range is tested on the 64-bit number, before the cast to int could change it.
         if (!parse_count(v, n) || n < 1 || n > MAX_SCALE)
             return false;
         s.scale = int(n);
         return true;
     }, true},
    {"VCD_SPAN", [](const std::string &v, Settings &s) { return parse_span(v, s.vcd_span); }},
    {"VCD_LIMIT", [](const std::string &v, Settings &s) { return read_limit(v, MIN_VCD_LIMIT, s.vcd_limit); }},
    {"CHIP_SELECT", [](const std::string &v, Settings &s) {
         if (v != "program" && v != "transfer")
             return false;
         s.cs_follows_transfer = v == "transfer";
         return true;
     }},
    {"MODULE", [](const std::string &v, Settings &s) { return read_module(v, s.modules[0]); }, false,
     module_refusal},
    {"MODULE_CE1", [](const std::string &v, Settings &s) { return read_module(v, s.modules[1]); }, false,
     module_refusal},
    {"MODULE_FILE", [](const std::string &v, Settings &s) { return read_module_file(v, s.modules[0]); }, false,
     module_file_refusal},
    {"MODULE_FILE_CE1", [](const std::string &v, Settings &s) { return read_module_file(v, s.modules[1]); },
     false, module_file_refusal},
    {"FAIL", [](const std::string &v, Settings &s) {
         // A list such as "setup,transfer"; empty items are passed over, so a trailing comma does
         // no harm. An unknown item makes the whole setting fail, though the flags of the other
         // items are set all the same.
         std::istringstream items(v);
         std::string item;
         bool ok = true;
         while (std::getline(items, item, ',')) {
             if (item == "setup")
                 s.fail_setup = true;
             else if (item == "transfer")
                 s.fail_transfers = true;
             else if (item == "setup-exit")
                 s.fail_setup_exit = true;
             else if (item == "spi-open")
                 s.fail_spi_open = true;
             else if (!item.empty())
                 ok = false;
         }
         return ok;
     }},
};

void problem(Settings &s, const std::string &text)
{
    s.problems.push_back(text);
    say("%s", text.c_str());  // once a run: never rate-limited
}

}  // namespace

Settings parse_settings(const std::vector<std::string> &environment)
{
    Settings s;
    // LCD_PANEL first: LCDSIM_MODULE, wherever it stands, wins over it.
    const std::string panel = "LCD_PANEL=";
    for (const std::string &entry : environment) {
        // An empty LCD_PANEL counts as unset: it is skipped without a message, unlike an empty
        // LCDSIM_MODULE.
        if (entry.compare(0, panel.size(), panel) != 0 || entry.size() == panel.size())
            continue;
        const std::string name = entry.substr(panel.size());
        lcd2inch::Model row;
        if (read_module(name, row)) {
            // Sets every module slot. LCDSIM_MODULE and LCDSIM_MODULE_CE1 then each replace one
            // slot in the second pass.
            s.modules.fill(row);
        } else {
            problem(s, entry + " is not understood (" + module_refusal(name) +
                           "): the program is stopped before it starts");
            s.stop_before_start = true;
        }
    }
    // Entries are applied in the order of the environment, so where two of them set the same
    // member, as MODULE and MODULE_FILE do, the later one stands.
    for (const std::string &entry : environment) {
        if (entry.compare(0, sizeof PREFIX - 1, PREFIX) != 0)
            continue;
        const std::size_t equals = entry.find('=');
        // In "LCDSIM_PNG=a.png" the equals sign is at 10, so the name is 10 - 7 = 3 characters
        // from position 7. Without an equals sign the length is still huge and substr stops at the
        // end; the value is then empty.
        const std::string name = entry.substr(sizeof PREFIX - 1, equals - (sizeof PREFIX - 1));
        const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        const Entry *known = nullptr;
        for (const Entry &e : ENTRIES)
            if (name == e.name)
                known = &e;
        // A name not in the table is reported and noted in problems, but does not stop the
        // program.
        if (!known)
            problem(s, std::string("unknown setting ") + PREFIX + name + ", ignored");
        else if (known->apply(value, s))
            continue;
        else if (known->look)
            problem(s, std::string(PREFIX) + name + "=" + Lcd_printed_name(value) + " is not understood, some or all of it ignored");
        else {
            // `why` examines the value afresh, since `apply` returns only true or false.
            const std::string why = known->why ? " (" + known->why(value) + ")" : "";
            problem(s, std::string(PREFIX) + name + "=" + Lcd_printed_name(value) + " is not understood" + why +
                           ": the program is stopped before it starts");
            s.stop_before_start = true;
        }
    }
    return s;
}

bool is_frame_name(const std::string &name)
{
    // 14 is "frame-", four digits and ".png". The first character after the prefix that is no
    // digit must be the dot of the ending: in "frame-0012.png" that is 10, or 14 - 4. Longer
    // numbers pass too, as frame_path pads to four digits but does not cut.
    return name.size() >= 14 && name.compare(0, 6, "frame-") == 0 && name.compare(name.size() - 4, 4, ".png") == 0 &&
           name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

std::string frame_path(const std::string &folder, uint64_t number)
{
    // Room for the largest number: 6 characters, 20 digits, 4 for the ending and the closing null
    // make 31.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04llu.png", static_cast<unsigned long long>(number));
    return (std::filesystem::path(folder) / name).string();
}

const std::vector<OutputSetting> &output_settings()
{
    // The order decides who keeps a file that two outputs name: refuse_unsafe_outputs gives it to
    // the earlier row. With LCDSIM_PNG and LCDSIM_RECORD on one path, the picture stays and the
    // record is refused.
    static const std::vector<OutputSetting> outputs = {
        {"LCDSIM_PNG", &Settings::png, false, "no picture is written", true},
        {"LCDSIM_FRAMES", &Settings::frames, true, "no frames are written"},
        {"LCDSIM_RECORD", &Settings::record, false, "no record is written"},
        {"LCDSIM_VCD", &Settings::vcd, false, "no logic capture is written"},
    };
    return outputs;
}

namespace {

// Whether `path` is, or would be, one of the numbered frames in `frames`:
// by its folder resolved and its name, or, for a file there, by device and
// inode (another name of a frame).
bool among_frames(const std::string &path, const std::string &frames)
{
    namespace fs = std::filesystem;
    if (frames.empty())
        return false;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(frames, error), error);
    const fs::path whole = fs::weakly_canonical(fs::absolute(path, error), error);
    // Compares names only, so it also catches a frame that does not exist yet but would be written
    // later in the run.
    if (!error && whole.parent_path() == folder && is_frame_name(whole.filename().string()))
        return true;
    const std::string identity = file_identity(path);
    // An identity that starts with "path " belongs to a file that does not exist, which cannot be
    // another name of an existing frame, so the folder need not be searched.
    if (identity.compare(0, 6, "inode ") != 0)
        return false;
    // Finds hard links: a picture elsewhere that shares its inode with frame-0001.png has another
    // path but the same identity. A folder that cannot be opened sets `error` and ends the loop at
    // once.
    for (fs::directory_iterator it(frames, error), end; !error && it != end; it.increment(error))
        if (is_frame_name(it->path().filename().string()) && file_identity(it->path().string()) == identity)
            return true;
    return false;
}

// Why `path` cannot be the output's own, or "" when it can.
std::string unusable(const OutputSetting &o, const std::string &path, const Settings &s)
{
    if (!o.folder && among_frames(path, s.frames))
        return " is a frame LCDSIM_FRAMES writes";
    const std::string kind = o.replaced ? common::not_replaceable(path) : other_kind_of_file(path);
    if (!o.folder)
        return kind.empty() ? "" : " names " + kind + ", not a file";
    std::error_code error;
    // A folder that does not exist yet is accepted. The comparison relies on the exact words
    // other_kind_of_file uses for a directory, so the two must change together.
    if (kind == "a directory" || !std::filesystem::exists(path, error))
        return "";
    return " names " + (kind.empty() ? std::string("a regular file") : kind) + ", not a folder";
}

}  // namespace

std::vector<std::string> refuse_unsafe_outputs(Settings &s)
{
    std::vector<std::string> refused;
    // Keyed by identity rather than by path, so "./x" and "x" clash as they should. Only accepted
    // outputs are entered; a refused one does not block those after it.
    std::map<std::string, const char *> taken;  // file identity: the output writing it
    for (const OutputSetting &o : output_settings()) {
        std::string &path = s.*o.path;
        if (path.empty())
            continue;
        std::string why = unusable(o, path, s);
        const std::string identity = file_identity(path);
        if (why.empty() && taken.count(identity))
            why = std::string(" is the file ") + taken[identity] + " writes";
        if (why.empty()) {
            taken[identity] = o.name;
            continue;
        }
        // The message needs the path, so it is built before the path is cleared. Clearing is what
        // switches the output off; the program itself is not stopped for it.
        problem(s, std::string(o.name) + "=" + Lcd_printed_name(path) + why + ": " + o.what);
        refused.push_back(o.name);
        path.clear();
    }
    return refused;
}

std::string second_module_path(const std::string &path, bool folder)
{
    if (path.empty())
        return path;
    std::string p = path;
    // Without this "frames/" would become "frames/-ce1", a name inside the first module's folder,
    // instead of "frames-ce1". The size test keeps "/" from becoming empty.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // Where the last part of the path begins. A dot before it belongs to a folder: "a.b/pic"
    // becomes "a.b/pic-ce1", while "out/pic.png" becomes "out/pic-ce1.png".
    const std::size_t name = p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1;
    const std::size_t dot = p.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (folder || dot == std::string::npos || dot <= name)
        return p + "-ce1";
    return p.insert(dot, "-ce1");
}

SecondModuleOutputs second_module_outputs(const Settings &s)
{
    SecondModuleOutputs out;
    out.png = second_module_path(s.png, false);
    out.frames = second_module_path(s.frames, true);
    // The second module's own outputs, as the checks see them: its
    // picture must be no frame of either folder.
    Settings beside = s;
    beside.png = out.png;
    beside.frames = out.frames;
    // Starts with all the first module's outputs, the record and capture included, so that a
    // derived path falling on one of them is refused.
    std::map<std::string, const char *> taken;
    for (const OutputSetting &o : output_settings())
        if (!(s.*o.path).empty())
            taken[file_identity(s.*o.path)] = o.name;
    for (const OutputSetting &o : output_settings()) {
        std::string &path = beside.*o.path;
        // Only the picture and the frames get a second path; the other outputs take part through
        // `taken` alone.
        if (o.path != &Settings::png && o.path != &Settings::frames)
            continue;
        if (path.empty())
            continue;
        std::string why = unusable(o, path, beside);
        // unusable() was given `beside`, so it looked only in the second module's frames folder;
        // this looks in the first's.
        if (why.empty() && !o.folder && among_frames(path, s.frames))
            why = " is a frame LCDSIM_FRAMES writes";
        const std::string identity = file_identity(path);
        if (why.empty() && taken.count(identity))
            why = std::string(" is the file ") + taken[identity] + " writes";
        if (why.empty()) {
            taken[identity] = o.name;
            continue;
        }
        // Only said, not added to problems, as `s` is const here; the caller learns of it through
        // out.refused.
        say("%s=%s: CE1's %s%s: %s for CE1", o.name, Lcd_printed_name(s.*o.path).c_str(), Lcd_printed_name(path).c_str(),
            why.c_str(), o.what);
        out.refused.push_back(o.name);
        path.clear();
    }
    // Copied back because the loop clears refused paths in `beside`, not in `out`.
    out.png = beside.png;
    out.frames = beside.frames;
    return out;
}

Settings settings_from_environment()
{
    std::vector<std::string> environment;
    // environ itself can be null, for instance after clearenv(), hence the test of `e` before
    // `*e`.
    for (char **e = environ; e && *e; ++e)
        environment.emplace_back(*e);
    return parse_settings(environment);
}

}  // namespace standin
