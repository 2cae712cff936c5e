/*
 * Checks CUtlLinkedList, whose elements are addressed by 16-bit indices that stay fixed while the
 * links give the order. The tests add, insert, free and unlink elements, then read the list from
 * both ends to see that the links agree. They also cover how freed indices are reused before new
 * ones, how capacity doubles, and what happens once the index range is used up.
 */
#include "foundation/utllinkedlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using List = CUtlLinkedList<int>;
// Marks the end of a walk in either direction, and is also what a failed insert returns, so no
// element can have this index.
constexpr unsigned short kNone = List::InvalidIndex();

// Collects values in link order, which can differ from index order once an index has been reused.
std::vector<int> Walk(const List& list)
{
    std::vector<int> order;
    for (unsigned short i = list.Head(); i != kNone; i = list.Next(i))
        order.push_back(list[i]);
    return order;
}

std::vector<int> WalkBackwards(const List& list)
{
    std::vector<int> order;
    // Each value goes in at the front, so the result reads from head to tail. It equals Walk's
    // result only if the previous links mirror the next links.
    for (unsigned short i = list.Tail(); i != kNone; i = list.Previous(i))
        order.insert(order.begin(), list[i]);
    return order;
}

using LinkedListTest = RuntimeTest;

TEST_F(LinkedListTest, FirstInsertAllocatesFourElements)
{
    List list;
    EXPECT_EQ(list.Head(), kNone);
    EXPECT_EQ(list.AddToTail(7), 0);
    EXPECT_EQ(list.NumAllocated(), 4);
    EXPECT_EQ(list.Head(), 0);
    EXPECT_EQ(list.Tail(), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(LinkedListTest, GrowthDoublesFromFour)
{
    List list;
    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i)
    {
        list.AddToTail(i);
        if (capacities.empty() || capacities.back() != list.NumAllocated())
            capacities.push_back(list.NumAllocated());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32, 64}));
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(Walk(list).size(), 40u);
}

TEST_F(LinkedListTest, FreedIndexIsReusedAtTheTail)
{
    List list;
    for (int v : {0, 1, 2})
        list.AddToTail(v);
    list.Free(1);
    EXPECT_EQ(list.FirstFree(), 1);
    EXPECT_EQ(list.AddToTail(3), 1) << "the free chain comes before fresh indices";
    // Value 3 occupies index 1 but comes last, because reusing an index does not bring back its
    // old position.
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(WalkBackwards(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(list.UsedCount(), 3) << "reuse takes no new index";
}

TEST_F(LinkedListTest, FreeChainIsLastInFirstOut)
{
    List list;
    for (int v = 0; v < 5; ++v)
        list.AddToTail(v);
    list.Free(1);
    list.Free(3);
    list.Free(0);
    // The indices were freed in the order 1, 3, 0, so they come back as 0, 3, 1. With the chain
    // empty, the next insert takes index 5, the first one never used.
    EXPECT_EQ(list.AddToTail(10), 0);
    EXPECT_EQ(list.AddToTail(11), 3);
    EXPECT_EQ(list.AddToTail(12), 1);
    EXPECT_EQ(list.AddToTail(13), 5);
    EXPECT_EQ(Walk(list), (std::vector<int>{2, 4, 10, 11, 12, 13}));
}

TEST_F(LinkedListTest, InsertBeforeLinksBothDirections)
{
    List list;
    unsigned short b = list.AddToTail(2);
    list.InsertBefore(b, 1);            // new head
    unsigned short d = list.AddToTail(4);
    list.InsertBefore(d, 3);            // middle
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(WalkBackwards(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(LinkedListTest, RemovingHeadAndTail)
{
    List list;
    list.AddToTail(1);
    list.Free(list.Head());
    // Freeing the only element must clear both ends; a stale head or tail would break the inserts
    // that follow.
    EXPECT_EQ(list.Head(), kNone);
    EXPECT_EQ(list.Tail(), kNone);
    EXPECT_EQ(list.Count(), 0);

    for (int v : {1, 2, 3})
        list.AddToTail(v);
    list.Free(list.Tail());
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 2}));
    list.Free(list.Head());
    EXPECT_EQ(Walk(list), (std::vector<int>{2}));
    EXPECT_EQ(WalkBackwards(list), (std::vector<int>{2}));
}

TEST_F(LinkedListTest, UnlinkingOrFreeingAFreeElementChangesNothing)
{
    List list;
    for (int v : {0, 1, 2})
        list.AddToTail(v);
    list.Free(1);
    list.Unlink(1);
    list.Free(1);  // a second free must not put it on the chain twice
    // Neither the end marker nor 40, an index that was never handed out, may disturb the list.
    list.Unlink(kNone);
    list.Unlink(40);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2}));
    // Had the second free been accepted, index 1 would be given out twice and two values would
    // share one element.
    EXPECT_EQ(list.AddToTail(5), 1);
    EXPECT_EQ(list.AddToTail(6), 3) << "index 1 was on the free chain once only";
}

TEST_F(LinkedListTest, PurgeStartsOverFromIndexZero)
{
    keeltest::AllocStats before = keeltest::GetAllocStats();
    {
        List list;
        for (int v = 0; v < 20; ++v)
            list.AddToTail(v);
        list.Free(3);
        // Purge forgets the free chain as well as the elements: index 3 was free, yet the next
        // insert gets index 0 in a new block of four.
        list.Purge();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.NumAllocated(), 0);
        EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before.liveBlocks);
        EXPECT_EQ(list.AddToTail(9), 0);
        EXPECT_EQ(list.NumAllocated(), 4);
    }
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before.liveBlocks);
}

TEST_F(LinkedListTest, IndexSpaceEndsWithAWarningAndNoChange)
{
    CUtlLinkedList<unsigned short> list;
    int added = 0;
    while (list.AddToTail(static_cast<unsigned short>(added)) != kNone)
        ++added;
    EXPECT_EQ(added, 65535) << "indices 0..65534; 65535 means none";
    EXPECT_EQ(list.Count(), 65535);
    // Doubling from 4 reaches 32768, and the next step would be 65536. Capacity stops at 65535
    // instead, the number of usable indices.
    EXPECT_EQ(list.NumAllocated(), 65535);
    EXPECT_EQ(LogCountContaining("CUtlLinkedList overflow!"), 1u);
    // The list is unchanged and still walks end to end.
    int walked = 0;
    for (unsigned short i = list.Head(); i != kNone; i = list.Next(i))
        ++walked;
    EXPECT_EQ(walked, 65535);
    // Freed room is still usable.
    list.Free(list.Head());
    // The head was still the first element inserted, at index 0, so that index is what the full
    // list hands out again.
    EXPECT_EQ(list.AddToTail(1), 0);
}

TEST_F(LinkedListTest, OverflowWarningsStopAfterTen)
{
    CUtlLinkedList<unsigned short> list;
    while (list.AddToTail(0) != kNone)
    {
    }
    // Together with the insert that ended the loop this makes 21 failures, well over the ten
    // warnings allowed.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list.AddToTail(0), kNone);
    // Earlier tests in this program may have used up some of the ten already.
    EXPECT_LE(LogCountContaining("CUtlLinkedList overflow!"), 10u);
}

}  // namespace
