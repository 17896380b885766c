// The stand-in's picture writing on the demo's two frames (the golden scene
// and picture), beside libpng's default row filtering at the stand-in's
// earlier compression level 1, both written through a temporary file and
// a rename. "bytes" is the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "standin/picture.h"
#include "standin/standin.h"

#if LCD_HAVE_PNG
#include <png.h>

namespace {

namespace fs = std::filesystem;

// Decodes one golden file into packed RGB bytes. Failure is told by an empty rgb alone, which
// BM_WriteFrame tests: a header that can't be read never fills it, and a failed decode clears it.
standin::Picture golden(const char *name)
{
    standin::Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(LCD_SOURCE_DIR "/tests/golden/") + name;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        // Set between the two read calls: it makes libpng convert to 3 bytes a pixel whatever the
        // file holds, and PNG_IMAGE_SIZE below depends on it. 320 x 240 would take 230,400 bytes.
        image.format = PNG_FORMAT_RGB;
        p.width = int(image.width);
        p.height = int(image.height);
        p.rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
            p.rgb.clear();
    }
    return p;
}

const standin::Picture &frame(int which)
{
    // Both files are decoded once, on the first call, which BM_WriteFrame makes before its timed
    // loop. The index must be 0 or 1.
    static const standin::Picture frames[] = {golden("scene.png"), golden("picture.png")};
    return frames[which];
}

std::string scratch_file()
{
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("lcd-bench-pictures-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return (folder / "panel.png").string();
}

// libpng with its default filters at level 1, the stand-in's writer as it was.
bool write_png_default_filters(const std::string &path, const standin::Picture &picture)
{
    // Beside the target, thus on the same file system, so that the rename can replace the target
    // in one step.
    const std::string temporary = path + ".tmp";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in any call below by jumping back here, where the structures and the
    // file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgb.data() + size_t(y) * size_t(picture.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last buffered bytes, so its result is checked first: if it fails, the
    // rename is not tried and the target keeps its old content.
    return std::fclose(file) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// One body times both writers, so path, picture and loop are the same and only the call differs.
template <bool STANDIN>
void BM_WriteFrame(benchmark::State &state)
{
    const standin::Picture &picture = frame(int(state.range(0)));
    if (picture.rgb.empty()) {
        state.SkipWithError("the golden frames could not be read");
        return;
    }
    const std::string path = scratch_file();
    std::string error;
    for (auto _ : state) {
        const bool ok = STANDIN ? standin::write_png(path, picture, error) : write_png_default_filters(path, picture);
        if (!ok) {
            state.SkipWithError("the picture could not be written");
            break;
        }
    }
    std::error_code ignored;
    // The size is taken before the folder is removed, and outside the loop so that it isn't timed.
    state.counters["bytes"] = double(fs::file_size(path, ignored));
    fs::remove_all(fs::path(path).parent_path(), ignored);
    state.SetLabel(state.range(0) == 0 ? "scene" : "picture");
}
// Argument 0 is the scene and 1 the picture, as frame() orders them.
BENCHMARK_TEMPLATE(BM_WriteFrame, true)->Name("BM_StandinWritePng")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_WriteFrame, false)
    ->Name("BM_LibpngDefaultFilters")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
