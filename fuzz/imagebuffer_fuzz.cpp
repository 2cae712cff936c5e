// Any image buffer: PSD, PFM or TGA by what its header says.
#include <memory>

#include "fuzz/imagefuzz.h"
#include "image/imagebuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    Bitmap_t bitmap;
    const int kind = ReadImageBuffer(*buffer, bitmap);
    if (kind == IMAGE_BUFFER_FAILED)
        FUZZ_CHECK(!bitmap.IsValid());
    else
        fuzz::CheckBitmap(bitmap);
    return 0;
}
