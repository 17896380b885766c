// The stand-in board's own API, for tests, benchmarks and tools on the
// host. The program itself never includes this: it sees only the wiringPi
// calls of src/board_io.h.
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

class St7789;

// One board call as the record keeps it.
enum class Call { Setup, PinMode, DigitalWrite, SpiSetup, Transfer, PwmCreate, PwmWrite, Delay };

struct Event {
    Call call;
    int pin = -1;        // PinMode, DigitalWrite, PwmCreate, PwmWrite
    int value = 0;       // mode, level, PWM start value or level, delay in ms, SPI speed
    int range = 0;       // PwmCreate
    int channel = -1;    // SpiSetup, Transfer
    int result = 0;      // what the call returned (Setup, SpiSetup, Transfer, PwmCreate)
    bool cs = false;     // Transfer: chip select, data/command and reset
    bool dc = false;     //   during the transfer
    bool rst = false;
    std::vector<uint8_t> bytes;  // Transfer: the bytes sent
};

// Back to power-on, as for a test of its own: every pin an input and low,
// no SPI channel, PWM off, a fresh panel, the record empty and off, faults
// off, virtual time on at 0 ms, picture output off.
void reset();

// The record of calls, off until asked for and bounded when on: past
// `max_events` further calls are counted, not kept.
void record_on(std::size_t max_events = 100000);
void record_off();
const std::vector<Event> &record();
std::size_t record_dropped();
void clear_record();

// The record file that a separately run program writes (LCDSIM_RECORD),
// read back.
std::vector<Event> read_record(const std::string &path);

int pin_mode(int pin);    // -1 never set, else the last mode
int pin_level(int pin);   // 0 or 1
int pwm_range(int pin);   // 0 when no PWM runs on the pin
int pwm_value(int pin);

void set_virtual_time(bool on);
uint64_t elapsed_ms();    // time spent in delay

void fail_setup(bool on);      // wiringPiSetup returns -1
void fail_transfers(bool on);  // transfers return -1 and send nothing

const St7789 &panel();

}  // namespace standin

#endif
