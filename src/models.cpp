// The table of modules: one row a module, each fact with where it was read.
//
// The facts come from other drivers of the same controllers, read for their
// data only:
//   Linux: drivers/gpu/drm/tiny/ (st7735r.c, ili9341.c, mi0283qt.c,
//     ili9486.c, panel-mipi-dbi.c), drivers/gpu/drm/drm_mipi_dbi.c and
//     drivers/gpu/drm/panel/panel-sitronix-st7789v.c;
//   the Raspberry Pi kernel's arch/arm/boot/dts/overlays/README, mipi-dbi-spi;
//   mipidsi (Rust): mipidsi/src/models/*.rs and src/models/*.rs, the
//     orientation in mipidsi/src/options/orientation.rs, the offsets in
//     Display::set_address_window (lib.rs);
//   LVGL: src/drivers/display/ (lcd/lv_lcd_generic_mipi.c, st7789/, st7735/,
//     ili9341/, st7796/).
// Where they disagree, a row takes what most of them do and its comment says
// what the others do: modules of one size differ from maker to maker.
#include "lcd2inch/model.hpp"

#include <iterator>

#include "lcd_2inch.h"

namespace lcd2inch {

namespace {

// MADCTL's bits. ML (like MH, 0x04) only turns the order in which the glass
// is refreshed, never where a pixel is stored, so no row sets it.
enum Madctl_bit : uint8_t { MY = 0x80, MX = 0x40, MV = 0x20, ML = 0x10, BGR = 0x08 };

// The MIPI DCS commands every controller here shares: the same bytes as
// st7789_commands.h's, named here for them all.
namespace dcs {
enum : uint8_t {
    DISPOFF = 0x28,
    SLPOUT = 0x11,
    NORON = 0x13,
    INVOFF = 0x20,
    INVON = 0x21,
    GAMSET = 0x26,
    DISPON = 0x29,
    MADCTL = 0x36,
    COLMOD = 0x3A,
};
}  // namespace dcs

// COLMOD's parameter: the interface format in the low nibble (5: 16 bits, 6:
// 18 bits), mipidsi setting the RGB interface's nibble alike
// (PixelFormat::with_all), the kernel's drivers only the low one.
constexpr uint8_t COLMOD_16 = 0x55;
constexpr uint8_t COLMOD_16_LOW = 0x05;
constexpr uint8_t COLMOD_18 = 0x66;

// The turns. Rotation r must put canvas pixel (x, y) where the library's
// rotation puts it on the glass (surface.hpp, native_point): 1 at
// (W - 1 - y, x), 2 at (W - 1 - x, H - 1 - y), 3 at (y, H - 1 - x). The
// controller, with MV, first exchanges the column and row counters, and then
// MX reverses the memory's columns and MY its rows as they then lie: so
// rotation 1 is MX | MV, 2 is MX | MY and 3 is MY | MV. mipidsi has it so
// (mipidsi/src/options/orientation.rs, MemoryMapping::from_orientation,
// whose tests draw each mapping; its Rotation::Deg90 is clockwise, as the
// library's 1 is), and LVGL (lv_lcd_generic_mipi.c, set_rotation: 90
// exchanges and reverses the columns, 180 reverses both, 270 exchanges and
// reverses the rows). The stand-in's own MADCTL rule reverses before it
// exchanges, which would make MX | MV rotation 3; the demo sends only 0x00.
constexpr uint8_t TURNS[4] = {0, MX | MV, MX | MY, MY | MV};

// A row's MADCTL at each rotation: the turn, its mounting (mirrored, the
// columns reversed at every turn; upside down, both orders) and its colours.
void set_turns(Model &m)
{
    for (int r = 0; r < 4; ++r) {
        uint8_t value = TURNS[r];
        if (m.mirrored)
            value ^= MX;
        if (m.upside_down)
            value ^= MX | MY;
        if (m.colour_order == Colour_order::bgr)
            value |= BGR;
        m.madctl[r] = value;
    }
}

// The glass's offset at each rotation, from where it lies in the memory
// unturned (its first column and row, the overlay README's "x-offset" and
// "y-offset" in controller RAM), by mipidsi's rule
// (Display::set_address_window): an axis that the turn reverses counts from
// the memory's far end, and an exchange swaps the two.
void set_glass_at(Model &m, uint16_t column, uint16_t row)
{
    for (int r = 0; r < 4; ++r) {
        const uint8_t turn = m.madctl[r];
        const uint16_t x = (turn & MX) ? m.memory_width - m.width - column : column;
        const uint16_t y = (turn & MY) ? m.memory_height - m.height - row : row;
        m.offsets[r] = (turn & MV) ? Glass_offset{y, x} : Glass_offset{x, y};
    }
}

Model module(const char *name, const char *controller, uint16_t width, uint16_t height,
             uint16_t memory_width, uint16_t memory_height)
{
    Model m;
    m.name = name;
    m.controller = controller;
    m.width = width;
    m.height = height;
    m.memory_width = memory_width;
    m.memory_height = memory_height;
    return m;
}

// The ST7789's serial write cycle is at least 16 ns, 62.5 MHz, as its
// datasheet has it and lcd_2inch.h names it. For the other controllers no
// source here cites their datasheet's cycle, and their rows leave the clock
// at 0, no rating known.
constexpr uint32_t ST7789_MAX_CLOCK_HZ = LCD_SPI_WRITE_CYCLE_HZ;
// The demo's module, and its waits around its reset pulse.
const char *const DEMO_MODEL = "st7789-240x320";
constexpr uint32_t RESET_WAIT_MS = 100;
// After raising reset the kernel waits 120 ms (drm_mipi_dbi.c,
// mipi_dbi_hw_reset) before its drivers' first command.
constexpr uint32_t MIPI_DBI_RESET_WAIT_MS = 120;
// mipidsi's ST7789 waits 150 ms after the reset (ST7789::init).
constexpr uint32_t ST7789_RESET_WAIT_MS = 150;

// The demo's own module: a 240 x 320 ST7789 whose glass fills the
// controller's memory, its power-up the demo's 19 commands (with no wait
// after SLPOUT: the demo's panel tolerates it).
Model st7789_240x320()
{
    Model m = module(DEMO_MODEL, "ST7789", 240, 320, 240, 320);
    m.inverted = true;
    set_turns(m);
    set_glass_at(m, 0, 0);
    m.power_up = power_up_bytes(Lcd_Power_Up, std::size(Lcd_Power_Up));
    m.reset_wait_ms = RESET_WAIT_MS;
    m.max_clock_hz = ST7789_MAX_CLOCK_HZ;
    return m;
}

// The other ST7789 modules: mipidsi's ST7789::init (mipidsi/src/models/
// st7789.rs), its MIPI DCS commands only, every other register as the reset
// leaves it. The wait after SLPOUT is the kernel's 120 ms
// (panel-sitronix-st7789v.c, st7789v_prepare: "We need to wait 120ms after a
// sleep out command"), where mipidsi waits 10; mipidsi's VSCRDEF is left out,
// as without a scroll start (VSCSAD) it moves nothing, and so are its 10 ms
// waits around NORON. LVGL (st7789/lv_st7789.c, init_cmd_list) sets the
// maker's gate, VCOM, power, RAM and gamma registers as well, and the demo's
// row its own maker's.
std::vector<uint8_t> st7789_power_up(const Model &m)
{
    return power_up_bytes({
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {120}},
        {dcs::MADCTL, {m.madctl[0]}},
        {m.inverted ? dcs::INVON : dcs::INVOFF, {}},
        {dcs::COLMOD, {COLMOD_16}},
        {dcs::NORON, {}},
        {dcs::DISPON, {}},
        // mipidsi waits after DISPON too, lest the first data be garbled.
        {POWER_UP_WAIT, {120}},
    });
}

// A module on the ST7789: its 240 x 320 memory and the glass at (column, row)
// in it. Their glass is IPS and shows colours inverted without INVON, as
// three of the kernel's four panels of panel-sitronix-st7789v.c say
// (st7789_panel_info's invert_mode) and mipidsi's st7789_pico1 sets.
Model st7789(const char *name, uint16_t width, uint16_t height, uint16_t column, uint16_t row)
{
    Model m = module(name, "ST7789", width, height, 240, 320);
    m.inverted = true;
    set_turns(m);
    set_glass_at(m, column, row);
    m.power_up = st7789_power_up(m);
    m.reset_wait_ms = ST7789_RESET_WAIT_MS;
    m.max_clock_hz = ST7789_MAX_CLOCK_HZ;
    return m;
}

// 240 x 240: the glass in the memory's first 240 rows, so that the turns
// that start from its far end (2 and 3) find it 80 rows in. mipidsi's older
// ModelOptions (src/options.rs, no_offset) gave a square ST7789 its offset
// on the inverted orientations only, framebuffer height less display height.
Model st7789_240x240()
{
    return st7789("st7789-240x240", 240, 240, 0, 0);
}

// 135 x 240: 52 columns and 40 rows in, so 53 columns from the memory's far
// side. mipidsi's pico1 variant (mipidsi/src/models/st7789/variants.rs,
// pico1_offset, its table kept as a comment) has (52, 40) upright, (40, 53)
// at MX | MV, (53, 40) at MX | MY and (40, 52) at MY | MV, and its
// maintainers answer for this glass "display_offset(52, 40)", adding that
// the offset can differ between displays of the same resolution (mipidsi's
// tracker, 183).
Model st7789_135x240()
{
    return st7789("st7789-135x240", 135, 240, 52, 40);
}

// 172 x 320 and 170 x 320: none of the sources has these; the glass is
// centred in the memory's 240 columns, 34 and 35 columns in.
Model st7789_172x320()
{
    return st7789("st7789-172x320", 172, 320, 34, 0);
}

Model st7789_170x320()
{
    return st7789("st7789-170x320", 170, 320, 35, 0);
}

// 240 x 280: centred in the memory's 320 rows, 20 rows in. The kernel's
// jt240mhqs_hwt_ek_e3_panel (panel-sitronix-st7789v.c), a 240 x 280 glass
// of another maker on the RGB interface, shows its rows from gate line 38.
Model st7789_240x280()
{
    return st7789("st7789-240x280", 240, 280, 0, 20);
}

// The ST7735's own commands.
namespace st7735 {
enum : uint8_t {
    FRMCTR1 = 0xB1,
    FRMCTR2 = 0xB2,
    FRMCTR3 = 0xB3,
    INVCTR = 0xB4,
    PWCTR1 = 0xC0,
    PWCTR2 = 0xC1,
    PWCTR3 = 0xC2,
    PWCTR4 = 0xC3,
    PWCTR5 = 0xC4,
    VMCTR1 = 0xC5,
    GMCTRP1 = 0xE0,
    GMCTRN1 = 0xE1,
};
}  // namespace st7735

// 128 x 160 on the ST7735R: its memory 132 x 162 (the ST7735's frame
// memory, as mipidsi's ST7735s has it: FRAMEBUFFER_SIZE), the glass centred,
// 2 columns and 1 row in; the kernel's other ST7735R module, a 128 x 128,
// lies 2 columns in as well (st7735r.c, rh128128t_cfg). The kernel drives its
// 1.8-inch 128 x 160 (jd_t18003_t01_cfg) with no offset at all, its
// controller strapped for a 128 x 160 memory, and turns it MX | MY at its
// rotation 0 (st7735r_pipe_enable), mounted the other way up; mipidsi and
// LVGL start from MADCTL 0, as this row does. RGB and not inverted: the
// kernel sets MADCTL's colour bit for the rh128128t only and sends INVOFF.
// The power-up is the kernel's st7735r_pipe_enable, after it has waited
// 150 ms from the reset; its 500 ms after SLPOUT are two waits, as a wait
// step holds at most 255. LVGL's (st7735/lv_st7735.c, a buydisplay 1.8-inch)
// differs in its frame rate, power and gamma values.
Model st7735_128x160()
{
    Model m = module("st7735-128x160", "ST7735R", 128, 160, 132, 162);
    set_turns(m);
    set_glass_at(m, 2, 1);
    m.power_up = power_up_bytes({
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {250}},
        {POWER_UP_WAIT, {250}},
        {st7735::FRMCTR1, {0x01, 0x2C, 0x2D}},
        {st7735::FRMCTR2, {0x01, 0x2C, 0x2D}},
        {st7735::FRMCTR3, {0x01, 0x2C, 0x2D, 0x01, 0x2C, 0x2D}},
        {st7735::INVCTR, {0x07}},
        {st7735::PWCTR1, {0xA2, 0x02, 0x84}},
        {st7735::PWCTR2, {0xC5}},
        {st7735::PWCTR3, {0x0A, 0x00}},
        {st7735::PWCTR4, {0x8A, 0x2A}},
        {st7735::PWCTR5, {0x8A, 0xEE}},
        {st7735::VMCTR1, {0x0E}},
        {dcs::INVOFF, {}},
        {dcs::MADCTL, {m.madctl[0]}},
        {dcs::COLMOD, {COLMOD_16_LOW}},
        {st7735::GMCTRP1,
         {0x02, 0x1C, 0x07, 0x12, 0x37, 0x32, 0x29, 0x2D, 0x29, 0x25, 0x2B, 0x39, 0x00, 0x01, 0x03, 0x10}},
        {st7735::GMCTRN1,
         {0x03, 0x1D, 0x07, 0x06, 0x2E, 0x2C, 0x29, 0x2D, 0x2E, 0x2E, 0x37, 0x3F, 0x00, 0x00, 0x02, 0x10}},
        {dcs::DISPON, {}},
        {POWER_UP_WAIT, {100}},
        {dcs::NORON, {}},
        {POWER_UP_WAIT, {20}},
    });
    m.reset_wait_ms = 150;
    return m;
}

