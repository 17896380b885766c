// spidev as the kernel plays it: mode, word size and speed, and
// SPI_IOC_MESSAGE with its checks, each message going to the panel with
// the chip select of its device (CE0 or CE1) asserted for its bytes.
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board_io.h"
#include "fakekernel/state.h"
#include "standin/observer.h"

namespace fakekernel {
namespace {

// spidev's own check of a mode (SPI_MODE_MASK in drivers/spi/spidev.c):
// a bit outside it is refused before the controller is asked.
constexpr uint32_t SPIDEV_MODE_MASK = SPI_MODE_X_MASK | SPI_CS_HIGH | SPI_LSB_FIRST | SPI_3WIRE | SPI_LOOP |
                                      SPI_NO_CS | SPI_READY | SPI_TX_DUAL | SPI_TX_QUAD | SPI_TX_OCTAL |
                                      SPI_RX_DUAL | SPI_RX_QUAD | SPI_RX_OCTAL | SPI_RX_CPHA_FLIP;
// The bits spi_setup() drops with a warning when the controller lacks
// them, rather than refusing.
constexpr uint32_t MULTI_LINE_MODES = SPI_TX_DUAL | SPI_TX_QUAD | SPI_TX_OCTAL | SPI_RX_DUAL | SPI_RX_QUAD | SPI_RX_OCTAL;

// spi_setup()'s verdict on a mode (drivers/spi/spi.c): every bit the
// controller lacks is refused, but the multi-line ones and SPI_CS_WORD
// (and the kernel's own SPI_NO_TX and SPI_NO_RX, which spidev's mask
// keeps from a program).
bool controller_takes_mode(const Controller &c, uint32_t mode)
{
    const uint32_t bad = mode & ~(c.mode_bits | SPI_CS_WORD) & ~MULTI_LINE_MODES;
    return bad == 0;
}

// __spi_validate_bits_per_word(): a word size the controller declares.
bool controller_takes_bits(const Controller &c, unsigned bits)
{
    return bits >= 1 && bits <= 32 && (c.word_sizes >> (bits - 1) & 1);
}

// spidev's buffer size when its parameter cannot be read: the module's own.
constexpr unsigned long MODULE_BUFSIZ = 4096;

unsigned long aligned(const Config &c, unsigned long len) { return (len + c.spidev_align - 1) / c.spidev_align * c.spidev_align; }

// spidev_message()'s check: each transfer takes its length rounded up to
// the kernel's alignment (FAKEKERNEL_SPIDEV_ALIGN) in the transmit buffer when it sends and in the
// receive buffer when it receives, and neither may pass bufsiz.
bool fits_buffers(const Config &c, const spi_ioc_transfer *transfers, unsigned count)
{
    const unsigned long bufsiz =
        c.bufsiz == "missing" ? MODULE_BUFSIZ : std::strtoul(c.bufsiz.c_str(), nullptr, 10);
    unsigned long tx_total = 0, rx_total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const spi_ioc_transfer &t = transfers[i];
        if (t.rx_buf && (rx_total += aligned(c, t.len)) > bufsiz)
            return false;
        if (t.tx_buf && (tx_total += aligned(c, t.len)) > bufsiz)
            return false;
    }
    return true;
}

// __spi_validate() in drivers/spi/spi.c: each transfer's word size (0:
// the device's) one the controller takes, its length whole words.
bool transfers_valid(const Controller &c, const Spi &s, const spi_ioc_transfer *transfers, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const unsigned bits = transfers[i].bits_per_word ? transfers[i].bits_per_word : s.bits;
        if (!controller_takes_bits(c, bits))
            return false;
        const unsigned word_bytes = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        if (transfers[i].len % word_bytes)
            return false;
    }
    return true;
}

// spidev's checks come first (spidev_message() fills its buffers before
// spi_sync() validates the message): a message both too long and of a
// bad word size is EMSGSIZE.
int spi_message(Kernel &k, Device &d, unsigned size, spi_ioc_transfer *transfers)
{
    if (size % sizeof(spi_ioc_transfer) != 0)
        return fail(EINVAL);
    const unsigned count = size / unsigned(sizeof(spi_ioc_transfer));
    if (count == 0)
        return 0;  // spidev_get_ioc_message() finds no transfer: nothing done
    if (!transfers)
        return fail(EFAULT);
    unsigned long total = 0;
    for (unsigned i = 0; i < count; ++i)
        total += transfers[i].len;
    if (total > 0x7fffffff || !fits_buffers(k.config, transfers, count)) {
        log_line(k, "spi%d message %lu EMSGSIZE", d.index, total);
        return fail(EMSGSIZE);
    }
    if (!transfers_valid(*k.config.controller, k.spi[d.index], transfers, count)) {
        log_line(k, "spi%d message %lu EINVAL", d.index, total);
        return fail(EINVAL);
    }
    if (k.config.fail_transfers) {
        log_line(k, "spi%d message %lu EIO", d.index, total);
        return fail(EIO);
    }
    // The levels of the lines of the module on the device's chip select.
    const Module_lines &lines = MODULE_LINES[d.index];
    log_line(k, "spi%d message %lu dc %d rst %d", d.index, total, k.value[lines.dc], k.value[lines.rst]);
    std::vector<unsigned char> bytes;
    const int cs_pin = standin::MODULE_PINS[d.index].cs;
    for (unsigned i = 0; i < count; ++i) {
        const spi_ioc_transfer &t = transfers[i];
        bytes.assign(t.len, 0);
        // A transfer of no bytes copies none (an empty vector's data() may
        // be null, which memcpy may not take even for nothing).
        if (t.tx_buf && t.len)
            std::memcpy(bytes.data(), reinterpret_cast<const void *>(uintptr_t(t.tx_buf)), t.len);
        // The device's chip select asserted for the message's bytes,
        // released after.
        const bool selects_panel = !(k.spi[d.index].mode & SPI_NO_CS);
        if (selects_panel)
            digitalWrite(cs_pin, 0);
        if (t.len)
            wiringPiSPIDataRW(d.index, bytes.data(), int(t.len));
        if (selects_panel)
            digitalWrite(cs_pin, 1);
        if (t.rx_buf && t.len)
            std::memcpy(reinterpret_cast<void *>(uintptr_t(t.rx_buf)), bytes.data(), t.len);
    }
    return int(total);
}

}  // namespace

