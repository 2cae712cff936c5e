// Host allocator stand-in: libc heap blocks, with a table of live blocks so
// that tests can count them and catch double or foreign frees. Built on
// malloc only, because it serves static initialisers of the plug-in and the
// plug-in's own operator new.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "keel/memalloc.h"
#include "standin/keel/testcontrol.h"

namespace {

// Open-addressing table of live blocks keyed by address.
class LiveBlockTable
{
public:
    // Records a block, or corrects the size if the address is already present; then the old size
    // is taken off m_Bytes and m_Live stays as it is.
    void Insert(void* block, size_t size)
    {
        // m_Used includes tombstones, so at least half of the slots stay null and the search in
        // Find can end. With 1024 slots, the insert that finds 512 in use grows the table to 2048.
        if ((m_Used + 1) * 2 > m_Capacity)
            Rehash(m_Capacity ? m_Capacity * 2 : 1024);
        size_t slot = Find(block, true);
        if (m_Slots[slot].block != block)
        {
            // A reused tombstone was already counted in m_Used, so only a null slot raises it.
            if (m_Slots[slot].block == nullptr)
                ++m_Used;
            m_Slots[slot].block = block;
            ++m_Live;
        }
        else
        {
            m_Bytes -= m_Slots[slot].size;
        }
        m_Slots[slot].size = size;
        m_Bytes += size;
    }

    // Removes the block; false when it is not live.
    bool Remove(void* block, size_t* size = nullptr)
    {
        if (m_Capacity == 0)
            return false;
        size_t slot = Find(block, false);
        if (m_Slots[slot].block != block)
            return false;
        if (size)
            *size = m_Slots[slot].size;
        // A null here would cut the probe chain and hide blocks stored further along, so the slot
        // gets a marker that Find steps over.
        m_Slots[slot].block = Tombstone();
        m_Bytes -= m_Slots[slot].size;
        --m_Live;
        return true;
    }

    bool Contains(void* block) const
    {
        if (m_Capacity == 0)
            return false;
        return m_Slots[Find(block, false)].block == block;
    }

    // Gives the size that was asked for, which is 0 both for an empty request and for an unknown
    // block.
    size_t SizeOf(void* block) const
    {
        if (m_Capacity == 0)
            return 0;
        const Slot& slot = m_Slots[Find(block, false)];
        return slot.block == block ? slot.size : 0;
    }

    int64_t Live() const { return m_Live; }
    int64_t Bytes() const { return m_Bytes; }

private:
    struct Slot
    {
        void* block;
        size_t size;
    };

    // Address 1 cannot clash with a real block, because malloc returns aligned addresses.
    static void* Tombstone() { return reinterpret_cast<void*>(uintptr_t(1)); }

    // The low bits of heap addresses are mostly zero from alignment. The multiplication spreads
    // the address upwards, and the shift picks better mixed bits for the mask.
    static size_t Hash(const void* block)
    {
        uint64_t h = uint64_t(uintptr_t(block)) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 17);
    }

    // Slot holding the block, or (forInsert) the first free slot on its chain.
    size_t Find(const void* block, bool forInsert) const
    {
        size_t mask = m_Capacity - 1;
        size_t slot = Hash(block) & mask;
        size_t firstFree = SIZE_MAX;
        for (;;)
        {
            const void* here = m_Slots[slot].block;
            if (here == block)
                return slot;
            // Only a null slot proves the block absent, so a tombstone is remembered but not
            // returned until the whole chain has been searched; otherwise one block could be
            // entered twice.
            if (here == nullptr)
                return (forInsert && firstFree != SIZE_MAX) ? firstFree : slot;
            if (here == Tombstone() && firstFree == SIZE_MAX)
                firstFree = slot;
            slot = (slot + 1) & mask;
        }
    }

    // Copies live entries only, so tombstones vanish and m_Used falls back to the live count.
    // m_Live and m_Bytes do not change. The zeroed memory from calloc makes every new slot null.
    void Rehash(size_t capacity)
    {
        Slot* old = m_Slots;
        size_t oldCapacity = m_Capacity;
        m_Slots = static_cast<Slot*>(calloc(capacity, sizeof(Slot)));
        if (!m_Slots)
            abort();
        m_Capacity = capacity;
        m_Used = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
        {
            if (old[i].block && old[i].block != Tombstone())
            {
                size_t slot = Find(old[i].block, true);
                m_Slots[slot] = old[i];
                ++m_Used;
            }
        }
        free(old);
    }

