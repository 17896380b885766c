// The emulated controller under its first name: the demo's module's
// ST7789 was the only one it knew, and programs of the stand-in's own
// still name it so.
#ifndef STANDIN_ST7789_H
#define STANDIN_ST7789_H

#include "standin/controller.h"

namespace standin {

using St7789 = Controller;

}  // namespace standin

#endif
