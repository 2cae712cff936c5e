#include "foundation/tslist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/runtimefixture.h"

// Runs the steps of a push one at a time, to replay interleavings.
struct TSQueueTestAccess
{
    using Snapshot = CTSQueueBase::TailSnapshot_t;
    static TSLNode_t* TakeNode(CTSQueueBase& queue, void* value) { return queue.TakeNode(value); }
    static Snapshot ReadTail(CTSQueueBase& queue) { return queue.ReadTail(); }
    static bool TryLinkAfter(CTSQueueBase& queue, const Snapshot& snapshot, TSLNode_t* node)
    {
        return queue.TryLinkAfter(snapshot, node);
    }
    static void AppendNode(CTSQueueBase& queue, TSLNode_t* node) { queue.AppendNode(node); }
};

namespace {

using TSListTest = RuntimeTest;
using TSQueueTest = RuntimeTest;
using TSQueueTestAccessTest = RuntimeTest;

struct CountedNode
{
    TSLNodeBase_t link;
    int timesTaken;
    std::atomic<bool> owned;
};

TSLNodeBase_t* Link(CountedNode& node)
{
    return &node.link;
}

// Values in the queue tests are small integers dressed as pointers.
void* AsValue(uintptr_t number)
{
    return reinterpret_cast<void*>(number);
}

uintptr_t AsNumber(void* value)
{
    return reinterpret_cast<uintptr_t>(value);
}

TEST_F(TSListTest, PushAndPopAreLastInFirstOutAndCountInTheWord)
{
    CountedNode nodes[3] = {};
    CTSListBase list;
    EXPECT_EQ(list.Pop(), nullptr);
    for (CountedNode& node : nodes)
        list.Push(Link(node));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Sequence(), 3) << "every push moves the sequence on";

    EXPECT_EQ(list.Pop(), Link(nodes[2]));
    EXPECT_EQ(list.Pop(), Link(nodes[1]));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Sequence(), 3) << "a pop leaves the sequence alone";
    EXPECT_EQ(list.Pop(), Link(nodes[0]));
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TSListTest, DetachAllEmptiesTheListAndKeepsTheSequence)
{
    CTSListBase list;
    list.DetachAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Sequence(), 0);

    CountedNode nodes[3] = {};
    for (CountedNode& node : nodes)
        list.Push(Link(node));
    list.DetachAll();
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Sequence(), 3);
}

// Threads take nodes and put them back as fast as they can. A stale head
// that slipped through would hand one node to two threads at once or lose
// nodes; the sequence in the head word must prevent both.
TEST_F(TSListTest, ConcurrentPopAndPushNeitherLoseNorShareNodes)
{
    constexpr int kNodes = 16;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    CountedNode nodes[kNodes] = {};
    CTSListBase list;
    for (CountedNode& node : nodes)
        list.Push(Link(node));

    std::atomic<int> taken{0};
    std::atomic<int> doubleOwners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                TSLNodeBase_t* link = list.Pop();
                if (!link)
                    continue;
                CountedNode* node = reinterpret_cast<CountedNode*>(link);
                if (node->owned.exchange(true))
                    doubleOwners.fetch_add(1);
                ++node->timesTaken;
                std::this_thread::yield();
                node->owned.store(false);
                taken.fetch_add(1);
                list.Push(link);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(doubleOwners.load(), 0);
    EXPECT_EQ(list.Count(), kNodes);
    std::set<TSLNodeBase_t*> seen;
    while (TSLNodeBase_t* link = list.Pop())
        seen.insert(link);
    EXPECT_EQ(seen.size(), size_t(kNodes));
    int totalTaken = 0;
    for (const CountedNode& node : nodes)
        totalTaken += node.timesTaken;
    EXPECT_EQ(totalTaken, taken.load());
}

TEST_F(TSQueueTest, PoppingAnEmptyQueueAnswersFalseAndChangesNothing)
{
    CTSQueue<void*> queue;
    const int64_t allocsBefore = keeltest::GetAllocStats().totalAllocs;
    void* value = AsValue(7);
    EXPECT_FALSE(queue.Pop(&value));
    EXPECT_EQ(value, AsValue(7));
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.FreeNodeCount(), 0);
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocsBefore);
}

