#include "foundation/keynodememory.h"

#include <stdint.h>

#include <atomic>
#include <new>
#include <utility>

#include "keel/keyvaluessystem.h"

#if defined(__SANITIZE_ADDRESS__)
#define CW_POISON_NODE_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_POISON_NODE_MEMORY 1
#endif
#endif

#ifdef CW_POISON_NODE_MEMORY
#include <sanitizer/asan_interface.h>
#endif

// The block a node was carved from (null for memory of its own) and the
// bytes it took there; 8-aligned on both builds so the node after it is too.
struct alignas(8) KeyNodeHeader
{
    KeyNodeBlock* block;
    uint32_t bytes;
};

struct alignas(16) KeyNodeBlock
{
    // Nodes carved from the block and still live, plus kCarvingBias while an
    // arena still carves from it: the block cannot come back to zero, and be
    // retired, before its arena has left it.
    std::atomic<int32_t> holds;
};

namespace {

constexpr size_t kBlockBytes = 16384;
constexpr size_t kRoomBytes = kBlockBytes - sizeof(KeyNodeBlock);
// Larger nodes (long value texts) take memory of their own, so that one of
// them does not leave most of a block unused.
constexpr size_t kLargestCarvedBytes = kRoomBytes / 8;
constexpr int32_t kCarvingBias = 1 << 30;
// At most this many empty blocks wait for the next load (16 MB). Handing a
// large file's blocks back to the C library lets it give the pages back to
// the system, and the next load of that size then faults every page in again.
constexpr int kMaxSpareBlocks = 1024;

static_assert(sizeof(KeyNodeBlock) % 16 == 0, "a block's room starts 16-aligned");
static_assert(sizeof(KeyNodeHeader) % 8 == 0, "nodes start 8-aligned");

size_t RoundUpTo8(size_t bytes)
{
    return (bytes + 7) & ~size_t(7);
}

char* RoomOf(KeyNodeBlock* block)
{
    return reinterpret_cast<char*>(block + 1);
}

// Under the address sanitizer, room not handed out and freed nodes are
// poisoned, so that a stale pointer into a block is caught like one into
// memory of its own.
void Poison(void* memory, size_t bytes)
{
#ifdef CW_POISON_NODE_MEMORY
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

void Unpoison(void* memory, size_t bytes)
{
#ifdef CW_POISON_NODE_MEMORY
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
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

void* KeyNodeArena::Allocate(size_t size)
{
    const size_t bytes = RoundUpTo8(sizeof(KeyNodeHeader) + size);
    if (bytes > kLargestCarvedBytes)
        return keynodememory::AllocateOwn(size);
    if (!m_pBlock || m_Used + bytes > kRoomBytes)
    {
        LeaveBlock();
        m_pBlock = TakeBlock();
    }
    char* at = RoomOf(m_pBlock) + m_Used;
    m_Used += bytes;
    ++m_nCarved;
    Unpoison(at, bytes);
    KeyNodeHeader* header = new (at) KeyNodeHeader{m_pBlock, uint32_t(bytes)};
    return header + 1;
}

void KeyNodeArena::LeaveBlock()
{
    if (!m_pBlock)
        return;
    m_Used = 0;
    DropHolds(std::exchange(m_pBlock, nullptr), std::exchange(m_nCarved, 0) - kCarvingBias);
}

void KeyNodeFreeBatch::Free(void* node)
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
    if (block != m_pBlock)
    {
        Flush();
        m_pBlock = block;
    }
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
