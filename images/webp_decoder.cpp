// WebP pictures through libwebp, still and animated: libwebpdemux's
// animation decoder composes each frame on the canvas (a still picture is
// its one frame). The limits come first, from the container alone: its
// canvas within MAX_PIXELS, the composed canvas's copies within
// MAX_DECODE_BYTES, and at most MAX_FRAMES frames, before any is decoded.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images/decoder.h"

#if LCD_IMAGES_WEBP
#include <webp/decode.h>
#include <webp/demux.h>

namespace lcd2inch::images {
namespace {

// The animation decoder keeps the canvas and the previous one, and the
// caller a copy: three canvases of 4 bytes a pixel.
constexpr uint64_t CANVAS_COPIES = 3;

std::string check_limits(const WebPData &data)
{
    WebPDemuxer *demux = WebPDemux(&data);
    if (!demux)
        return "not a WebP libwebp can read";
    const uint64_t width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    const uint64_t height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    const uint64_t frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(demux);
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        return "a picture of no pixels";
    if (width * height > MAX_PIXELS)
        return "larger than 100 megapixels (" + size + ")";
    if (width * height * 4 * CANVAS_COPIES > MAX_DECODE_BYTES)
        return "a WebP canvas of " + size + " needs more than the " + std::to_string(MAX_DECODE_BYTES >> 20) +
               " MiB a picture may";
    if (frames > uint64_t(MAX_FRAMES))
        return "more than " + std::to_string(MAX_FRAMES) + " frames";
    if (frames == 0)
        return "a WebP of no frames";
    return "";
}

struct Decoder_deleter {
    void operator()(WebPAnimDecoder *decoder) const { WebPAnimDecoderDelete(decoder); }
};

class Webp_frames final : public Animation {
public:
    static std::unique_ptr<Webp_frames> open(const uint8_t *data, size_t size, std::string &reason)
    {
        const WebPData webp{data, size};
        reason = check_limits(webp);
        if (!reason.empty())
            return nullptr;
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) {
            reason = "libwebp's animation decoder is of another version than the build's";
            return nullptr;
        }
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        std::unique_ptr<WebPAnimDecoder, Decoder_deleter> decoder(WebPAnimDecoderNew(&webp, &options));
        WebPAnimInfo info;
        if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
            reason = "not a WebP libwebp can read";
            return nullptr;
        }
        auto frames = std::unique_ptr<Webp_frames>(new Webp_frames);
        frames->decoder_ = std::move(decoder);
        frames->size_ = {int(info.canvas_width), int(info.canvas_height)};
        frames->count_ = int(info.frame_count);
        return frames;
    }

    int width() const override { return size_.width; }
    int height() const override { return size_.height; }
    int frame_count() const override { return count_; }

    std::string next(std::vector<uint8_t> &rgba, int &delay_ms) override
    {
        if (!WebPAnimDecoderHasMoreFrames(decoder_.get())) {
            WebPAnimDecoderReset(decoder_.get());
            previous_ms_ = 0;
        }
        uint8_t *canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder_.get(), &canvas, &timestamp))
            return "a WebP frame libwebp cannot decode";
        // A frame's timestamp is when it ends.
        delay_ms = timestamp - previous_ms_;
        previous_ms_ = timestamp;
        rgba.assign(canvas, canvas + size_t(size_.width) * size_t(size_.height) * 4);
        return "";
    }

private:
    Webp_frames() = default;

    std::unique_ptr<WebPAnimDecoder, Decoder_deleter> decoder_;
    Size size_{0, 0};
    int count_ = 0;
    int previous_ms_ = 0;
};

}  // namespace

std::unique_ptr<Animation> webp_frames(const uint8_t *data, size_t size, std::string &reason)
{
    return Webp_frames::open(data, size, reason);
}

}  // namespace lcd2inch::images

#else  // no libwebp in this build

namespace lcd2inch::images {

std::unique_ptr<Animation> webp_frames(const uint8_t *, size_t, std::string &reason)
{
    reason = "WebP pictures need libwebp (Debian package libwebp-dev)";
    return nullptr;
}

}  // namespace lcd2inch::images

#endif

namespace lcd2inch::images {

std::unique_ptr<Decoder> webp_decoder(const Input &input)
{
    return first_frame_decoder(input, webp_frames);
}

std::unique_ptr<Animation> webp_animation(const uint8_t *data, size_t size, std::string &reason)
{
    std::unique_ptr<Animation> frames = webp_frames(data, size, reason);
    if (!frames || frames->frame_count() < 2)
        return nullptr;
    return frames;
}

}  // namespace lcd2inch::images
