// Opening a file for reading only when it is a regular file. The open does
// not wait: a FIFO would block it until a writer came, and a device would
// be read without end, so anything but a regular file is closed again at
// once. Header only, so that the library, the command, the tools and the
// house's writer share it without linking one another.
#ifndef LCD_REGULAR_FILE_H
#define LCD_REGULAR_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lcd2inch {

// What a file of `mode` is, in the words of a refusal, when it is not a
// regular file: "a directory", "a character device", "a block device",
// "a FIFO", "a socket", else "not a regular file".
inline const char *file_kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// A regular file open for reading, or why not. The caller owns `fd`.
struct Regular_file {
    int fd = -1;            // open when the path is a regular file, else -1
    int error = 0;          // errno of a failed open or fstat, else 0
    struct stat status {};  // the file's, once fstat has told it
};

inline Regular_file open_regular(const char *path)
{
    Regular_file file;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    if (fstat(fd, &file.status) != 0)
        file.error = errno;
    else if (S_ISREG(file.status.st_mode))
        file.fd = fd;
    if (file.fd < 0)
        close(fd);
    return file;
}

}  // namespace lcd2inch

#endif
