// GIF pictures through giflib: the frames composed on the logical screen
// with their disposal and transparency, each with its delay; a still
// picture is the first frame. The limits come first: the frames are
// counted and their rectangles summed in a pass that decodes no pixel, and
// a GIF of more than MAX_FRAMES frames, a screen above MAX_PIXELS or
// frames whose pixels together need more than MAX_DECODE_BYTES is refused
// before any is decoded. Also the decoder of composed RGBA rows in memory,
// which animations' frames are shown through.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images/decoder.h"

#if LCD_IMAGES_GIF
#include <gif_lib.h>

namespace lcd2inch::images {
namespace {

// A delay of 0 or 10 ms plays as 100 ms, as browsers play it: such files
// were made for them.
constexpr int SHORTEST_DELAY_MS = 20;
constexpr int DELAY_OF_NONE_MS = 100;

// What read_memory reads from: bytes it does not own and the position of the next one. `at` stays
// at or below `size`, so `size - at` cannot wrap.
struct Memory_reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

// giflib's read callback. At the end of the data it returns fewer bytes than wanted, which giflib
// takes as a failed read.
int read_memory(GifFileType *gif, GifByteType *bytes, int wanted)
{
    auto *reader = static_cast<Memory_reader *>(gif->UserData);
    // A negative request becomes 0 before the cast, which would otherwise make it huge. With 10
    // bytes, `at` 8 and 5 wanted, 2 are copied.
    const size_t count = std::min(size_t(std::max(wanted, 0)), reader->size - reader->at);
    memcpy(bytes, reader->data + reader->at, count);
    reader->at += count;
    return int(count);
}

struct Gif_closer {
    void operator()(GifFileType *gif) const
    {
        // The close error is dropped: a deleter has no way to report it, and the pixels are
        // already read or given up by then.
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using Gif = std::unique_ptr<GifFileType, Gif_closer>;

std::string gif_reason(int error)
{
    // giflib leaves its error unset where the data end inside a block.
    if (error == 0 || error == D_GIF_ERR_READ_FAILED)
        return "truncated: the file ends early";
    // GifErrorString gives null for a code it does not know, and a std::string must not be built
    // from null.
    const char *text = GifErrorString(error);
    return std::string("not a GIF giflib can read: ") + (text ? text : "unknown error");
}

// The handle keeps the reader's address and reads through it later, so `reader` must stay in place
// for as long as the handle lives. `reason` is written only on failure.
Gif open_gif(Memory_reader &reader, std::string &reason)
{
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, read_memory, &error);
    if (!gif)
        reason = gif_reason(error);
    return Gif(gif);
}

// The frames counted and their pixels summed, no pixel decoded; "" or the
// reason the GIF is refused.
std::string check_limits(const uint8_t *data, size_t size)
{
    Memory_reader reader{data, size};
    std::string reason;
    Gif gif = open_gif(reader, reason);
    if (!gif)
        return reason;
    // Widened before multiplying, so that the product of two large sides cannot overflow an int.
    const uint64_t screen = uint64_t(gif->SWidth) * uint64_t(gif->SHeight);
    if (screen == 0)
        return "a picture of no pixels";
    // Each screen pixel counts as 12 bytes against MAX_DECODE_BYTES: a 1000 x 1000 screen counts
    // as 12,000,000.
    if (screen > MAX_PIXELS || screen * 4 * 3 > MAX_DECODE_BYTES)
        return "a GIF screen of " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) +
               " needs more than the " + std::to_string(MAX_DECODE_BYTES >> 20) + " MiB a picture may";
    int frames = 0;
    uint64_t pixels = 0;
    // Each record has to be read to its end before the next type is asked for; otherwise giflib
    // would take the middle of a block for a record type.
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return gif_reason(gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return gif_reason(gif->Error);
            // giflib sets `block` to null at the extension's terminator, which ends the loop.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return gif_reason(gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return gif_reason(gif->Error);
        // Counted before the test, so exactly MAX_FRAMES frames still pass.
        if (++frames > MAX_FRAMES)
            return "more than " + std::to_string(MAX_FRAMES) + " frames";
        // The full rectangle counts, even where it hangs over the screen, because DGifSlurp stores
        // one index byte for each of its pixels. The test after every addition keeps the sum far
        // from overflow.
        pixels += uint64_t(gif->Image.Width) * uint64_t(gif->Image.Height);
        if (pixels > MAX_DECODE_BYTES)
            return "frames whose pixels need more than the " + std::to_string(MAX_DECODE_BYTES >> 20) +
                   " MiB a picture may";
        // DGifGetCode and DGifGetCodeNext hand over the compressed blocks as they are, so the
        // image data is passed over without being unpacked.
        int code_size = 0;
        GifByteType *block = nullptr;
        if (DGifGetCode(gif.get(), &code_size, &block) == GIF_ERROR)
            return gif_reason(gif->Error);
        while (block)
            if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR)
                return gif_reason(gif->Error);
    }
    if (frames == 0)
        return "a GIF of no frames";
    return "";
}

// Holds the GIF's decoded frames and one RGBA screen on which they are composed. Each call to
// next() builds on what the previous call left in `screen_`, so frames come only in order, and
// after the last one the sequence starts again.
class Gif_frames final : public Animation {
public:
    // The GIF in `data` decoded whole after its limits; null with the
    // reason in `reason`.
    static std::unique_ptr<Gif_frames> open(const uint8_t *data, size_t size, std::string &reason)
    {
        reason = check_limits(data, size);
        if (!reason.empty())
            return nullptr;
        auto frames = std::unique_ptr<Gif_frames>(new Gif_frames(data, size));
        // A second handle, reading from the first byte again with the object's own reader. The
        // object is on the heap, so the reader's address stays the same when the unique_ptr is
        // handed on.
        frames->gif_ = open_gif(frames->reader_, reason);
        if (!frames->gif_)
            return nullptr;
        if (DGifSlurp(frames->gif_.get()) == GIF_ERROR) {
            reason = gif_reason(frames->gif_->Error);
            return nullptr;
        }
        GifFileType *gif = frames->gif_.get();
        frames->size_ = {gif->SWidth, gif->SHeight};
        frames->screen_.assign(size_t(gif->SWidth) * size_t(gif->SHeight) * 4, 0);
        return frames;
    }

