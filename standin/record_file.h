// The record of calls as a text file, one call a line, for a program run
// on its own (LCDSIM_RECORD):
//
//   lcdsim-record 1
//   setup result=0
//   pinmode pin=10 mode=1
//   write pin=10 level=0
//   spisetup channel=0 speed=4000000 result=0
//   transfer channel=0 cs=0 dc=1 rst=1 result=2 bytes=F800
//   pwmcreate pin=5 value=0 range=100 result=0
//   pwmwrite pin=5 value=80
//   delay ms=100
//   end kept=9 dropped=0
//
// Once a second module is attached (its pins or SPI channel 1 touched),
// transfers and delays name their chip selects too, "ce=0", "ce=1",
// "ce=0,1" or "ce=none" (Event::ce):
//
//   transfer channel=1 ce=1 cs=1 dc=0 rst=0 result=2 bytes=F800
//   delay ms=100 ce=1
//
// Fields come in this order, numbers in decimal, bytes in upper-case hex.
// The end line comes when the process exits normally; past the limit,
// calls are counted in it, not written.
#ifndef STANDIN_RECORD_FILE_H
#define STANDIN_RECORD_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "standin/standin.h"

namespace standin {

std::string format_event(const Event &event);

// Throws std::runtime_error naming what is wrong when `line` is not an
// event line.
Event parse_event(const std::string &line);

// Every write, flush and close is checked: on the first that fails the
// cause is said once and the file stops there.
class RecordWriter {
public:
    // Returns false (and says why) when the file cannot be made.
    bool open(const std::string &path, std::size_t limit);
    bool is_open() const { return file_ != nullptr; }
    // Whether the file failed, or could not be made.
    bool failed() const { return failed_; }
    void write(const Event &event);
    void flush();
    // Writes the end line and closes.
    void finish();

private:
    void stop_on_error();

    FILE *file_ = nullptr;
    std::string path_;
    std::size_t limit_ = 0, kept_ = 0, dropped_ = 0;
    bool failed_ = false;
};

}  // namespace standin

#endif
