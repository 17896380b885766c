// The demo on the stand-in where it behaves as the real wiringPi and the
// kernel do: a set-up that ends the program as wiringPi's does by default,
// and chip select driven by the SPI controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/golden.h"
#include "support/program.h"
#include "support/png_io.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

bool backlight_started(const standin::RecordFile &record)
{
    for (const standin::Event &e : record.events)
        if (e.call == standin::Call::PwmCreate)
            return true;
    return false;
}

// wiringPi 3.x without WIRINGPI_CODES: its own line and exit status 1,
// before the program's "wiringPi lib init failed!" and before the
// backlight is lit. With WIRINGPI_CODES the call returns -1 instead (the
// board's tests show it for the SPI set-up, after which the demo would
// push no frame for ever).
struct ExitCase {
    const char *name;
    Env env;
    int status;
    std::string out;
    std::string err;  // the whole of standard error; "{frames}": the line of where the frames go
};

// The line that says where the frames go, or that none are written (a
// build without libpng).
std::string with_frames(std::string text, const std::string &dir)
{
    const std::string mark = "{frames}\n";
    const std::string line = png_available()
                                 ? "lcdsim: every frame of the panel's glass is written to " + dir + "/frames/frame-0001.png\n"
                                 : "lcdsim: built without libpng: no pictures of the panel are written\n";
    const std::size_t at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), line);
}

TEST(DemoLikeWiringPi, SetUpFailuresEndTheProgramUnlessWiringPiCodesIsSet)
{
    const ExitCase cases[] = {
        {"setup-exit", {{"LCDSIM_FAIL", "setup-exit"}}, 1, DEMO_START,
         "lcdsim: wiringPiSetup: no access to the GPIO; the program ends with status 1, as wiringPi's does unless "
         "WIRINGPI_CODES is set (LCDSIM_FAIL=setup-exit)\n"},
        {"spi-open", {{"LCDSIM_FAIL", "spi-open"}}, 1, DEMO_START,
         "lcdsim: Unable to open SPI device /dev/spidev0.0: No such file or directory; the program ends with status "
         "1, as wiringPi's does unless WIRINGPI_CODES is set (LCDSIM_FAIL=spi-open)\n"},
        // The set-up returns -1 and says nothing: only the frames' lines.
        {"setup-codes", {{"LCDSIM_FAIL", "setup-exit"}, {"WIRINGPI_CODES", "1"}}, 0,
         DEMO_START + "wiringPi lib init failed! \r\n" + repeated(DEMO_SCENE + DEMO_PICTURE, 2),
         "{frames}\nlcdsim: stopped after frame 4, as LCDSIM_STOP_AFTER asks\n"},
    };
    for (const ExitCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.err.empty()) << "a case must say what standard error holds";
        const DemoRun r = run_demo(std::string("wiringpi-") + c.name, c.env);
        const standin::RecordFile record = standin::read_record_file(r.record_file);
        EXPECT_EQ(r.run.exit_status, c.status);
        EXPECT_EQ(r.run.out, c.out);
        EXPECT_EQ(r.run.err, with_frames(c.err, fs::absolute(r.dir).string()));
        if (c.status == 1) {
            EXPECT_FALSE(backlight_started(record));
            EXPECT_TRUE(record.complete) << "the record is ended at exit";
        }
    }
}

TEST(DemoLikeTheKernel, ChipSelectFollowingEachTransferShowsTheSameScreens)
{
    const DemoRun r = run_demo("chip-select-transfer", {{"LCDSIM_CHIP_SELECT", "transfer"}});
    const standin::RecordFile record = standin::read_record_file(r.record_file);
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(r.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, 2));
    EXPECT_EQ(pauses_of(record.events), DEMO_TWO_CYCLE_PAUSES);
    for (int n = 1; n <= 4; ++n)
        expect_run_frame(r.dir, n, n % 2 ? "scene.png" : "picture.png");
    for (const standin::Event &e : record.events) {
        if (e.call == standin::Call::Transfer) {
            ASSERT_FALSE(e.cs) << "every transfer is selected";
        }
    }
}

}  // namespace
