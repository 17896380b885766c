#include "support/model_expectations.h"

#include <cstdint>

using lcd2inch::Colour_order;
using lcd2inch::Model;
using lcd2inch::Wire_pixels;

namespace {

Model row(const char *name, const char *controller, uint16_t width, uint16_t height,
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

void set_madctl(Model &m, uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3)
{
    m.madctl[0] = r0;
    m.madctl[1] = r1;
    m.madctl[2] = r2;
    m.madctl[3] = r3;
}

// Column and row offsets, rotation 0 to 3.
void set_offsets(Model &m, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2,
                 uint16_t y2, uint16_t x3, uint16_t y3)
{
    m.offsets[0] = {x0, y0};
    m.offsets[1] = {x1, y1};
    m.offsets[2] = {x2, y2};
    m.offsets[3] = {x3, y3};
}

// The MADCTL of the four turns of a glass mounted as its controller lies
// (mipidsi, MemoryMapping::from_orientation; LVGL,
// lv_lcd_generic_mipi.c's set_rotation): 0, MX | MV, MX | MY, MY | MV.
void set_upright(Model &m, uint8_t colour_bit)
{
    set_madctl(m, 0x00 | colour_bit, 0x60 | colour_bit, 0xC0 | colour_bit, 0xA0 | colour_bit);
}

// src/lcd_2inch.h, Lcd_Power_Up: the demo's 19 commands.
Model st7789_240x320()
{
    Model m = row("st7789-240x320", "ST7789", 240, 320, 240, 320);
    set_upright(m, 0);
    set_offsets(m, 0, 0, 0, 0, 0, 0, 0, 0);
    m.inverted = true;
    m.power_up = {
        0x36, 1, 0x00,                    // MADCTL
        0x3A, 1, 0x05,                    // COLMOD, 16 bits
        0x21, 0,                          // INVON
        0x2A, 4, 0x00, 0x00, 0x01, 0x3F,  // CASET
        0x2B, 4, 0x00, 0x00, 0x00, 0xEF,  // RASET
        0xB2, 5, 0x0C, 0x0C, 0x00, 0x33, 0x33,
        0xB7, 1, 0x35,
        0xBB, 1, 0x1F,
        0xC0, 1, 0x2C,
        0xC2, 1, 0x01,
        0xC3, 1, 0x12,
        0xC4, 1, 0x20,
        0xC6, 1, 0x0F,
        0xD0, 2, 0xA4, 0xA1,
        0xE0, 14, 0xD0, 0x08, 0x11, 0x08, 0x0C, 0x15, 0x39, 0x33, 0x50, 0x36, 0x13, 0x14, 0x29, 0x2D,
        0xE1, 14, 0xD0, 0x08, 0x10, 0x08, 0x06, 0x06, 0x39, 0x44, 0x51, 0x0B, 0x16, 0x14, 0x2F, 0x31,
        0x21, 0,  // INVON
        0x11, 0,  // SLPOUT
        0x29, 0,  // DISPON
    };
    m.reset_wait_ms = 100;
    m.max_clock_hz = 62500000;
    return m;
}

// mipidsi's ST7789::init, 120 ms after SLPOUT as the kernel's
// panel-sitronix-st7789v.c waits, INVON for the IPS glass.
const std::vector<uint8_t> ST7789_POWER_UP = {
    0x11, 0,        // SLPOUT
    0x00, 1, 120,   // wait
    0x36, 1, 0x00,  // MADCTL
    0x21, 0,        // INVON
    0x3A, 1, 0x55,  // COLMOD, 16 bits
    0x13, 0,        // NORON
    0x29, 0,        // DISPON
    0x00, 1, 120,   // wait
};

Model st7789(const char *name, uint16_t width, uint16_t height)
{
    Model m = row(name, "ST7789", width, height, 240, 320);
    set_upright(m, 0);
    m.inverted = true;
    m.power_up = ST7789_POWER_UP;
    m.reset_wait_ms = 150;  // mipidsi's ST7789::init
    m.max_clock_hz = 62500000;
    return m;
}

// mipidsi's older no_offset: the 80 rows (320 - 240) on the inverted turns only.
Model st7789_240x240()
{
    Model m = st7789("st7789-240x240", 240, 240);
    set_offsets(m, 0, 0, 0, 0, 0, 80, 80, 0);
    return m;
}

// mipidsi's pico1_offset table: (52, 40), (40, 53), (53, 40), (40, 52).
Model st7789_135x240()
{
    Model m = st7789("st7789-135x240", 135, 240);
    set_offsets(m, 52, 40, 40, 53, 53, 40, 40, 52);
    return m;
}

// (240 - 172) / 2 = 34 columns either side.
Model st7789_172x320()
{
    Model m = st7789("st7789-172x320", 172, 320);
    set_offsets(m, 34, 0, 0, 34, 34, 0, 0, 34);
    return m;
}

// (240 - 170) / 2 = 35.
Model st7789_170x320()
{
    Model m = st7789("st7789-170x320", 170, 320);
    set_offsets(m, 35, 0, 0, 35, 35, 0, 0, 35);
    return m;
}

// (320 - 280) / 2 = 20 rows either end.
Model st7789_240x280()
{
    Model m = st7789("st7789-240x280", 240, 280);
    set_offsets(m, 0, 20, 20, 0, 0, 20, 20, 0);
    return m;
}

// The kernel's st7735r.c, st7735r_pipe_enable, in a 132 x 162 memory 2
// columns and 1 row in.
Model st7735_128x160()
{
    Model m = row("st7735-128x160", "ST7735R", 128, 160, 132, 162);
    set_upright(m, 0);
    set_offsets(m, 2, 1, 1, 2, 2, 1, 1, 2);
    m.power_up = {
        0x11, 0,       // SLPOUT
        0x00, 1, 250,  // wait
        0x00, 1, 250,  // wait: msleep(500)
        0xB1, 3, 0x01, 0x2C, 0x2D,              // FRMCTR1
        0xB2, 3, 0x01, 0x2C, 0x2D,              // FRMCTR2
        0xB3, 6, 0x01, 0x2C, 0x2D, 0x01, 0x2C, 0x2D,  // FRMCTR3
        0xB4, 1, 0x07,                          // INVCTR
        0xC0, 3, 0xA2, 0x02, 0x84,              // PWCTR1
        0xC1, 1, 0xC5,                          // PWCTR2
        0xC2, 2, 0x0A, 0x00,                    // PWCTR3
        0xC3, 2, 0x8A, 0x2A,                    // PWCTR4
        0xC4, 2, 0x8A, 0xEE,                    // PWCTR5
        0xC5, 1, 0x0E,                          // VMCTR1
        0x20, 0,                                // INVOFF
        0x36, 1, 0x00,                          // MADCTL
        0x3A, 1, 0x05,                          // COLMOD, 16 bits
        0xE0, 16, 0x02, 0x1C, 0x07, 0x12, 0x37, 0x32, 0x29, 0x2D,
                  0x29, 0x25, 0x2B, 0x39, 0x00, 0x01, 0x03, 0x10,
        0xE1, 16, 0x03, 0x1D, 0x07, 0x06, 0x2E, 0x2C, 0x29, 0x2D,
                  0x2E, 0x2E, 0x37, 0x3F, 0x00, 0x00, 0x02, 0x10,
        0x29, 0,       // DISPON
        0x00, 1, 100,  // wait
        0x13, 0,       // NORON
        0x00, 1, 20,   // wait
    };
    m.reset_wait_ms = 150;
    return m;
}

// mipidsi's st7735s.rs, ST7735s::init: 80 x 160 in 132 x 162, 26 columns
// and 1 row in, inverted, BGR.
Model st7735_80x160()
{
    Model m = row("st7735-80x160", "ST7735S", 80, 160, 132, 162);
    set_upright(m, 0x08);
    set_offsets(m, 26, 1, 1, 26, 26, 1, 1, 26);
    m.inverted = true;
    m.colour_order = Colour_order::bgr;
    m.power_up = {
        0x11, 0,       // SLPOUT
        0x00, 1, 120,  // wait
        0x21, 0,       // INVON
        0xB1, 3, 0x05, 0x3A, 0x3A,
        0xB2, 3, 0x05, 0x3A, 0x3A,
        0xB3, 6, 0x05, 0x3A, 0x3A, 0x05, 0x3A, 0x3A,
        0xB4, 1, 0x03,
        0xC0, 3, 0x62, 0x02, 0x04,
        0xC1, 1, 0xC0,
        0xC2, 2, 0x0D, 0x00,
        0xC3, 2, 0x8D, 0x6A,
        0xC4, 2, 0x8D, 0xEE,
        0xC5, 1, 0x0E,
        0xE0, 16, 0x10, 0x0E, 0x02, 0x03, 0x0E, 0x07, 0x02, 0x07,
                  0x0A, 0x12, 0x27, 0x37, 0x00, 0x0D, 0x0E, 0x10,
        0xE1, 16, 0x10, 0x0E, 0x03, 0x03, 0x0F, 0x06, 0x02, 0x08,
                  0x0A, 0x13, 0x26, 0x36, 0x00, 0x0D, 0x0E, 0x10,
        0x3A, 1, 0x55,  // COLMOD, 16 bits
        0x36, 1, 0x08,  // MADCTL: BGR
        0x29, 0,        // DISPON
    };
    m.reset_wait_ms = 200;
    return m;
}

// The kernel's ili9341.c, yx240qv29_enable: MX at every turn, BGR.
Model ili9341_240x320()
{
    Model m = row("ili9341-240x320", "ILI9341", 240, 320, 240, 320);
    set_madctl(m, 0x48, 0x28, 0x88, 0xE8);
    set_offsets(m, 0, 0, 0, 0, 0, 0, 0, 0);
    m.mirrored = true;
    m.colour_order = Colour_order::bgr;
    m.power_up = {
        0x28, 0,                          // DISPOFF
        0xCF, 3, 0x00, 0xC1, 0x30,        // PWCTRLB
        0xED, 4, 0x64, 0x03, 0x12, 0x81,  // PWRSEQ
        0xE8, 3, 0x85, 0x00, 0x78,        // DTCTRLA
        0xCB, 5, 0x39, 0x2C, 0x00, 0x34, 0x02,  // PWCTRLA
        0xF7, 1, 0x20,                    // PUMPCTRL
        0xEA, 2, 0x00, 0x00,              // DTCTRLB
        0xC0, 1, 0x23,                    // PWCTRL1
        0xC1, 1, 0x10,                    // PWCTRL2
        0xC5, 2, 0x3E, 0x28,              // VMCTRL1
        0xC7, 1, 0x86,                    // VMCTRL2
        0x3A, 1, 0x05,                    // COLMOD, 16 bits
        0xB1, 2, 0x00, 0x1B,              // FRMCTR1
        0xF2, 1, 0x00,                    // EN3GAM
        0x26, 1, 0x01,                    // GAMSET
        0xE0, 15, 0x0F, 0x31, 0x2B, 0x0C, 0x0E, 0x08, 0x4E, 0xF1,
                  0x37, 0x07, 0x10, 0x03, 0x0E, 0x09, 0x00,
        0xE1, 15, 0x00, 0x0E, 0x14, 0x03, 0x11, 0x07, 0x31, 0xC1,
                  0x48, 0x08, 0x0F, 0x0C, 0x31, 0x36, 0x0F,
        0xB7, 1, 0x07,                    // ETMOD
        0xB6, 4, 0x08, 0x82, 0x27, 0x00,  // DISCTRL
        0x11, 0,                          // SLPOUT
        0x00, 1, 100,                     // wait
        0x29, 0,                          // DISPON
        0x00, 1, 100,                     // wait
        0x36, 1, 0x48,                    // MADCTL: MX, BGR
    };
    m.reset_wait_ms = 120;  // drm_mipi_dbi.c, mipi_dbi_hw_reset
    return m;
}

// mipidsi's gc9a01.rs, GC9A01::init; BGR and inverted as mipidsi's pull
// request 61 tested it.
Model gc9a01_240x240()
{
    Model m = row("gc9a01-240x240", "GC9A01", 240, 240, 240, 240);
    set_upright(m, 0x08);
    set_offsets(m, 0, 0, 0, 0, 0, 0, 0, 0);
    m.inverted = true;
    m.round = true;
    m.colour_order = Colour_order::bgr;
    m.power_up = {
        0xEF, 0,
        0xEB, 1, 0x14,
        0xFE, 0,
        0xEF, 0,
        0xEB, 1, 0x14,
        0x84, 1, 0x40,
        0x85, 1, 0xFF,
        0x86, 1, 0xFF,
        0x87, 1, 0xFF,
        0x88, 1, 0x0A,
        0x89, 1, 0x21,
        0x8A, 1, 0x00,
        0x8B, 1, 0x80,
        0x8C, 1, 0x01,
        0x8D, 1, 0x01,
        0x8E, 1, 0xFF,
        0x8F, 1, 0xFF,
        0xB6, 2, 0x00, 0x20,
        0x36, 1, 0x08,  // MADCTL: BGR
        0x3A, 1, 0x55,  // COLMOD, 16 bits
        0x90, 4, 0x08, 0x08, 0x08, 0x08,
        0xBD, 1, 0x06,
        0xBC, 1, 0x00,
        0xFF, 3, 0x60, 0x01, 0x04,
        0xC3, 1, 0x13,
        0xC4, 1, 0x13,
        0xC9, 1, 0x22,
        0xBE, 1, 0x11,
        0xE1, 2, 0x10, 0x0E,
        0xDF, 3, 0x20, 0x0C, 0x02,
        0xF0, 6, 0x45, 0x09, 0x08, 0x08, 0x26, 0x2A,
        0xF1, 6, 0x43, 0x70, 0x72, 0x36, 0x37, 0x6F,
        0xF2, 6, 0x45, 0x09, 0x08, 0x08, 0x26, 0x2A,
        0xF3, 6, 0x43, 0x70, 0x72, 0x36, 0x37, 0x6F,
        0xED, 2, 0x18, 0x0B,
        0xAE, 1, 0x77,
        0xCD, 1, 0x63,
        0x70, 9, 0x07, 0x07, 0x04, 0x0E, 0x0F, 0x09, 0x07, 0x08, 0x03,
        0xE8, 1, 0x34,
        0x62, 12, 0x18, 0x0D, 0x71, 0xED, 0x70, 0x70, 0x18, 0x0F, 0x71, 0xEF, 0x70, 0x70,
        0x63, 12, 0x18, 0x11, 0x71, 0xF1, 0x70, 0x70, 0x18, 0x13, 0x71, 0xF3, 0x70, 0x70,
        0x64, 7, 0x28, 0x29, 0xF1, 0x01, 0xF1, 0x00, 0x07,
        0x66, 10, 0x3C, 0x00, 0xCD, 0x67, 0x45, 0x45, 0x10, 0x00, 0x00, 0x00,
        0x67, 10, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x01, 0x54, 0x10, 0x32, 0x98,
        0x74, 7, 0x10, 0x85, 0x80, 0x00, 0x00, 0x4E, 0x00,
        0x98, 2, 0x3E, 0x07,
        0x21, 0,       // INVON
        0x11, 0,       // SLPOUT
        0x00, 1, 120,  // wait
        0x29, 0,       // DISPON
    };
    m.reset_wait_ms = 200;
    return m;
}

// mipidsi's ili9488.rs (ILI9488Rgb666) and ili948x.rs (init_common), with
// 120 ms after SLPOUT: 18 bits a pixel.
Model ili9488_320x480()
{
    Model m = row("ili9488-320x480", "ILI9488", 320, 480, 320, 480);
    set_upright(m, 0);
    set_offsets(m, 0, 0, 0, 0, 0, 0, 0, 0);
    m.wire = Wire_pixels::rgb666;
    m.power_up = {
        0x11, 0,                    // SLPOUT
        0x00, 1, 120,               // wait
        0x3A, 1, 0x66,              // COLMOD, 18 bits
        0x36, 1, 0x00,              // MADCTL
        0x20, 0,                    // INVOFF
        0xB6, 3, 0x02, 0x02, 0x3B,  // display function control
        0x13, 0,                    // NORON
        0x29, 0,                    // DISPON
        0x00, 1, 120,               // wait
    };
    m.reset_wait_ms = 120;
    return m;
}

// mipidsi's st7796.rs: its ST7789's init, not inverted.
Model st7796_320x480()
{
    Model m = row("st7796-320x480", "ST7796S", 320, 480, 320, 480);
    set_upright(m, 0);
    set_offsets(m, 0, 0, 0, 0, 0, 0, 0, 0);
    m.power_up = {
        0x11, 0,        // SLPOUT
        0x00, 1, 120,   // wait
        0x36, 1, 0x00,  // MADCTL
        0x20, 0,        // INVOFF
        0x3A, 1, 0x55,  // COLMOD, 16 bits
        0x13, 0,        // NORON
        0x29, 0,        // DISPON
        0x00, 1, 120,   // wait
    };
    m.reset_wait_ms = 150;
    return m;
}

}  // namespace

const std::vector<Model> &model_expectations()
{
    static const std::vector<Model> rows = {
        st7789_240x320(), st7789_240x240(),  st7789_135x240(),  st7789_172x320(),
        st7789_170x320(), st7789_240x280(),  st7735_128x160(),  st7735_80x160(),
        ili9341_240x320(), gc9a01_240x240(), ili9488_320x480(), st7796_320x480(),
    };
    return rows;
}