// 80 x 160 on the ST7735S: mipidsi's ST7735s (mipidsi/src/models/
// st7735s.rs), its default options an 80 x 160 glass in the 132 x 162
// memory, inverted. The glass is centred, 26 columns and 1 row in (mipidsi
// leaves the offset to the builder). BGR, as the 0.96-inch IPS glass is: no
// source here says it, mipidsi leaving the colour order to the builder too.
// The power-up is ST7735s::init's, after its 200 ms from the reset.
Model st7735_80x160()
{
    Model m = module("st7735-80x160", "ST7735S", 80, 160, 132, 162);
    m.inverted = true;
    m.colour_order = Colour_order::bgr;
    set_turns(m);
    set_glass_at(m, 26, 1);
    m.power_up = power_up_bytes({
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {120}},
        {dcs::INVON, {}},
        {st7735::FRMCTR1, {0x05, 0x3A, 0x3A}},
        {st7735::FRMCTR2, {0x05, 0x3A, 0x3A}},
        {st7735::FRMCTR3, {0x05, 0x3A, 0x3A, 0x05, 0x3A, 0x3A}},
        {st7735::INVCTR, {0x03}},
        {st7735::PWCTR1, {0x62, 0x02, 0x04}},
        {st7735::PWCTR2, {0xC0}},
        {st7735::PWCTR3, {0x0D, 0x00}},
        {st7735::PWCTR4, {0x8D, 0x6A}},
        {st7735::PWCTR5, {0x8D, 0xEE}},
        {st7735::VMCTR1, {0x0E}},
        {st7735::GMCTRP1,
         {0x10, 0x0E, 0x02, 0x03, 0x0E, 0x07, 0x02, 0x07, 0x0A, 0x12, 0x27, 0x37, 0x00, 0x0D, 0x0E, 0x10}},
        {st7735::GMCTRN1,
         {0x10, 0x0E, 0x03, 0x03, 0x0F, 0x06, 0x02, 0x08, 0x0A, 0x13, 0x26, 0x36, 0x00, 0x0D, 0x0E, 0x10}},
        {dcs::COLMOD, {COLMOD_16}},
        {dcs::MADCTL, {m.madctl[0]}},
        {dcs::DISPON, {}},
    });
    m.reset_wait_ms = 200;
    return m;
}