    int width() const override { return size_.width; }
    int height() const override { return size_.height; }
    // At least 1, since check_limits refuses a GIF of no frames; next() relies on that when it
    // divides by the count.
    int frame_count() const override { return gif_->ImageCount; }

    std::string next(std::vector<uint8_t> &rgba, int &delay_ms) override
    {
        // A frame's disposal waits until the following call, because the frame must first be shown
        // as drawn. Frame 0 starts from a transparent screen, also when the sequence comes round
        // again.
        if (index_ == 0)
            std::fill(screen_.begin(), screen_.end(), uint8_t(0));
        else
            dispose(index_ - 1);
        const SavedImage &image = gif_->SavedImages[index_];
        GraphicsControlBlock control = control_of(index_);
        // Kept before drawing, so that dispose() can bring back the screen as it was without this
        // frame.
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            saved_ = screen_;
        // A frame's own colour table goes before the global one.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif_->SColorMap;
        if (!map)
            return "a GIF frame with no colour table";
        draw(image, *map, control.TransparentColor);
        // giflib gives the delay in hundredths of a second: 5 plays as 50 ms and 2 as 20 ms, but 1
        // gives 10 ms, below the shortest, and plays as 100 ms.
        const int delay = control.DelayTime * 10;
        delay_ms = delay < SHORTEST_DELAY_MS ? DELAY_OF_NONE_MS : delay;
        rgba = screen_;
        index_ = (index_ + 1) % gif_->ImageCount;
        return "";
    }

private:
    Gif_frames(const uint8_t *data, size_t size) : reader_{data, size} {}

    GraphicsControlBlock control_of(int index) const
    {
        // These values hold for a frame without a graphics control block, for which the call below
        // fails. NO_TRANSPARENT_COLOR is -1, which no colour index equals.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        (void)DGifSavedExtensionToGCB(gif_.get(), index, &control);
        return control;
    }

    // The frame's rectangle within the screen.
    void bounds(const GifImageDesc &desc, int &x0, int &y0, int &x1, int &y1) const
    {
        // Both edges are clamped, so a frame may hang over the screen: on a screen 100 wide, Left
        // 90 and Width 20 give 90 to 100. One wholly outside, at Left 120, gives 100 to 100, and
        // the loops over it do nothing.
        x0 = std::clamp(desc.Left, 0, size_.width);
        y0 = std::clamp(desc.Top, 0, size_.height);
        x1 = std::clamp(desc.Left + desc.Width, 0, size_.width);
        y1 = std::clamp(desc.Top + desc.Height, 0, size_.height);
    }

    // What frame `index` asked to leave behind it.
    void dispose(int index)
    {
        const GraphicsControlBlock control = control_of(index);
        // `saved_` still belongs to frame `index` here, as next() calls this before it saves for
        // the frame to come.
        if (control.DisposalMode == DISPOSE_PREVIOUS && saved_.size() == screen_.size()) {
            screen_ = saved_;
        } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
            // The rectangle is cleared to transparent, not to the GIF's background colour, so
            // whatever the picture is shown over appears there.
            int x0, y0, x1, y1;
            bounds(gif_->SavedImages[index].ImageDesc, x0, y0, x1, y1);
            for (int y = y0; y < y1; ++y)
                std::fill_n(&screen_[(size_t(y) * size_t(size_.width) + size_t(x0)) * 4], size_t(x1 - x0) * 4,
                            uint8_t(0));
        }
    }

