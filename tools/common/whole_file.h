// The generators' outputs (font tables, the picture, the glyph sheet, the
// firmware) appear whole or not at all, through the house's writer: a full
// disk or a killed run never leaves a cut src/font24.cpp or
// pictures/fruits8.bmp behind, and a device, a FIFO or a link at the path
// is refused and left as it is.
#ifndef TOOLS_WHOLE_FILE_H
#define TOOLS_WHOLE_FILE_H

#include <cstdint>
#include <string>

#include "common/whole_file.h"

using common::write_whole_file;

// A whole decimal number from `low` to `high`, nothing before or after it.
bool parse_number(const char *text, long low, long high, long &out);

#endif
