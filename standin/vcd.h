// A logic capture of the board's lines as a Value Change Dump (LCDSIM_VCD):
// what a logic analyser clipped onto the panel's header would record.
//
//   cs    chip select (pin 10)      dc    data/command (pin 6)
//   clk   SPI clock, mode 0         rst   reset (pin 3)
//   mosi  SPI data, MSB first       bl    backlight (pin 5), the soft PWM
//   miso  never driven: 0           bl_level  the backlight as 0 to 1 (real)
//
// One time unit is half a clock period (125 ns at 4 MHz): every edge lands
// on a unit, and a 100 ms wait is one timestamp. The bytes of a transfer go
// out back to back; a line change and the next clock are one unit apart;
// the waits are the virtual clock's or, with real time, what the real clock
// says between the calls.
//
// With a second module on CE1 the lines are named by chip select: cs0, dc0,
// rst0, bl0, bl0_level for CE0's module, cs1 (pin 11), dc1 (2), rst1 (0),
// bl1 (4), bl1_level for CE1's, on the same clk, mosi and miso. A module
// that comes after the header was written has it written again.
#ifndef STANDIN_VCD_H
#define STANDIN_VCD_H

#include <memory>

#include "standin/observer.h"

namespace standin {

// The capture that `settings` asks for (settings.vcd names the file), or
// null when the file cannot be made (said on standard error).
std::unique_ptr<Observer> make_vcd_capture(const Settings &settings);

}  // namespace standin

#endif
