/*
 * Checks the contents, element counts and capacity of CUtlDynArray and the growth rules of the
 * CUtlDynStorage beneath it. Two kinds of memory are covered: blocks the array allocates and may
 * enlarge, and caller blocks of fixed size, where an insert into a full block is refused. Several
 * lifetime tests count instances through Counted and put the array in an inner scope, so that its
 * destructor has run before the last check. Oversized growth requests must leave the capacity as
 * it was and log one message.
 */
#include "foundation/utldynarray.h"

#include <gtest/gtest.h>

#include "tests/support/runtimefixture.h"

namespace {

using DynArrayTest = RuntimeTest;

// A non-trivial element that counts its live instances.
struct Counted
{
    // Shared by the tests in this file, so those that compare it with plain numbers need it to be
    // zero when they start.
    static int live;
    int value;
    Counted() : value(0) { ++live; }
    explicit Counted(int v) : value(v) { ++live; }
    // Copies count as new instances. Plain assignment is left to the compiler and leaves the
    // counter alone, since it creates no object.
    Counted(const Counted& other) : value(other.value) { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

// 32 divided by the element size does not truncate: 32/12, 32/20 and 32/36 would give 2, 1 and 0,
// but 3, 2 and 1 are expected. A large element thus still gets room for one.
TEST_F(DynArrayTest, DefaultStartCountsGiveAboutThirtyTwoBytes)
{
    EXPECT_EQ(CUtlDynStorage<char>::DefaultStartCount(), 32);
    EXPECT_EQ(CUtlDynStorage<int>::DefaultStartCount(), 8);
    EXPECT_EQ(CUtlDynStorage<double>::DefaultStartCount(), 4);
    struct Twelve { int a, b, c; };
    struct Twenty { int a[5]; };
    struct ThirtySix { int a[9]; };
    EXPECT_EQ(CUtlDynStorage<Twelve>::DefaultStartCount(), 3);
    EXPECT_EQ(CUtlDynStorage<Twenty>::DefaultStartCount(), 2);
    EXPECT_EQ(CUtlDynStorage<ThirtySix>::DefaultStartCount(), 1);
}

TEST_F(DynArrayTest, IntArrayDoublesFromEight)
{
    CUtlDynArray<int> values;
    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i)
    {
        // Capacity is recorded only when it changes. The 9th, 17th and 33rd elements overflow 8,
        // 16 and 32, which leaves 64 for all 40.
        values.AddToTail(i);
        if (capacities.empty() || capacities.back() != values.NumAllocated())
            capacities.push_back(values.NumAllocated());
    }
    EXPECT_EQ(capacities, (std::vector<int>{8, 16, 32, 64}));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(values[i], i);
}

TEST_F(DynArrayTest, PositiveGrowSizeRoundsUpToMultiples)
{
    CUtlDynStorage<int> storage(10);
    storage.Reallocate(3);
    // Grow takes the number of extra elements on top of the current capacity, not a total. From 3,
    // one more needs 4, which rounds up to 10; below, nine more need 19, which rounds up to 20.
    storage.Grow(1);
    EXPECT_EQ(storage.NumAllocated(), 10);
    storage.Grow(9);
    EXPECT_EQ(storage.NumAllocated(), 20);
    storage.Grow(0);
    EXPECT_EQ(storage.NumAllocated(), 20) << "growth never shrinks or moves for nothing";
}

TEST_F(DynArrayTest, InsertBeforeShiftsTheTail)
{
    CUtlDynArray<int> values;
    for (int v : {1, 2, 3})
        values.AddToTail(v);
    EXPECT_EQ(values.InsertBefore(0, 9), 0);
    ASSERT_EQ(values.Count(), 4);
    EXPECT_EQ((std::vector<int>{values[0], values[1], values[2], values[3]}), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(values.InsertBefore(2, 7), 2);
    EXPECT_EQ(values[2], 7);
    EXPECT_EQ(values[3], 2);
    // The array holds five elements by now, so index 6 lies beyond even the append position.
    EXPECT_EQ(values.InsertBefore(6, 0), -1) << "index past the end is refused";
}

TEST_F(DynArrayTest, InsertingAnElementOfTheSameArraySurvivesReallocation)
{
    CUtlDynArray<int> values;
    // Exactly fills the first block of eight, so the next insert has to reallocate while its
    // argument still refers to slot 3 of the old block.
    for (int i = 0; i < 8; ++i)
        values.AddToTail(i * 10);
    ASSERT_EQ(values.NumAllocated(), 8);
    values.AddToTail(values[3]);  // the reference dies when the block moves
    EXPECT_EQ(values[8], 30);
}

TEST_F(DynArrayTest, SetCountConstructsAndDestroysOnlyTheChangedElements)
{
    {
        CUtlDynArray<Counted> items;
        items.SetCount(5);
        EXPECT_EQ(Counted::live, 5);
        items[0].value = 1;
        items[1].value = 2;
        // Shrinking destroys the last three elements and must leave the first two untouched, which
        // the value 2 in slot 1 confirms.
        items.SetCount(2);
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(items[1].value, 2);
        items.SetCount(2);
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0) << "the destructor purges";
}

TEST_F(DynArrayTest, SetBatchPrimitiveCountResizesOnlyTheNamedRow)
{
    {
        CUtlDynArray<CUtlDynArray<Counted>> rows;
        rows.SetCount(3);
        EXPECT_TRUE(rows.SetBatchPrimitiveCount(1, 4));
        EXPECT_TRUE(rows.SetBatchPrimitiveCount(2, 1));
        EXPECT_EQ(rows[0].Count(), 0);
        EXPECT_EQ(rows[1].Count(), 4);
        EXPECT_EQ(rows[2].Count(), 1);
        // Four records in row 1 and one in row 2; row 0 was never resized.
        EXPECT_EQ(Counted::live, 5) << "added records are constructed";
        rows[1][0].value = 7;

        // Row 1 drops from four records to one, so one remains in each of rows 1 and 2. The
        // survivor is the first record, with its value kept.
        EXPECT_TRUE(rows.SetBatchPrimitiveCount(1, 1));
        EXPECT_EQ(Counted::live, 2) << "removed records are destroyed";
        EXPECT_EQ(rows[1][0].value, 7);

        // Rows 0 to 2 exist, so -1 and 3 are the nearest bad indices on either side. A refused
        // call, including one with a negative count, must change neither the number of rows nor
        // the live records.
        for (const int badRow : {-1, 3})
            EXPECT_FALSE(rows.SetBatchPrimitiveCount(badRow, 2)) << badRow;
        EXPECT_FALSE(rows.SetBatchPrimitiveCount(0, -1));
        EXPECT_EQ(rows.Count(), 3);
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);

    int spare[2];
    CUtlDynArray<int> overSpare(spare, 2);
    CUtlDynArray<CUtlDynArray<int>> callerRows;
    callerRows.SetCount(1);
    // Swapping is how a row comes to sit on caller memory here. The row takes over the two-element
    // block, so a count of 2 fits and 3 is refused with the count left at 2.
    callerRows[0].Swap(overSpare);
    EXPECT_TRUE(callerRows.SetBatchPrimitiveCount(0, 2));
    EXPECT_FALSE(callerRows.SetBatchPrimitiveCount(0, 3)) << "caller memory cannot grow";
    EXPECT_EQ(callerRows[0].Count(), 2);
}

TEST_F(DynArrayTest, SetCountZeroFillsPlainRecords)
{
    // Record has no constructor to set its fields, so the zeros have to come from SetCount.
    struct Record { int a, b, c, d; };
    CUtlDynArray<Record> records;
    records.SetCount(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[i].a + records[i].b + records[i].c + records[i].d, 0);
}

TEST_F(DynArrayTest, RemoveKeepsOrderAndMemory)
{
    CUtlDynArray<Counted> items;
    // Each temporary dies at the end of its statement, so the counter later reflects only the
    // elements held by the array.
    for (int i = 0; i < 4; ++i)
        items.AddToTail(Counted(i));
    int allocated = items.NumAllocated();
    items.Remove(1);
    EXPECT_EQ(items.Count(), 3);
    EXPECT_EQ(items[0].value, 0);
    EXPECT_EQ(items[1].value, 2);
    EXPECT_EQ(items[2].value, 3);
    EXPECT_EQ(Counted::live, 3);
    // Destroys the elements but keeps the block, so the array can be refilled without allocating.
    items.RemoveAll();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(items.NumAllocated(), allocated);
}

TEST_F(DynArrayTest, FindAndFindLastGiveTheFirstAndLastMatch)
{
    CUtlDynArray<int> values;
    for (int value : {4, 7, 4, 9})
        values.AddToTail(value);
    // The value 4 occurs at indices 0 and 2 and tells the two searches apart; single matches give
    // the same index twice, and a missing value gives -1.
    const struct
    {
        int value, first, last;
    } cases[] = {{4, 0, 2}, {7, 1, 1}, {9, 3, 3}, {5, -1, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(values.Find(c.value), c.first) << c.value;
        EXPECT_EQ(values.FindLast(c.value), c.last) << c.value;
    }
    EXPECT_EQ(CUtlDynArray<int>().FindLast(0), -1);
}

TEST_F(DynArrayTest, SwapExchangesElementsAndMemoryWithoutCopies)
{
    CUtlDynArray<Counted> owned;
    for (int i = 0; i < 5; ++i)
        owned.AddToTail(Counted(i));
    Counted callerMemory[3];
    // Capacity 3 with a starting count of 1: the swap has one element to hand over, and two more
    // inserts fit before the block is full.
    CUtlDynArray<Counted> external(callerMemory, 3, 1);
    // Address, capacity and counters are saved before the swap. Equal pointers and unchanged
    // counts afterwards show that the blocks changed hands without copying an element or
    // allocating.
    const Counted* ownedBlock = owned.Base();
    const int ownedCapacity = owned.NumAllocated();
    const int liveBefore = Counted::live;
    const int64_t blocksBefore = LiveBlocksSinceStart();

    owned.Swap(external);
    EXPECT_EQ(Counted::live, liveBefore);
    EXPECT_EQ(LiveBlocksSinceStart(), blocksBefore);
    ASSERT_EQ(owned.Count(), 1);
    EXPECT_EQ(owned.Base(), callerMemory);
    EXPECT_TRUE(owned.Storage().IsExternallyAllocated());
    ASSERT_EQ(external.Count(), 5);
    EXPECT_EQ(external.Base(), ownedBlock);
    EXPECT_EQ(external.NumAllocated(), ownedCapacity);
    EXPECT_EQ(external[4].value, 4);
    // Each goes on as the kind of array it took over: caller memory never grows.
    EXPECT_EQ(owned.AddToTail(Counted(7)), 1);
    EXPECT_EQ(owned.AddToTail(Counted(8)), 2);
    EXPECT_EQ(owned.AddToTail(Counted(9)), -1);
    external.AddToTail(Counted(5));
    EXPECT_EQ(external[5].value, 5);
    owned.RemoveAll();
}

TEST_F(DynArrayTest, AddElementsToTailThenShiftOpensAGap)
{
    CUtlDynArray<int> values;
    for (int v : {1, 2, 3, 4})
        values.AddToTail(v);
    // Room must be made first: the count goes from 4 to 6, and only then can the shift move
    // elements 1 to 3 into slots 3 to 5. Slots 1 and 2 are then free to be overwritten.
    ASSERT_TRUE(values.AddElementsToTail(2));
    values.ShiftElementsRight(1, 2);
    values[1] = 8;
    values[2] = 9;
    EXPECT_EQ((std::vector<int>(values.Base(), values.Base() + values.Count())), (std::vector<int>{1, 8, 9, 2, 3, 4}));
}

TEST_F(DynArrayTest, CallerMemoryNeverGrowsAndRefusesOverflow)
{
    int memory[3] = {0, 0, 0};
    int guard = 0x5a5a5a5a;
    // Without a third argument the count starts at 0, whatever the block already contains, so the
    // first insert lands at index 0.
    CUtlDynArray<int> values(memory, 3);
    EXPECT_EQ(values.AddToTail(1), 0);
    EXPECT_EQ(values.AddToTail(2), 1);
    EXPECT_EQ(values.AddToTail(3), 2);
    EXPECT_EQ(values.AddToTail(4), -1) << "a full caller block refuses the insert";
    EXPECT_EQ(values.Count(), 3);
    EXPECT_EQ(values.NumAllocated(), 3);
    EXPECT_FALSE(values.AddElementsToTail(1));
    EXPECT_EQ(guard, 0x5a5a5a5a);

    // Growing the storage directly is refused as well, not just growth caused by an insert.
    values.Storage().Grow(5);
    EXPECT_EQ(values.NumAllocated(), 3);
    values.Purge();
    EXPECT_EQ(values.Count(), 0);
    EXPECT_EQ(values.Base(), memory) << "purge keeps the caller's pointer";
}

TEST_F(DynArrayTest, GrowthPastTheCountRangeIsRefused)
{
    CUtlDynStorage<int> storage;
    // A capacity of 8 is needed first: 8 + 0x7fffffff exceeds the int range, while 0 + 0x7fffffff
    // would still fit.
    storage.Grow(1);
    ASSERT_EQ(storage.NumAllocated(), 8);
    storage.Grow(0x7fffffff);
    EXPECT_EQ(storage.NumAllocated(), 8);
    EXPECT_EQ(LogCountContaining("cannot hold"), 1u);
}

TEST_F(DynArrayTest, ByteSizeOverflowIsRefusedNotTruncated)
{
    if (sizeof(size_t) != 4)
        GTEST_SKIP() << "a count times size only overflows size_t in 32-bit builds";
    // One element is 2^20 bytes, so 4096 of them already take 2^32 bytes, one more than a 32-bit
    // size_t can express.
    struct Big { char bytes[1 << 20]; };
    CUtlDynStorage<Big> storage;
    storage.Grow(1);
    ASSERT_EQ(storage.NumAllocated(), 1);
    storage.Grow(4096);  // 4 GiB: wraps to a short block if unchecked
    EXPECT_EQ(storage.NumAllocated(), 1);
    EXPECT_EQ(LogCountContaining("do not fit in memory"), 1u);
}

TEST_F(DynArrayTest, AllocationsBalanceAfterPurge)
{
    keeltest::AllocStats before = keeltest::GetAllocStats();
    {
        CUtlDynArray<int> values;
        for (int i = 0; i < 1000; ++i)
            values.AddToTail(i);
        // However often the array grew on the way to 1000 elements, only its current block may
        // still be live.
        EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before.liveBlocks + 1);
    }
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before.liveBlocks);
}

}  // namespace
