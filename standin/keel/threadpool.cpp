// Thread-pool stand-in: a few worker threads taking jobs from one locked
// queue. Tests resize it, pause it (so that queued jobs stay unstarted) or
// take it away through g_pThreadPool.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "keel/jobthread.h"
#include "standin/keel/testcontrol.h"

// ---- CJob ------------------------------------------------------------------------
CJob::CJob(CFunctor* functor) : m_RefCount(1), m_Status(JOB_STATUS_PENDING), m_pFunctor(functor), m_Completed(true) {}

CJob::~CJob()
{
    CleanUp();
}

int CJob::AddRef()
{
    return __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL);
}

int CJob::Release()
{
    int count = __atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0)
        delete this;
    return count;
}

int CJob::GetStatus() const
{
    return __atomic_load_n(&m_Status, __ATOMIC_ACQUIRE);
}

int CJob::Execute()
{
    __atomic_store_n(&m_Status, JOB_STATUS_RUNNING, __ATOMIC_RELEASE);
    if (m_pFunctor)
        (*m_pFunctor)();
    __atomic_store_n(&m_Status, JOB_STATUS_DONE, __ATOMIC_RELEASE);
    return JOB_STATUS_DONE;
}

void CJob::CleanUp()
{
    CFunctor* functor = m_pFunctor;
    m_pFunctor = nullptr;
    if (functor)
        functor->Release();
}

// ---- Pool ------------------------------------------------------------------------
namespace {

constexpr int kDefaultThreadCount = 3;

class CStandinThreadPool final : public IThreadPool
{
public:
    ~CStandinThreadPool() { Resize(0); }

    int NumThreads() const override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_ThreadCount;
    }

    void AddFunctor(CFunctor* functor, CJob** job, int /*flags*/, int /*priority*/) override
    {
        StartWorkers();
        CJob* created = new CJob(functor);
        if (job)
        {
            created->AddRef();
            *job = created;
        }
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Queue.push_back(created);
        }
        m_Wake.notify_one();
    }

    // Stops the workers (jobs they run are finished first, queued ones are
    // dropped: their holders run them); count new ones start with the next job.
    void Resize(int count)
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Stopping = true;
        }
        m_Wake.notify_all();
        {
            std::lock_guard<std::mutex> hold(m_StartLock);
            for (std::thread& worker : m_Workers)
                worker.join();
            m_Workers.clear();
        }

        std::deque<CJob*> dropped;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            dropped.swap(m_Queue);
            m_Stopping = false;
            m_ThreadCount = count;
        }
        for (CJob* job : dropped)
            job->Release();
    }

    void Pause(bool paused)
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Paused = paused;
        }
        m_Wake.notify_all();
    }

private:
    // Threads start with the first job, so processes that never queue one
    // (most tests) run without them.
    void StartWorkers()
    {
        std::lock_guard<std::mutex> hold(m_StartLock);
        while (int(m_Workers.size()) < NumThreads())
            m_Workers.emplace_back([this] { WorkerLoop(); });
    }

    void WorkerLoop()
    {
        for (;;)
        {
            CJob* job = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_Lock);
                m_Wake.wait(hold, [this] { return m_Stopping || (!m_Paused && !m_Queue.empty()); });
                if (m_Stopping)
                    return;
                job = m_Queue.front();
                m_Queue.pop_front();
            }
            RunUnlessStarted(job);
            job->Release();
        }
    }

    // The execution lock is held while the job runs, so a holder that takes
    // it waits for the run to end.
    static void RunUnlessStarted(CJob* job)
    {
        CAutoLockT<CThreadFastMutex> hold(job->GetExecutionLock());
        if (!CJob::IsNotStarted(job->GetStatus()))
            return;
        job->Execute();
        job->CleanUp();
        job->GetCompletionEvent().Set();
    }

    std::mutex m_StartLock;  // guards m_Workers
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<CJob*> m_Queue;
    std::vector<std::thread> m_Workers;
    int m_ThreadCount = kDefaultThreadCount;
    bool m_Paused = false;
    bool m_Stopping = false;
};

CStandinThreadPool g_StandinPool;

}  // namespace

IThreadPool* g_pThreadPool = &g_StandinPool;

namespace keeltest {

void SetThreadPoolSize(int threads)
{
    g_StandinPool.Resize(threads);
}

void PauseThreadPool(bool paused)
{
    g_StandinPool.Pause(paused);
}

void RestoreThreadPool()
{
    PauseThreadPool(false);
    if (g_StandinPool.NumThreads() != kDefaultThreadCount)
        SetThreadPoolSize(kDefaultThreadCount);
    g_pThreadPool = &g_StandinPool;
}

}  // namespace keeltest
