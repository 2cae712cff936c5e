#include "foundation/utldynarray.h"

namespace utl_detail {

bool ReallocateElements(void*& block, int64_t count, size_t elementSize)
{
    if (count < 0 || uint64_t(count) > SIZE_MAX / elementSize)
    {
        Warning("CUtlDynStorage: %lld elements of %u bytes do not fit in memory\n", static_cast<long long>(count),
                unsigned(elementSize));
        return false;
    }
    size_t bytes = size_t(count) * elementSize;
    void* moved = block ? g_pMemAlloc->Realloc(block, bytes) : g_pMemAlloc->Alloc(bytes);
    // An exhausted allocator leaves the old block (and its elements) in place.
    if (!moved && bytes > 0)
        return false;
    block = moved;
    return true;
}

void FreeElements(void* block)
{
    g_pMemAlloc->Free(block);
}

}  // namespace utl_detail
