// Arbitrary bytes as a GIF picture in memory, drawn as a still picture and
// played as an animation for a few frames: refused or drawn, without a
// crash, a leak, a read out of bounds or undefined behaviour, and within
// the limits (MAX_FRAMES, MAX_DECODE_BYTES) before any frame is decoded.
#include "images/images.h"
#include "images_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t SIGNATURE[] = {'G', 'I', 'F', '8', '9', 'a'};
    const std::vector<uint8_t> picture = with_signature(data, size, SIGNATURE, sizeof SIGNATURE);
    images_fuzz_show(picture.data(), picture.size());
    images_fuzz_play(picture);
    return 0;
}
