// wiringPi's software PWM: a thread per pin that holds the line high for
// value x 100 us of every range x 100 us (range 100: 100 Hz).
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

constexpr long STEP_NS = 100000;  // 100 us
constexpr int PINS = 64;

struct Pwm {
    int pin = 0;
    int value = 0;
    int range = 0;
    uint64_t generation = 0;  // moves with every new value
    std::thread thread;
};

struct SoftPwm {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::array<std::unique_ptr<Pwm>, PINS> pins;
};

SoftPwm &soft_pwm()
{
    static SoftPwm *s = new SoftPwm;  // never destroyed: the threads end at exit, joined
    return *s;
}

void sleep_steps(long steps)
{
    timespec left{time_t(steps * STEP_NS / 1000000000L), long(steps * STEP_NS % 1000000000L)};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

// The period's two halves; a new value starts a new period at once. At 0
// and at the full range the line holds steady, and the thread sleeps until
// the value changes rather than waking every period.
void run(Pwm &p)
{
    SoftPwm &s = soft_pwm();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        const uint64_t generation = p.generation;
        const int value = p.value, range = p.range;
        if (value <= 0 || value >= range) {
            gpio_write(p.pin, value > 0);
            s.changed.wait(lock, [&] { return s.stopping || p.generation != generation; });
            continue;
        }
        gpio_write(p.pin, 1);
        lock.unlock();
        sleep_steps(value);
        lock.lock();
        if (s.stopping || p.generation != generation)
            continue;
        gpio_write(p.pin, 0);
        lock.unlock();
        sleep_steps(range - value);
        lock.lock();
    }
}

void stop_all()
{
    SoftPwm &s = soft_pwm();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.changed.notify_all();
    for (auto &p : s.pins)
        if (p && p->thread.joinable())
            p->thread.join();
}

}  // namespace

int soft_pwm_create(int pin, int value, int range)
{
    if (pin < 0 || pin >= PINS || range <= 0) {
        say_once_for_pin("pwm-create", pin, "softPwmCreate(%d, %d, %d): no such pin or range; no PWM started", pin,
                         value, range);
        return -1;
    }
    SoftPwm &s = soft_pwm();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.pins[size_t(pin)]) {
            say_once_for_pin("pwm-twice", pin, "softPwmCreate: a soft PWM already runs on pin %d", pin);
            return -1;
        }
    }
    if (spi_owns(pin) || !gpio_output(pin))
        return -1;
    static const bool stops_at_exit = std::atexit(stop_all) == 0;
    (void)stops_at_exit;
    std::lock_guard<std::mutex> lock(s.mutex);
    auto p = std::make_unique<Pwm>();
    p->pin = pin;
    p->value = std::min(std::max(value, 0), range);
    p->range = range;
    Pwm &started = *p;
    s.pins[size_t(pin)] = std::move(p);
    started.thread = std::thread(run, std::ref(started));
    return 0;
}

void soft_pwm_write(int pin, int value)
{
    SoftPwm &s = soft_pwm();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Pwm *p = pin >= 0 && pin < PINS ? s.pins[size_t(pin)].get() : nullptr;
        if (!p) {
            say_once_for_pin("pwm-write", pin, "softPwmWrite on pin %d, where no soft PWM runs; ignored", pin);
            return;
        }
        p->value = std::min(std::max(value, 0), p->range);
        ++p->generation;
        // The new period starts here, on the caller's thread, so that the
        // line shows the new value before the call returns.
        gpio_write(pin, p->value > 0);
    }
    s.changed.notify_all();
}

}  // namespace linuxboard
