// Functors, the call queue and the parallel processors on the thread-pool
// stand-in. Nothing here depends on timing: tests that need several threads
// at once make the work items wait for each other.
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "image/functors.h"
#include "image/parallel.h"
#include "math/vector.h"
#include "tests/support/runtimefixture.h"

namespace {

// A bound argument that counts its live copies, so a test sees when the
// functor holding it is destroyed.
struct LiveProbe
{
    // Static and changed only by the constructors and the destructor, so a probe leaked by one
    // test would also upset the counts checked in later ones. It is atomic because queued calls
    // copy and destroy probes on several threads.
    static std::atomic<int> live;
    LiveProbe() { ++live; }
    // Counting here is needed: a copy constructor made by the compiler would add nothing, while
    // the copy's destructor would still subtract one, and the count would sink below zero.
    LiveProbe(const LiveProbe&) { ++live; }
    ~LiveProbe() { --live; }
};
std::atomic<int> LiveProbe::live{0};

// Lets work items wait until a number of them are running at once.
class Rendezvous
{
public:
    // Waits until `needed` callers arrived (those after them pass at once);
    // false if that never happens within a generous limit.
    bool Arrive(int needed)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        ++m_Arrived;
        // Wakes all waiters, since the arrival that completes the group must let every one of them
        // go; each checks the count again under the lock.
        m_Changed.notify_all();
        // m_Arrived only grows, which is why late callers pass at once and why one object serves a
        // single meeting. The time limit turns a missing thread into a false result instead of a
        // test that hangs.
        return m_Changed.wait_for(hold, std::chrono::seconds(120), [&] { return m_Arrived >= needed; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Arrived = 0;
};

// Threads that did any work.
class ThreadLog
{
public:
    void Note()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Threads.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // The copy is made before the lock is let go, so callers can examine it while other
        // threads still call Note.
        return m_Threads;
    }

private:
    std::mutex m_Lock;
    std::set<std::thread::id> m_Threads;
};

class ParallelTest : public RuntimeTest
{
protected:
    // Runs even when an ASSERT has left the test body early, so a pool that was resized, paused or
    // set to null by a test is dealt with before the base class tears down.
    void TearDown() override
    {
        keeltest::RestoreThreadPool();
        RuntimeTest::TearDown();
    }
};

// ---- Functors ----------------------------------------------------------------------

struct Recorder
{
    // One inner vector per call, with the arguments turned into floats so that calls of different
    // signatures can be compared in the same way.
    std::vector<std::vector<float>> calls;
    void Take6(int a, int b, int c, int d, int e, Vec4 v) { calls.push_back({float(a), float(b), float(c), float(d), float(e), v.x, v.y, v.z, v.w}); }
    // The pointer argument is logged as 1 when it is this very object and as 0 otherwise, so a
    // wrong pointer shows up among the numbers.
    void Take7(int a, int b, int c, int d, const Recorder* other, int f, int g)
    {
        calls.push_back({float(a), float(b), float(c), float(d), other == this ? 1.0f : 0.0f, float(f), float(g)});
    }
    void TakeProbe(const LiveProbe&) { calls.push_back({}); }
};

TEST_F(ParallelTest, FunctorCallsTheMemberWithItsArgumentsInOrder)
{
    Recorder recorder;
    // Binding runs nothing yet. Take6 gets six arguments but logs nine values, because the vector
    // is spread into its four parts.
    CFunctor* six = CreateFunctor(&recorder, &Recorder::Take6, 1, 2, 3, 4, 5, Vec4(6, 7, 8, 9));
    CFunctor* seven = CreateFunctor(&recorder, &Recorder::Take7, 1, 2, 3, 4, &recorder, 6, 7);
    (*six)();
    (*seven)();
    six->Release();
    seven->Release();
    // An ASSERT, because the next two lines index into calls and must not run when an entry is
    // missing.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(recorder.calls[1], (std::vector<float>{1, 2, 3, 4, 1, 6, 7}));
}

TEST_F(ParallelTest, FunctorStartsWithOneReferenceAndIsDeletedByTheLastRelease)
{
    Recorder recorder;
    // The temporary probe is gone by the end of this statement, so the count of 1 checked next is
    // the copy held inside the functor.
    CFunctor* functor = CreateFunctor(&recorder, &Recorder::TakeProbe, LiveProbe());
    EXPECT_EQ(LiveProbe::live, 1);
    // AddRef and Release both answer the new count: 1 goes to 2, back to 1 with the probe still
    // alive, then to 0, where the functor and its bound probe are destroyed.
    EXPECT_EQ(functor->AddRef(), 2);
    EXPECT_EQ(functor->Release(), 1);
    EXPECT_EQ(LiveProbe::live, 1);
    EXPECT_EQ(functor->Release(), 0);
    EXPECT_EQ(LiveProbe::live, 0);
}

// A call target that counts its live copies.
struct CountedTarget
{
    // A plain int is enough, as the one test using this type stays on a single thread.
    static int live;
    int runs = 0;
    CountedTarget() { ++live; }
    CountedTarget(const CountedTarget&) { ++live; }
    ~CountedTarget() { --live; }
    void Run() { ++runs; }
};
int CountedTarget::live = 0;

TEST_F(ParallelTest, FunctorNeitherCopiesNorFreesItsObject)
{
    static_assert(sizeof(CFuncMemPolicyNone<CountedTarget>) == sizeof(CountedTarget*), "the object's pointer only");
    {
        // The inner block ends the target's life before the last check. Had the functor copied or
        // destroyed the target, the final count would not come out at 0.
        CountedTarget target;
        CFunctor* functor = CreateFunctor(&target, &CountedTarget::Run);
        EXPECT_EQ(CountedTarget::live, 1) << "no copy made";
        (*functor)();
        EXPECT_EQ(target.runs, 1) << "the call reaches the object itself";
        EXPECT_EQ(functor->Release(), 0);
        EXPECT_EQ(CountedTarget::live, 1) << "the last release leaves the object alone";
    }
    EXPECT_EQ(CountedTarget::live, 0);
}

// A counted functor whose policy keeps it alive at zero.
class KeptFunctor : public CRefCounted1<CFunctor, CRefCountServiceBase<false, CRefMT> >
{
public:
    void operator()() override {}
};

TEST_F(ParallelTest, PolicyWithoutDeleteKeepsTheObjectAtZero)
{
    // The object lives on the stack, so a delete at zero would free memory that was never
    // allocated. Counting up again from 0 to 1 shows that it is still usable.
    KeptFunctor functor;
    EXPECT_EQ(functor.Release(), 0);
    EXPECT_EQ(functor.AddRef(), 1);
}

// ---- Call queue --------------------------------------------------------------------

// Counts runs per job number.
struct JobCounter
{
    explicit JobCounter(int jobs) : runs(jobs) {}
    // Sized once in the constructor, because atomics can be neither copied nor moved and the
    // vector therefore can't grow. Each slot starts at zero.
    std::vector<std::atomic<int>> runs;
    ThreadLog threads;
    Rendezvous rendezvous;
    std::atomic<int> rendezvousFailures{0};
    // Zero means that calls don't wait for each other. It is a plain int read by every thread that
    // runs a call, so set it before the queue is drained.
    int rendezvousSize = 0;

