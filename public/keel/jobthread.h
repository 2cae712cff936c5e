// The runtime's thread pool: reference-counted work items (functors) handed
// to pool threads, each wrapped in a job record the caller can wait on or run
// itself.
#pragma once

#include <stdint.h>

#include "keel/keelapi.h"
#include "keel/threadtools.h"

class IRefCounted
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~IRefCounted() = default;
};

// A bound call. Whoever holds the last reference frees it through Release.
class CFunctor : public IRefCounted
{
public:
    virtual ~CFunctor() {}
    virtual void operator()() = 0;
};

enum JobStatus_t
{
    JOB_STATUS_DONE = 0,
    JOB_STATUS_PENDING = 1,     // queued, no thread has started it
    JOB_STATUS_RUNNING = 2,
    JOB_STATUS_ABORTED = 3,
    JOB_STATUS_UNSERVICED = 4,  // queued on a pool that has no thread to run it
};

// One functor queued on the pool. A thread runs it only while holding the
// execution lock and only when it has not started, so taking the lock waits
// for a running job and lets the taker run a job nobody started.
class KEEL_API CJob
{
public:
    // Takes over the functor's reference.
    explicit CJob(CFunctor* functor);
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;

    int AddRef();
    int Release();

    int GetStatus() const;
    static bool IsNotStarted(int status) { return status == JOB_STATUS_PENDING || status == JOB_STATUS_UNSERVICED; }
    CThreadFastMutex& GetExecutionLock() { return m_ExecutionLock; }
    CThreadEvent& GetCompletionEvent() { return m_Completed; }

    // Runs the functor (the caller holds the execution lock and has seen the
    // job not started); answers the new status.
    int Execute();
    // Drops the functor once it has run.
    void CleanUp();

private:
    ~CJob();

    volatile int32_t m_RefCount;
    volatile int32_t m_Status;
    CFunctor* m_pFunctor;
    CThreadFastMutex m_ExecutionLock;
    CThreadEvent m_Completed;
};

class IThreadPool
{
public:
    virtual int NumThreads() const = 0;
    // Queues the functor, taking over its reference; *job receives the job
    // with one reference for the caller. flags and priority tune the queueing.
    virtual void AddFunctor(CFunctor* functor, CJob** job, int flags, int priority) = 0;

protected:
    ~IThreadPool() = default;
};

extern "C" KEEL_API IThreadPool* g_pThreadPool;
