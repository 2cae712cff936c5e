// Spreading loops over the host thread pool. The calling thread always works
// too, and every run returns only when all of its work is done, so the
// records below can live on the caller's stack.
//
// - CCallQueueT: a lock-free queue of functors that several threads drain at once.
// - CParallelProcessor: hands out the items of an array in batches.
// - CParallelLoopProcessor: hands out a range of indices in blocks.
#pragma once

#include <limits.h>
#include <stdint.h>

#include "foundation/tslist.h"
#include "foundation/utldynarray.h"
#include "image/functors.h"
#include "keel/jobthread.h"

// Add-functor arguments of every job this library queues.
constexpr int kParallelJobFlags = 0;
constexpr int kParallelJobPriority = 8;

// For each job: waits for it when a pool thread runs it, runs it on the
// calling thread when no pool thread has started it, then releases the
// caller's handle.
void FinishJobs(CJob* const* jobs, int count);

// The pool the float-bitmap jobs run on; null (the default) means g_pThreadPool.
void SetFloatBitMapJobPool(IThreadPool* pool);
IThreadPool* GetFloatBitMapJobPool();

namespace parallel_detail {

// Claims the next block of at most blockSize indices below end. The cursor
// never moves past end, so no index computation can overflow. False when
// nothing is left.
bool ClaimBlock(volatile int32_t* next, int end, int blockSize, int* first, int* count);

inline int MinInt(int a, int b)
{
    return a < b ? a : b;
}

inline int CeilDiv(int value, int divisor)
{
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

// Queues one functor per worker calling processor->WorkerBody(), runs the
// body on the calling thread as well, then finishes every job.
template <class PROCESSOR>
void RunWorkers(PROCESSOR* processor, IThreadPool* pool, int workers)
{
    CUtlDynArray<CJob*> jobs;
    for (int i = 0; i < workers; ++i)
    {
        CJob* job = nullptr;
        pool->AddFunctor(CreateFunctor(processor, &PROCESSOR::WorkerBody), &job, kParallelJobFlags,
                         kParallelJobPriority);
        if (job)
            jobs.AddToTail(job);
    }
    processor->WorkerBody();
    FinishJobs(jobs.Base(), jobs.Count());
}

}  // namespace parallel_detail

// ---- Item processors -------------------------------------------------------------

namespace parallel_detail {

// The optional begin() and end() calls of the member-function processors:
// once per participating thread.
template <class OBJECT_TYPE, class FUNCTION_CLASS>
class CMemberHooks
{
public:
    typedef void (FUNCTION_CLASS::*BeginEndMember_t)();

    void Begin()
    {
        if (m_pfnBegin)
            (m_pObject->*m_pfnBegin)();
    }
    void End()
    {
        if (m_pfnEnd)
            (m_pObject->*m_pfnEnd)();
    }

protected:
    void SetHooks(OBJECT_TYPE* object, BeginEndMember_t begin, BeginEndMember_t end)
    {
        m_pObject = object;
        m_pfnBegin = begin;
        m_pfnEnd = end;
    }

    OBJECT_TYPE* m_pObject = nullptr;

private:
    BeginEndMember_t m_pfnBegin = nullptr;
    BeginEndMember_t m_pfnEnd = nullptr;
};

// The same for the plain-function processors.
class CFunctionHooks
{
public:
    typedef void (*BeginEndFunction_t)();

    void Begin()
    {
        if (m_pfnBegin)
            m_pfnBegin();
    }
    void End()
    {
        if (m_pfnEnd)
            m_pfnEnd();
    }

protected:
    void SetHooks(BeginEndFunction_t begin, BeginEndFunction_t end)
    {
        m_pfnBegin = begin;
        m_pfnEnd = end;
    }

private:
    BeginEndFunction_t m_pfnBegin = nullptr;
    BeginEndFunction_t m_pfnEnd = nullptr;
};

}  // namespace parallel_detail

// Calls members of an object: item(ITEM&) per item.
template <typename ITEM_TYPE, class OBJECT_TYPE, class FUNCTION_CLASS = OBJECT_TYPE>
class CMemberFuncJobItemProcessor : public parallel_detail::CMemberHooks<OBJECT_TYPE, FUNCTION_CLASS>
{
    typedef parallel_detail::CMemberHooks<OBJECT_TYPE, FUNCTION_CLASS> Hooks_t;

public:
    typedef void (FUNCTION_CLASS::*ItemMember_t)(ITEM_TYPE&);
    typedef typename Hooks_t::BeginEndMember_t BeginEndMember_t;

    void Init(OBJECT_TYPE* object, ItemMember_t item, BeginEndMember_t begin = nullptr, BeginEndMember_t end = nullptr)
    {
        this->SetHooks(object, begin, end);
        m_pfnProcess = item;
    }

    void Process(ITEM_TYPE& item) { (this->m_pObject->*m_pfnProcess)(item); }

private:
    ItemMember_t m_pfnProcess = nullptr;
};

// Calls item(ITEM&) per item.
template <typename ITEM_TYPE>
class CFuncJobItemProcessor : public parallel_detail::CFunctionHooks
{
public:
    typedef void (*ItemFunction_t)(ITEM_TYPE&);