    // The probe is not used here. It travels with the call so that LiveProbe::live tells whether
    // the queued functors have been destroyed.
    void Run(int job, LiveProbe)
    {
        // Noted before the wait, so a thread stuck in a failed rendezvous is still on record.
        threads.Note();
        if (rendezvousSize && !rendezvous.Arrive(rendezvousSize))
            ++rendezvousFailures;
        ++runs[job];
    }

    // Queues one call per slot, each bound to this object's address, so the counter has to outlive
    // any run of those calls. Tests therefore declare it before the queue.
    void Fill(CCallQueue& queue)
    {
        for (int job = 0; job < int(runs.size()); ++job)
            queue.PushCall(this, &JobCounter::Run, job, LiveProbe());
    }

    void ExpectEachRanOnce()
    {
        for (size_t job = 0; job < runs.size(); ++job)
            EXPECT_EQ(runs[job], 1) << "job " << job;
    }
};

TEST_F(ParallelTest, DrainOnOneThreadRunsAndReleasesEveryCall)
{
    JobCounter counter(50);
    {
        // The block destroys the queue before the probes are counted, so that count covers the
        // drain and the queue's own cleanup together.
        CCallQueue queue;
        counter.Fill(queue);
        EXPECT_EQ(queue.Count(), 50);
        queue.DrainToMarker();
        EXPECT_EQ(queue.Count(), 0);
    }
    counter.ExpectEachRanOnce();
    EXPECT_EQ(LiveProbe::live, 0);
}

TEST_F(ParallelTest, DrainOfAnEmptyQueueQueuesNoMarker)
{
    CCallQueue queue;
    queue.DrainToMarker();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Queue().FreeNodeCount(), 0);  // no marker went through
}

TEST_F(ParallelTest, RunAtOnceQueueCallsImmediately)
{
    JobCounter counter(1);
    CCallQueue queue;
    queue.SetRunAtOnce(true);
    queue.PushCall(&counter, &JobCounter::Run, 0, LiveProbe());
    EXPECT_EQ(queue.Count(), 0);
    counter.ExpectEachRanOnce();
    // The queue is still alive here, so the probe was released by the immediate call and not by
    // the queue's destructor.
    EXPECT_EQ(LiveProbe::live, 0);
}

TEST_F(ParallelTest, QueueDestroyedWithCallsReleasesThemUnrun)
{
    JobCounter counter(3);
    {
        CCallQueue queue;
        counter.Fill(queue);
    }
    // No live probes means that the functors were freed, and the zero run counts below mean that
    // they were freed without being called.
    EXPECT_EQ(LiveProbe::live, 0);
    for (auto& runs : counter.runs)
        EXPECT_EQ(runs, 0);
}

TEST_F(ParallelTest, TwoThreadsDrainingOneQueueRunEveryCallOnce)
{
    // How the two drains interleave differs from run to run, so the race is repeated with a new
    // queue and counter each time.
    for (int round = 0; round < 50; ++round)
    {
        JobCounter counter(200);
        CCallQueue queue;
        counter.Fill(queue);
        std::thread other([&] { queue.DrainToMarker(); });
        queue.DrainToMarker();
        // The join has to come before the checks: this thread's drain may return while the other
        // thread is still inside its last call.
        other.join();
        EXPECT_EQ(queue.Count(), 0);
        counter.ExpectEachRanOnce();
    }
    EXPECT_EQ(LiveProbe::live, 0);
}

TEST_F(ParallelTest, RunInParallelDrainsOnTheCallerAndOneCallPerPoolThread)
{
    // Three pool threads: the caller and two pool workers drain; the first
    // three calls wait until all three threads are inside one.
    keeltest::SetThreadPoolSize(3);
    JobCounter counter(40);
    // A call that waits holds its thread, so the first three calls can only go on when three
    // different threads have each taken one. With fewer threads, the wait times out and counts as
    // a failure; calls 4 to 40 pass straight through.
    counter.rendezvousSize = 3;
    {
        CCallQueue queue;
        counter.Fill(queue);
        queue.RunInParallel();
        EXPECT_EQ(queue.Count(), 0);
    }
    counter.ExpectEachRanOnce();
    EXPECT_EQ(counter.rendezvousFailures, 0);
    // The caller and three pool threads make four possible threads, so exactly 3 also shows that
    // one pool thread was left out.
    EXPECT_EQ(counter.threads.Threads().size(), 3u);
    EXPECT_EQ(counter.threads.Threads().count(std::this_thread::get_id()), 1u);
    EXPECT_EQ(LiveProbe::live, 0);
}

TEST_F(ParallelTest, RunInParallelStaysOnTheCallerWithoutAPoolOrWithOneThread)
{
    for (bool withPool : {false, true})
    {
        if (withPool)
            keeltest::SetThreadPoolSize(1);
        else
            g_pThreadPool = nullptr;
        JobCounter counter(10);
        {
            CCallQueue queue;
            counter.Fill(queue);
            queue.RunInParallel();
        }
        counter.ExpectEachRanOnce();
        EXPECT_EQ(counter.threads.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
        // Restored inside the loop, so the second pass doesn't start from the null pool that the
        // first one set.
        keeltest::RestoreThreadPool();
    }
}

// ---- Item processor ----------------------------------------------------------------

struct ItemWork
{
    explicit ItemWork(int count) : items(count)
    {
        // Each item holds its own index, so Item can find the matching hit counter from the value
        // alone.
        for (int i = 0; i < count; ++i)
            items[i] = i;
        hits.reset(new std::atomic<int>[count]);
        // Set by hand because before C++20 a new array of atomics holds no defined values.
        for (int i = 0; i < count; ++i)
            hits[i] = 0;
    }

    std::vector<int> items;
    std::unique_ptr<std::atomic<int>[]> hits;
    // Counts the threads' turns at the work, not the items: Begin and End bracket a whole run of
    // items.
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    ThreadLog threads;
    Rendezvous rendezvous;
    int rendezvousSize = 0;
    std::atomic<int> rendezvousFailures{0};

    void Begin() { ++begins; }
    void End() { ++ends; }
    void Item(int& item)
    {
        threads.Note();
        if (rendezvousSize && !rendezvous.Arrive(rendezvousSize))
            ++rendezvousFailures;
        ++hits[item];
    }

    // A count of 0 is an item that was skipped and 2 is one handed out twice. Call it only after
    // the processor's Run has returned.
    void ExpectEachHitOnce()
    {
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(hits[i], 1) << "item " << i;
    }
};

typedef CParallelProcessor<int, CMemberFuncJobItemProcessor<int, ItemWork>, 2> ItemProcessor_t;

// The defaults set no practical thread limit and name no pool, so tests steer the processor
// through g_pThreadPool.
void RunItems(ItemWork& work, int batch, int maxThreads = INT_MAX, IThreadPool* pool = nullptr)
{
    ItemProcessor_t processor;
    processor.m_ItemProcessor.Init(&work, &ItemWork::Item, &ItemWork::Begin, &ItemWork::End);
    processor.Run(work.items.data(), int(work.items.size()), batch, maxThreads, pool);
}

TEST_F(ParallelTest, ProcessorHandsEveryItemToExactlyOneThread)
{
    // The 997 items leave a short last batch for sizes 3 and 7 (1 and 3 items over), and a batch
    // of 1000 is larger than the whole list.
    for (int batch : {1, 3, 7, 1000})
    {
        ItemWork work(997);
        RunItems(work, batch);
        work.ExpectEachHitOnce();
        EXPECT_EQ(work.begins, work.ends);
        EXPECT_GE(work.begins, 1);
        // The caller and the three pool threads can each begin at most once; the caller always
        // takes part, hence at least 1.
        EXPECT_LE(work.begins, 4);
    }
}

TEST_F(ParallelTest, ProcessorRunsOnTheCallerAndEveryPoolThreadAtOnce)
{
    // Four items and three pool threads: each item waits until four are
    // running, which needs the caller and all three workers.
    ItemWork work(4);
    work.rendezvousSize = 4;
    RunItems(work, 1);
    EXPECT_EQ(work.rendezvousFailures, 0);
    work.ExpectEachHitOnce();
    EXPECT_EQ(work.threads.Threads().size(), 4u);
    EXPECT_EQ(work.threads.Threads().count(std::this_thread::get_id()), 1u);
}

TEST_F(ParallelTest, ProcessorStaysOnTheCallerWhenNoWorkerIsNeededOrAllowed)
{
    struct Case
    {
        int items;
        int maxThreads;
        bool withPool;
    };
    // One item leaves nothing to share, a limit of 0 allows no helper, and a null pool has none to
    // give. Each case must end up entirely on the calling thread.
    for (const Case& c : {Case{1, INT_MAX, true}, Case{20, 0, true}, Case{20, INT_MAX, false}})
    {
        if (!c.withPool)
            g_pThreadPool = nullptr;
        ItemWork work(c.items);
        RunItems(work, 1, c.maxThreads);
        work.ExpectEachHitOnce();
        EXPECT_EQ(work.threads.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(work.begins, 1);
        EXPECT_EQ(work.ends, 1);
        keeltest::RestoreThreadPool();
    }
}

TEST_F(ParallelTest, ProcessorRunsJobsNoPoolThreadStartedItself)
{
    // A paused pool starts nothing: the caller does every item, then runs
    // the queued worker jobs, which find nothing left.
    keeltest::PauseThreadPool(true);
    ItemWork work(30);
    RunItems(work, 2);
    work.ExpectEachHitOnce();
    EXPECT_EQ(work.threads.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    // Still 1 although the queued jobs ran too: a job that finds no item left skips Begin, unlike
    // the loop processor's jobs further down.
    EXPECT_EQ(work.begins, 1);
    keeltest::PauseThreadPool(false);
}

// A global, because a plain function has no object in which to keep its total.
int g_FunctionItemSum = 0;
void AddItem(int& item)
{
    // The addition must be atomic since several threads call this at once. Relaxed order is
    // enough, as only the final sum matters.
    __atomic_add_fetch(&g_FunctionItemSum, item, __ATOMIC_RELAXED);
}

TEST_F(ParallelTest, ProcessorWithPlainFunctions)
{
    std::vector<int> items(100);
    for (int i = 0; i < 100; ++i)
        items[i] = i + 1;
    g_FunctionItemSum = 0;
    CParallelProcessor<int, CFuncJobItemProcessor<int>, 3> processor;
    processor.m_ItemProcessor.Init(&AddItem);
    processor.Run(items.data(), 100, 4);
    // The sum of 1 to 100 is 100 x 101 / 2 = 5050; a lost or repeated item would change it.
    EXPECT_EQ(g_FunctionItemSum, 5050);
}

// ---- Loop processor ----------------------------------------------------------------

struct LoopWork
{
    // Guards blocks while the loop runs, since any taking part thread may append.
    std::mutex lock;
    std::vector<std::pair<int, int>> blocks;
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};

    void Begin() { ++begins; }
    void End() { ++ends; }
    void Block(LoopWork* self, int first, int count)
    {
        EXPECT_EQ(self, this);
        std::lock_guard<std::mutex> hold(lock);
        blocks.emplace_back(first, count);
    }
    // Threads finish their blocks in no fixed order, so sorting by start makes the list
    // comparable. No lock is taken: call it only once the loop is over.
    std::vector<std::pair<int, int>> SortedBlocks()
    {
        std::sort(blocks.begin(), blocks.end());
        return blocks;
    }
};

typedef CParallelLoopProcessor<LoopWork, CLoopMemberFuncJobItemProcessor<LoopWork, LoopWork> > LoopProcessor_t;

std::vector<std::pair<int, int>> RunLoop(LoopWork& work, int first, int count, int jobs)
{
    LoopProcessor_t processor;
    processor.m_ItemProcessor.Init(&work, &LoopWork::Block, &LoopWork::Begin, &LoopWork::End);
    processor.Run(&work, first, count, jobs);
    return work.SortedBlocks();
}

TEST_F(ParallelTest, LoopProcessorCutsTheRangeIntoEqualBlocks)
{
    typedef std::vector<std::pair<int, int>> Blocks;
    struct Case
    {
        int first, count, jobs;
        Blocks expected;
    };
    // The block size is count divided by jobs, rounded up: 10 in 4 jobs gives 3, so the blocks are
    // 3, 3, 3 and 1. More jobs than items gives blocks of one, zero jobs gives a single block, and
    // an empty range calls the body for no block.
    const Case cases[] = {
        {0, 10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {5, 10, 4, {{5, 3}, {8, 3}, {11, 3}, {14, 1}}},
        {0, 3, 8, {{0, 1}, {1, 1}, {2, 1}}},
        {0, 7, 0, {{0, 7}}},
        {-4, 4, 2, {{-4, 2}, {-2, 2}}},
        // Blocks that end at the largest int: the cursor must not wrap.
        {INT_MAX - 5, 5, 2, {{INT_MAX - 5, 3}, {INT_MAX - 2, 2}}},
        {0, 0, 4, {}},
    };
    for (const Case& c : cases)
    {
        LoopWork work;
        EXPECT_EQ(RunLoop(work, c.first, c.count, c.jobs), c.expected) << c.first << " " << c.count << " " << c.jobs;
        EXPECT_EQ(work.begins, work.ends);
    }
}

TEST_F(ParallelTest, LoopProcessorRangeBeyondTheLargestIntIsCut)
{
    LoopWork work;
    // The range ends before INT_MAX, so only INT_MAX - 2 and INT_MAX - 1 remain of the ten asked
    // for.
    EXPECT_EQ(RunLoop(work, INT_MAX - 2, 10, 1), (std::vector<std::pair<int, int>>{{INT_MAX - 2, 2}}));
}

TEST_F(ParallelTest, LoopProcessorBodiesRunBeginAndEndEvenWithNothingLeft)
{
    // With the pool paused the caller takes every block, then runs the three
    // queued worker jobs inline; each still calls begin and end.
    keeltest::PauseThreadPool(true);
    LoopWork work;
    EXPECT_EQ(RunLoop(work, 0, 12, 4).size(), 4u);
    EXPECT_EQ(work.begins, 4);
    EXPECT_EQ(work.ends, 4);
    keeltest::PauseThreadPool(false);
}

int g_LoopSum = 0;
void AddRange(int* total, int first, int count)
{
    int sum = 0;
    // Each block is summed locally and added to the shared total once, which keeps the threads off
    // the shared variable inside the loop.
    for (int i = first; i < first + count; ++i)
        sum += i;
    __atomic_add_fetch(total, sum, __ATOMIC_RELAXED);
}

TEST_F(ParallelTest, LoopProcessorWithPlainFunctions)
{
    g_LoopSum = 0;
    CParallelLoopProcessor<int, CLoopFuncJobItemProcessor<int> > processor;
    processor.m_ItemProcessor.Init(&AddRange);
    // The arguments are a start and a count, so this covers 1 to 1000, and 1000 x 1001 / 2 =
    // 500500.
    processor.Run(&g_LoopSum, 1, 1000, 16);
    EXPECT_EQ(g_LoopSum, 500500);
}

// ---- Finishing jobs ----------------------------------------------------------------

struct FlagJob
{
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    void Run()
    {
        ranOn = std::this_thread::get_id();
        ++runs;
    }
};

TEST_F(ParallelTest, FinishJobsRunsUnstartedJobsAndSignalsThem)
{
    // The pause keeps the job pending, so it can only run if FinishJobs runs it on this thread.
    keeltest::PauseThreadPool(true);
    FlagJob flag;
    CJob* job = nullptr;
    g_pThreadPool->AddFunctor(CreateFunctor(&flag, &FlagJob::Run), &job, 0, 8);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetStatus(), JOB_STATUS_PENDING);
    // The extra reference keeps the job readable after FinishJobs; the Release further down gives
    // it back.
    job->AddRef();
    FinishJobs(&job, 1);
    EXPECT_EQ(flag.runs, 1);
    EXPECT_EQ(flag.ranOn, std::this_thread::get_id());
    EXPECT_EQ(job->GetStatus(), JOB_STATUS_DONE);
    EXPECT_TRUE(job->GetCompletionEvent().Check());
    job->Release();
    keeltest::PauseThreadPool(false);
}

struct BlockingJob
{
    CThreadEvent started{true};
    CThreadEvent proceed{true};
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    // The order matters: started tells the test that a pool thread has the job, and finished is
    // set only after proceed allows it.
    void Run()
    {
        ++runs;
        started.Set();
        proceed.Wait();
        finished = true;
    }
};

TEST_F(ParallelTest, FinishJobsWaitsForAJobAPoolThreadIsRunning)
{
    BlockingJob blocking;
    CJob* job = nullptr;
    g_pThreadPool->AddFunctor(CreateFunctor(&blocking, &BlockingJob::Run), &job, 0, 8);
    // Waiting here makes sure that the job is already running on a pool thread, so FinishJobs
    // can't run it itself and has to wait.
    ASSERT_TRUE(blocking.started.Wait());
    // This thread is about to block in FinishJobs, so another one has to let the job go on.
    std::thread releaser([&] { blocking.proceed.Set(); });
    FinishJobs(&job, 1);
    // If FinishJobs came back too early, this flag could still be false.
    EXPECT_TRUE(blocking.finished);
    EXPECT_EQ(blocking.runs, 1);
    releaser.join();
}

}  // namespace
