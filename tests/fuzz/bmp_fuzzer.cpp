// Arbitrary bytes as the picture file. The loader must refuse or draw them
// without a crash, a leak, a read out of bounds or undefined behaviour.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "lcd_gui.h"

namespace {

std::vector<uint16_t> frame(FRAME_ENTRIES);
std::string picture_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *folder = getenv("TMPDIR");
    std::string pattern = std::string(folder ? folder : "/tmp") + "/bmp_fuzz_XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    close(fd);
    picture_path = pattern;
    atexit([] { remove(picture_path.c_str()); });
    // The loader's lines would drown libFuzzer's, which go to stderr.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *file = fopen(picture_path.c_str(), "wb");
    if (!file)
        abort();
    if (size > 0 && fwrite(data, 1, size, file) != size)
        abort();
    fclose(file);
    Gui_show_bmp(picture_path.c_str());
    return 0;
}
