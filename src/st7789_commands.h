// The ST7789 command bytes this program sends, named once for the driver,
// its power-up table and the tools that read that table.
#ifndef ST7789_COMMANDS_H
#define ST7789_COMMANDS_H

#include <cstdint>

enum St7789_Command : uint8_t {
    SWRESET = 0x01,    // software reset
    SLPIN = 0x10,      // sleep in
    SLPOUT = 0x11,     // sleep out
    INVON = 0x21,      // display inversion on
    DISPOFF = 0x28,    // display off
    DISPON = 0x29,     // display on
    CASET = 0x2A,      // column address set
    RASET = 0x2B,      // row address set
    RAMWR = 0x2C,      // memory write
    MADCTL = 0x36,     // memory data access control
    COLMOD = 0x3A,     // interface pixel format
    PORCTRL = 0xB2,    // porch setting
    GCTRL = 0xB7,      // gate control
    VCOMS = 0xBB,      // VCOM setting
    LCMCTRL = 0xC0,    // LCM control
    VDVVRHEN = 0xC2,   // VDV and VRH command enable
    VRHS = 0xC3,       // VRH set
    VDVS = 0xC4,       // VDV set
    FRCTRL2 = 0xC6,    // frame rate control in normal mode
    PWCTRL1 = 0xD0,    // power control 1
    PVGAMCTRL = 0xE0,  // positive voltage gamma control
    NVGAMCTRL = 0xE1,  // negative voltage gamma control
};

#endif
