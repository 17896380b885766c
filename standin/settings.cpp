#include "standin/settings.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "standin/report.h"

extern char **environ;

namespace standin {
namespace {

const char PREFIX[] = "LCDSIM_";

bool parse_count(const std::string &text, uint64_t &out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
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
    const std::string kind = text.substr(0, colon);
    uint64_t n = 0;
    if (colon == std::string::npos || (kind != "frames" && kind != "bytes") ||
        !parse_count(text.substr(colon + 1), n) || n == 0)
        return false;
    out = {kind == "frames" ? VcdSpan::Frames : VcdSpan::Bytes, n};
    return true;
}

// Each setting: its name after the prefix, and how its value lands in
// Settings. Returns false when the value makes no sense.
struct Entry {
    const char *name;
    bool (*apply)(const std::string &value, Settings &s);
};

const Entry ENTRIES[] = {
    {"PNG", [](const std::string &v, Settings &s) {
         if (v.empty())
             return false;
         s.png = v == "off" ? "" : v;
         return true;
     }},
    {"FRAMES", [](const std::string &v, Settings &s) {
         if (v.empty())
             return false;
         s.frames = v == "off" ? "" : v;
         return true;
     }},
    {"VIEW", [](const std::string &v, Settings &s) {
         if (v != "canvas" && v != "native")
             return false;
         s.view = v == "canvas" ? View::Canvas : View::Native;
         return true;
     }},
    {"VIRTUAL_TIME", [](const std::string &v, Settings &s) {
         if (v != "0" && v != "1")
             return false;
         s.virtual_time = v == "1";
         return true;
     }},
    {"STOP_AFTER", [](const std::string &v, Settings &s) { return parse_count(v, s.stop_after); }},
    {"RECORD", [](const std::string &v, Settings &s) {
         if (v.empty())
             return false;
         s.record = v == "off" ? "" : v;
         return true;
     }},
    {"RECORD_LIMIT", [](const std::string &v, Settings &s) {
         uint64_t n = 0;
         if (!parse_count(v, n))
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
     }},
    {"SCALE", [](const std::string &v, Settings &s) {
         uint64_t n = 0;
         if (!parse_count(v, n) || n < 1 || n > MAX_SCALE)
             return false;
         s.scale = int(n);
         return true;
     }},
    {"VCD", [](const std::string &v, Settings &s) {
         if (v.empty())
             return false;
         s.vcd = v == "off" ? "" : v;
         return true;
     }},
    {"VCD_SPAN", [](const std::string &v, Settings &s) { return parse_span(v, s.vcd_span); }},
    {"VCD_LIMIT", [](const std::string &v, Settings &s) {
         uint64_t n = 0;
         if (!parse_count(v, n) || n < MIN_VCD_LIMIT)
             return false;
         s.vcd_limit = n;
         return true;
     }},
    {"CHIP_SELECT", [](const std::string &v, Settings &s) {
         if (v != "program" && v != "transfer")
             return false;
         s.cs_follows_transfer = v == "transfer";
         return true;
     }},
    {"FAIL", [](const std::string &v, Settings &s) {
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
    for (const std::string &entry : environment) {
        if (entry.compare(0, sizeof PREFIX - 1, PREFIX) != 0)
            continue;
        const std::size_t equals = entry.find('=');
        const std::string name = entry.substr(sizeof PREFIX - 1, equals - (sizeof PREFIX - 1));
        const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        const Entry *known = nullptr;
        for (const Entry &e : ENTRIES)
            if (name == e.name)
                known = &e;
        if (!known)
            problem(s, std::string("unknown setting ") + PREFIX + name + ", ignored");
        else if (!known->apply(value, s))
            problem(s, std::string(PREFIX) + name + "=" + value + " is not understood, some or all of it ignored");
    }
    return s;
}

Settings settings_from_environment()
{
    std::vector<std::string> environment;
    for (char **e = environ; e && *e; ++e)
        environment.emplace_back(*e);
    return parse_settings(environment);
}

}  // namespace standin
