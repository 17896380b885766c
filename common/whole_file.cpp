#include "common/whole_file.h"

#include "lcd_lines.h"
#include "lcd_regular_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace common {
namespace {

namespace fs = std::filesystem;

std::string reason(const std::string &path) { return Lcd_printed_name(path) + ": " + std::strerror(errno); }

const char MARK[] = ".lcdsim-";
const char SUFFIX[] = ".tmp";
// More digits than any pid_t has: not a pid.
constexpr std::size_t PID_DIGITS = 10;

std::string folder_of(const std::string &path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// ".<name>.lcdsim-<pid>-<n>.tmp" beside the destination (temporary_owner
// reads it back): recognisable, and unique among the processes and the
// files of this one.
std::string temporary_name(const std::string &path)
{
    static std::atomic<unsigned long> counter{0};
    const fs::path p(path);
    const std::string name = "." + p.filename().string() + MARK + std::to_string(getpid()) + "-" +
                             std::to_string(++counter) + SUFFIX;
    return (p.parent_path() / name).string();
}

// Gives the unnamed file `fd` a unique name of its own. Returns it, or ""
// with errno set.
std::string name_unnamed(int fd, const std::string &path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(path);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        // Without /proc, a privileged process may link the descriptor itself.
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return name;
        if (errno != EEXIST)
            return "";
    }
    return "";
}

// Only a pid that names no process here counts as gone: EPERM (a process
// of another user) and every other answer count as alive.
bool process_gone(long pid) { return kill(pid_t(pid), 0) == -1 && errno == ESRCH; }

// The digits at the start of `text`, at most `most` of them.
std::size_t digits_at_start(const std::string &text, std::size_t most)
{
    std::size_t n = 0;
    while (n < text.size() && n < most && text[n] >= '0' && text[n] <= '9')
        ++n;
    return n;
}

}  // namespace

long temporary_owner(const std::string &entry, const std::string &name)
{
    const std::string start = "." + name + MARK;
    if (entry.size() <= start.size() || entry.compare(0, start.size(), start) != 0)
        return 0;
    const std::string rest = entry.substr(start.size());
    const std::size_t pid_digits = digits_at_start(rest, PID_DIGITS);
    if (pid_digits == 0 || pid_digits == PID_DIGITS || rest[0] == '0' || rest.compare(pid_digits, 1, "-") != 0)
        return 0;
    const std::string tail = rest.substr(pid_digits + 1);
    const std::size_t n_digits = digits_at_start(tail, tail.size());
    return n_digits > 0 && tail.substr(n_digits) == SUFFIX ? std::stol(rest.substr(0, pid_digits)) : 0;
}

void sweep_stale_temporaries(const std::string &folder, const std::function<bool(const std::string &)> &is_output)
{
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path &entry = it->path();
        const std::string file = entry.filename().string();
        const std::size_t mark = file.rfind(MARK);
        if (file[0] != '.' || mark == std::string::npos || mark < 1)
            continue;
        const std::string name = file.substr(1, mark - 1);
        struct stat st {};
        const long pid = is_output(name) ? temporary_owner(file, name) : 0;
        if (pid != 0 && lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode) && process_gone(pid))
            unlink(entry.c_str());
    }
}

void sweep_stale_temporaries(const std::string &path)
{
    const std::string name = fs::path(path).filename().string();
    sweep_stale_temporaries(folder_of(path), [&](const std::string &n) { return n == name; });
}

std::string other_kind_of_file(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return "";
    return lcd2inch::file_kind(st.st_mode);
}

std::string not_replaceable(const std::string &path)
{
    const std::string kind = other_kind_of_file(path);
    struct stat st {};
    if (kind.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "a symbolic link";
    return kind;
}

WholeFile::~WholeFile() { discard(); }

bool WholeFile::create(const std::string &path, std::string &error)
{
    discard();
    path_ = path;
    const std::string kind = not_replaceable(path);
    if (!kind.empty()) {
        error = Lcd_printed_name(path) + ": is " + kind + ", not a file";
        return false;
    }
    const std::string folder = folder_of(path);
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // This file system has no unnamed files.
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            named_ = temporary_name(path);
            fd = open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            named_.clear();
    }
    if (fd < 0) {
        error = reason(path);
        return false;
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        error = reason(path);
        close(fd);
        discard();
        return false;
    }
    return true;
}

bool WholeFile::commit(std::string &error, Sync sync)
{
    if (!stream_) {
        error = Lcd_printed_name(path_) + ": not open";
        return false;
    }
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) &&
                         (sync == Sync::No || fsync(fileno(stream_)) == 0);
    // Looked at again: something else may have been put there meanwhile.
    const std::string kind = written ? not_replaceable(path_) : "";
    if (!written || !kind.empty()) {
        error = written ? Lcd_printed_name(path_) + ": is " + kind + ", not a file" : reason(path_);
        discard();
        return false;
    }
    // An unnamed file is named only now, and renamed at once: a run killed
    // in between is all that can leave a temporary behind.
    if (named_.empty())
        named_ = name_unnamed(fileno(stream_), path_);
    if (named_.empty() || std::rename(named_.c_str(), path_.c_str()) != 0) {
        error = reason(path_);
        discard();
        return false;
    }
    named_.clear();
    FILE *file = stream_;
    stream_ = nullptr;
    if (std::fclose(file) != 0) {
        error = reason(path_);  // the data were flushed: only a late report
        return false;
    }
    return true;
}

void WholeFile::discard()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!named_.empty())
        unlink(named_.c_str());
    named_.clear();
}

bool write_whole_bytes(const std::string &path, const void *data, std::size_t size, Sync sync,
                       std::string &error)
{
    WholeFile file;
    if (!file.create(path, error))
        return false;
    std::setvbuf(file.stream(), nullptr, _IONBF, 0);
    if (std::fwrite(data, 1, size, file.stream()) != size) {
        error = reason(path);
        return false;  // the unfinished file goes with `file`
    }
    return file.commit(error, sync);
}

bool write_whole_file(const std::string &path, const std::string &bytes, std::string &error)
{
    sweep_stale_temporaries(path);
    return write_whole_bytes(path, bytes.data(), bytes.size(), Sync::Yes, error);
}

}  // namespace common