    void draw(const SavedImage &image, const ColorMapObject &map, int transparent)
    {
        const GifImageDesc &desc = image.ImageDesc;
        int x0, y0, x1, y1;
        bounds(desc, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Raster rows are as long as the frame's full width, not its clamped part. For a
                // frame at Left 2, Top 1 and Width 4, screen pixel (3, 2) is index 1 * 4 + 1 = 5.
                const int index = image.RasterBits[size_t(y - desc.Top) * size_t(desc.Width) + size_t(x - desc.Left)];
                // Skipped pixels keep what earlier frames left there. The second test also keeps
                // the lookup below within the colour table.
                if (index == transparent || index >= map.ColorCount)
                    continue;
                const GifColorType &colour = map.Colors[index];
                uint8_t *to = &screen_[(size_t(y) * size_t(size_.width) + size_t(x)) * 4];
                to[0] = colour.Red, to[1] = colour.Green, to[2] = colour.Blue, to[3] = 255;
            }
    }

    // Declared before `gif_` and so destroyed after it: the handle points to this reader until it
    // is closed.
    Memory_reader reader_;
    Gif gif_;
    Size size_{0, 0};
    // `saved_` stays empty until a frame asks for DISPOSE_PREVIOUS.
    std::vector<uint8_t> screen_, saved_;
    int index_ = 0;
};

}  // namespace

std::unique_ptr<Animation> gif_frames(const uint8_t *data, size_t size, std::string &reason)
{
    return Gif_frames::open(data, size, reason);
}

}  // namespace lcd2inch::images

#else  // no giflib in this build

namespace lcd2inch::images {

// Has the same signature as the giflib version, so gif_decoder and gif_animation build unchanged
// and pass this reason on.
std::unique_ptr<Animation> gif_frames(const uint8_t *, size_t, std::string &reason)
{
    reason = "GIF pictures need giflib (Debian package libgif-dev)";
    return nullptr;
}

}  // namespace lcd2inch::images

#endif

namespace lcd2inch::images {
namespace {

// A still picture's way through the decoders: the first frame, composed.
class Frame_decoder final : public Decoder {
public:
    Frame_decoder(const Input &input, Frames_opener open) : input_(input), open_(open) {}

    // The opener does its work here, not in start(). Bytes from a file are kept in `kept_`, which
    // is declared before `frames_` and therefore outlives it; bytes in memory are used where they
    // lie.
    std::string read_header(Header &header) override
    {
        const uint8_t *data = nullptr;
        size_t size = 0;
        std::string reason = whole_input(input_, kept_, data, size);
        if (!reason.empty())
            return reason;
        frames_ = open_(data, size, reason);
        if (!frames_)
            return reason.empty() ? "not a picture this decoder reads" : reason;
        header.size = {frames_->width(), frames_->height()};
        return "";
    }

    // Needs a successful read_header() before it, which sets `frames_`. The scale is ignored and
    // the full size reported; the single next() call composes frame 0 into `rgba_` for
    // read_rows().
    std::string start(int, Size &decoded) override
    {
        int delay = 0;
        decoded = {frames_->width(), frames_->height()};
        return frames_->next(rgba_, delay);
    }

    std::string read_rows(Row_sink &rows) override
    {
        const Size size{frames_->width(), frames_->height()};
        // Rows go out from top to bottom, and those the sink does not want are skipped.
        for (int y = 0; y < size.height; ++y)
            if (rows.wants_row(y))
                rows.push_row(y, &rgba_[size_t(y) * size_t(size.width) * 4]);
        return "";
    }

private:
    Input input_;
    Frames_opener open_;
    std::vector<uint8_t> kept_, rgba_;
    std::unique_ptr<Animation> frames_;
};

// Serves pixels that are already decoded. The buffer is borrowed, not copied: it must outlive the
// decoder and hold width * height * 4 bytes with no padding between rows.
class Rgba_decoder final : public Decoder {
public:
    Rgba_decoder(const uint8_t *rgba, Size size) : rgba_(rgba), size_(size) {}

    std::string read_header(Header &header) override
    {
        header.size = size_;
        return "";
    }
    std::string start(int, Size &decoded) override
    {
        decoded = size_;
        return "";
    }
    std::string read_rows(Row_sink &rows) override
    {
        for (int y = 0; y < size_.height; ++y)
            if (rows.wants_row(y))
                rows.push_row(y, rgba_ + size_t(y) * size_t(size_.width) * 4);
        return "";
    }

private:
    const uint8_t *rgba_;
    Size size_;
};

}  // namespace

std::unique_ptr<Decoder> first_frame_decoder(const Input &input, Frames_opener open)
{
    return std::make_unique<Frame_decoder>(input, open);
}

std::unique_ptr<Decoder> gif_decoder(const Input &input)
{
    return first_frame_decoder(input, gif_frames);
}

std::unique_ptr<Decoder> rgba_decoder(const uint8_t *rgba, Size size)
{
    return std::make_unique<Rgba_decoder>(rgba, size);
}

// Null has two meanings, told apart by `reason`: with a text the GIF was refused, and with an
// empty one it is a still picture of a single frame.
std::unique_ptr<Animation> gif_animation(const uint8_t *data, size_t size, std::string &reason)
{
    std::unique_ptr<Animation> frames = gif_frames(data, size, reason);
    if (!frames || frames->frame_count() < 2)
        return nullptr;
    return frames;
}

}  // namespace lcd2inch::images
