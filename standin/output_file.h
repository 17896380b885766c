// The files the stand-in writes: only ever regular files, and only its own.
// A path that names a device, a FIFO, a socket or a folder is refused
// without being opened; a picture appears whole or not at all, through the
// house's writer (common/whole_file.h); the record and the capture are
// streams of this run's alone.
#ifndef STANDIN_OUTPUT_FILE_H
#define STANDIN_OUTPUT_FILE_H

#include <cstdio>
#include <string>

#include "common/whole_file.h"

namespace standin {

using common::other_kind_of_file;
using common::sweep_stale_temporaries;
using common::WholeFile;

// Equal for two paths of one file: its device and inode when it exists,
// else its folder resolved, then its name (so "./x" and "x" are one).
std::string file_identity(const std::string &path);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as
// long-running Unix programs do: else the first file opened would become
// standard output or error, and the program's lines would go into it.
void open_standard_descriptors();

// A file written as a stream from its start (the record, the capture), as a
// shell's ">" would, but only a regular file or a new one, and only when no
// other run writes it: it is locked (flock) before it is truncated, for as
// long as it is open. Returns null with the reason in `error`. `readable`
// opens it for reading too, for a writer that goes back over what it wrote
// (the capture, when a second module widens its header).
FILE *open_stream(const std::string &path, std::string &error, bool readable = false);

// Closes a stream, reporting what the last writes or the close met.
bool close_stream(FILE *file, std::string &error);

// A write to a stream failed: the file is cut, so it is closed (`file`
// null) and nothing more goes in. Said once, with the cause errno holds:
// "cannot write <what> <path>: <cause><consequence>".
void abandon_stream(FILE *&file, const char *what, const std::string &path, const char *consequence);

}  // namespace standin

#endif
