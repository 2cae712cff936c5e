// Debug allocation entry points: the host allocator's slots with a source
// location. Nothing in the editor calls them; they exist for debugging builds.
#pragma once

#include <stddef.h>

void* MemAlloc_AllocDebug(size_t size, int blockType, const char* file, int line);
void* MemAlloc_AllocDebugFlagged(size_t size, int flag, int blockType, const char* file, int line);
void* MemAlloc_CallocDebug(size_t count, size_t size, int blockType, const char* file, int line);
void* MemAlloc_ReallocDebug(void* block, size_t size, int blockType, const char* file, int line);
void MemAlloc_FreeDebug(void* block, int blockType);
int MemAlloc_CrtCheckMemory();
int MemAlloc_DumpStats();

// Debug-location allocation operators, defined with the library's operators.
void* operator new(size_t size, int blockType, const char* file, int line);
void* operator new[](size_t size, int blockType, const char* file, int line);
