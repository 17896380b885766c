// The stand-in's own messages: standard error only, each line prefixed
// "lcdsim: ", since standard output belongs to the program.
//
// Reports are grouped by topic and rate-limited per topic, so that a
// program repeating a mistake for days prints a few lines, not gigabytes;
// what was held back is counted and summed up when the process ends.
#ifndef STANDIN_REPORT_H
#define STANDIN_REPORT_H

#include <cstdint>

namespace standin {

// Prints "lcdsim: <message>\n" unless `topic` has already had its share.
void report(const char *topic, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The same, but only the first report of `topic` is shown: a misuse a
// program makes on every transfer is said once, and the rest counted.
void report_first(const char *topic, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Prints unconditionally (notices that come once by design).
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// How many reports of `topic` were made, shown or not.
uint64_t reports_of(const char *topic);

// Forgets every topic's count (a test starts afresh).
void reset_reports();

// Reports per topic that are shown before the rest are only counted.
constexpr int REPORTS_SHOWN = 5;

}  // namespace standin

#endif
