/*
 * Forks a child to do the work, which reads its own memory figures from /proc and sends the growth
 * back through a pipe. The parent waits for that one number and then reaps the child. Side effects
 * of the work on memory stay in the child.
 */
#include "support/peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes; 0 without it.
uint64_t status_bytes(const char *name)
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    uint64_t kib = 0;
    const size_t length = strlen(name);
    // The colon right after the name keeps a longer field with the same beginning from matching.
    while (fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, name, length) == 0 && line[length] == ':') {
            kib = strtoull(line + length + 1, nullptr, 10);
            break;
        }
    fclose(status);
    return kib * 1024;
}

}  // namespace

uint64_t peak_growth_of(const std::function<void()> &work)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        const uint64_t before = status_bytes("VmRSS");
        work();
        const uint64_t peak = status_bytes("VmHWM");
        const uint64_t growth = peak > before ? peak - before : 0;
        (void)!write(pipe_ends[1], &growth, sizeof growth);
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise print twice.
        _exit(0);
    }
    // While the parent held this end open, the read below would never see end of file if the child
    // died without writing.
    close(pipe_ends[1]);
    uint64_t growth = 0;
    if (pid < 0 || read(pipe_ends[0], &growth, sizeof growth) != sizeof growth)
        growth = 0;
    close(pipe_ends[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return growth;
}

bool measured_memory_is_the_programs()
{
    if (const char *emulator = getenv("LCD_TEST_EMULATOR"); emulator && *emulator)
        return false;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    // Compilers without the __SANITIZE_ macros are asked through __has_feature, in a nested #if
    // because others could not parse the call.
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
