// The ioctl cases the Linux board makes and the refusals it must survive,
// run against whatever kernel answers: the real one in the guest, the fake
// one (tests/fakekernel) on the host. One line a case, "NAME RESULT", the
// result a return value or an errno's name, so that the two tables compare
// line by line. Controller-dependent cases are named "controller.*".
//   realkernel_ioctl_table [CHIP_LABEL]   (default lcd2inch-sim)
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the spidev node and then a GPIO character device through accepted and refused requests,
// printing what came back without judging it. Small builders fill the kernel structures, thin
// wrappers issue the ioctl, and the outcome becomes text that goes out as one row. Failures travel
// as a negative return plus errno, so the text has to be made before another system call can
// overwrite errno. The cases are ordered: modes, word size, speed and held lines left by one row
// are the starting state of later ones.
const char SPIDEV[] = "/dev/spidev0.0";
// Lines of the header: the demo's data/command, two free ones, the chip
// selects the SPI controller holds.
constexpr unsigned DC = 25, FREE_A = 5, FREE_B = 6, INPUT_LINE = 12, CE0 = 8, CE1 = 7, HEADER_LINES = 54;

// Turns a system call's return into row text: 0 or more prints as digits, a negative value prints
// the name of the current errno. With errno EINVAL, -1 gives "EINVAL"; a number the C library has
// no name for, such as 524, gives "E524".
std::string result(long value)
{
    if (value >= 0)
        return std::to_string(value);
    const int error = errno;
    const char *name = strerrorname_np(error);
    return name ? name : "E" + std::to_string(error);
}

void row(const std::string &name, const std::string &value) { std::printf("%s %s\n", name.c_str(), value.c_str()); }

long set_u8(int fd, unsigned long request, uint8_t value) { return ioctl(fd, request, &value); }
long set_u32(int fd, unsigned long request, uint32_t value) { return ioctl(fd, request, &value); }

// One 65536-byte buffer shared by every transfer as both source and destination, so received bytes
// may replace the 0x5A fill. No case looks at the contents. A transfer length must stay within
// this size, as the kernel is handed only the raw address.
std::vector<uint8_t> &scratch()
{
    static std::vector<uint8_t> bytes(1 << 16, 0x5A);
    return bytes;
}

spi_ioc_transfer transfer(uint32_t len, bool rx = true)
{
    spi_ioc_transfer t;
    // Zeroed in full so that the fields not set here, among them speed_hz and bits_per_word, stay
    // 0, which tells spidev to use the device's current settings.
    std::memset(&t, 0, sizeof t);
    t.tx_buf = reinterpret_cast<uintptr_t>(scratch().data());
    t.rx_buf = rx ? reinterpret_cast<uintptr_t>(scratch().data()) : 0;
    t.len = len;
    return t;
}

// Sends all transfers as one message. The request number carries the array's byte size, from which
// spidev derives the count: with 32-byte structures, 32 transfers encode 1024. The number is built
// at run time because the count is not a constant here.
long message(int fd, std::vector<spi_ioc_transfer> transfers)
{
    const unsigned long request = _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, transfers.size() * sizeof(spi_ioc_transfer));
    // An empty vector may have a null data pointer; this gives the zero-transfer case a valid
    // address, so the encoded size of 0 is the only unusual thing about it.
    spi_ioc_transfer none;
    return ioctl(fd, request, transfers.empty() ? &none : transfers.data());
}