    Slot* m_Slots = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0;  // live plus tombstones
    int64_t m_Live = 0;
    int64_t m_Bytes = 0;
};

pthread_mutex_t g_AllocLock = PTHREAD_MUTEX_INITIALIZER;
LiveBlockTable g_Live;
int64_t g_TotalAllocs = 0;
int64_t g_BadFrees = 0;
int64_t g_DebugAllocs = 0;

struct Locked
{
    Locked() { pthread_mutex_lock(&g_AllocLock); }
    ~Locked() { pthread_mutex_unlock(&g_AllocLock); }
};

// The caller must hold g_AllocLock, which guards the counter.
void ReportBadFree(const char* what, const void* block)
{
    ++g_BadFrees;
    fprintf(stderr, "keelbase: %s of %p, which this allocator does not hold\n", what, block);
}

class StandinMemAlloc final : public IMemAlloc
{
public:
    // A constexpr constructor lets the object be initialised at compile time, so it is ready
    // before other static initialisers allocate.
    constexpr StandinMemAlloc() = default;

    void* Alloc(size_t size) override
    {
        void* block = malloc(size ? size : 1);
        if (!block)
        {
            fprintf(stderr, "keelbase: out of memory allocating %zu bytes\n", size);
            abort();
        }
        Locked lock;
        g_Live.Insert(block, size);
        ++g_TotalAllocs;
        return block;
    }

    // Null acts as Alloc, and an unknown block is reported, left untouched and answered with null.
    // Growing a 10-byte block to 1000 takes 10 off the live bytes and adds 1000, with the live
    // block count unchanged afterwards.
    void* Realloc(void* block, size_t size) override
    {
        if (!block)
            return Alloc(size);
        {
            Locked lock;
            // The entry must go before realloc runs: once the old address is released, another
            // thread may receive it and record it, and a late Remove would delete that thread's
            // entry.
            if (!g_Live.Remove(block))
            {
                ReportBadFree("reallocate", block);
                return nullptr;
            }
        }
        void* moved = realloc(block, size ? size : 1);
        if (!moved)
        {
            fprintf(stderr, "keelbase: out of memory reallocating to %zu bytes\n", size);
            abort();
        }
        Locked lock;
        g_Live.Insert(moved, size);
        return moved;
    }

    void Free(void* block) override
    {
        if (!block)
            return;
        {
            Locked lock;
            // Removal before free matters for the same reason of address reuse, and it makes the
            // second of two frees fail here before it reaches libc.
            if (!g_Live.Remove(block))
            {
                ReportBadFree("free", block);
                return;
            }
        }
        free(block);
    }

    void* Expand(void*, size_t) override { return nullptr; }

    // Counts the call and then acts as Alloc; the source location is ignored.
    void* AllocDebug(size_t size, const char*, int) override
    {
        CountDebug();
        return Alloc(size);
    }

    void* ReallocDebug(void* block, size_t size, const char*, int) override
    {
        CountDebug();
        return Realloc(block, size);
    }

    size_t GetSize(void* block) override
    {
        Locked lock;
        return g_Live.SizeOf(block);
    }

private:
    // The lock is released on return, before Alloc or Realloc takes it again; holding it across
    // that call would deadlock.
    static void CountDebug()
    {
        Locked lock;
        ++g_DebugAllocs;
    }
};

StandinMemAlloc g_StandinAllocator;

}  // namespace

IMemAlloc* g_pMemAlloc = &g_StandinAllocator;

namespace keeltest {

// One lock covers all four values, so they belong to the same moment.
AllocStats GetAllocStats()
{
    Locked lock;
    return AllocStats{g_Live.Live(), g_Live.Bytes(), g_TotalAllocs, g_BadFrees};
}

int64_t GetDebugAllocCount()
{
    Locked lock;
    return g_DebugAllocs;
}

}  // namespace keeltest
