// Memory of tree-text nodes, all of it from the host's key-values system.
//
// A tree read from text takes its nodes from larger blocks carved in order,
// so that a load asks the host once per block rather than once per key and
// the nodes of one file lie together. Every other node has host memory of its
// own. A word in front of each node names the block it was carved from (none
// for its own memory), so freeing a node needs no other record.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>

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

struct KeyNodeBlock;

// The block a node was carved from (null for memory of its own) and the
// bytes it took there; 8-aligned on both builds so the node after it is too.
struct alignas(8) KeyNodeHeader
{
    KeyNodeBlock* block;
    uint32_t bytes;
};
static_assert(sizeof(KeyNodeHeader) % 8 == 0, "nodes start 8-aligned");

namespace keynodememory {

// Under the address sanitizer, room not handed out and freed nodes are
// poisoned, so that a stale pointer into a block is caught like one into
// memory of its own.
inline void Poison(void* memory, size_t bytes)
{
#ifdef CW_POISON_NODE_MEMORY
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

inline void Unpoison(void* memory, size_t bytes)
{
#ifdef CW_POISON_NODE_MEMORY
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

// The bytes a node of size bytes takes in a block, its header included.
constexpr size_t CarvedBytes(size_t size)
{
    return (sizeof(KeyNodeHeader) + size + 7) & ~size_t(7);
}

}  // namespace keynodememory

// Carves node memory from blocks in order. A block goes back once the arena
// has moved past it and every node carved from it is freed; empty blocks are
// kept for the next load, up to a limit.
class KeyNodeArena
{
public:
    KeyNodeArena() = default;
    KeyNodeArena(const KeyNodeArena&) = delete;
    KeyNodeArena& operator=(const KeyNodeArena&) = delete;
    // Lets go of the block being carved; its nodes stay valid.
    ~KeyNodeArena();

    // Inline where the node fits the block being carved: the tree-text
    // reader carves every key's node here.
    void* Allocate(size_t size)
    {
        const size_t bytes = keynodememory::CarvedBytes(size);
        if (bytes > m_Left || bytes > kLargestCarvedBytes)
            return AllocateElsewhere(size);
        char* const at = m_pCarve;
        m_pCarve += bytes;
        m_Left -= bytes;
        ++m_nCarved;
        keynodememory::Unpoison(at, bytes);
        return new (at) KeyNodeHeader{m_pBlock, uint32_t(bytes)} + 1;
    }

    // A block's bytes, its own record among them.
    static constexpr size_t kBlockBytes = 16384;
    // The largest node carved: a larger one (a long value text) takes memory
    // of its own, so that it does not leave most of a block unused.
    static constexpr size_t kLargestCarvedBytes = kBlockBytes / 8;

private:
    // A node in a new block, or in memory of its own.
    void* AllocateElsewhere(size_t size);
    void LeaveBlock();

    KeyNodeBlock* m_pBlock = nullptr;
    char* m_pCarve = nullptr;  // where the next node goes in the block
    size_t m_Left = 0;         // bytes of the block's room not carved yet
    int m_nCarved = 0;         // nodes carved from the block
};

// Frees node memory. Nodes carved from one block are counted and the block
// is told once, when a node from another block comes or the batch ends, so
// that freeing a tree costs one update of each block it used.
class KeyNodeFreeBatch
{
public:
    KeyNodeFreeBatch() = default;
    KeyNodeFreeBatch(const KeyNodeFreeBatch&) = delete;
    KeyNodeFreeBatch& operator=(const KeyNodeFreeBatch&) = delete;
    ~KeyNodeFreeBatch() { Flush(); }

    // Memory from keynodememory::AllocateOwn or KeyNodeArena::Allocate
    // (null-safe). Inline for a node of the block last freed into, which a
    // tree's nodes nearly all are.
    void Free(void* node)
    {
        KeyNodeHeader* const header = static_cast<KeyNodeHeader*>(node) - 1;
        if (!node || !m_pBlock || header->block != m_pBlock)
        {
            FreeElsewhere(node);
            return;
        }
        keynodememory::Poison(header, header->bytes);
        ++m_nFreed;
    }

private:
    void FreeElsewhere(void* node);
    void Flush();

    KeyNodeBlock* m_pBlock = nullptr;
    int m_nFreed = 0;
};

namespace keynodememory {

// Node memory of its own, from the host.
void* AllocateOwn(size_t size);
// Frees memory from AllocateOwn or KeyNodeArena::Allocate (null-safe).
void Free(void* node);
// Gives the empty blocks kept for later loads back to the host.
void ReleaseSpareBlocks();

}  // namespace keynodememory
