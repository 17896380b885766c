// The table of modules held against what its sources say, row by row and
// field by field (support/model_expectations), and against the rules every
// row keeps: unique names, power-ups of whole commands that set what the row
// says, a glass inside its memory at every turn, the demo's row as the demo
// has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lcd2inch/model.hpp"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "support/model_expectations.h"

namespace {

using lcd2inch::Colour_order;
using lcd2inch::Model;
using lcd2inch::Wire_pixels;

constexpr uint8_t MY = 0x80, MX = 0x40, MV = 0x20, BGR = 0x08;

struct Step {
    uint8_t command;
    std::vector<uint8_t> parameters;
};

// The power-up as commands, or false where its bytes end inside one.
bool parse(const std::vector<uint8_t> &bytes, std::vector<Step> &steps)
{
    steps.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        if (i + 2 > bytes.size())
            return false;
        const uint8_t command = bytes[i];
        const size_t count = bytes[i + 1];
        i += 2;
        if (i + count > bytes.size())
            return false;
        steps.push_back({command, std::vector<uint8_t>(bytes.begin() + i, bytes.begin() + i + count)});
        i += count;
    }
    return true;
}

// One command a line, so that a difference names its command.
std::string listing(const std::vector<uint8_t> &bytes)
{
    std::vector<Step> steps;
    std::string text;
    char hex[4];
    if (!parse(bytes, steps)) {
        for (uint8_t byte : bytes) {
            snprintf(hex, sizeof hex, " %02X", byte);
            text += hex;
        }
        return "(not whole commands)" + text;
    }
    for (const Step &step : steps) {
        snprintf(hex, sizeof hex, "%02X", step.command);
        text += hex;
        for (uint8_t byte : step.parameters) {
            snprintf(hex, sizeof hex, " %02X", byte);
            text += hex;
        }
        text += "\n";
    }
    return text;
}

bool is_wait(const Step &step)
{
    return step.command == lcd2inch::POWER_UP_WAIT && step.parameters.size() == 1;
}

TEST(BoardModels, EveryRowIsWhatItsSourcesSay)
{
    const std::vector<Model> &rows = lcd2inch::models();
    const std::vector<Model> &expected = model_expectations();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Model &row = rows[i];
        const Model &want = expected[i];
        SCOPED_TRACE("row " + std::to_string(i) + ", " + want.name);
        EXPECT_EQ(row.name, want.name);
        EXPECT_EQ(row.controller, want.controller);
        EXPECT_EQ(row.width, want.width);
        EXPECT_EQ(row.height, want.height);
        EXPECT_EQ(row.memory_width, want.memory_width);
        EXPECT_EQ(row.memory_height, want.memory_height);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE("rotation " + std::to_string(r));
            EXPECT_EQ(row.offsets[r].x, want.offsets[r].x);
            EXPECT_EQ(row.offsets[r].y, want.offsets[r].y);
            EXPECT_EQ(int(row.madctl[r]), int(want.madctl[r]));
        }
        EXPECT_EQ(row.mirrored, want.mirrored);
        EXPECT_EQ(row.upside_down, want.upside_down);
        EXPECT_EQ(row.colour_order, want.colour_order);
        EXPECT_EQ(row.inverted, want.inverted);
        EXPECT_EQ(row.round, want.round);
        EXPECT_EQ(row.wire, want.wire);
        EXPECT_EQ(listing(row.power_up), listing(want.power_up));
        EXPECT_EQ(row.reset_wait_ms, want.reset_wait_ms);
        EXPECT_EQ(row.max_clock_hz, want.max_clock_hz);
    }
}

TEST(BoardModels, NamesAreUnique)
{
    std::set<std::string> names;
    for (const Model &row : lcd2inch::models()) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    }
}

// Every power-up is whole commands, each with its count, and 0x00 is only
// ever a wait (one parameter): the kernel's panel-mipi-dbi refuses a file
// that ends inside a command.
TEST(BoardModels, EveryPowerUpParsesAsWholeCommands)
{
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        std::vector<Step> steps;
        ASSERT_TRUE(parse(row.power_up, steps)) << listing(row.power_up);
        ASSERT_FALSE(steps.empty());
        for (const Step &step : steps) {
            if (step.command == lcd2inch::POWER_UP_WAIT) {
                EXPECT_EQ(step.parameters.size(), 1u) << "0x00 is a wait of one parameter";
            }
        }
    }
}

