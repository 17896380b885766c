// The files the stand-in writes: only ever regular files, and only its own.
// A path that names a device, a FIFO, a socket or a folder is refused
// without being opened; a picture appears whole or not at all, through a
// temporary file that no other process can reach or plant beforehand.
#ifndef STANDIN_OUTPUT_FILE_H
#define STANDIN_OUTPUT_FILE_H

#include <cstdio>
#include <functional>
#include <string>

namespace standin {

// What `path` names when it exists (links followed) and is not a regular
// file: "a directory", "a character device", "a block device", "a FIFO",
// "a socket". Empty when it is a regular file or does not exist.
std::string other_kind_of_file(const std::string &path);

// Equal for two paths of one file: its device and inode when it exists,
// else its folder resolved, then its name (so "./x" and "x" are one).
std::string file_identity(const std::string &path);

// The names of temporaries a picture written through WholeFile may have,
// ".<name>.lcdsim-<pid>-<n>.tmp": the pid of the process that made it when
// `entry` is one made for the output `name` by that pattern, else 0.
long temporary_owner(const std::string &entry, const std::string &name);

// Removes from `folder` the temporaries of WholeFile's pattern made for an
// output whose name `is_output` accepts, by processes that no longer exist:
// what runs killed between naming a finished picture and renaming it left.
// Called before an output's first write. Any other name is left alone.
// Folders shared across PID namespaces or hosts are out of scope: there a
// live writer's pid may name no process here, and its temporary would go.
void sweep_stale_temporaries(const std::string &folder, const std::function<bool(const std::string &)> &is_output);

// The same for the one output `path`.
void sweep_stale_temporaries(const std::string &path);

// A file written as a stream from its start (the record, the capture), as a
// shell's ">" would, but only a regular file or a new one. Returns null
// with the reason in `error`.
FILE *open_stream(const std::string &path, std::string &error);

// Closes a stream, reporting what the last writes or the close met.
bool close_stream(FILE *file, std::string &error);

// A file that appears at its path whole or not at all. It is made in the
// destination's folder, unnamed where the file system allows (O_TMPFILE),
// else exclusively under a unique name beginning with ".<name>.lcdsim-"
// that never follows a link; it gets the mode a plain create would give
// (0666 less the umask). Only when complete is it named and renamed into
// place. Whatever is left uncommitted is removed: only ever this file.
class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;
    ~WholeFile();

    // Returns false with the reason in `error` (an existing file of another
    // kind at `path` among them).
    bool create(const std::string &path, std::string &error);
    FILE *stream() const { return stream_; }
    // Flushes, closes and renames the file into place.
    bool commit(std::string &error);

private:
    void discard();

    std::string path_;
    std::string named_;  // the temporary's name once it has one
    FILE *stream_ = nullptr;
};

}  // namespace standin

#endif