// The ILI9341's own commands.
namespace ili9341 {
enum : uint8_t {
    FRMCTR1 = 0xB1,
    DISCTRL = 0xB6,
    ETMOD = 0xB7,
    PWCTRL1 = 0xC0,
    PWCTRL2 = 0xC1,
    VMCTRL1 = 0xC5,
    VMCTRL2 = 0xC7,
    PWCTRLA = 0xCB,
    PWCTRLB = 0xCF,
    PGAMCTRL = 0xE0,
    NGAMCTRL = 0xE1,
    DTCTRLA = 0xE8,
    DTCTRLB = 0xEA,
    PWRSEQ = 0xED,
    EN3GAM = 0xF2,
    PUMPCTRL = 0xF7,
};
}  // namespace ili9341

// 240 x 320 on the ILI9341, filling its memory, BGR and mounted mirrored:
// both of the kernel's ILI9341 drivers turn it with MX at every rotation and
// set BGR (ili9341.c, yx240qv29_enable: MX, MV, MY and MX | MY | MV, its 90
// the library's rotation 1; mi0283qt.c the same four for its landscape
// glass); mipidsi's ILI9341 example sets BGR (parallel_ili9341_rp_pico) and
// leaves the mirror to the builder, as LVGL does. The power-up is
// yx240qv29_enable's, with its MADCTL, which the kernel sends after DISPON;
// LVGL's (ili9341/lv_ili9341.c) has the same power, VCOM and gamma values
// and another frame rate and display function, mi0283qt.c its own maker's,
// mipidsi's (ili934x.rs, init_common) none of them. The kernel waits 100 ms
// after SLPOUT; mipidsi 140, from the datasheet's 120 and its power-on
// sequence.
Model ili9341_240x320()
{
    Model m = module("ili9341-240x320", "ILI9341", 240, 320, 240, 320);
    m.mirrored = true;
    m.colour_order = Colour_order::bgr;
    set_turns(m);
    set_glass_at(m, 0, 0);
    m.power_up = power_up_bytes({
        {dcs::DISPOFF, {}},
        {ili9341::PWCTRLB, {0x00, 0xC1, 0x30}},
        {ili9341::PWRSEQ, {0x64, 0x03, 0x12, 0x81}},
        {ili9341::DTCTRLA, {0x85, 0x00, 0x78}},
        {ili9341::PWCTRLA, {0x39, 0x2C, 0x00, 0x34, 0x02}},
        {ili9341::PUMPCTRL, {0x20}},
        {ili9341::DTCTRLB, {0x00, 0x00}},
        {ili9341::PWCTRL1, {0x23}},
        {ili9341::PWCTRL2, {0x10}},
        {ili9341::VMCTRL1, {0x3E, 0x28}},
        {ili9341::VMCTRL2, {0x86}},
        {dcs::COLMOD, {COLMOD_16_LOW}},
        {ili9341::FRMCTR1, {0x00, 0x1B}},
        {ili9341::EN3GAM, {0x00}},
        {dcs::GAMSET, {0x01}},
        {ili9341::PGAMCTRL,
         {0x0F, 0x31, 0x2B, 0x0C, 0x0E, 0x08, 0x4E, 0xF1, 0x37, 0x07, 0x10, 0x03, 0x0E, 0x09, 0x00}},
        {ili9341::NGAMCTRL,
         {0x00, 0x0E, 0x14, 0x03, 0x11, 0x07, 0x31, 0xC1, 0x48, 0x08, 0x0F, 0x0C, 0x31, 0x36, 0x0F}},
        {ili9341::ETMOD, {0x07}},
        {ili9341::DISCTRL, {0x08, 0x82, 0x27, 0x00}},
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {100}},
        {dcs::DISPON, {}},
        {POWER_UP_WAIT, {100}},
        {dcs::MADCTL, {m.madctl[0]}},
    });
    m.reset_wait_ms = MIPI_DBI_RESET_WAIT_MS;
    return m;
}