// What a row says of its colours and turns, its power-up sets: COLMOD for
// its wire, MADCTL at rotation 0, INVON exactly where the glass is
// inverted, SLPOUT and then DISPON, a wait right after SLPOUT. The demo's
// row sends DISPON straight after SLPOUT, as the demo does.
TEST(BoardModels, EveryPowerUpSetsWhatItsRowSays)
{
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        std::vector<Step> steps;
        ASSERT_TRUE(parse(row.power_up, steps));
        int colmods = 0, madctls = 0, invons = 0;
        int slpout = -1, dispon = -1;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step &step = steps[i];
            switch (step.command) {
            case COLMOD:
                ++colmods;
                ASSERT_EQ(step.parameters.size(), 1u);
                EXPECT_EQ(step.parameters[0] & 0x07, row.wire == Wire_pixels::rgb666 ? 0x06 : 0x05);
                break;
            case MADCTL:
                ++madctls;
                ASSERT_EQ(step.parameters.size(), 1u);
                EXPECT_EQ(int(step.parameters[0]), int(row.madctl[0]));
                break;
            case INVON:
                ++invons;
                break;
            case SLPOUT:
                slpout = int(i);
                break;
            case DISPON:
                dispon = int(i);
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(colmods, 1);
        EXPECT_EQ(madctls, 1);
        EXPECT_EQ(invons > 0, row.inverted);
        ASSERT_GE(slpout, 0);
        ASSERT_GT(dispon, slpout);
        if (row.name == lcd2inch::default_model().name)
            continue;
        ASSERT_LT(size_t(slpout + 1), steps.size());
        EXPECT_TRUE(is_wait(steps[size_t(slpout) + 1])) << "no wait after SLPOUT";
    }
}

// At every turn the glass lies inside the memory as the controller then
// addresses it, MV exchanging the two sizes at rotations 1 and 3; BGR is
// set at every turn exactly where the glass is BGR.
TEST(BoardModels, TheGlassLiesInsideItsMemoryAtEveryTurn)
{
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE("rotation " + std::to_string(r));
            const uint8_t turn = row.madctl[r];
            const bool exchanged = turn & MV;
            EXPECT_EQ(exchanged, r % 2 == 1);
            EXPECT_EQ(bool(turn & BGR), row.colour_order == Colour_order::bgr);
            const int memory_x = exchanged ? row.memory_height : row.memory_width;
            const int memory_y = exchanged ? row.memory_width : row.memory_height;
            const int glass_x = exchanged ? row.height : row.width;
            const int glass_y = exchanged ? row.width : row.height;
            EXPECT_LE(row.offsets[r].x + glass_x, memory_x);
            EXPECT_LE(row.offsets[r].y + glass_y, memory_y);
        }
        // Opposite turns reverse both orders against each other.
        EXPECT_EQ(row.madctl[0] ^ row.madctl[2], MX | MY);
        EXPECT_EQ(row.madctl[1] ^ row.madctl[3], MX | MY);
    }
}

// The demo's row is the first, the default, and holds the demo's own
// power-up byte for byte.
TEST(BoardModels, TheDemosRowIsUnchanged)
{
    const Model &demo = lcd2inch::default_model();
    EXPECT_EQ(&demo, &lcd2inch::models().front());
    EXPECT_EQ(demo.name, "st7789-240x320");
    EXPECT_EQ(listing(demo.power_up),
              listing(lcd2inch::power_up_bytes(Lcd_Power_Up, std::size(Lcd_Power_Up))));
    EXPECT_EQ(demo.power_up.size(), 90u);
    EXPECT_EQ(demo.width, NATIVE_WIDTH);
    EXPECT_EQ(demo.height, NATIVE_HEIGHT);
    EXPECT_EQ(demo.reset_wait_ms, 100u);
    EXPECT_EQ(demo.max_clock_hz, LCD_SPI_WRITE_CYCLE_HZ);
}

// Every row is found by its name, and the refusal's list names them all,
// the demo's first.
TEST(BoardModels, EveryRowIsFoundByItsName)
{
    EXPECT_EQ(lcd2inch::find_model("st7789-240x320"), &lcd2inch::default_model());
    EXPECT_EQ(lcd2inch::find_model("st7789-999x999"), nullptr);
    std::string names;
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lcd2inch::find_model(row.name), &row);
        names += (names.empty() ? "" : ", ") + row.name;
    }
    EXPECT_EQ(lcd2inch::model_names(), names);
    EXPECT_EQ(names.rfind("st7789-240x320, ", 0), 0u);
}

}  // namespace