void spi_cases()
{
    const int fd = open(SPIDEV, O_RDWR | O_CLOEXEC);
    row("spi.open", fd < 0 ? result(fd) : "0");
    if (fd < 0)
        return;
    row("spi.mode-0", result(set_u8(fd, SPI_IOC_WR_MODE, SPI_MODE_0)));
    // Bit 31 does not fit the 8-bit mode request, hence the 32-bit one.
    row("spi.mode-outside-mask", result(set_u32(fd, SPI_IOC_WR_MODE32, 1u << 31)));
    const struct {
        const char *name;
        uint8_t mode;
    } modes[] = {{"controller.mode-3wire", SPI_3WIRE}, {"controller.mode-lsb-first", SPI_LSB_FIRST},
                 {"controller.mode-loop", SPI_LOOP}, {"controller.mode-no-cs", SPI_NO_CS},
                 {"spi.mode-cs-high", SPI_CS_HIGH}};
    for (const auto &m : modes) {
        row(m.name, result(set_u8(fd, SPI_IOC_WR_MODE, m.mode)));
        // Back to mode 0 after each try, so that an accepted flag does not carry over into the
        // next case or the messages below. The row's text is already made, so this call's errno
        // cannot reach it.
        set_u8(fd, SPI_IOC_WR_MODE, SPI_MODE_0);
    }
    // Starts at a value the cases never set: a failed read shows up as 255 instead of passing for
    // mode 0.
    uint8_t mode = 0xFF;
    ioctl(fd, SPI_IOC_RD_MODE, &mode);
    row("spi.mode-read", std::to_string(mode));
    row("spi.bits-8", result(set_u8(fd, SPI_IOC_WR_BITS_PER_WORD, 8)));
    row("spi.bits-0", result(set_u8(fd, SPI_IOC_WR_BITS_PER_WORD, 0)));
    row("controller.bits-9", result(set_u8(fd, SPI_IOC_WR_BITS_PER_WORD, 9)));
    // Undoes the 9-bit setting in case the controller took it, so the read below and the later
    // messages work with 8-bit words.
    set_u8(fd, SPI_IOC_WR_BITS_PER_WORD, 8);
    uint8_t bits = 0;
    ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &bits);
    row("spi.bits-read", std::to_string(bits));
    row("spi.speed-0", result(set_u32(fd, SPI_IOC_WR_MAX_SPEED_HZ, 0)));
    // 4000000000 still fits an unsigned 32-bit field, whose limit is 4294967295, but not a signed
    // one.
    row("spi.speed-above-controller", result(set_u32(fd, SPI_IOC_WR_MAX_SPEED_HZ, 4000000000u)));
    uint32_t hz = 0;
    ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &hz);
    row("spi.speed-read", std::to_string(hz));
    // Also sets the clock for the messages that follow, whose transfers leave speed_hz at 0.
    row("spi.speed-4MHz", result(set_u32(fd, SPI_IOC_WR_MAX_SPEED_HZ, 4000000)));

    row("spi.message-0", result(message(fd, {})));
    row("spi.message-len-0", result(message(fd, {transfer(0)})));
    row("spi.message-4096", result(message(fd, {transfer(4096)})));
    row("spi.message-4097", result(message(fd, {transfer(4097)})));
    row("spi.message-tx-only-4096", result(message(fd, {transfer(4096, false)})));
    // 32 x 128 is 4096 bytes, the same total as the single transfer above but split into many
    // pieces.
    row("spi.message-32x128", result(message(fd, std::vector<spi_ioc_transfer>(32, transfer(128)))));
    // 3900 bytes, but each piece rounded up to the alignment: 3 x 1408
    // (128) passes the buffer, 3 x 1344 (64) or 3 x 1312 (32) does not.
    row("spi.message-3x1300", result(message(fd, std::vector<spi_ioc_transfer>(3, transfer(1300)))));
    row("spi.message-2x2048", result(message(fd, std::vector<spi_ioc_transfer>(2, transfer(2048)))));
    const unsigned long odd = _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, sizeof(spi_ioc_transfer) + 1);
    // The odd size is one byte more than a single transfer, so two are supplied to keep every byte
    // the kernel might copy inside the array.
    spi_ioc_transfer two[2] = {transfer(4), transfer(4)};
    row("spi.message-odd-size", result(ioctl(fd, odd, two)));
    spi_ioc_transfer bad_bits = transfer(4);
    bad_bits.bits_per_word = 33;
    row("spi.message-bits-33", result(message(fd, {bad_bits})));
    // Two faults in one transfer: the errno printed tells whether the length or the word size is
    // checked first.
    bad_bits.len = 5000;
    row("spi.message-too-long-bits-33", result(message(fd, {bad_bits})));
    // Words of 9 bits take two bytes each in memory, so a length of 4 holds two whole words and
    // the length itself is no ground for refusal.
    spi_ioc_transfer nine = transfer(4);
    nine.bits_per_word = 9;
    row("controller.message-bits-9", result(message(fd, {nine})));
    spi_ioc_transfer fast = transfer(4);
    fast.speed_hz = 4000000000u;
    row("spi.message-speed-above-controller", result(message(fd, {fast})));
    row("spi.unknown-ioctl", result(ioctl(fd, _IO(SPI_IOC_MAGIC, 99))));
    row("spi.foreign-ioctl", result(ioctl(fd, _IO('x', 1))));
    row("spi.close", result(close(fd)));
}

