// Threads, atomics and locks of the runtime.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "keel/keelapi.h"

typedef uint32_t ThreadId_t;

extern "C" {
KEEL_API ThreadId_t ThreadGetCurrentId();
// Milliseconds; 0 gives up the time slice.
KEEL_API void ThreadSleep(unsigned milliseconds);
// 64-bit compare-and-swap on an 8-byte aligned target: stores value when the
// target equals comperand, and tells whether it did.
KEEL_API bool ThreadInterlockedAssignIf64(volatile int64_t* target, int64_t value, int64_t comperand);
}

#if defined(__x86_64__)
// 128-bit compare-and-swap on a 16-byte aligned pair (pointer and counter).
KEEL_API bool ThreadInterlockedAssignIf128(volatile __int128* target, __int128 value, __int128 comperand);
#endif

// Short-held mutex; recursive on the owning thread.
class KEEL_API CThreadFastMutex
{
public:
    CThreadFastMutex();
    ~CThreadFastMutex();
    CThreadFastMutex(const CThreadFastMutex&) = delete;
    CThreadFastMutex& operator=(const CThreadFastMutex&) = delete;

    void Lock();
    bool TryLock();
    void Unlock();

private:
    pthread_mutex_t m_Mutex;
};

// Readers-writer lock: many readers or one writer.
class KEEL_API CThreadRWLock
{
public:
    CThreadRWLock();
    ~CThreadRWLock();
    CThreadRWLock(const CThreadRWLock&) = delete;
    CThreadRWLock& operator=(const CThreadRWLock&) = delete;

    void LockForRead();
    void UnlockRead();
    void LockForWrite();
    void UnlockWrite();
    // Blocks until no writer holds the lock, then takes it for reading.
    void WaitForRead();

private:
    pthread_rwlock_t m_Lock;
};

// Readers-writer lock that spins instead of sleeping.
class KEEL_API CThreadSpinRWLock
{
public:
    CThreadSpinRWLock() = default;
    CThreadSpinRWLock(const CThreadSpinRWLock&) = delete;
    CThreadSpinRWLock& operator=(const CThreadSpinRWLock&) = delete;

    void SpinLockForRead();
    void SpinLockForWrite();
    void UnlockRead();
    void UnlockWrite();
    void LockForRead() { SpinLockForRead(); }
    void LockForWrite() { SpinLockForWrite(); }

private:
    // Bit 31: writer; low bits: reader count.
    volatile int32_t m_State = 0;
};

// Manual- or auto-reset event.
class KEEL_API CThreadEvent
{
public:
    explicit CThreadEvent(bool manualReset = false);
    ~CThreadEvent();
    CThreadEvent(const CThreadEvent&) = delete;
    CThreadEvent& operator=(const CThreadEvent&) = delete;

    bool Set();
    bool Reset();
    bool Check();  // non-blocking: tells whether it is set (consuming an auto-reset event)
    // Waits up to the given milliseconds (~0u is forever); tells whether it was set.
    bool Wait(unsigned timeoutMilliseconds = ~0u);

private:
    pthread_mutex_t m_Mutex;
    pthread_cond_t m_Condition;
    bool m_ManualReset;
    bool m_Signalled;
};

// Scoped holder for any of the locks above that has Lock/Unlock.
template <typename MutexType>
class CAutoLockT
{
public:
    explicit CAutoLockT(MutexType& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~CAutoLockT() { m_Mutex.Unlock(); }
    CAutoLockT(const CAutoLockT&) = delete;
    CAutoLockT& operator=(const CAutoLockT&) = delete;

private:
    MutexType& m_Mutex;
};
