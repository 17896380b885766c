#include "standin/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "common/say_line.h"

namespace standin {
namespace {

struct Topic {
    uint64_t count = 0;
    uint64_t shown = REPORTS_SHOWN;  // reports shown before the rest are only counted
};

// Two threads of a program may each drive a panel of their own, and
// misuse may come from either.
struct Topics {
    std::mutex lock;
    std::map<std::string, Topic> topic;
};

// Never destroyed: reports may come from other objects' clean-up at exit.
Topics &topics()
{
    static Topics *t = [] {
        std::atexit([] {
            std::lock_guard<std::mutex> hold(topics().lock);
            for (const auto &[name, entry] : topics().topic)
                if (entry.count > entry.shown)
                    std::fprintf(stderr, "lcdsim: %llu reports of %s in all, %llu not shown\n",
                                 static_cast<unsigned long long>(entry.count), name.c_str(),
                                 static_cast<unsigned long long>(entry.count - entry.shown));
        });
        return new Topics;
    }();
    return *t;
}

void print_line(const char *format, va_list args)
{
    common::vsay_line("lcdsim", format, args);
}

// Counts a report of `topic`; returns its number.
uint64_t count_report(const char *topic, uint64_t shown)
{
    std::lock_guard<std::mutex> hold(topics().lock);
    Topic &t = topics().topic[topic];
    t.shown = shown;
    return ++t.count;
}

}  // namespace

void report(const char *topic, const char *format, ...)
{
    const uint64_t n = count_report(topic, REPORTS_SHOWN);
    if (n > uint64_t(REPORTS_SHOWN))
        return;
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
    if (n == uint64_t(REPORTS_SHOWN))
        std::fprintf(stderr, "lcdsim: further reports of %s are counted, not shown\n", topic);
}

void report_first(const char *topic, const char *format, ...)
{
    if (count_report(topic, 1) > 1)
        return;
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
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
    std::lock_guard<std::mutex> hold(topics().lock);
    auto it = topics().topic.find(topic);
    return it == topics().topic.end() ? 0 : it->second.count;
}

void reset_reports()
{
    std::lock_guard<std::mutex> hold(topics().lock);
    topics().topic.clear();
}

}  // namespace standin
