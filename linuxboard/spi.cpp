// SPI through the kernel's spidev devices, /dev/spidev0.<channel>.
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

constexpr int CHANNELS = 2;
// spidev refuses a message longer than its buffer, a module parameter.
const char BUFSIZ_PATH[] = "/sys/module/spidev/parameters/bufsiz";
constexpr std::size_t DEFAULT_BUFSIZ = 4096;

struct Spi {
    std::mutex mutex;
    std::array<int, CHANNELS> fd{-1, -1};
    std::size_t bufsiz = 0;  // 0: not read yet
};

Spi &spi()
{
    static Spi *s = new Spi;  // never destroyed: calls may come during exit
    return *s;
}

std::string device(int channel) { return "/dev/spidev0." + std::to_string(channel); }

// Read with open and read, as everything here: no stdio.
std::size_t read_bufsiz()
{
    const int fd = open(BUFSIZ_PATH, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return DEFAULT_BUFSIZ;
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return DEFAULT_BUFSIZ;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return end != text && value > 0 ? std::size_t(value) : DEFAULT_BUFSIZ;
}

const char *fix_for(int error)
{
    if (error == EACCES || error == EPERM)
        return "add your user to the spi group (then log in again)";
    if (error == ENOENT || error == ENODEV || error == ENXIO)
        return "enable SPI: dtparam=spi=on in /boot/firmware/config.txt, then reboot";
    return nullptr;
}

// Mode 0, 8 bits a word, the speed: spidev takes each by its own ioctl.
bool configure(int fd, int channel, int speed)
{
    const uint8_t mode = SPI_MODE_0;
    const uint8_t bits = 8;
    const uint32_t hz = uint32_t(speed);
    const char *what = nullptr;
    if (ioctl(fd, SPI_IOC_WR_MODE, &mode) < 0)
        what = "mode 0";
    else if (ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0)
        what = "8 bits a word";
    else if (ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &hz) < 0)
        what = "the speed";
    if (!what)
        return true;
    say_once("spi-setup", "%s: cannot set %s (%d Hz asked): %s", device(channel).c_str(), what, speed,
             std::strerror(errno));
    return false;
}

}  // namespace

int spi_setup(int channel, int speed)
{
    if (channel < 0 || channel >= CHANNELS) {
        say_once("spi-channel", "wiringPiSPISetup: there is no SPI channel %d (only 0 and 1)", channel);
        return -1;
    }
    Spi &s = spi();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fd[size_t(channel)] >= 0) {
        close(s.fd[size_t(channel)]);
        s.fd[size_t(channel)] = -1;
    }
    const std::string path = device(channel);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const char *fix = fix_for(error);
        say_once("spi-open", "cannot open %s: %s%s%s", path.c_str(), std::strerror(error), fix ? "; " : "",
                 fix ? fix : "");
        return -1;
    }
    if (!configure(fd, channel, speed)) {
        close(fd);
        return -1;
    }
    if (s.bufsiz == 0)
        s.bufsiz = read_bufsiz();
    s.fd[size_t(channel)] = fd;
    return fd;
}

// One message of one transfer, tx and rx the same bytes (full duplex in
// place), longer ones as consecutive messages of at most the spidev buffer.
int spi_transfer(int channel, unsigned char *data, int len)
{
    int fd = -1;
    std::size_t bufsiz = 0;
    if (channel >= 0 && channel < CHANNELS) {
        Spi &s = spi();
        std::lock_guard<std::mutex> lock(s.mutex);
        fd = s.fd[size_t(channel)];
        bufsiz = s.bufsiz;
    }
    if (fd < 0) {
        say_once("spi-not-set-up", "transfer on SPI channel %d, which is not set up; nothing sent", channel);
        return -1;
    }
    if (len < 0 || (len > 0 && !data)) {
        say_once("spi-arguments", "transfer of %d bytes from %p; nothing sent", len, static_cast<void *>(data));
        return -1;
    }
    int sent = 0;
    do {
        const std::size_t chunk = std::min(std::size_t(len - sent), bufsiz);
        spi_ioc_transfer transfer;
        std::memset(&transfer, 0, sizeof transfer);  // speed_hz 0: the device's speed
        transfer.tx_buf = reinterpret_cast<uintptr_t>(data + sent);
        transfer.rx_buf = reinterpret_cast<uintptr_t>(data + sent);
        transfer.len = uint32_t(chunk);
        const int result = ioctl(fd, SPI_IOC_MESSAGE(1), &transfer);
        if (result < 0) {
            say_once("spi-transfer", "transfer on %s failed: %s", device(channel).c_str(), std::strerror(errno));
            return -1;
        }
        sent += result;
        if (result == 0)
            break;
    } while (sent < len);
    return sent;
}

}  // namespace linuxboard
