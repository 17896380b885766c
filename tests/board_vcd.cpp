// The logic capture, read by a real logic analyser's software: sigrok-cli's
// SPI decoder, with the data/command line fed in as the decoder's second
// data line, so that every byte comes out beside 00 (a command) or FF
// (data); and its PWM decoder on the backlight.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board_io.h"
#include "standin/observer.h"
#include "standin/settings.h"
#include "standin/standin.h"
#include "support/board_wiring.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

using namespace panel_pins;
// 4 MHz: two samples a bit at the capture's 125 ns unit.
constexpr long SAMPLES_PER_BYTE = 16;
constexpr long SAMPLES_PER_MS = 8000;

std::string shell(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Decoded {
    long start = 0, end = 0;  // samples
    std::string byte, dc;     // "36", and "00" for a command or "FF" for data
};

std::string spi_decode(const std::string &vcd, const std::string &row)
{
    return shell("sigrok-cli -I vcd -i '" + vcd +
                 "' -P spi:cs=cs:clk=clk:mosi=mosi:miso=dc:cs_polarity=active-low"
                 " --protocol-decoder-samplenum -A spi=" + row + " 2>&1");
}

// Lines like "2400006-2400022 spi-1: 36", one run for the bytes and one for
// the data/command line beside them.
std::vector<Decoded> decode(const std::string &vcd)
{
    const std::vector<std::string> mosi = lines_of(spi_decode(vcd, "mosi-data"));
    const std::vector<std::string> dc = lines_of(spi_decode(vcd, "miso-data"));
    EXPECT_EQ(mosi.size(), dc.size());
    std::vector<Decoded> bytes;
    for (std::size_t i = 0; i < mosi.size() && i < dc.size(); ++i) {
        Decoded d;
        char byte[8] = "", line[8] = "";
        if (std::sscanf(mosi[i].c_str(), "%ld-%ld spi-1: %7s", &d.start, &d.end, byte) != 3 ||
            std::sscanf(dc[i].c_str(), "%*[0-9]-%*[0-9] spi-1: %7s", line) != 1) {
            ADD_FAILURE() << "sigrok-cli said: " << mosi[i] << " / " << dc[i];
            break;
        }
        d.byte = byte;
        d.dc = line;
        bytes.push_back(d);
    }
    return bytes;
}

// "36 00" for a command byte 0x36, "05 FF" for a data byte 0x05.
std::vector<std::string> pairs_of(const std::vector<Decoded> &bytes)
{
    std::vector<std::string> pairs;
    for (const Decoded &d : bytes)
        pairs.push_back(d.byte + " " + d.dc);
    return pairs;
}

std::vector<std::string> pairs_of(const WireSteps &steps)
{
    std::vector<std::string> pairs;
    char text[8];
    for (const WireStep &s : steps) {
        std::snprintf(text, sizeof text, "%02X 00", s.command);
        pairs.push_back(text);
        for (uint8_t p : s.parameters) {
            std::snprintf(text, sizeof text, "%02X FF", p);
            pairs.push_back(text);
        }
    }
    return pairs;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("sigrok-cli"))
            GTEST_SKIP() << "sigrok-cli (Debian package sigrok-cli) is not installed";
        standin::reset();
        dir = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        vcd = dir + "/wire.vcd";
    }
    void TearDown() override { standin::reset(); }

    // The board set up as the driver does it, capturing with `span`.
    void start(const std::string &span, uint64_t limit = 64ull << 20, bool virtual_time = true)
    {
        standin::Settings s = standin::parse_settings({"LCDSIM_VCD_SPAN=" + span});
        s.png.clear();
        s.virtual_time = virtual_time;
        s.vcd = vcd;
        s.vcd_limit = limit;
        standin::apply_settings(s);
        wiringPiSetup();
        for (int pin : {CS, RST, DC, BL})
            pinMode(pin, BOARD_OUTPUT);
        wiringPiSPISetup(0, 4000000);
        digitalWrite(RST, 1);
        digitalWrite(CS, 0);
    }

    // The capture ends when the board's settings change.
    void stop() { standin::reset(); }

    std::string dir, vcd;
};