// The GC9A01's commands that mipidsi names.
namespace gc9a01 {
enum : uint8_t {
    INREGEN2 = 0xEF,  // inter register enable 2
    INREGEN1 = 0xFE,  // inter register enable 1
    DFC = 0xB6,       // display function control
    PWCTRL2 = 0xC3,
    PWCTRL3 = 0xC4,
    PWCTRL4 = 0xC9,
    GAMMA1 = 0xF0,
    GAMMA2 = 0xF1,
    GAMMA3 = 0xF2,
    GAMMA4 = 0xF3,
    FRAMERATE = 0xE8,
};
}  // namespace gc9a01

// 240 x 240 round on the GC9A01, filling its memory (mipidsi's GC9A01:
// FRAMEBUFFER_SIZE). BGR and inverted: the settings the pull request that
// brought the model to mipidsi tested it with (mipidsi pull request 61). The
// power-up is GC9A01::init's (mipidsi/src/models/gc9a01.rs), after its
// 200 ms from the reset: the maker's registers first, most of them not in
// the datasheet, as the review of that pull request found, so they keep
// their bytes here and only those mipidsi names are named.
Model gc9a01_240x240()
{
    Model m = module("gc9a01-240x240", "GC9A01", 240, 240, 240, 240);
    m.inverted = true;
    m.round = true;
    m.colour_order = Colour_order::bgr;
    set_turns(m);
    set_glass_at(m, 0, 0);
    m.power_up = power_up_bytes({
        {gc9a01::INREGEN2, {}},
        {0xEB, {0x14}},
        {gc9a01::INREGEN1, {}},
        {gc9a01::INREGEN2, {}},
        {0xEB, {0x14}},
        {0x84, {0x40}},
        {0x85, {0xFF}},
        {0x86, {0xFF}},
        {0x87, {0xFF}},
        {0x88, {0x0A}},
        {0x89, {0x21}},
        {0x8A, {0x00}},
        {0x8B, {0x80}},
        {0x8C, {0x01}},
        {0x8D, {0x01}},
        {0x8E, {0xFF}},
        {0x8F, {0xFF}},
        {gc9a01::DFC, {0x00, 0x20}},
        {dcs::MADCTL, {m.madctl[0]}},
        {dcs::COLMOD, {COLMOD_16}},
        {0x90, {0x08, 0x08, 0x08, 0x08}},
        {0xBD, {0x06}},
        {0xBC, {0x00}},
        {0xFF, {0x60, 0x01, 0x04}},
        {gc9a01::PWCTRL2, {0x13}},
        {gc9a01::PWCTRL3, {0x13}},
        {gc9a01::PWCTRL4, {0x22}},
        {0xBE, {0x11}},
        {0xE1, {0x10, 0x0E}},
        {0xDF, {0x20, 0x0C, 0x02}},
        {gc9a01::GAMMA1, {0x45, 0x09, 0x08, 0x08, 0x26, 0x2A}},
        {gc9a01::GAMMA2, {0x43, 0x70, 0x72, 0x36, 0x37, 0x6F}},
        {gc9a01::GAMMA3, {0x45, 0x09, 0x08, 0x08, 0x26, 0x2A}},
        {gc9a01::GAMMA4, {0x43, 0x70, 0x72, 0x36, 0x37, 0x6F}},
        {0xED, {0x18, 0x0B}},
        {0xAE, {0x77}},
        {0xCD, {0x63}},
        {0x70, {0x07, 0x07, 0x04, 0x0E, 0x0F, 0x09, 0x07, 0x08, 0x03}},
        {gc9a01::FRAMERATE, {0x34}},
        {0x62, {0x18, 0x0D, 0x71, 0xED, 0x70, 0x70, 0x18, 0x0F, 0x71, 0xEF, 0x70, 0x70}},
        {0x63, {0x18, 0x11, 0x71, 0xF1, 0x70, 0x70, 0x18, 0x13, 0x71, 0xF3, 0x70, 0x70}},
        {0x64, {0x28, 0x29, 0xF1, 0x01, 0xF1, 0x00, 0x07}},
        {0x66, {0x3C, 0x00, 0xCD, 0x67, 0x45, 0x45, 0x10, 0x00, 0x00, 0x00}},
        {0x67, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x01, 0x54, 0x10, 0x32, 0x98}},
        {0x74, {0x10, 0x85, 0x80, 0x00, 0x00, 0x4E, 0x00}},
        {0x98, {0x3E, 0x07}},
        {dcs::INVON, {}},
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {120}},
        {dcs::DISPON, {}},
    });
    m.reset_wait_ms = 200;
    return m;
}

