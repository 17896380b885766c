#!/usr/bin/env python3
"""Writes src/lcd_colour.cpp: the integer tables of the library's one colour
conversion between 8-bit sRGB and 16-bit linear light.

    python3 tools/colour/colour_tables.py src/lcd_colour.cpp

The tables are data rather than computed at start-up so that every host,
whatever its libm, draws the same pixels. The sRGB transfer function is the
one of IEC 61966-2-1.
"""
import math
import os
import sys
import tempfile

LINEAR_MAX = 65535
BIN_SHIFT = 4  # the encoding table has one entry a 16 linear steps


def decode(c):
    """sRGB value in 0..1 to linear light in 0..1."""
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_of(v):
    return round(LINEAR_MAX * decode(v / 255))


def threshold(code):
    """The least linear value that encodes to `code` or above: halfway
    between code - 1 and code, measured in sRGB."""
    return 0 if code == 0 else math.ceil(LINEAR_MAX * decode((code - 0.5) / 255))


def rows(values, per_row, width):
    text = []
    for i in range(0, len(values), per_row):
        text.append("    " + " ".join(f"{v:{width}}," for v in values[i:i + per_row]))
    return "\n".join(text)


def main(path):
    linear = [linear_of(v) for v in range(256)]
    thresholds = [threshold(c) for c in range(256)]
    starts = []
    for i in range((LINEAR_MAX >> BIN_SHIFT) + 1):
        first = i << BIN_SHIFT
        starts.append(max(c for c in range(256) if thresholds[c] <= first))
    source = f"""// The tables of the colour conversion (lcd_colour.h), written by
// tools/colour/colour_tables.py; edit that, not this.
#include "lcd_colour.h"

const uint16_t Colour_linear_table[256] = {{
{rows(linear, 12, 5)}
}};

const uint16_t Colour_srgb_threshold[256] = {{
{rows(thresholds, 12, 5)}
}};

const uint8_t Colour_srgb_start[COLOUR_SRGB_BINS] = {{
{rows(starts, 16, 3)}
}};
"""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(handle, "w") as out:
            out.write(source)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: colour_tables.py OUTPUT.cpp")
    main(sys.argv[1])
