#include "animation/bonepools.h"

#include "foundation/alignedalloc.h"

CTSListBase g_BonePositionPool;
CTSListBase g_BoneRotationPool;
CTSListBase g_BoneMatrixPool;

namespace {

// Constructed after the pools and so destroyed before them: at unload the
// blocks still waiting are freed, not dropped.
struct ScratchPoolRelease
{
    ~ScratchPoolRelease() { FreeAllScratchPools(); }
} g_ScratchPoolRelease;

}  // namespace

void* TakeScratchBlock(CTSListBase& pool, size_t bytes)
{
    if (TSLNodeBase_t* node = pool.Pop())
        return node;
    return MemAlloc_AllocAligned16(bytes);
}

void ReturnScratchBlock(CTSListBase& pool, void* block)
{
    if (block)
        pool.Push(static_cast<TSLNodeBase_t*>(block));
}

void FreeScratchBlocks(CTSListBase& pool)
{
    while (TSLNodeBase_t* node = pool.Pop())
        MemAlloc_FreeAligned16(node);
}

void FreeAllScratchPools()
{
    FreeScratchBlocks(g_BonePositionPool);
    FreeScratchBlocks(g_BoneRotationPool);
    FreeScratchBlocks(g_BoneMatrixPool);
}
