// The host allocator. Every heap block of the plug-in comes from here.
#pragma once

#include <stddef.h>

#include "keel/keelapi.h"

class IMemAlloc
{
public:
    virtual void* Alloc(size_t size) = 0;                                   // slot 0
    virtual void* Realloc(void* block, size_t size) = 0;                    // slot 1
    virtual void Free(void* block) = 0;                                     // slot 2
    virtual void* Expand(void* block, size_t size) = 0;                     // slot 3, unused
    virtual void* AllocDebug(size_t size, const char* file, int line) = 0;  // slot 4
    virtual void* ReallocDebug(void* block, size_t size, const char* file, int line) = 0;  // slot 5
    virtual size_t GetSize(void* block) = 0;

protected:
    ~IMemAlloc() = default;
};

extern "C" KEEL_API IMemAlloc* g_pMemAlloc;