// SPI_IOC_MESSAGE(n), whatever n.
bool is_spi_message(unsigned long request)
{
    return _IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 && _IOC_DIR(request) == _IOC_WRITE;
}

// spidev_ioctl(): a request of another kind than spidev's is ENOTTY
// before anything is read.
int spi_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    Spi &s = k.spi[d.index];
    if (_IOC_TYPE(request) != SPI_IOC_MAGIC)
        return fail(ENOTTY);
    if (is_spi_message(request))
        return spi_message(k, d, _IOC_SIZE(request), static_cast<spi_ioc_transfer *>(arg));
    const bool known = request == SPI_IOC_WR_MODE || request == SPI_IOC_WR_MODE32 ||
                       request == SPI_IOC_WR_BITS_PER_WORD || request == SPI_IOC_WR_MAX_SPEED_HZ ||
                       request == SPI_IOC_RD_MODE || request == SPI_IOC_RD_MODE32 ||
                       request == SPI_IOC_RD_BITS_PER_WORD || request == SPI_IOC_RD_MAX_SPEED_HZ;
    if (!known)
        return fail(ENOTTY);
    if (!arg)
        return fail(EFAULT);
    switch (request) {
    case SPI_IOC_WR_MODE:
    case SPI_IOC_WR_MODE32: {
        const uint32_t mode =
            request == SPI_IOC_WR_MODE ? *static_cast<uint8_t *>(arg) : *static_cast<uint32_t *>(arg);
        const bool ok = (mode & ~SPIDEV_MODE_MASK) == 0 && controller_takes_mode(*k.config.controller, mode);
        log_line(k, "spi%d mode %u%s", d.index, mode, ok ? "" : " EINVAL");
        if (!ok)
            return fail(EINVAL);
        s.mode = uint8_t(mode & ~MULTI_LINE_MODES);
        return 0;
    }
    case SPI_IOC_WR_BITS_PER_WORD: {
        const uint8_t bits = *static_cast<uint8_t *>(arg);
        const bool ok = bits == 0 || controller_takes_bits(*k.config.controller, bits);
        log_line(k, "spi%d bits %u%s", d.index, bits, ok ? "" : " EINVAL");
        if (!ok)
            return fail(EINVAL);
        s.bits = bits ? bits : 8;  // spi_setup(): 0 is 8
        return 0;
    }
    case SPI_IOC_WR_MAX_SPEED_HZ: {
        const uint32_t hz = *static_cast<uint32_t *>(arg);
        log_line(k, "spi%d speed %u%s", d.index, hz, hz ? "" : " EINVAL");
        if (hz == 0)
            return fail(EINVAL);
        s.speed = hz;
        wiringPiSPISetup(d.index, int(std::min<uint32_t>(hz, 0x7fffffff)));
        return 0;
    }
    case SPI_IOC_RD_MODE: *static_cast<uint8_t *>(arg) = s.mode; return 0;
    case SPI_IOC_RD_MODE32: *static_cast<uint32_t *>(arg) = s.mode; return 0;
    case SPI_IOC_RD_BITS_PER_WORD: *static_cast<uint8_t *>(arg) = s.bits; return 0;
    case SPI_IOC_RD_MAX_SPEED_HZ: *static_cast<uint32_t *>(arg) = s.speed; return 0;
    default: return fail(ENOTTY);
    }
}

int open_spidev(Kernel &k, const char *path, int channel)
{
    if (k.config.spidev == "missing" || !spi_controller_on(k.config) || channel > 1)
        return fail(ENOENT);
    if (k.config.spidev == "denied")
        return fail(EACCES);
    const int fd = add_device(k, Device{Kind::Spi, path, channel, {}, false});
    if (fd >= 0) {
        spidev_counted(channel, +1);
        panel_ready(k, channel);
        wiringPiSPISetup(channel, int(k.spi[channel].speed));
    }
    return fd;
}


}  // namespace fakekernel
