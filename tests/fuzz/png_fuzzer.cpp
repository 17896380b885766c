// Arbitrary bytes as a PNG picture in memory: refused or drawn, without a
// crash, a leak, a read out of bounds or undefined behaviour. Inputs that
// do not start as a PNG are given its signature, so that libpng reads them.
#include "images_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<uint8_t> picture = with_signature(data, size, SIGNATURE, sizeof SIGNATURE);
    images_fuzz_show(picture.data(), picture.size());
    return 0;
}
