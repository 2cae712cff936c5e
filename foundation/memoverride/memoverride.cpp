// The library's global allocation operators: every C++ allocation of the
// plug-in goes to the host allocator. Kept in its own object file so that a
// program links it only when it wants all its allocations routed there.
#include <stdint.h>

#include <new>

#include "keel/memalloc.h"

namespace {

// Blocks of the host allocator are aligned for any fundamental type; wider
// alignments over-allocate and keep the block start just before the result.
void* AllocAligned(size_t size, size_t alignment)
{
    if (alignment <= alignof(max_align_t))
        return g_pMemAlloc->Alloc(size);
    void* block = g_pMemAlloc->Alloc(size + alignment + sizeof(void*));
    uintptr_t start = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* pointer, size_t alignment)
{
    if (alignment <= alignof(max_align_t) || !pointer)
    {
        g_pMemAlloc->Free(pointer);
        return;
    }
    g_pMemAlloc->Free(static_cast<void**>(pointer)[-1]);
}

}  // namespace

void* operator new(size_t size) { return g_pMemAlloc->Alloc(size); }
void* operator new[](size_t size) { return g_pMemAlloc->Alloc(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return g_pMemAlloc->Alloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return g_pMemAlloc->Alloc(size); }

void operator delete(void* pointer) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete[](void* pointer) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete(void* pointer, size_t) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { g_pMemAlloc->Free(pointer); }

void* operator new(size_t size, std::align_val_t alignment) { return AllocAligned(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocAligned(size, size_t(alignment)); }
void operator delete(void* pointer, std::align_val_t alignment) noexcept { FreeAligned(pointer, size_t(alignment)); }
void operator delete[](void* pointer, std::align_val_t alignment) noexcept { FreeAligned(pointer, size_t(alignment)); }
void operator delete(void* pointer, size_t, std::align_val_t alignment) noexcept
{
    FreeAligned(pointer, size_t(alignment));
}
void operator delete[](void* pointer, size_t, std::align_val_t alignment) noexcept
{
    FreeAligned(pointer, size_t(alignment));
}

// Debug overloads with a block type and source location; the type is ignored.
void* operator new(size_t size, int, const char* file, int line)
{
    return g_pMemAlloc->AllocDebug(size, file, line);
}
void* operator new[](size_t size, int, const char* file, int line)
{
    return g_pMemAlloc->AllocDebug(size, file, line);
}
void operator delete(void* pointer, int, const char*, int) noexcept { g_pMemAlloc->Free(pointer); }
void operator delete[](void* pointer, int, const char*, int) noexcept { g_pMemAlloc->Free(pointer); }
