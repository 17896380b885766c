// Arbitrary bytes as a JPEG picture in memory (its EXIF marker read by the
// TIFF reader on the way), and as an APP1 payload given to the reader
// directly: refused or drawn, without a crash, a leak, a read out of
// bounds or undefined behaviour.
#include "images/decoder.h"
#include "images_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader on exactly these bytes, behind the signature it wants.
    std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), data, data + size);
    (void)lcd2inch::images::exif_orientation(exif.data(), exif.size());

    static const uint8_t SIGNATURE[] = {0xFF, 0xD8, 0xFF};
    const std::vector<uint8_t> picture = with_signature(data, size, SIGNATURE, sizeof SIGNATURE);
    images_fuzz_show(picture.data(), picture.size());
    return 0;
}
