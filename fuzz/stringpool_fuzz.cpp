// The counted string pool's image. A refused image leaves the pool as it
// was; an accepted one that writes again reads back to the same image.
#include <memory>

#include "foundation/stringpool.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size == 0)
        return 0;
    const bool caseSensitive = (data[0] & 1) != 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data + 1, size - 1, false));
    CCountedStringPool pool(caseSensitive);
    const unsigned short kept = pool.AddReference("kept before the read");
    if (!pool.ReadImage(*buffer))
    {
        FUZZ_CHECK(pool.TextOf(kept) != nullptr);
        return 0;
    }
    CUtlBuffer written;
    if (!pool.WriteImage(written))
        return 0;
    CCountedStringPool back(caseSensitive);
    FUZZ_CHECK(back.ReadImage(written));
    CUtlBuffer rewritten;
    FUZZ_CHECK(back.WriteImage(rewritten));
    FUZZ_CHECK(fuzz::BufferBytes(rewritten) == fuzz::BufferBytes(written));
    return 0;
}
