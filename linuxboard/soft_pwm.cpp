// wiringPi's software PWM: a thread per line that holds the line high for
// value x 100 us of every range x 100 us (range 100: 100 Hz), for the
// eight calls by wiringPi pin and for each Linux bus on its own line.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

constexpr uint64_t STEP_NS = 100000;  // 100 us
constexpr int PINS = 64;

}  // namespace

Soft_pwm::Soft_pwm(std::function<void(bool high)> write, int value, int range)
    : write_(std::move(write)), value_(std::min(std::max(value, 0), range)), range_(range)
{
    thread_ = std::thread(&Soft_pwm::run, this);
}

Soft_pwm::~Soft_pwm() { stop(); }

void Soft_pwm::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Soft_pwm::set(int value)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::min(std::max(value, 0), range_);
        ++generation_;
        write_(value_ > 0);
    }
    changed_.notify_all();
}

// The period's two halves; a new value starts a new period at once. At 0
// and at the full range the line holds steady, and the thread sleeps until
// the value changes rather than waking every period.
void Soft_pwm::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const uint64_t generation = generation_;
        const int value = value_;
        if (value <= 0 || value >= range_) {
            write_(value > 0);
            changed_.wait(lock, [&] { return stopping_ || generation_ != generation; });
            continue;
        }
        write_(true);
        lock.unlock();
        sleep_ns(uint64_t(value) * STEP_NS);
        lock.lock();
        if (stopping_ || generation_ != generation)
            continue;
        write_(false);
        lock.unlock();
        sleep_ns(uint64_t(range_ - value) * STEP_NS);
        lock.lock();
    }
}

namespace {

// The eight calls' PWMs by wiringPi pin.
struct Pin_pwms {
    std::mutex mutex;
    std::array<std::unique_ptr<Soft_pwm>, PINS> pins;
};

Pin_pwms &pin_pwms()
{
    static Pin_pwms *p = new Pin_pwms;  // never destroyed: the threads end at exit, joined
    return *p;
}

void stop_all()
{
    Pin_pwms &p = pin_pwms();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (auto &pwm : p.pins)
        if (pwm)
            pwm->stop();
}

}  // namespace

int soft_pwm_create(int pin, int value, int range)
{
    if (pin < 0 || pin >= PINS || range <= 0) {
        say_once_for_pin("pwm-create", pin, "softPwmCreate(%d, %d, %d): no such pin or range; no PWM started", pin,
                         value, range);
        return -1;
    }
    Pin_pwms &p = pin_pwms();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.pins[size_t(pin)]) {
            say_once_for_pin("pwm-twice", pin, "softPwmCreate: a soft PWM already runs on pin %d", pin);
            return -1;
        }
    }
    if (spi_owns(pin) || !gpio_output(pin))
        return -1;
    static const bool stops_at_exit = std::atexit(stop_all) == 0;
    (void)stops_at_exit;
    std::lock_guard<std::mutex> lock(p.mutex);
    p.pins[size_t(pin)] = std::make_unique<Soft_pwm>([pin](bool high) { gpio_write(pin, high); }, value, range);
    return 0;
}

void soft_pwm_write(int pin, int value)
{
    Soft_pwm *pwm = nullptr;
    {
        Pin_pwms &p = pin_pwms();
        std::lock_guard<std::mutex> lock(p.mutex);
        pwm = pin >= 0 && pin < PINS ? p.pins[size_t(pin)].get() : nullptr;
    }
    if (!pwm) {
        say_once_for_pin("pwm-write", pin, "softPwmWrite on pin %d, where no soft PWM runs; ignored", pin);
        return;
    }
    // A PWM is never destroyed once made: the pointer stays good.
    pwm->set(value);
}

}  // namespace linuxboard
