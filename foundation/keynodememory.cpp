#include "foundation/keynodememory.h"

#include <stdint.h>

#include <atomic>
#include <new>
#include <utility>

#include "keel/keyvaluessystem.h"

using keynodememory::Poison;
using keynodememory::Unpoison;

struct alignas(16) KeyNodeBlock
{
    // Nodes carved from the block and still live, plus kCarvingBias while an
    // arena still carves from it: the block cannot come back to zero, and be
    // retired, before its arena has left it.
    std::atomic<int32_t> holds;
};

namespace {

constexpr size_t kBlockBytes = KeyNodeArena::kBlockBytes;
constexpr size_t kRoomBytes = kBlockBytes - sizeof(KeyNodeBlock);
static_assert(KeyNodeArena::kLargestCarvedBytes <= kRoomBytes, "a block holds its largest node");
constexpr int32_t kCarvingBias = 1 << 30;
// At most this many empty blocks wait for the next load (16 MB). Handing a
// large file's blocks back to the C library lets it give the pages back to
// the system, and the next load of that size then faults every page in again.
constexpr int kMaxSpareBlocks = 1024;

static_assert(sizeof(KeyNodeBlock) % 16 == 0, "a block's room starts 16-aligned");

char* RoomOf(KeyNodeBlock* block)
{
    return reinterpret_cast<char*>(block + 1);
}

void FreeHostBlock(KeyNodeBlock* block)
{
    Unpoison(RoomOf(block), kRoomBytes);
    block->~KeyNodeBlock();
    KeyValuesSystem()->FreeKeyValuesMemory(block);
}

// Empty blocks kept for the next load. Plain data behind a spin lock, so it
// works before any constructor and after every destructor of the module ran.
struct SpareBlockList
{
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    bool closed = false;  // set when the module is unloaded: retired blocks go straight back
    int count = 0;
    KeyNodeBlock* blocks[kMaxSpareBlocks] = {};

    void Lock()
    {
        while (busy.test_and_set(std::memory_order_acquire))
        {
        }
    }
    void Unlock() { busy.clear(std::memory_order_release); }
};

SpareBlockList g_SpareBlocks;

KeyNodeBlock* TakeSpareBlock()
{
    g_SpareBlocks.Lock();
    KeyNodeBlock* block = g_SpareBlocks.count > 0 ? g_SpareBlocks.blocks[--g_SpareBlocks.count] : nullptr;
    g_SpareBlocks.Unlock();
    return block;
}

KeyNodeBlock* TakeBlock()
{
    KeyNodeBlock* block = TakeSpareBlock();
    if (!block)
    {
        block = new (KeyValuesSystem()->AllocKeyValuesMemory(kBlockBytes)) KeyNodeBlock;
        Poison(RoomOf(block), kRoomBytes);
    }
    block->holds.store(kCarvingBias, std::memory_order_relaxed);
    return block;
}

// Every node of the block is freed and no arena carves from it any more.
void RetireBlock(KeyNodeBlock* block)
{
    Poison(RoomOf(block), kRoomBytes);
    g_SpareBlocks.Lock();
    const bool kept = !g_SpareBlocks.closed && g_SpareBlocks.count < kMaxSpareBlocks;
    if (kept)
        g_SpareBlocks.blocks[g_SpareBlocks.count++] = block;
    g_SpareBlocks.Unlock();
    if (!kept)
        FreeHostBlock(block);
}

void DropHolds(KeyNodeBlock* block, int32_t change)
{
    if (block->holds.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        RetireBlock(block);
}

// Hands the spare blocks back when the module goes away.
struct SpareBlocksAtUnload
{
    ~SpareBlocksAtUnload()
    {
        keynodememory::ReleaseSpareBlocks();
        g_SpareBlocks.Lock();
        g_SpareBlocks.closed = true;
        g_SpareBlocks.Unlock();
    }
} g_SpareBlocksAtUnload;

}  // namespace

KeyNodeArena::~KeyNodeArena()
{
    LeaveBlock();
}

void* KeyNodeArena::AllocateElsewhere(size_t size)
{
    if (keynodememory::CarvedBytes(size) > kLargestCarvedBytes)
        return keynodememory::AllocateOwn(size);
    LeaveBlock();
    m_pBlock = TakeBlock();
    m_pCarve = RoomOf(m_pBlock);
    m_Left = kRoomBytes;
    return Allocate(size);
}

void KeyNodeArena::LeaveBlock()
{
    if (!m_pBlock)
        return;
    m_pCarve = nullptr;
    m_Left = 0;
    DropHolds(std::exchange(m_pBlock, nullptr), std::exchange(m_nCarved, 0) - kCarvingBias);
}

void KeyNodeFreeBatch::FreeElsewhere(void* node)
{
    if (!node)
        return;
    KeyNodeHeader* header = static_cast<KeyNodeHeader*>(node) - 1;
    KeyNodeBlock* block = header->block;
    if (!block)
    {
        KeyValuesSystem()->FreeKeyValuesMemory(header);
        return;
    }
    Poison(header, header->bytes);
    Flush();
    m_pBlock = block;
    ++m_nFreed;
}

void KeyNodeFreeBatch::Flush()
{
    if (!m_pBlock)
        return;
    DropHolds(std::exchange(m_pBlock, nullptr), -std::exchange(m_nFreed, 0));
}

namespace keynodememory {

void* AllocateOwn(size_t size)
{
    void* memory = KeyValuesSystem()->AllocKeyValuesMemory(sizeof(KeyNodeHeader) + size);
    KeyNodeHeader* header = new (memory) KeyNodeHeader{nullptr, 0};
    return header + 1;
}

void Free(void* node)
{
    KeyNodeFreeBatch batch;
    batch.Free(node);
}

void ReleaseSpareBlocks()
{
    for (;;)
    {
        KeyNodeBlock* block = TakeSpareBlock();
        if (!block)
            return;
        FreeHostBlock(block);
    }
}

}  // namespace keynodememory
