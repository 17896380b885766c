// Linked into the unmodified demo for the long-run checks. It watches the
// program from inside the board calls, where the program pauses between
// screens, and says what it saw on standard error when the program stops:
//   LCD_PROBE_EXPECT   "alternate" (scene, picture, scene, ...) or "scene"
//                      (every frame the scene); frames are compared with the
//                      golden pictures in LCD_PROBE_GOLDEN (a folder); a
//                      golden picture missing ends the program at once
//                      with status 2
//   LCD_PROBE_FROM     the cycle after which heap and descriptors are taken
//                      as the baseline (default 10)
//   LCD_PROBE_PAUSES   end the program at this pause, counting every call of
//                      delay (for runs in which the glass never changes)
//   LCD_PROBE_NO_FRAME_BUFFER  refuse the program's 153,600-byte block
#include <dirent.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "standin/observer.h"
#include "standin/standin.h"
#include "support/golden.h"
#include "support/png_io.h"

extern "C" void *__real_malloc(size_t size);

extern "C" void *__wrap_malloc(size_t size)
{
    static const bool refuse = getenv("LCD_PROBE_NO_FRAME_BUFFER") != nullptr;
    if (refuse && size == 240 * 320 * 2)
        return nullptr;
    return __real_malloc(size);
}

namespace {

size_t open_descriptors()
{
    size_t count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

size_t heap_in_use() { return mallinfo2().uordblks; }

const char *setting(const char *name, const char *fallback)
{
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

class Probe : public standin::Observer {
public:
    Probe()
    {
        alternate_ = std::string(setting("LCD_PROBE_EXPECT", "alternate")) == "alternate";
        baseline_frame_ = 2 * std::strtoull(setting("LCD_PROBE_FROM", "10"), nullptr, 10);
        stop_pause_ = std::strtoull(setting("LCD_PROBE_PAUSES", "0"), nullptr, 10);
        const std::string golden = setting("LCD_PROBE_GOLDEN", "");
        if (!golden.empty()) {
            scene_path_ = golden + "/scene.png";
            picture_path_ = golden + "/picture.png";
            std::string error;
            golden_loaded_ = read_png(scene_path_, scene_, error) && read_png(picture_path_, picture_, error);
            if (!golden_loaded_) {
                fprintf(stderr, "probe: %s\n", error.c_str());
                exit(2);
            }
        }
        standin::add_observer(this);
    }

    void frame(uint64_t number, const standin::St7789 &panel) override
    {
        // Taken before the probe allocates anything of its own.
        const size_t heap = heap_in_use();
        const size_t descriptors = open_descriptors();
        if (number == baseline_frame_) {
            baseline_heap_ = heap;
            baseline_descriptors_ = descriptors;
        }
        last_heap_ = heap;
        last_descriptors_ = descriptors;
        frames_ = number;

        if (golden_loaded_)
            compare(number, panel);
    }

    bool pause(unsigned, bool) override
    {
        if (stop_pause_ != 0 && ++pauses_ == stop_pause_)
            exit(EXIT_SUCCESS);  // the board completes its record on the way out
        return false;
    }

    // The first frame that differs is kept beside the run with its
    // difference picture, for a person to look at; later ones are counted.
    void compare(uint64_t number, const standin::St7789 &panel)
    {
        const bool picture = alternate_ && number % 2 == 0;
        standin::Picture glass = standin::glass_of(panel);
        RgbImage image;
        image.width = glass.width;
        image.height = glass.height;
        image.rgb = std::move(glass.rgb);
        const RgbImage &expected = picture ? picture_ : scene_;
        if (mismatches_ > 0) {
            mismatches_ += image.rgb != expected.rgb ? 1 : 0;
            return;
        }
        const std::string difference = picture_difference(image, expected, picture ? picture_path_ : scene_path_,
                                                          std::filesystem::current_path().string(),
                                                          "frame-" + std::to_string(number));
        if (!difference.empty()) {
            mismatches_ = 1;
            fprintf(stderr, "probe: frame %llu: %s\n", static_cast<unsigned long long>(number), difference.c_str());
        }
    }

    void finish() override
    {
        fprintf(stderr,
                "probe: frames %llu mismatched %llu heap %zu %zu descriptors %zu %zu\n",
                static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(mismatches_),
                baseline_heap_, last_heap_, baseline_descriptors_, last_descriptors_);
    }

private:
    bool alternate_ = true;
    bool golden_loaded_ = false;
    RgbImage scene_, picture_;
    std::string scene_path_, picture_path_;
    uint64_t baseline_frame_ = 20;
    uint64_t stop_pause_ = 0;
    uint64_t pauses_ = 0;
    uint64_t frames_ = 0;
    uint64_t mismatches_ = 0;
    size_t baseline_heap_ = 0, last_heap_ = 0;
    size_t baseline_descriptors_ = 0, last_descriptors_ = 0;
};

// Never destroyed: the board tells it of the end from its own exit handler,
// which runs after static objects are gone.
Probe *const probe = new Probe;

}  // namespace