TEST_F(TSQueueTest, ValuesLeaveInOrderAndSpareNodesMatchThePeak)
{
    CTSQueue<void*> queue;
    std::vector<uintptr_t> popped;
    auto popOne = [&] {
        void* value = nullptr;
        ASSERT_TRUE(queue.Pop(&value));
        popped.push_back(AsNumber(value));
    };
    for (uintptr_t v = 1; v <= 5; ++v)
        queue.Push(AsValue(v));
    popOne();
    popOne();
    for (uintptr_t v = 6; v <= 8; ++v)
        queue.Push(AsValue(v));  // six values held at the peak
    EXPECT_EQ(queue.Count(), 6);
    while (queue.Count() > 0)
        popOne();
    EXPECT_EQ(popped, (std::vector<uintptr_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(queue.FreeNodeCount(), 6);
    EXPECT_EQ(LiveBlocksSinceStart(), 7) << "the spare nodes and the dummy";

    // Within the peak, pushing and popping reuse nodes only.
    const int64_t allocsBefore = keeltest::GetAllocStats().totalAllocs;
    for (int round = 0; round < 100; ++round)
    {
        for (uintptr_t v = 1; v <= 6; ++v)
            queue.Push(AsValue(v));
        void* value;
        while (queue.Pop(&value))
        {
        }
    }
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocsBefore);
    EXPECT_EQ(queue.FreeNodeCount(), 6);
}

TEST_F(TSQueueTest, DestructionFreesEveryNodeButNotTheValues)
{
    int values[3] = {1, 2, 3};
    {
        CTSQueue<int*> queue;
        for (int& value : values)
            queue.Push(&value);
        int* first = nullptr;
        ASSERT_TRUE(queue.Pop(&first));
        EXPECT_EQ(first, &values[0]);
    }
    // The fixture checks that every node went back to the allocator; the
    // values still queued were only dropped.
    EXPECT_EQ(values[1] + values[2], 5);
}

// A push reads the tail and is held up; meanwhile that node is consumed,
// goes to the spare nodes and is taken by another push, which marks it as an
// end before linking it. The held-up push must not link to it: its value
// would then sit behind a node that is not in the queue yet, and come out
// after values that its own producer pushed later.
TEST_F(TSQueueTestAccessTest, APushHeldUpOverANodesReuseDoesNotLinkToIt)
{
    CTSQueue<void*> queue;
    queue.Push(AsValue(1));
    const TSQueueTestAccess::Snapshot heldUp = TSQueueTestAccess::ReadTail(queue);

    queue.Push(AsValue(2));
    void* value;
    ASSERT_TRUE(queue.Pop(&value));
    ASSERT_TRUE(queue.Pop(&value));
    TSLNode_t* reused = TSQueueTestAccess::TakeNode(queue, AsValue(3));
    ASSERT_EQ(static_cast<void*>(reused), heldUp.tail.parts.pointer) << "the node that ended the chain is reused";

    TSLNode_t* late = TSQueueTestAccess::TakeNode(queue, AsValue(4));
    EXPECT_FALSE(TSQueueTestAccess::TryLinkAfter(queue, heldUp, late));

    TSQueueTestAccess::AppendNode(queue, reused);
    TSQueueTestAccess::AppendNode(queue, late);
    std::vector<uintptr_t> popped;
    while (queue.Pop(&value))
        popped.push_back(AsNumber(value));
    EXPECT_EQ(popped, (std::vector<uintptr_t>{3, 4}));
}

// Several producers, one consumer: nothing lost or doubled, each producer's
// values in its own order, and no more nodes than values ever in flight.
TEST_F(TSQueueTest, ProducersAndAConsumerLoseNothingAndKeepEachProducersOrder)
{
    constexpr uintptr_t kProducers = 4;
    constexpr uintptr_t kPerProducer = 40000;
    constexpr int kMostWaiting = 1000;  // producers pause beyond this, keeping the depth in 16 bits
    CTSQueue<void*> queue;
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};

    std::vector<std::thread> producers;
    for (uintptr_t p = 0; p < kProducers; ++p)
    {
        producers.emplace_back([&, p] {
            for (uintptr_t i = 1; i <= kPerProducer; ++i)
            {
                while (inFlight.load() >= kMostWaiting)
                    std::this_thread::yield();
                const int now = inFlight.fetch_add(1) + 1;
                int most = mostInFlight.load();
                while (now > most && !mostInFlight.compare_exchange_weak(most, now))
                {
                }
                queue.Push(AsValue((p << 24) | i));
            }
        });
    }

    std::vector<uintptr_t> expectedNext(kProducers, 1);
    uintptr_t received = 0;
    uintptr_t outOfOrder = 0;
    while (received < kProducers * kPerProducer)
    {
        void* value;
        if (!queue.Pop(&value))
        {
            std::this_thread::yield();
            continue;
        }
        inFlight.fetch_sub(1);
        const uintptr_t producer = AsNumber(value) >> 24;
        const uintptr_t sequence = AsNumber(value) & 0xFFFFFF;
        ASSERT_LT(producer, kProducers);
        if (sequence != expectedNext[producer])
            ++outOfOrder;
        expectedNext[producer] = sequence + 1;
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();

    EXPECT_EQ(outOfOrder, 0u);
    for (uintptr_t p = 0; p < kProducers; ++p)
        EXPECT_EQ(expectedNext[p], kPerProducer + 1) << "producer " << p;
    void* extra;
    EXPECT_FALSE(queue.Pop(&extra));
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_LE(queue.FreeNodeCount(), mostInFlight.load());
    EXPECT_EQ(LiveBlocksSinceStart(), queue.FreeNodeCount() + 1) << "spare nodes and the dummy, nothing else";
}

// Placement at half the pair's size off: misaligned for the compare-and-swap.
template <class Container>
__attribute__((no_sanitize("alignment"))) void ConstructMisaligned()
{
    alignas(64) static unsigned char storage[sizeof(Container) + 64];
    new (storage + tslist_detail::kPairAlignment / 2) Container();
}

// The queue's core, built without the typed wrapper's inline constructor,
// which the alignment sanitizer would stop before the queue can report.
struct QueueCore : CTSQueueBase
{
    __attribute__((no_sanitize("alignment"))) QueueCore() {}
};

TEST(TSListDeathTest, MisalignedContainersEndTheProcess)
{
    EXPECT_EXIT(ConstructMisaligned<CTSListBase>(), testing::ExitedWithCode(1), "CTSListBase: Misaligned list");
    // The queue's free nodes are checked first, and lie as far off as the queue.
    EXPECT_EXIT(ConstructMisaligned<QueueCore>(), testing::ExitedWithCode(1), "CTSListBase: Misaligned list");
}

}  // namespace
