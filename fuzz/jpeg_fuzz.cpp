// JPEG held in memory, decoded to RGBA and to RGB; the pixels appended to
// the output are exactly the size reported.
#include "fuzz/imagefuzz.h"
#include "fuzz/jpegheader.h"

namespace {

void Decode(const uint8_t* data, size_t size, bool rgba)
{
    CUtlBuffer out;
    int width = 0, height = 0;
    const ImageMemoryBlock_t block{data, int(size)};
    const int result = rgba ? DecodeJpegMemoryRGBA(block, out, width, height)
                            : DecodeJpegMemoryRGB(block, out, width, height);
    if (result != IMAGE_RESULT_OK)
        return;
    const int bytesPerPixel = rgba ? 4 : 3;
    fuzz::CheckWithinCeiling(width, height);
    fuzz::CheckWithinPixelBudget(width, height);
    FUZZ_CHECK(int64_t(out.TellPut()) == int64_t(width) * height * bytesPerPixel);
    fuzz::CheckPicture(width, height, bytesPerPixel, static_cast<const unsigned char*>(out.Base()),
                       size_t(width) * bytesPerPixel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size == 0)
        return 0;
    if (fuzz::JpegTooSlowToDecode(data, size))
        return 0;
    Decode(data, size, true);
    Decode(data, size, false);
    return 0;
}
