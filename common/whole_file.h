// The house's one way of writing a file whole: the stand-in's pictures, the
// generators' tables and pictures, the firmware tool's file. A file appears
// at its path whole or not at all, and only over a regular file or none: a
// device, a FIFO, a socket, a folder or a symbolic link there (a link to
// any of them too) is refused and left as it is.
#ifndef COMMON_WHOLE_FILE_H
#define COMMON_WHOLE_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace common {

// What `path` names when it exists (links followed) and is not a regular
// file, in lcd2inch::file_kind's words (src/lcd_regular_file.h). Empty when it is a regular file or does not exist.
std::string other_kind_of_file(const std::string &path);

// Why a whole file may not be renamed over `path`: as other_kind_of_file,
// or "a symbolic link" for a link to a regular file or to nothing (the
// link is not the writer's to replace). Empty when it may.
std::string not_replaceable(const std::string &path);

// The names of temporaries WholeFile may leave, ".<name>.lcdsim-<pid>-<n>.tmp":
// the pid of the process that made it when `entry` is one made for the
// output `name` by that pattern, else 0.
long temporary_owner(const std::string &entry, const std::string &name);

// Removes from `folder` the temporaries of WholeFile's pattern made for an
// output whose name `is_output` accepts, by processes that no longer exist
// (kill(pid, 0) fails with ESRCH; EPERM or any other answer counts as
// alive): what runs killed between naming a finished file and renaming it
// left. Called before an output's first write. Any other name, and
// anything but a regular file, is left alone. Folders shared across PID
// namespaces or hosts are out of scope: a live writer's pid there may name
// no process here, and its temporary would go.
void sweep_stale_temporaries(const std::string &folder, const std::function<bool(const std::string &)> &is_output);

// The same for the one output `path`.
void sweep_stale_temporaries(const std::string &path);

// Whether the data reach the disk before the rename: a file read at the
// next boot (firmware) survives a power cut whole; a picture written at
// every frame need not.
enum class Sync { No, Yes };

// A file that appears at its path whole or not at all. It is made in the
// destination's folder, unnamed where the file system allows (O_TMPFILE),
// else exclusively under a unique name ".<name>.lcdsim-<pid>-<n>.tmp" that
// never follows a link; it gets the mode a plain create would give (0666
// less the umask). Only when complete is it named and renamed into place.
// Whatever is left uncommitted is removed: only ever this file.
class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;
    ~WholeFile();

    // Returns false with the reason in `error` ("<path>: is a FIFO, not a
    // file", "<path>: <the system's reason>").
    bool create(const std::string &path, std::string &error);
    FILE *stream() const { return stream_; }
    // Flushes (and with Sync::Yes syncs), closes and renames the file into
    // place.
    bool commit(std::string &error, Sync sync = Sync::No);

private:
    void discard();

    std::string path_;
    std::string named_;  // the temporary's name once it has one
    FILE *stream_ = nullptr;
};

// `size` bytes from `data` as the whole file at `path`, in one write
// straight to the file (so that a failing one is met with its cause),
// synced before its rename as `sync` says. On failure `error` says why,
// starting with the path.
bool write_whole_bytes(const std::string &path, const void *data, std::size_t size, Sync sync,
                       std::string &error);

// `bytes` as the whole file at `path`, synced before its rename, after the
// sweep of what killed runs left for it. On failure `error` says why,
// starting with the path.
bool write_whole_file(const std::string &path, const std::string &bytes, std::string &error);

}  // namespace common

#endif
