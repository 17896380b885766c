// SPI through the kernel's spidev devices: /dev/spidev0.<channel> for the
// eight calls, any device for the Linux bus, with one way to send.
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

#include "lcd_lines.h"
#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

constexpr int CHANNELS = 2;
// spidev's buffers, a module parameter: spidev_message() in the kernel's
// drivers/spi/spidev.c reserves each transfer's length rounded up to the
// kernel's DMA alignment in its transmit buffer and again in its receive
// buffer, and refuses a message with EMSGSIZE once either passes bufsiz.
const char BUFSIZ_PATH[] = "/sys/module/spidev/parameters/bufsiz";
constexpr std::size_t DEFAULT_BUFSIZ = 4096;
// The largest of that alignment among the Pi's kernels: 128 on 64-bit
// ones, arm64's ARCH_DMA_MINALIGN (spidev rounds to ARCH_KMALLOC_MINALIGN
// in 6.1, which is ARCH_DMA_MINALIGN there; since a 2023 change, when
// arm64's ARCH_KMALLOC_MINALIGN fell to 8, it rounds to ARCH_DMA_MINALIGN
// itself); L1_CACHE_BYTES on 32-bit ones (64 on ARMv7, 32 on the ARMv6 of
// the Pi 1 and Zero; arch/arm/include/asm/cache.h). A piece of a multiple
// of 128 bytes is its own rounded length under every one of them; the
// real-kernel stage's tables show 128 on arm64 and 64 on armhf.
constexpr std::size_t SPIDEV_ALIGN_MAX = 128;

// The longest piece that fits spidev's buffers whatever the kernel, or 0
// when not even one aligned piece does.
constexpr std::size_t piece_for(std::size_t bufsiz) { return bufsiz / SPIDEV_ALIGN_MAX * SPIDEV_ALIGN_MAX; }
static_assert(piece_for(DEFAULT_BUFSIZ) == DEFAULT_BUFSIZ, "the default buffer is sent in whole pieces");
static_assert(piece_for(5000) == 4992 && piece_for(SPIDEV_ALIGN_MAX - 1) == 0, "pieces are aligned");

struct Spi {
    std::mutex mutex;
    std::array<int, CHANNELS> fd{-1, -1};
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
// The setting that was refused (errno set), or null.
const char *configure(int fd, uint32_t hz)
{
    const uint8_t mode = SPI_MODE_0;
    const uint8_t bits = 8;
    if (ioctl(fd, SPI_IOC_WR_MODE, &mode) < 0)
        return "mode 0";
    if (ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0)
        return "8 bits a word";
    if (ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &hz) < 0)
        return "the speed";
    return nullptr;
}

}  // namespace

const char SMALL_BUFFER_FIX[] = "add spidev.bufsiz=4096 to /boot/firmware/cmdline.txt, then reboot";
static_assert(DEFAULT_BUFSIZ == 4096, "the fix names the default buffer");

const Spidev_buffer &spidev_buffer()
{
    static const Spidev_buffer buffer = [] {
        const std::size_t bufsiz = read_bufsiz();
        return Spidev_buffer{bufsiz, piece_for(bufsiz)};
    }();
    return buffer;
}

std::string small_buffer_reason(const Spidev_buffer &buffer)
{
    return "spidev's buffer is " + std::to_string(buffer.bufsiz) + " bytes (" + BUFSIZ_PATH + "), less than the " +
           std::to_string(SPIDEV_ALIGN_MAX) + " a transfer needs";
}

int spi_open(const std::string &path, uint32_t hz, const std::string &asked, std::string &reason)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const char *fix = fix_for(error);
        reason = "cannot open " + Lcd_printed_name(path) + ": " + std::strerror(error) + (fix ? std::string("; ") + fix : "");
        return SPI_NOT_OPENED;
    }
    if (const char *what = configure(fd, hz)) {
        reason = Lcd_printed_name(path) + ": cannot set " + what + " (" + asked + " Hz asked): " + std::strerror(errno);
        close(fd);
        return SPI_NOT_SET;
    }
    return fd;
}

long spi_send(int fd, unsigned char *data, std::size_t count, std::size_t piece)
{
    std::size_t sent = 0;
    do {
        const std::size_t chunk = std::min(count - sent, piece);
        spi_ioc_transfer transfer;
        std::memset(&transfer, 0, sizeof transfer);  // speed_hz 0: the device's speed
        transfer.tx_buf = reinterpret_cast<uintptr_t>(data + sent);
        transfer.rx_buf = reinterpret_cast<uintptr_t>(data + sent);
        transfer.len = uint32_t(chunk);
        const int result = ioctl(fd, SPI_IOC_MESSAGE(1), &transfer);
        if (result < 0)
            return -1;
        sent += std::size_t(result);
        if (result == 0)
            break;
    } while (sent < count);
    return long(sent);
}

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
    std::string reason;
    const int fd = spi_open(device(channel), uint32_t(speed), std::to_string(speed), reason);
    if (fd < 0) {
        say_once(fd == SPI_NOT_OPENED ? "spi-open" : "spi-setup", "%s", reason.c_str());
        return -1;
    }
    const Spidev_buffer &buffer = spidev_buffer();
    if (buffer.piece == 0)
        say_once("spi-buffer", "%s; nothing will be sent: %s", small_buffer_reason(buffer).c_str(), SMALL_BUFFER_FIX);
    s.fd[size_t(channel)] = fd;
    return fd;
}

// One message of one transfer, tx and rx the same bytes (full duplex in
// place), longer ones as consecutive messages of whole aligned pieces of
// the spidev buffer.
int spi_transfer(int channel, unsigned char *data, int len)
{
    int fd = -1;
    if (channel >= 0 && channel < CHANNELS) {
        Spi &s = spi();
        std::lock_guard<std::mutex> lock(s.mutex);
        fd = s.fd[size_t(channel)];
    }
    if (fd < 0) {
        say_once("spi-not-set-up", "transfer on SPI channel %d, which is not set up; nothing sent", channel);
        return -1;
    }
    if (len < 0 || (len > 0 && !data)) {
        say_once("spi-arguments", "transfer of %d bytes from %p; nothing sent", len, static_cast<void *>(data));
        return -1;
    }
    const std::size_t piece = spidev_buffer().piece;
    if (piece == 0)
        return -1;  // said at set-up
    const long sent = spi_send(fd, data, std::size_t(len), piece);
    if (sent < 0) {
        say_once("spi-transfer", "transfer on %s failed: %s", device(channel).c_str(), std::strerror(errno));
        return -1;
    }
    return int(sent);
}

}  // namespace linuxboard
