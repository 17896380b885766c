// A model as a small text file of its fields (docs/models.md, "Model
// files"), for a module the table does not list or a row with a field or
// two changed; and the power-up of the kernel's panel-mipi-dbi firmware,
// which such a file may take its power-up from.
#ifndef LCD2INCH_MODEL_FILE_HPP
#define LCD2INCH_MODEL_FILE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"
#include "lcd2inch/model.hpp"

namespace lcd2inch {

// Neither file is ever larger: a power-up is a few hundred bytes.
constexpr std::size_t MODEL_FILE_LIMIT = 64 * 1024;

// The model that the file at `path` describes. Refused, as Fault::file,
// with "PATH:LINE: reason" for a line it cannot take and "PATH: reason"
// for the file as a whole (it cannot be read, it is not a regular file,
// it is larger than MODEL_FILE_LIMIT, a field it must give is missing).
Result<Model> read_model_file(const std::string &path);

// The power-up that a panel-mipi-dbi firmware file holds: its commands
// after the 15 magic bytes and the format version, checked as the kernel
// checks them. Refused with the reason alone, no file named.
Result<std::vector<uint8_t>> firmware_power_up(const std::string &bytes);

}  // namespace lcd2inch

#endif
