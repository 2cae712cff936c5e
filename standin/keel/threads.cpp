// Thread, atomic and lock stand-ins over POSIX threads and GCC atomics.
#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "keel/threadtools.h"

// Wraps kernel calls, GCC atomics and pthread objects behind the thread, lock and event classes.
// The mutex and read-write lock pass straight to pthreads, while the spin lock keeps its whole
// state in one integer and yields the CPU between attempts. The event pairs a flag with a
// condition variable, and the flag is read and written under the event's mutex so that a waiter
// cannot miss a signal.
ThreadId_t ThreadGetCurrentId()
{
    return ThreadId_t(syscall(SYS_gettid));
}

void ThreadSleep(unsigned milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec delay{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left back into delay, so a signal neither shortens
    // the sleep nor restarts it.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR)
    {
    }
}

// The expected value comes last here but second in the builtin, so the two arguments swap places.
bool ThreadInterlockedAssignIf64(volatile int64_t* target, int64_t value, int64_t comperand)
{
    return __sync_bool_compare_and_swap(target, comperand, value);
}

#if defined(__x86_64__)
bool ThreadInterlockedAssignIf128(volatile __int128* target, __int128 value, __int128 comperand)
{
    return __sync_bool_compare_and_swap(target, comperand, value);
}
#endif

// ---- CThreadFastMutex ----------------------------------------------------------
CThreadFastMutex::CThreadFastMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so the owning thread can lock again without deadlock; it must unlock once per
    // successful Lock or TryLock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CThreadFastMutex::~CThreadFastMutex() { pthread_mutex_destroy(&m_Mutex); }
void CThreadFastMutex::Lock() { pthread_mutex_lock(&m_Mutex); }
bool CThreadFastMutex::TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
void CThreadFastMutex::Unlock() { pthread_mutex_unlock(&m_Mutex); }

// ---- CThreadRWLock -------------------------------------------------------------
CThreadRWLock::CThreadRWLock() { pthread_rwlock_init(&m_Lock, nullptr); }
CThreadRWLock::~CThreadRWLock() { pthread_rwlock_destroy(&m_Lock); }
void CThreadRWLock::LockForRead() { pthread_rwlock_rdlock(&m_Lock); }
void CThreadRWLock::UnlockRead() { pthread_rwlock_unlock(&m_Lock); }
// The read lock already waits out writers.
void CThreadRWLock::WaitForRead() { pthread_rwlock_rdlock(&m_Lock); }
void CThreadRWLock::LockForWrite() { pthread_rwlock_wrlock(&m_Lock); }
void CThreadRWLock::UnlockWrite() { pthread_rwlock_unlock(&m_Lock); }

// ---- CThreadSpinRWLock ---------------------------------------------------------
namespace {
// m_State is 0 when free, the reader count while read-locked (three readers give 3), and exactly
// this bit while a writer holds it.
constexpr int32_t kWriterBit = int32_t(0x40000000);
}

void CThreadSpinRWLock::SpinLockForRead()
{
    for (;;)
    {
        int32_t state = __atomic_load_n(&m_State, __ATOMIC_ACQUIRE);
        if (!(state & kWriterBit) &&
            __atomic_compare_exchange_n(&m_State, &state, state + 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return;
        sched_yield();
    }
}

void CThreadSpinRWLock::SpinLockForWrite()
{
    for (;;)
    {
        // A failed exchange overwrites idle with the state it saw, so it must be zeroed for each
        // attempt; otherwise the next try could match a reader count and take the lock over active
        // readers.
        int32_t idle = 0;
        if (__atomic_compare_exchange_n(&m_State, &idle, kWriterBit, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return;
        sched_yield();
    }
}

void CThreadSpinRWLock::UnlockRead() { __atomic_fetch_sub(&m_State, 1, __ATOMIC_RELEASE); }
void CThreadSpinRWLock::UnlockWrite() { __atomic_store_n(&m_State, 0, __ATOMIC_RELEASE); }

// ---- CThreadEvent --------------------------------------------------------------
CThreadEvent::CThreadEvent(bool manualReset) : m_ManualReset(manualReset), m_Signalled(false)
{
    pthread_mutex_init(&m_Mutex, nullptr);
    pthread_cond_init(&m_Condition, nullptr);
}

CThreadEvent::~CThreadEvent()
{
    pthread_cond_destroy(&m_Condition);
    pthread_mutex_destroy(&m_Mutex);
}

bool CThreadEvent::Set()
{
    pthread_mutex_lock(&m_Mutex);
    m_Signalled = true;
    pthread_cond_broadcast(&m_Condition);
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

bool CThreadEvent::Reset()
{
    pthread_mutex_lock(&m_Mutex);
    m_Signalled = false;
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

bool CThreadEvent::Check()
{
    return Wait(0);
}

// Returns whether the event was signalled: 0 only polls, ~0u waits without limit. A successful
// wait on an auto-reset event consumes the signal, so one Set lets one waiter through although the
// broadcast wakes them all.
bool CThreadEvent::Wait(unsigned timeoutMilliseconds)
{
    pthread_mutex_lock(&m_Mutex);
    if (timeoutMilliseconds == ~0u)
    {
        while (!m_Signalled)
            pthread_cond_wait(&m_Condition, &m_Mutex);
    }
    else if (!m_Signalled && timeoutMilliseconds > 0)
    {
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000L;
        // Carries into seconds: 1500 ms from 10.8 s gives 11 s and 1300000000 ns, which becomes 12
        // s and 300000000 ns.
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (!m_Signalled && pthread_cond_timedwait(&m_Condition, &m_Mutex, &deadline) != ETIMEDOUT)
        {
        }
    }
    bool signalled = m_Signalled;
    if (signalled && !m_ManualReset)
        m_Signalled = false;
    pthread_mutex_unlock(&m_Mutex);
    return signalled;
}
