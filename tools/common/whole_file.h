// The generators' outputs (font tables, the picture, the glyph sheet)
// appear whole or not at all: a full disk or a killed run never leaves a
// cut src/font24.cpp or pictures/fruits8.bmp behind.
#ifndef TOOLS_WHOLE_FILE_H
#define TOOLS_WHOLE_FILE_H

#include <cstdint>
#include <string>

// Writes `bytes` to a new file beside `path` (".<name>.<pid>.tmp", made
// exclusively, never through a link), then renames it over `path`. On
// failure the temporary is removed and `error` says why, with the system's
// reason. A path naming something other than a regular file is refused.
// Before it writes, the temporaries of killed runs for `path` go.
bool write_whole_file(const std::string &path, const std::string &bytes, std::string &error);

// A whole decimal number from `low` to `high`, nothing before or after it.
bool parse_number(const char *text, long low, long high, long &out);

#endif
