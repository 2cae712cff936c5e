/*
 * Forwards debug allocation calls to the host allocator, handing on file and line where memory is
 * requested and dropping the block type and flag. The check and statistics entry points do no work
 * and return 0.
 */
#include "foundation/memdbg.h"

#include <stdint.h>
#include <string.h>

#include "keel/memalloc.h"

void* MemAlloc_AllocDebug(size_t size, int, const char* file, int line)
{
    return g_pMemAlloc->AllocDebug(size, file, line);
}

void* MemAlloc_AllocDebugFlagged(size_t size, int, int, const char* file, int line)
{
    return g_pMemAlloc->AllocDebug(size, file, line);
}

void* MemAlloc_CallocDebug(size_t count, size_t size, int, const char* file, int line)
{
    // A product that does not fit is refused rather than wrapped to a short block.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    // A zero size skips the division above and arrives here as a request for 0 bytes; otherwise
    // the product is known to fit.
    void* block = g_pMemAlloc->AllocDebug(count * size, file, line);
    memset(block, 0, count * size);
    return block;
}

void* MemAlloc_ReallocDebug(void* block, size_t size, int, const char* file, int line)
{
    return g_pMemAlloc->ReallocDebug(block, size, file, line);
}

void MemAlloc_FreeDebug(void* block, int)
{
    g_pMemAlloc->Free(block);
}

int MemAlloc_CrtCheckMemory()
{
    return 0;
}

int MemAlloc_DumpStats()
{
    return 0;
}