    void Init(ItemFunction_t item, BeginEndFunction_t begin = nullptr, BeginEndFunction_t end = nullptr)
    {
        SetHooks(begin, end);
        m_pfnProcess = item;
    }

    void Process(ITEM_TYPE& item) { m_pfnProcess(item); }

private:
    ItemFunction_t m_pfnProcess = nullptr;
};

// Calls members of an object: item(PARAM*, first, count) per block of indices.
template <class OBJECT_TYPE, typename PARAM_TYPE, class FUNCTION_CLASS = OBJECT_TYPE>
class CLoopMemberFuncJobItemProcessor : public parallel_detail::CMemberHooks<OBJECT_TYPE, FUNCTION_CLASS>
{
    typedef parallel_detail::CMemberHooks<OBJECT_TYPE, FUNCTION_CLASS> Hooks_t;

public:
    typedef void (FUNCTION_CLASS::*ItemMember_t)(PARAM_TYPE*, int, int);
    typedef typename Hooks_t::BeginEndMember_t BeginEndMember_t;

    void Init(OBJECT_TYPE* object, ItemMember_t item, BeginEndMember_t begin = nullptr, BeginEndMember_t end = nullptr)
    {
        this->SetHooks(object, begin, end);
        m_pfnProcess = item;
    }

    void Process(PARAM_TYPE* param, int first, int count) { (this->m_pObject->*m_pfnProcess)(param, first, count); }

private:
    ItemMember_t m_pfnProcess = nullptr;
};

// Calls item(DATA*, first, count) per block of indices.
template <typename DATA_TYPE>
class CLoopFuncJobItemProcessor : public parallel_detail::CFunctionHooks
{
public:
    typedef void (*ItemFunction_t)(DATA_TYPE*, int, int);

    void Init(ItemFunction_t item, BeginEndFunction_t begin = nullptr, BeginEndFunction_t end = nullptr)
    {
        SetHooks(begin, end);
        m_pfnProcess = item;
    }

    void Process(DATA_TYPE* data, int first, int count) { m_pfnProcess(data, first, count); }

private:
    ItemFunction_t m_pfnProcess = nullptr;
};

// ---- Processors ------------------------------------------------------------------

// Processes every item of an array exactly once, batches of items handed out
// to pool threads and the calling thread. ID tells instances apart.
template <typename ITEM_TYPE, class ITEM_PROCESSOR_TYPE, int ID>
class CParallelProcessor
{
public:
    ITEM_PROCESSOR_TYPE m_ItemProcessor;

    // At most maxThreads pool threads join in; pool null means g_pThreadPool.
    void Run(ITEM_TYPE* items, int count, int itemsPerBatch = 1, int maxThreads = INT_MAX, IThreadPool* pool = nullptr)
    {
        using namespace parallel_detail;
        if (count <= 0)
            return;
        m_pItems = items;
        m_ItemCount = count;
        m_ItemsPerBatch = itemsPerBatch > 0 ? itemsPerBatch : 1;
        __atomic_store_n(&m_NextItem, 0, __ATOMIC_SEQ_CST);

        if (!pool)
            pool = g_pThreadPool;
        const int workers = pool ? MinInt(MinInt(pool->NumThreads(), count - 1), maxThreads) : 0;
        if (workers >= 1)
            RunWorkers(this, pool, workers);
        else
            WorkerBody();
    }

    // One thread's share: batches until none is left.
    void WorkerBody()
    {
        if (__atomic_load_n(&m_NextItem, __ATOMIC_ACQUIRE) >= m_ItemCount)
            return;
        m_ItemProcessor.Begin();
        int first, count;
        while (parallel_detail::ClaimBlock(&m_NextItem, m_ItemCount, m_ItemsPerBatch, &first, &count))
        {
            for (int i = first; i < first + count; ++i)
                m_ItemProcessor.Process(m_pItems[i]);
        }
        m_ItemProcessor.End();
    }

private:
    ITEM_TYPE* m_pItems = nullptr;
    volatile int32_t m_NextItem = 0;
    int m_ItemCount = 0;
    int m_ItemsPerBatch = 1;
};

// Processes the indices first .. first + count - 1 in blocks of consecutive
// indices, about jobCountWanted blocks, on pool threads and the calling thread.
template <typename PARAM_TYPE, class ITEM_PROCESSOR_TYPE>
class CParallelLoopProcessor
{
public:
    ITEM_PROCESSOR_TYPE m_ItemProcessor;

    void Run(PARAM_TYPE* param, int first, int count, int jobCountWanted, int maxThreads = INT_MAX,
             IThreadPool* pool = nullptr)
    {
        using namespace parallel_detail;
        if (count <= 0)
            return;
        // Indices past INT_MAX cannot be handed out.
        if (first > 0 && count > INT_MAX - first)
            count = INT_MAX - first;
        m_pParam = param;
        m_EndIndex = first + count;
        __atomic_store_n(&m_NextIndex, first, __ATOMIC_SEQ_CST);

        const int jobs = MinInt(count, jobCountWanted) > 1 ? MinInt(count, jobCountWanted) : 1;
        m_ItemsPerJob = CeilDiv(count, jobs);

        if (!pool)
            pool = g_pThreadPool;
        const int workers =
            pool ? MinInt(MinInt(pool->NumThreads(), maxThreads), CeilDiv(count, m_ItemsPerJob)) : 0;
        if (workers >= 1)
            RunWorkers(this, pool, workers);
        else
            WorkerBody();
    }

