// Makes the board's calls as its arguments say, one word a call with its
// numbers, and prints each call's result on standard output:
//   setup | mode PIN MODE | write PIN LEVEL | spi CHANNEL SPEED
//   rw CHANNEL LENGTH (bytes 0, 7, 14, ... mod 256) | pwm PIN VALUE RANGE
//   pwmw PIN VALUE | delay MS | wait MS (real time, past the fake clock)
//   request LINE (a raw line request on /dev/gpiochip0, as a program
//   other than the board might make) | hold LINE (the same, kept until
//   the end) | message T,... (a raw message on
//   /dev/spidev0.0, one transfer for each T: its length, then t when it
//   sends, r when it receives, e.g. 2560t,2560r,10tr) | frames N (N pushes
//   of a frame, CPU time per push) | changes SHAPE N (N pushes of
//   Display_changes, the frames of one of support/change_shapes.h in
//   turn, CPU time per push)
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/spi/spidev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "board_io.h"
#include "lcd_2inch.h"
#include "support/change_shapes.h"

namespace {

int number(char **argv, int &i) { return std::atoi(argv[++i]); }

void transfer(int channel, int length)
{
    std::vector<unsigned char> bytes(size_t(length > 0 ? length : 0));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    const int result = wiringPiSPIDataRW(channel, bytes.data(), length);
    bool zeros = true;
    for (unsigned char b : bytes)
        zeros = zeros && b == 0;
    std::printf("wiringPiSPIDataRW %d%s\n", result, result > 0 && zeros ? " rx zeros" : "");
}

void raw_request(int line, bool keep)
{
    const int chip = open("/dev/gpiochip0", O_RDWR | O_CLOEXEC);
    gpio_v2_line_request request{};
    request.offsets[0] = unsigned(line);
    request.num_lines = 1;
    request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    const int result = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request);
    std::printf("request %d %s\n", line, result == 0 ? "ok" : std::strerror(errno));
    if (result == 0 && !keep)
        close(request.fd);
    close(chip);
}

void raw_message(const std::string &spec)
{
    std::vector<spi_ioc_transfer> transfers;
    std::vector<std::vector<unsigned char>> buffers;
    for (size_t at = 0; at < spec.size();) {
        size_t end = spec.find(',', at);
        if (end == std::string::npos)
            end = spec.size();
        const std::string one = spec.substr(at, end - at);
        at = end + 1;
        const unsigned long len = std::strtoul(one.c_str(), nullptr, 10);
        buffers.emplace_back(len);
        spi_ioc_transfer t;
        std::memset(&t, 0, sizeof t);
        t.len = uint32_t(len);
        if (one.find('t') != std::string::npos)
            t.tx_buf = reinterpret_cast<uintptr_t>(buffers.back().data());
        if (one.find('r') != std::string::npos)
            t.rx_buf = reinterpret_cast<uintptr_t>(buffers.back().data());
        transfers.push_back(t);
    }
    const int fd = open("/dev/spidev0.0", O_RDWR | O_CLOEXEC);
    // SPI_IOC_MESSAGE(n) spelled out, for a count known only at run time.
    const unsigned long request = _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, SPI_MSGSIZE(transfers.size()));
    const int result = ioctl(fd, request, transfers.data());
    std::printf("message %s\n", result >= 0 ? std::to_string(result).c_str() : std::strerror(errno));
    close(fd);
}

double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void frames(int count)
{
    std::vector<uint16_t> buffer(240 * 320, 0x5A5A);
    Lcd_Init();
    const double start = cpu_seconds();
    for (int i = 0; i < count; ++i)
        Display(buffer.data());
    const double each = (cpu_seconds() - start) / count;
    std::printf("frames %d cpu-us-per-frame %.1f\n", count, each * 1e6);
}

bool changes(const std::string &name, int count)
{
    const change_shapes::Shape *shape = change_shapes::shape_named(name);
    if (!shape) {
        std::fprintf(stderr, "linux_calls: no shape of change \"%s\"\n", name.c_str());
        return false;
    }
    std::fflush(stdout);
    const change_shapes::Frames f = change_shapes::frames_of(*shape);
    std::fflush(stdout);
    const uint16_t *frames[2] = {f.plain.data(), f.drawn.data()};
    Lcd_Init();
    Display(frames[0]);
    (void)Display_changes(frames[0]);
    uint32_t bytes = 0;
    const double start = cpu_seconds();
    for (int i = 0; i < count; ++i)
        bytes = Display_changes(frames[(i + 1) % 2]);
    const double each = (cpu_seconds() - start) / count;
    std::printf("changes %s %d bytes %u cpu-us-per-push %.1f\n", name.c_str(), count, unsigned(bytes), each * 1e6);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string call = argv[i];
        const int left = argc - 1 - i;
        if (call == "setup") {
            std::printf("wiringPiSetup %d\n", wiringPiSetup());
        } else if (call == "mode" && left >= 2) {
            const int pin = number(argv, i);
            pinMode(pin, number(argv, i));
        } else if (call == "write" && left >= 2) {
            const int pin = number(argv, i);
            digitalWrite(pin, number(argv, i));
        } else if (call == "spi" && left >= 2) {
            const int channel = number(argv, i);
            const int result = wiringPiSPISetup(channel, number(argv, i));
            std::printf("wiringPiSPISetup %s\n", result >= 0 ? "fd" : std::to_string(result).c_str());
        } else if (call == "rw" && left >= 2) {
            const int channel = number(argv, i);
            transfer(channel, number(argv, i));
        } else if (call == "pwm" && left >= 3) {
            const int pin = number(argv, i), value = number(argv, i);
            std::printf("softPwmCreate %d\n", softPwmCreate(pin, value, number(argv, i)));
        } else if (call == "pwmw" && left >= 2) {
            const int pin = number(argv, i);
            softPwmWrite(pin, number(argv, i));
        } else if (call == "delay" && left >= 1) {
            delay(unsigned(number(argv, i)));
        } else if (call == "wait" && left >= 1) {
            poll(nullptr, 0, number(argv, i));
        } else if (call == "request" && left >= 1) {
            raw_request(number(argv, i), false);
        } else if (call == "hold" && left >= 1) {
            raw_request(number(argv, i), true);
        } else if (call == "message" && left >= 1) {
            raw_message(argv[++i]);
        } else if (call == "frames" && left >= 1) {
            frames(number(argv, i));
        } else if (call == "changes" && left >= 2) {
            const std::string shape = argv[++i];
            if (!changes(shape, number(argv, i)))
                return 2;
        } else {
            std::fprintf(stderr, "linux_calls: what is \"%s\"?\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