// Finds the chip by its label, since its number can differ between systems. Numbers 0 to 15 are
// tried, and one that cannot be opened is skipped because a later one may still match. The caller
// owns the returned descriptor; without a match the result is -1.
int open_chip(const char *label)
{
    for (int n = 0; n < 16; ++n) {
        const std::string path = "/dev/gpiochip" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        gpiochip_info info{};
        if (ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) == 0 && std::strcmp(info.label, label) == 0)
            return fd;
        close(fd);
    }
    return -1;
}

gpio_v2_line_request line_request(std::vector<unsigned> offsets, uint64_t flags)
{
    // Zeroed because the kernel refuses a request whose padding is not zero.
    gpio_v2_line_request r{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        r.offsets[i] = offsets[i];
    r.num_lines = uint32_t(offsets.size());
    std::snprintf(r.consumer, sizeof r.consumer, "table");
    r.config.flags = flags;
    return r;
}

// The request's descriptor or the failure's result text.
long request(int chip, gpio_v2_line_request r) { return ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &r) < 0 ? -1 : r.fd; }
// Prints "0" for a granted request, since the descriptor number itself would differ between runs.
// Must directly follow the request, as a refusal is read from errno.
std::string requested(long fd) { return fd < 0 ? result(fd) : "0"; }

// Bits and mask count positions within the request, not offsets on the chip: for a descriptor
// holding one line, bit 0 is that line and mask 3 also names a second one that does not exist.
long set_values(int line, uint64_t bits, uint64_t mask)
{
    gpio_v2_line_values v{};
    v.bits = bits;
    v.mask = mask;
    return ioctl(line, GPIO_V2_LINE_SET_VALUES_IOCTL, &v);
}

std::string get_values(int line, uint64_t mask)
{
    gpio_v2_line_values v{};
    v.mask = mask;
    const long r = ioctl(line, GPIO_V2_LINE_GET_VALUES_IOCTL, &v);
    return r < 0 ? result(r) : "bits=" + std::to_string(v.bits);
}

// Describes a line without requesting it, as in "used,output,consumer=table" for one held by this
// program.
std::string line_info(int chip, unsigned offset)
{
    gpio_v2_line_info info{};
    info.offset = offset;
    if (ioctl(chip, GPIO_V2_GET_LINEINFO_IOCTL, &info) < 0)
        return result(-1);
    std::string text = info.flags & GPIO_V2_LINE_FLAG_USED ? "used" : "free";
    text += info.flags & GPIO_V2_LINE_FLAG_OUTPUT ? ",output" : info.flags & GPIO_V2_LINE_FLAG_INPUT ? ",input" : "";
    if (info.consumer[0])
        text += ",consumer=" + std::string(info.consumer);
    // A consumer name may contain spaces; replacing them keeps the row at two fields, so "spi0
    // CS0" prints as "spi0_CS0".
    for (char &c : text)
        if (c == ' ')
            c = '_';
    return text;
}