    // One thread's share: blocks until none is left.
    void WorkerBody()
    {
        __atomic_add_fetch(&m_ActiveCount, 1, __ATOMIC_ACQ_REL);
        m_ItemProcessor.Begin();
        int first, count;
        while (parallel_detail::ClaimBlock(&m_NextIndex, m_EndIndex, m_ItemsPerJob, &first, &count))
            m_ItemProcessor.Process(m_pParam, first, count);
        m_ItemProcessor.End();
        __atomic_sub_fetch(&m_ActiveCount, 1, __ATOMIC_ACQ_REL);
    }

    int ItemsPerJob() const { return m_ItemsPerJob; }

private:
    PARAM_TYPE* m_pParam = nullptr;
    volatile int32_t m_NextIndex = 0;
    int m_EndIndex = 0;
    int m_ItemsPerJob = 1;
    volatile int32_t m_ActiveCount = 0;  // bodies running now
};

// ---- Call queue ------------------------------------------------------------------

// Functors queued by one operation and run by as many threads as drain it.
// Queued functors hold one reference each, released after they ran.
template <class QUEUE_TYPE>
class CCallQueueT
{
public:
    CCallQueueT() = default;
    CCallQueueT(const CCallQueueT&) = delete;
    CCallQueueT& operator=(const CCallQueueT&) = delete;

    // Functors never run are released unrun.
    ~CCallQueueT()
    {
        CFunctor* functor;
        while (m_Queue.Pop(&functor))
        {
            if (functor)
                functor->Release();
        }
    }

    // Queues object->function(args...) (or runs it now when the queue runs
    // calls at once).
    template <class OBJECT, class RESULT, typename... PARAMS, typename... ARGS>
    void PushCall(OBJECT* object, RESULT (OBJECT::*function)(PARAMS...), const ARGS&... args)
    {
        QueueFunctor(CreateFunctor(object, function, args...));
    }

    // Takes over the functor's reference.
    void QueueFunctor(CFunctor* functor)
    {
        if (m_bRunAtOnce)
        {
            (*functor)();
            functor->Release();
            return;
        }
        m_Queue.Push(functor);
    }

    int Count() const { return m_Queue.Count(); }
    const QUEUE_TYPE& Queue() const { return m_Queue; }
    void SetRunAtOnce(bool runAtOnce) { m_bRunAtOnce = runAtOnce; }

    // Runs queued functors until this thread meets an end marker. Each call
    // queues one marker and takes one, so when every started call has
    // returned, everything queued before them has run.
    void DrainToMarker()
    {
        if (m_Queue.Count() == 0)
            return;
        m_Queue.Push(nullptr);
        CFunctor* functor = nullptr;
        while (m_Queue.Pop(&functor) && functor)
        {
            (*functor)();
            functor->Release();
        }
    }

    // Drains the queue on the calling thread and at most one pool thread per
    // pool thread, returning when every queued functor has run.
    void RunInParallel()
    {
        if (!g_pThreadPool)
        {
            DrainToMarker();
            return;
        }
        const int threads = g_pThreadPool->NumThreads();
        const int queued = m_Queue.Count() > 1 ? m_Queue.Count() : 1;
        const int calls = threads < queued ? threads : m_Queue.Count();
        if (calls <= 1)
        {
            DrainToMarker();
            return;
        }
        CUtlDynArray<int> drainItems;
        drainItems.SetCount(calls);
        CParallelProcessor<int, CMemberFuncJobItemProcessor<int, CCallQueueT, CCallQueueT>, 1> processor;
        processor.m_ItemProcessor.Init(this, &CCallQueueT::DrainItem);
        processor.Run(drainItems.Base(), calls, 1, INT_MAX, g_pThreadPool);
    }

private:
    void DrainItem(int&) { DrainToMarker(); }

    QUEUE_TYPE m_Queue;
    bool m_bRunAtOnce = false;
};

typedef CCallQueueT<CTSQueue<CFunctor*> > CCallQueue;

// ---- Float-bitmap loops ------------------------------------------------------------

class FloatBitMap_t;
typedef void (FloatBitMap_t::*BitmapLoopMember_t)(FloatBitMap_t* param, int first, int count);
typedef void (FloatBitMap_t::*BitmapHookMember_t)();

// Runs object->item(param, first, count) over the indices first ..
// first + count - 1 in about jobCountWanted blocks (pool null: g_pThreadPool);
// begin and end, when given, run once per participating thread.
void RunBitmapLoopJobs(IThreadPool* pool, FloatBitMap_t* param, int first, int count, int jobCountWanted,
                       FloatBitMap_t* object, BitmapLoopMember_t item, BitmapHookMember_t begin,
                       BitmapHookMember_t end, int maxThreads);