// The ILI9488's own commands.
namespace ili9488 {
enum : uint8_t {
    DFC = 0xB6,  // display function control
};
}  // namespace ili9488

// 320 x 480 on the ILI9488, filling its memory (mipidsi's ILI9488:
// FRAMEBUFFER_SIZE), 18 bits a pixel over SPI: mipidsi's ILI9488Rgb666
// (src/models/ili9488.rs) with ili948x.rs's init_common, after its 120 ms
// from the reset. RGB and not inverted, mipidsi's defaults; the kernel's
// driver for its sister ILI9486 (ili9486.c) sets BGR on its Raspberry Pi
// boards. init_common waits nothing after SLPOUT: the 120 ms here are the
// sleep-out time of the ILITEK datasheets as mipidsi quotes it for the
// ILI934x (ili934x.rs, "It takes 120msec to become Sleep Out mode"); the
// kernel waits 250 ms for the ILI9486.
Model ili9488_320x480()
{
    Model m = module("ili9488-320x480", "ILI9488", 320, 480, 320, 480);
    m.wire = Wire_pixels::rgb666;
    set_turns(m);
    set_glass_at(m, 0, 0);
    m.power_up = power_up_bytes({
        {dcs::SLPOUT, {}},
        {POWER_UP_WAIT, {120}},
        {dcs::COLMOD, {COLMOD_18}},
        {dcs::MADCTL, {m.madctl[0]}},
        {dcs::INVOFF, {}},
        {ili9488::DFC, {0x02, 0x02, 0x3B}},
        {dcs::NORON, {}},
        {dcs::DISPON, {}},
        // mipidsi waits after DISPON too, lest the first data be garbled.
        {POWER_UP_WAIT, {120}},
    });
    m.reset_wait_ms = 120;
    return m;
}