void gpio_cases(const char *label)
{
    const int chip = open_chip(label);
    // A fixed name, because after the search errno belongs to whichever call ran last, not to the
    // missing chip.
    row("gpio.chip", chip < 0 ? "ENOENT" : "0");
    if (chip < 0)
        return;
    gpiochip_info info{};
    ioctl(chip, GPIO_GET_CHIPINFO_IOCTL, &info);
    row("gpio.chip-lines", std::to_string(info.lines));
    row("gpio.chip-unknown-ioctl", result(ioctl(chip, _IO(0xB4, 0x7F))));
    row("gpio.info-ce0", line_info(chip, CE0));
    row("gpio.info-ce1", line_info(chip, CE1));
    row("gpio.request-ce0", requested(request(chip, line_request({CE0}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.request-ce1", requested(request(chip, line_request({CE1}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.request-past-end", requested(request(chip, line_request({HEADER_LINES}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.request-no-lines", requested(request(chip, line_request({}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.request-one-line-twice",
        requested(request(chip, line_request({FREE_A, FREE_A}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.request-in-and-out",
        requested(request(chip, line_request({FREE_A}, GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_INPUT))));
    row("gpio.request-bias-without-direction",
        requested(request(chip, line_request({FREE_A}, GPIO_V2_LINE_FLAG_BIAS_PULL_UP))));
    gpio_v2_line_request debounced = line_request({FREE_B}, GPIO_V2_LINE_FLAG_OUTPUT);
    debounced.config.num_attrs = 1;
    debounced.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_DEBOUNCE;
    debounced.config.attrs[0].attr.debounce_period_us = 10;
    // Bit 0 applies the debounce attribute to the request's first line, the only one here.
    debounced.config.attrs[0].mask = 1;
    const long debounced_fd = request(chip, debounced);
    row("gpio.request-output-debounced", requested(debounced_fd));
    if (debounced_fd >= 0)
        close(int(debounced_fd));

    const long line = request(chip, line_request({DC}, GPIO_V2_LINE_FLAG_OUTPUT));
    row("gpio.request-output", requested(line));
    if (line < 0)
        return;
    const int fd = int(line);
    // Asked while the descriptor above still holds the same line; the set and get rows below also
    // need it open.
    row("gpio.request-held-line", requested(request(chip, line_request({DC}, GPIO_V2_LINE_FLAG_OUTPUT))));
    row("gpio.info-held", line_info(chip, DC));
    row("gpio.set", result(set_values(fd, 1, 1)));
    row("gpio.set-mask-0", result(set_values(fd, 1, 0)));
    row("gpio.set-mask-past-lines", result(set_values(fd, 1, 3)));
    row("gpio.set-mask-only-past-lines", result(set_values(fd, 0, 2)));
    row("gpio.get", get_values(fd, 1));
    row("gpio.get-mask-0", get_values(fd, 0));
    row("gpio.get-mask-past-lines", get_values(fd, 3));
    row("gpio.line-unknown-ioctl", result(ioctl(fd, _IO(0xB4, 0x7F))));
    row("gpio.release", result(close(fd)));
    row("gpio.info-released", line_info(chip, DC));
    // Requests the line once more, now in the other direction, to see whether closing its
    // descriptor really freed it.
    const long again = request(chip, line_request({DC}, GPIO_V2_LINE_FLAG_INPUT));
    row("gpio.request-released-as-input", requested(again));
    if (again >= 0) {
        row("gpio.released-level", get_values(int(again), 1));
        row("gpio.set-on-input", result(set_values(int(again), 1, 1)));
        close(int(again));
    }
    const long input = request(chip, line_request({INPUT_LINE}, GPIO_V2_LINE_FLAG_INPUT));
    row("gpio.request-input", requested(input));
    if (input >= 0)
        close(int(input));
    close(chip);
}

}  // namespace

int main(int argc, char **argv)
{
    // Flushes at each newline even into a pipe or file, so the rows already printed survive if a
    // later case hangs or crashes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    spi_cases();
    gpio_cases(argc > 1 ? argv[1] : "lcd2inch-sim");
    // Refusals are data in the table, not failures of the run, so the exit status does not reflect
    // them.
    return 0;
}
