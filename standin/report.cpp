/*
 * Counts reports per topic and prints the first few of each to standard error, keeping the rest as
 * a number for a summary at exit. Reports and plain notices share one formatting routine. The
 * counts sit in one map without a lock, created on first use along with the exit handler that
 * reads it.
 */
#include "standin/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace standin {
namespace {

struct Topics {
    std::map<std::string, uint64_t> count;
};

// Never destroyed: reports may come from other objects' clean-up at exit.
Topics &topics()
{
    // The static's first initialisation also registers the exit handler, so the summary is
    // registered once, and not at all if no topic was ever counted or asked about.
    static Topics *t = [] {
        std::atexit([] {
            for (const auto &[topic, n] : topics().count)
                if (n > uint64_t(REPORTS_SHOWN))
                    std::fprintf(stderr, "lcdsim: %llu reports of %s in all, %llu not shown\n",
                                 static_cast<unsigned long long>(n), topic.c_str(),
                                 static_cast<unsigned long long>(n - REPORTS_SHOWN));
        });
        return new Topics;
    }();
    return *t;
}

void print_line(const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "lcdsim: %s\n", text);
}

}  // namespace

void report(const char *topic, const char *format, ...)
{
    // A new topic starts at 0, so its first report gets n = 1. With five shown, the fifth also
    // prints the notice below and the sixth returns silently.
    uint64_t n = ++topics().count[topic];
    if (n > uint64_t(REPORTS_SHOWN))
        return;
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
    if (n == uint64_t(REPORTS_SHOWN))
        std::fprintf(stderr, "lcdsim: further reports of %s are counted, not shown\n", topic);
}

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
}

uint64_t reports_of(const char *topic)
{
    auto it = topics().count.find(topic);
    return it == topics().count.end() ? 0 : it->second;
}

void reset_reports() { topics().count.clear(); }

}  // namespace standin