// 320 x 480 on the ST7796S, filling its memory (mipidsi's ST7796:
// FRAMEBUFFER_SIZE). mipidsi powers it up with its ST7789's init
// (src/models/st7796.rs), and so does this row, with the ST7789 rows' power-up
// and their wait from the reset; RGB and not inverted, mipidsi's defaults.
// LVGL (st7796/lv_st7796.c, init_cmd_list) first unlocks the maker's
// registers (CSCON) and sets inversion control, display function, timing,
// power, VCOM and gamma.
Model st7796_320x480()
{
    Model m = module("st7796-320x480", "ST7796S", 320, 480, 320, 480);
    set_turns(m);
    set_glass_at(m, 0, 0);
    m.power_up = st7789_power_up(m);
    m.reset_wait_ms = ST7789_RESET_WAIT_MS;
    return m;
}

std::vector<Model> table()
{
    return {st7789_240x320(), st7789_240x240(), st7789_135x240(), st7789_172x320(),
            st7789_170x320(), st7789_240x280(), st7735_128x160(), st7735_80x160(),
            ili9341_240x320(), gc9a01_240x240(), ili9488_320x480(), st7796_320x480()};
}

}  // namespace

std::vector<uint8_t> power_up_bytes(const Command_step *steps, std::size_t count)
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(steps[i].command);
        bytes.push_back(static_cast<uint8_t>(steps[i].parameters.size()));
        bytes.insert(bytes.end(), steps[i].parameters.begin(), steps[i].parameters.end());
    }
    return bytes;
}

std::vector<uint8_t> power_up_bytes(std::initializer_list<Command_step> steps)
{
    return power_up_bytes(steps.begin(), steps.size());
}

// Never destroyed: a panel on another thread may still read its row while
// the process exits.
const std::vector<Model> &models()
{
    static const std::vector<Model> *rows = new std::vector<Model>(table());
    return *rows;
}

const Model &default_model()
{
    return models().front();
}

const Model *find_model(const std::string &name)
{
    for (const Model &model : models())
        if (name == model.name)
            return &model;
    return nullptr;
}

std::string model_names()
{
    std::string names;
    for (const Model &model : models())
        names += (names.empty() ? "" : ", ") + model.name;
    return names;
}

}  // namespace lcd2inch
