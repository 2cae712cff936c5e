// PNG held in memory, decoded to RGBA.
#include <memory>

#include "fuzz/imagefuzz.h"
#include "keel/memalloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    int width = 0, height = 0, result = -1;
    unsigned char* pixels = DecodePngBufferRGBA(*buffer, width, height, result);
    // Fails both ways: on pixels without an OK result, and on an OK result without pixels.
    FUZZ_CHECK((pixels != nullptr) == (result == IMAGE_RESULT_OK));
    if (pixels)
    {
        fuzz::CheckWithinCeiling(width, height);
        fuzz::CheckWithinPixelBudget(width, height);
        fuzz::CheckPicture(width, height, 4, pixels, size_t(width) * 4);
        // The caller owns the decoded pixels, so they go back to the allocator once the last check
        // has read them.
        g_pMemAlloc->Free(pixels);
    }
    return 0;
}
