// Memory of tree-text nodes, all of it from the host's key-values system.
//
// A tree read from text takes its nodes from larger blocks carved in order,
// so that a load asks the host once per block rather than once per key and
// the nodes of one file lie together. Every other node has host memory of its
// own. A word in front of each node names the block it was carved from (none
// for its own memory), so freeing a node needs no other record.
#pragma once

#include <stddef.h>

struct KeyNodeBlock;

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

    void* Allocate(size_t size);

private:
    void LeaveBlock();

    KeyNodeBlock* m_pBlock = nullptr;
    size_t m_Used = 0;    // bytes of the block's room carved so far
    int m_nCarved = 0;    // nodes carved from the block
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

    // Memory from keynodememory::AllocateOwn or KeyNodeArena::Allocate (null-safe).
    void Free(void* node);

private:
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