TEST_F(Capture, OfTheDemoDecodesAsItsPowerUpAndFirstWindow)
{
    const ProgramRun run = run_program(LCD_DEMO_PATH, dir,
                                       {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "1"},
                                        {"LCDSIM_PNG", "off"}, {"LCDSIM_VCD", vcd}});
    ASSERT_EQ(run.exit_status, 0) << run.err;

    const std::vector<Decoded> bytes = decode(vcd);
    EXPECT_EQ(pairs_of(bytes), pairs_of(PANEL_POWER_UP + PANEL_WHOLE_WINDOW));

    // Reset is held for 200 ms from the start and the first command comes
    // 100 ms after it rises; every byte takes eight 250 ns bits.
    ASSERT_FALSE(bytes.empty());
    EXPECT_GE(bytes.front().start, 300 * SAMPLES_PER_MS);
    EXPECT_LT(bytes.front().start, 300 * SAMPLES_PER_MS + SAMPLES_PER_BYTE);
    for (const Decoded &d : bytes)
        EXPECT_EQ(d.end - d.start, SAMPLES_PER_BYTE) << "byte " << d.byte << " at sample " << d.start;
    EXPECT_LT(fs::file_size(vcd), 40000u);
}

TEST_F(Capture, BacklightIsTheSoftPwmAtItsLevel)
{
    start("setup");
    softPwmCreate(BL, 0, 100);
    softPwmWrite(BL, 80);
    delay(100);
    panel_send(false, {0x29});
    softPwmWrite(BL, 25);
    delay(100);
    panel_send(false, {0x2C});
    panel_send(true, {0x00});  // the first pixel ends the capture
    stop();

    const std::vector<std::string> found = lines_of(
        shell("sigrok-cli -I vcd -i '" + vcd + "' -P pwm:data=bl -A pwm=duty-cycle 2>&1"));
    // About ten 10 ms periods at each level; the decoder reports a period
    // once the next has begun, and the one at the switch is mixed.
    ASSERT_GE(found.size(), 18u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(found[i], "pwm-1: 80.000000%") << i;
    for (std::size_t i = found.size() - 8; i < found.size(); ++i)
        EXPECT_EQ(found[i], "pwm-1: 25.000000%") << i;
}

TEST_F(Capture, SpansEndWhereTheySay)
{
    const struct {
        const char *span;
        std::vector<std::string> decoded;
    } cases[] = {
        {"setup", {"3A 00", "05 FF", "11 00", "29 00", "2A 00", "00 FF", "2C 00"}},
        {"bytes:4", {"3A 00", "05 FF", "11 00"}},  // the hidden byte is on the wire too
        {"frames:1", {"3A 00", "05 FF", "11 00", "29 00", "2A 00", "00 FF", "2C 00", "F8 FF", "00 FF", "07 FF", "E0 FF"}},
        {"all", {"3A 00", "05 FF", "11 00", "29 00", "2A 00", "00 FF", "2C 00", "F8 FF", "00 FF", "07 FF",
                 "E0 FF", "2C 00", "12 FF", "34 FF"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.span);
        start(c.span);
        digitalWrite(BL, 1);
        // What chip select hides is not decoded.
        digitalWrite(CS, 1);
        panel_send(false, {0x01});
        digitalWrite(CS, 0);
        panel_send(false, {0x3A});
        panel_send(true, {0x05});
        panel_send(false, {0x11});
        panel_send(false, {0x29});
        panel_send(false, {0x2A});
        panel_send(true, {0x00});
        panel_send(false, {0x2C});
        panel_send(true, {0xF8, 0x00, 0x07, 0xE0});
        delay(10);  // frame 1
        panel_send(false, {0x2C});
        panel_send(true, {0x12, 0x34});
        delay(10);  // frame 2
        stop();
        EXPECT_EQ(pairs_of(decode(vcd)), c.decoded);
    }
}

TEST_F(Capture, StopsAtItsSizeLimitAfterAWholeByte)
{
    start("all", standin::MIN_VCD_LIMIT);
    std::vector<uint8_t> pixels(4000);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37);
    panel_send(false, {0x2C});
    panel_send(true, pixels);
    stop();

    EXPECT_LE(fs::file_size(vcd), standin::MIN_VCD_LIMIT);
    const std::vector<Decoded> bytes = decode(vcd);
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_LT(bytes.size(), 200u);
    std::vector<std::string> sent = {"2C 00"};
    char text[8];
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        std::snprintf(text, sizeof text, "%02X FF", pixels[i]);
        sent.push_back(text);
    }
    EXPECT_EQ(pairs_of(bytes), sent);
}

TEST_F(Capture, RealTimeShowsTheRealWait)
{
    start("all", 64ull << 20, false);
    panel_send(false, {0x11});
    delay(30);
    panel_send(false, {0x29});
    stop();
    const std::vector<Decoded> bytes = decode(vcd);
    ASSERT_EQ(pairs_of(bytes), (std::vector<std::string>{"11 00", "29 00"}));
    EXPECT_GE(bytes[1].start - bytes[0].end, 30 * SAMPLES_PER_MS);
}

}  // namespace
