// The glass as a picture, and the picture as a PNG file.
#ifndef STANDIN_PICTURE_H
#define STANDIN_PICTURE_H

#include <string>

#include "standin/standin.h"

namespace standin {

// Writes `picture` to `path` through a temporary file beside it and a
// rename, so that a viewer never sees half a file. Returns false with the
// reason in `error`.
bool write_png(const std::string &path, const Picture &picture, std::string &error);

// False when the library was built without libpng.
bool png_available();

}  // namespace standin

#endif
