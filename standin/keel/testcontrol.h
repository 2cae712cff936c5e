// Test-only control of the runtime stand-in: observe what the plug-in logged
// and allocated, and drive its clock, command line and other inputs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "keel/keelapi.h"

namespace keeltest {

// ---- Log -------------------------------------------------------------------
enum class LogChannel { General, Developer, Console };
enum class LogLevel { Message, Warning, Error };

struct LogEntry
{
    LogChannel channel;
    LogLevel level;
    const char* text;  // owned by the log; valid until ClearLog
};

KEEL_API void ClearLog();
KEEL_API size_t LogCount();
KEEL_API LogEntry LogAt(size_t index);
// Count of entries whose text contains the fragment (all levels and channels).
KEEL_API size_t LogCountContaining(const char* fragment);
// Whether log lines are also printed to standard error (on by default).
KEEL_API void SetLogEcho(bool echo);
KEEL_API bool IsLogEchoing();

// ---- Allocator ---------------------------------------------------------------
struct AllocStats
{
    int64_t liveBlocks;    // allocated and not yet freed
    int64_t liveBytes;
    int64_t totalAllocs;   // every allocate or reallocate-from-null
    int64_t badFrees;      // frees of blocks this allocator does not hold: double or foreign
};

KEEL_API AllocStats GetAllocStats();
KEEL_API int64_t GetDebugAllocCount();  // calls of the slots with a source location

// ---- Clock ---------------------------------------------------------------------
// Real monotonic time by default. Manual: the time stays where it was set.
// Auto-step: each query returns the current value, then advances it by step.
KEEL_API void UseRealClock();
KEEL_API void UseManualClock(double seconds);
KEEL_API void AdvanceClock(double seconds);
KEEL_API void UseSteppingClock(double startSeconds, double stepSeconds);

// ---- Process -------------------------------------------------------------------
KEEL_API void SetDebuggerAttached(bool attached);
KEEL_API int GetMiniDumpCount();
// Replaces the command line ("prog -a b ..."); null restores the real one.
KEEL_API void SetCommandLine(const char* commandLine);
KEEL_API void SetCPUFeatureBits(uint8_t bits);
// Random numbers come from this sequence of values in [0, 1) while it is set,
// cycling; null restores the seeded generator.
KEEL_API void SetRandomSequence(const float* values, size_t count);

// ---- Key-values system -------------------------------------------------------
KEEL_API int64_t GetKeyValuesNodeMemoryCount();
KEEL_API void SetExpressionSymbol(const char* name, bool value);
KEEL_API void ResetExpressionSymbols();

// ---- Profiler --------------------------------------------------------------------
// Switches profiling on for the calling thread (or off) and resets the tree.
KEEL_API void EnableProfiler(bool enable);

// ---- Thread pool -----------------------------------------------------------------
// g_pThreadPool starts with three worker threads. Resizing drops the jobs no
// worker has taken (their holders run them). A paused pool queues jobs but
// starts none. Tests may also set g_pThreadPool to null; Restore undoes all.
KEEL_API void SetThreadPoolSize(int threads);
KEEL_API void PauseThreadPool(bool paused);
KEEL_API void RestoreThreadPool();

}  // namespace keeltest
