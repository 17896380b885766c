#include "standin/output_file.h"
#include "lcd_lines.h"
#include "lcd_regular_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "standin/report.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

std::string reason(const std::string &path) { return path + ": " + std::strerror(errno); }

}  // namespace

void open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor: this one, as those below are open.
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd)
                close(null);  // cannot happen; never leave a stray one
        }
}

std::string file_identity(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::error_code error;
    const fs::path whole = fs::weakly_canonical(fs::absolute(path, error), error);
    return "path " + (error ? fs::absolute(path).lexically_normal().string() : whole.string());
}

FILE *open_stream(const std::string &path, std::string &error, bool readable)
{
    std::string kind = other_kind_of_file(path);
    if (!kind.empty()) {
        error = path + " is " + kind + ", not a file";
        return nullptr;
    }
    // Not truncated before it is known to be a regular file and this run's
    // alone; non-blocking, so that a FIFO put there meanwhile cannot hold
    // the program.
    const int fd = open(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(path);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is " + lcd2inch::file_kind(st.st_mode) + ", not a file";
        close(fd);
        return nullptr;
    }
    // Locked before a byte changes: a second run on the same file would
    // interleave its lines with the first's. The lock lasts as long as the
    // descriptor, so the whole run.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? path + " is locked: another run writes it" : reason(path);
        close(fd);
        return nullptr;
    }
    if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = reason(path);
        close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "w");
    if (!file) {
        error = reason(path);
        close(fd);
    }
    return file;
}

bool close_stream(FILE *file, std::string &error)
{
    const bool flushed = std::fflush(file) == 0;
    const int flush_errno = errno;
    const bool failed_before = std::ferror(file) != 0;
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed && !failed_before)
        return true;
    if (!flushed)
        errno = flush_errno;
    error = std::strerror(errno);
    return false;
}

void abandon_stream(FILE *&file, const char *what, const std::string &path, const char *consequence)
{
    const int cause = errno;
    std::string ignored;
    close_stream(file, ignored);
    file = nullptr;
    say("cannot write %s %s: %s%s", what, Lcd_printed_name(path).c_str(), std::strerror(cause), consequence);
}

}  // namespace standin
