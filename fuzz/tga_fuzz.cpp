// TGA images from a buffer into RGBA memory.
#include <memory>

#include "fuzz/imagefuzz.h"
#include "image/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    CUtlDynStorage<uint8_t> memory;
    int width = 0, height = 0;
    if (ReadTgaToMemory(*buffer, memory, width, height))
    {
        fuzz::CheckWithinCeiling(width, height);
        FUZZ_CHECK(int64_t(memory.NumAllocated()) >= int64_t(width) * height * 4);
        fuzz::CheckPicture(width, height, 4, memory.Base(), size_t(width) * 4);
    }
    return 0;
}
