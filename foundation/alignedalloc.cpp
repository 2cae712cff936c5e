/*
 * Over-allocates and rounds up, so a block from here must be released through
 * MemAlloc_FreeAligned16, not by handing its address to the host allocator.
 */
#include "foundation/alignedalloc.h"

#include <stdint.h>
#include <string.h>

#include "keel/memalloc.h"

void* MemAlloc_AllocAligned16(size_t size)
{
    if (size > SIZE_MAX - kAlignedBlockOverhead)
        return nullptr;
    void* raw = g_pMemAlloc->Alloc(size + kAlignedBlockOverhead);
    if (!raw)
        return nullptr;
    // With 8-byte pointers, raw 0x1008 plus 23 is 0x101F, masked to 0x1010, which leaves exactly 8
    // bytes below for the slot.
    const uintptr_t aligned = (uintptr_t(raw) + kAlignedBlockOverhead) & ~uintptr_t(15);
    memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &raw, sizeof(void*));
    return reinterpret_cast<void*>(aligned);
}

void MemAlloc_FreeAligned16(void* block)
{
    if (!block)
        return;
    void* raw;
    memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
    g_pMemAlloc->Free(raw);
}
