/*
 * Checks CUtlMultiList, a store in which several lists share one pool of elements. An element is
 * first allocated, then linked into a list, and can later be unlinked and linked into another
 * under the same index. The tests follow each list from both ends, check reuse of freed elements,
 * and drive the store into its two limits: the index range and the memory allocator. For the
 * second limit they put a failing allocator in place of the global one.
 */
#include "foundation/utlmultilist.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using MultiList = CUtlMultiList<int>;
constexpr unsigned short kNone = MultiList::InvalidIndex();

std::vector<int> Walk(const MultiList& store, unsigned short list)
{
    std::vector<int> values;
    for (unsigned short i = store.Head(list); i != kNone; i = store.Next(i))
        values.push_back(store[i]);
    return values;
}

// Builds the same head-to-tail order as Walk but from the previous links, so comparing the two
// results tests both directions.
std::vector<int> WalkBackwards(const MultiList& store, unsigned short list)
{
    std::vector<int> values;
    for (unsigned short i = store.Tail(list); i != kNone; i = store.Previous(i))
        values.insert(values.begin(), store[i]);
    return values;
}

// Returns an element that belongs to no list yet; the caller links it. The index is used
// unchecked, so call this only while Alloc can succeed.
unsigned short AllocValue(MultiList& store, int value)
{
    const unsigned short element = store.Alloc();
    store[element] = value;
    return element;
}

// Fails every allocation while armed; otherwise hands over to the runtime's.
class ExhaustibleAllocator final : public IMemAlloc
{
public:
    // The inner allocator is borrowed, not owned, and has to outlive this object.
    explicit ExhaustibleAllocator(IMemAlloc* inner) : m_pInner(inner) {}
    void* Alloc(size_t size) override { return m_bExhausted ? nullptr : m_pInner->Alloc(size); }
    // A refused call returns null without touching the block, so the old block stays valid for its
    // owner, as with the standard realloc.
    void* Realloc(void* block, size_t size) override
    {
        return m_bExhausted ? nullptr : m_pInner->Realloc(block, size);
    }
    // Still works while armed, so memory can be given back during a simulated shortage.
    void Free(void* block) override { m_pInner->Free(block); }
    void* Expand(void* block, size_t size) override { return m_pInner->Expand(block, size); }
    // The debug forms go through Alloc and Realloc above, so the flag governs them too; their
    // extra arguments are dropped.
    void* AllocDebug(size_t size, const char*, int) override { return Alloc(size); }
    void* ReallocDebug(void* block, size_t size, const char*, int) override { return Realloc(block, size); }
    size_t GetSize(void* block) override { return m_pInner->GetSize(block); }

    bool m_bExhausted = false;

private:
    IMemAlloc* m_pInner;
};

using MultiListTest = RuntimeTest;

TEST_F(MultiListTest, ListsShareElementsAndKeepTheirOwnOrder)
{
    MultiList store;
    const unsigned short first = store.CreateList();
    const unsigned short second = store.CreateList();
    const unsigned short a = AllocValue(store, 1);
    const unsigned short b = AllocValue(store, 2);
    const unsigned short c = AllocValue(store, 3);
    const unsigned short d = AllocValue(store, 4);
    EXPECT_EQ(store.NumAllocated(), 6) << "grown from 3, doubling";

    store.LinkToTail(first, a);
    store.LinkToHead(first, b);
    // The first list grows from 1 to 2, 1 and then to 2, 3, 1, covering tail, head and middle
    // links.
    store.LinkAfter(first, b, c);
    store.LinkBefore(second, kNone, d);
    EXPECT_EQ(Walk(store, first), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(WalkBackwards(store, first), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(store.Count(first), 3);

    // Moving an element to the other list.
    store.Unlink(first, c);
    // Only the links change: c keeps its index and its value 3 while moving in front of d.
    store.LinkBefore(second, d, c);
    EXPECT_EQ(Walk(store, first), (std::vector<int>{2, 1}));
    EXPECT_EQ(Walk(store, second), (std::vector<int>{3, 4}));
    EXPECT_EQ(WalkBackwards(store, second), (std::vector<int>{3, 4}));
    EXPECT_EQ(store.Count(second), 2);

    // Unlinking twice changes nothing.
    store.Unlink(first, a);
    store.Unlink(first, a);
    EXPECT_EQ(Walk(store, first), (std::vector<int>{2}));
    EXPECT_EQ(store.Count(first), 1);
}

TEST_F(MultiListTest, FreedElementsAreInvalidUntilReused)
{
    MultiList store;
    const unsigned short list = store.CreateList();
    const unsigned short a = AllocValue(store, 1);
    const unsigned short b = AllocValue(store, 2);
    store.LinkToTail(list, a);
    EXPECT_TRUE(store.IsValidIndex(a));
    EXPECT_TRUE(store.IsValidIndex(b)) << "allocated but unlinked";
    EXPECT_FALSE(store.IsValidIndex(2)) << "never created";

    store.Free(list, a);
    // Element b was never linked, yet freeing it through the list is allowed and must not push the
    // list's count below zero.
    store.Free(list, b);
    EXPECT_FALSE(store.IsValidIndex(a));
    EXPECT_FALSE(store.IsValidIndex(b));
    EXPECT_EQ(store.Count(list), 0);
    EXPECT_EQ(store.Head(list), kNone);

    // Last freed, first reused; nothing new is created meanwhile.
    EXPECT_EQ(store.Alloc(), b);
    EXPECT_EQ(store.Alloc(), a);
    EXPECT_EQ(store.CreatedCount(), 2);
    EXPECT_EQ(store[a], 0) << "a reused element starts afresh";
}

TEST_F(MultiListTest, IndexRangeEndsWithLimitedWarnings)
{
    CUtlMultiList<char> store;
    int created = 0;
    // Alloc takes no list, so the index range can be used up without creating one.
    while (store.Alloc() != kNone)
        ++created;
    EXPECT_EQ(created, 65535) << "indices 0..65534; 65535 means none";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(store.Alloc(), kNone);
    EXPECT_GE(LogCountContaining("CUtlMultiList overflow! (exhausted index range)"), 1u);
    EXPECT_LE(LogCountContaining("CUtlMultiList overflow! (exhausted index range)"), 10u);
}

TEST_F(MultiListTest, ExhaustedAllocatorKeepsTheElementsAndWarnsAtMostTenTimes)
{
    IMemAlloc* const runtime = g_pMemAlloc;
    ExhaustibleAllocator allocator(runtime);
    // The store allocates through this global, so the replacement must be in place before the
    // store is built. The inner scope destroys the store before the runtime's allocator is put
    // back.
    g_pMemAlloc = &allocator;
    {
        MultiList store;
        const unsigned short list = store.CreateList();
        // Three elements fill the initial capacity, so the next Alloc has to ask for memory and
        // meets the failure.
        for (int value = 1; value <= 3; ++value)
            store.LinkToTail(list, AllocValue(store, value));

        allocator.m_bExhausted = true;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(store.Alloc(), kNone);
        allocator.m_bExhausted = false;

        // Twenty failures give exactly ten messages. This text is counted apart from the one for
        // the exhausted index range.
        EXPECT_EQ(LogCountContaining("CUtlMultiList overflow! (exhausted memory allocator)"), 10u);
        // A failed growth must leave the existing block and its links as they were.
        EXPECT_EQ(Walk(store, list), (std::vector<int>{1, 2, 3}));
        EXPECT_NE(store.Alloc(), kNone) << "works again once memory is back";
    }
    g_pMemAlloc = runtime;
}

}  // namespace
