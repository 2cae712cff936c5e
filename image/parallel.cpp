/*
 * Finishes queued jobs on behalf of a waiting thread, hands out index blocks from an atomic cursor
 * shared by the workers of a loop, and starts float-bitmap loops on the processor built from both.
 * The pool setting is a plain pointer with no lock, so set it while no other thread reads it.
 */
#include "image/parallel.h"

#include "image/floatbitmap.h"

namespace {

IThreadPool* g_pFloatBitMapJobPool = nullptr;

// Waits for a job a pool thread runs (its execution lock is held meanwhile)
// or runs one that no pool thread has started.
void FinishJob(CJob* job)
{
    const int status = job->GetStatus();
    if (!CJob::IsNotStarted(status) && status != JOB_STATUS_RUNNING)
        return;
    CAutoLockT<CThreadFastMutex> hold(job->GetExecutionLock());
    job->AddRef();
    // The status is read again under the lock: a pool thread may have started or finished the job
    // since the first look, and executing it twice would repeat its work.
    if (CJob::IsNotStarted(job->GetStatus()))
    {
        job->Execute();
        job->CleanUp();
        job->GetCompletionEvent().Set();
    }
    job->Release();
}

}  // namespace

void FinishJobs(CJob* const* jobs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        FinishJob(jobs[i]);
        jobs[i]->Release();
    }
}

void SetFloatBitMapJobPool(IThreadPool* pool)
{
    g_pFloatBitMapJobPool = pool;
}

IThreadPool* GetFloatBitMapJobPool()
{
    return g_pFloatBitMapJobPool;
}

namespace parallel_detail {

bool ClaimBlock(volatile int32_t* next, int end, int blockSize, int* first, int* count)
{
    // With end 10 and blocks of 4, callers get 0-3, 4-7 and 8-9. A failed exchange reloads
    // claimed, so the loop retries from wherever another thread left the cursor.
    int32_t claimed = __atomic_load_n(next, __ATOMIC_ACQUIRE);
    for (;;)
    {
        if (claimed >= end)
            return false;
        const int available = end - claimed;
        const int size = blockSize < available ? blockSize : available;
        if (__atomic_compare_exchange_n(next, &claimed, claimed + size, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
            *first = claimed;
            *count = size;
            return true;
        }
    }
}

}  // namespace parallel_detail

void RunBitmapLoopJobs(IThreadPool* pool, FloatBitMap_t* param, int first, int count, int jobCountWanted,
                       FloatBitMap_t* object, BitmapLoopMember_t item, BitmapHookMember_t begin,
                       BitmapHookMember_t end, int maxThreads)
{
    CParallelLoopProcessor<FloatBitMap_t, CLoopMemberFuncJobItemProcessor<FloatBitMap_t, FloatBitMap_t, FloatBitMap_t> >
        processor;
    processor.m_ItemProcessor.Init(object, item, begin, end);
    processor.Run(param, first, count, jobCountWanted, maxThreads, pool);
}
