// Arbitrary bytes as a BMP picture in memory, through the images
// component and so the loader's reading of memory, its scratch surface
// and the component's rows: refused or drawn, without a crash, a leak, a
// read out of bounds or undefined behaviour. Inputs that do not start as
// a BMP are given its "BM".
#include "images_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t SIGNATURE[] = {'B', 'M'};
    const std::vector<uint8_t> picture = with_signature(data, size, SIGNATURE, sizeof SIGNATURE);
    images_fuzz_show(picture.data(), picture.size());
    return 0;
}
