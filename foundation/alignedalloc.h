// 16-byte aligned blocks from the host allocator. The allocator's own pointer
// sits in the pointer-sized slot just below the aligned start, where freeing
// reads it back: 4 bytes in the 32-bit build (19 bytes of overhead), 8 bytes
// in 64-bit builds, so the pointer is never cut short.
#pragma once

#include <stddef.h>

constexpr size_t kAlignedBlockOverhead = sizeof(void*) + 15;

// Null when the allocator refuses or the size cannot be represented.
void* MemAlloc_AllocAligned16(size_t size);
// Null is ignored.
void MemAlloc_FreeAligned16(void* block);
