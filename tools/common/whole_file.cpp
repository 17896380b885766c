#include "whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The folder of `path` with its '/' ("" for the current one), and the name.
std::pair<std::string, std::string> split(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// What a run killed before its rename left for `name` in `folder`
// (".<name>.<pid>.tmp" of a process that no longer exists: kill answers
// ESRCH; EPERM or any other answer counts as alive) is removed; any other
// name is left alone. Folders shared across PID namespaces or hosts are
// out of scope: a live writer there may have a pid that names no process
// here.
void sweep_stale_temporaries(const std::string &folder, const std::string &name)
{
    const std::string start = "." + name + ".", end = ".tmp";
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() <= start.size() + end.size() || file.compare(0, start.size(), start) != 0 ||
            file.compare(file.size() - end.size(), end.size(), end) != 0)
            continue;
        const std::string pid = file.substr(start.size(), file.size() - start.size() - end.size());
        if (pid.size() > 9 || pid[0] == '0' || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string path = folder + file;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && kill(pid_t(std::stol(pid)), 0) == -1 &&
            errno == ESRCH)
            unlink(path.c_str());
    }
    closedir(dir);
}

bool write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

bool write_whole_file(const std::string &path, const std::string &bytes, std::string &error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    const auto [folder, name] = split(path);
    sweep_stale_temporaries(folder, name);
    const std::string temporary = folder + "." + name + "." + std::to_string(getpid()) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, bytes);
    int cause = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = path + ": " + std::strerror(cause);
    }
    return ok;
}

bool parse_number(const char *text, long low, long high, long &out)
{
    if (!text || !*text || std::strchr(" \t\n+", *text))
        return false;
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || n < low || n > high)
        return false;
    out = n;
    return true;
}
