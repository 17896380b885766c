// The glass as a picture, and the picture as a PNG file.
#ifndef STANDIN_PICTURE_H
#define STANDIN_PICTURE_H

#include <string>

#include "standin/standin.h"

namespace standin {

// Writes `picture` to `path` whole or not at all (see WholeFile), so that a
// viewer never sees half a file and two writers never mix theirs. Returns
// false with the reason in `error`; libpng's warnings are reported.
bool write_png(const std::string &path, const Picture &picture, std::string &error);

// False when the library was built without libpng.
bool png_available();

}  // namespace standin

#endif
