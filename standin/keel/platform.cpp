// Process, clock, command line, processor and random-number stand-ins.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "keel/platform.h"
#include "standin/keel/testcontrol.h"

namespace {

// Answers the process, clock, command line, processor and random queries from globals that the
// keeltest functions can override. Plat_FloatTime picks its source by g_ClockMode, and RandomInt
// and RandomFloat both draw through NextUnit, which prefers a set sequence to the generator. The
// command line object loads itself from the running process on first query unless a test has set
// one. g_PlatformLock guards the clock and random state and is not recursive, so a function
// holding it must not call NextUnit or Plat_FloatTime.
pthread_mutex_t g_PlatformLock = PTHREAD_MUTEX_INITIALIZER;

struct Locked
{
    Locked() { pthread_mutex_lock(&g_PlatformLock); }
    ~Locked() { pthread_mutex_unlock(&g_PlatformLock); }
};

// ---- Clock -------------------------------------------------------------------
enum class ClockMode { Real, Manual, Stepping };
ClockMode g_ClockMode = ClockMode::Real;
// The fixed time in manual mode, or the next reading in stepping mode; real mode ignores it.
double g_ClockValue = 0.0;
double g_ClockStep = 0.0;

// The monotonic clock has no calendar meaning, so only differences between readings are useful.
double RealSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// ---- Process -------------------------------------------------------------------
bool g_DebuggerAttached = false;
int g_MiniDumps = 0;

// ---- Command line --------------------------------------------------------------
// The command line kept as one text and an argument vector into a copy of it.
class StandinCommandLine final : public ICommandLine
{
public:
    // Splits at blanks and tabs, with no treatment of quotes. Pointers returned earlier by the
    // query methods become invalid, and text must not point into the current command line, which
    // is freed before the copy is made.
    void Set(const char* text)
    {
        free(m_Text);
        free(m_Storage);
        free(m_Args);
        m_Text = strdup(text ? text : "");
        // strtok writes terminators into its input, so it works on a second copy and m_Text stays
        // whole for GetCmdLine. m_Args points into this copy, so the two must be replaced
        // together.
        m_Storage = strdup(m_Text);
        m_Count = 0;
        m_Args = nullptr;
        size_t capacity = 0;
        for (char* token = strtok(m_Storage, " \t"); token; token = strtok(nullptr, " \t"))
        {
            if (size_t(m_Count) == capacity)
            {
                capacity = capacity ? capacity * 2 : 8;
                m_Args = static_cast<char**>(realloc(m_Args, capacity * sizeof(char*)));
            }
            m_Args[m_Count++] = token;
        }
    }

    void SetFromProcess()
    {
        char text[8192];
        size_t length = 0;
        if (FILE* file = fopen("/proc/self/cmdline", "rb"))
        {
            // Reads one byte less than the buffer to leave room for the terminator; anything
            // longer is cut.
            length = fread(text, 1, sizeof(text) - 1, file);
            fclose(file);
        }
        for (size_t i = 0; i < length; ++i)
        {
            // Linux separates the arguments in this file with null bytes, which would end the text
            // after the first one.
            if (text[i] == '\0')
                text[i] = ' ';
        }
        text[length] = '\0';
        Set(text);
    }

    int FindParm(const char* name) const override
    {
        EnsureLoaded();
        // Starts at 1 because entry 0 is the program, which also frees 0 to mean "not found".
        for (int i = 1; i < m_Count; ++i)
        {
            if (strcasecmp(m_Args[i], name) == 0)
                return i;
        }
        return 0;
    }

    // The value is the next argument unless that begins with '-' or '+'. In "game -allowdebug
    // -game mymod", "-game" gives "mymod", while "-allowdebug" gives the default, and so does an
    // option at the very end.
    const char* ParmValue(const char* name, const char* defaultValue) const override
    {
        int index = FindParm(name);
        if (index == 0 || index + 1 >= m_Count)
            return defaultValue;
        const char* value = m_Args[index + 1];
        return (value[0] == '-' || value[0] == '+') ? defaultValue : value;
    }

    int ParmCount() const override
    {
        EnsureLoaded();
        return m_Count;
    }

    const char* GetParm(int index) const override
    {
        EnsureLoaded();
        return (index >= 0 && index < m_Count) ? m_Args[index] : "";
    }

    const char* GetCmdLine() const override
    {
        EnsureLoaded();
        return m_Text;
    }

private:
    void EnsureLoaded() const
    {
        // A null m_Text means never loaded; an empty command line is not null, so it is not read
        // again. The queries are const, hence the cast.
        if (!m_Text)
            const_cast<StandinCommandLine*>(this)->SetFromProcess();
    }

    char* m_Text = nullptr;
    char* m_Storage = nullptr;
    char** m_Args = nullptr;
    int m_Count = 0;
};

StandinCommandLine g_CommandLine;

// ---- Processor -----------------------------------------------------------------
CPUInformation g_CPU = {int(sizeof(CPUInformation)), CPU_FEATURE_SSE | CPU_FEATURE_SSE2, 1, 1, 0, 0};

// ---- Random --------------------------------------------------------------------
uint32_t g_RandomState = 0x12345678u;
float* g_Sequence = nullptr;
size_t g_SequenceCount = 0;
size_t g_SequenceNext = 0;

// Uniform value in [0, 1): the test sequence while one is set, else xorshift.
float NextUnit()
{
    Locked lock;
    if (g_SequenceCount)
    {
        float value = g_Sequence[g_SequenceNext];
        g_SequenceNext = (g_SequenceNext + 1) % g_SequenceCount;
        return value;
    }
    // The xorshift steps turn zero into zero for ever, so the state must never be 0.
    uint32_t x = g_RandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_RandomState = x;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2 to the 24th; the
    // largest result is 16777215/16777216, still below 1.
    return float(x >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

double Plat_FloatTime()
{
    Locked lock;
    switch (g_ClockMode)
    {
    case ClockMode::Manual:
        return g_ClockValue;
    case ClockMode::Stepping:
    {
        // Reading and advancing under one lock gives each caller its own step: start 1.0 and step
        // 0.5 yield 1.0, 1.5, 2.0.
        double now = g_ClockValue;
        g_ClockValue += g_ClockStep;
        return now;
    }
    default:
        return RealSeconds();
    }
}

bool Plat_IsInDebugSession()
{
    return g_DebuggerAttached;
}

void WriteMiniDump()
{
    ++g_MiniDumps;
    fprintf(stderr, "WriteMiniDump: minidump written\n");
}

void Plat_ExitProcess(int status)
{
    fprintf(stderr, "Plat_ExitProcess(%d)\n", status);
    // _exit skips the stdio flush as well as exit handlers and static destructors, so buffered
    // output must be pushed out here.
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

ICommandLine* CommandLine()
{
    return &g_CommandLine;
}

// Returns a reference to the live structure, so a later SetCPUFeatureBits shows through a
// reference already held.
const CPUInformation& GetCPUInformation()
{
    return g_CPU;
}

void RandomSeed(int seed)
{
    Locked lock;
    // Seed 0 is replaced by the starting state, since the generator cannot leave zero.
    g_RandomState = seed ? uint32_t(seed) : 0x12345678u;
}

// Both ends are included: 0 to 9 has span 10, so 0.5 gives 5 and 0.999 gives 9. An empty or
// reversed range returns minValue without drawing a number.
int RandomInt(int minValue, int maxValue)
{
    if (maxValue <= minValue)
        return minValue;
    // Computed in 64 bits, because the full int range has 2 to the 32nd values and would overflow
    // an int.
    int64_t span = int64_t(maxValue) - minValue + 1;
    int64_t offset = int64_t(double(NextUnit()) * double(span));
    // Matters when a set sequence supplies 1 or more; the generator stays below 1.
    if (offset >= span)
        offset = span - 1;
    return int(minValue + offset);
}

float RandomFloat(float minValue, float maxValue)
{
    return minValue + NextUnit() * (maxValue - minValue);
}

namespace keeltest {

void UseRealClock()
{
    Locked lock;
    g_ClockMode = ClockMode::Real;
}

void UseManualClock(double seconds)
{
    Locked lock;
    g_ClockMode = ClockMode::Manual;
    g_ClockValue = seconds;
}

// Moves the manual or stepping time; in real mode nothing is seen of it, and choosing another test
// clock overwrites it.
void AdvanceClock(double seconds)
{
    Locked lock;
    g_ClockValue += seconds;
}

void UseSteppingClock(double startSeconds, double stepSeconds)
{
    Locked lock;
    g_ClockMode = ClockMode::Stepping;
    g_ClockValue = startSeconds;
    g_ClockStep = stepSeconds;
}

void SetDebuggerAttached(bool attached)
{
    g_DebuggerAttached = attached;
}

int GetMiniDumpCount()
{
    return g_MiniDumps;
}

void SetCommandLine(const char* commandLine)
{
    // Null reloads the arguments of the process, while an empty string sets a command line with no
    // arguments.
    if (commandLine)
        g_CommandLine.Set(commandLine);
    else
        g_CommandLine.SetFromProcess();
}

void SetCPUFeatureBits(uint8_t bits)
{
    g_CPU.m_FeatureBits = bits;
}

// Copies the values, so the caller's array need not outlive the call, and starts again from the
// first. The generator state is untouched and resumes where it stopped once the sequence is
// removed.
void SetRandomSequence(const float* values, size_t count)
{
    Locked lock;
    free(g_Sequence);
    g_Sequence = nullptr;
    g_SequenceCount = 0;
    g_SequenceNext = 0;
    if (values && count)
    {
        g_Sequence = static_cast<float*>(malloc(count * sizeof(float)));
        memcpy(g_Sequence, values, count * sizeof(float));
        g_SequenceCount = count;
    }
}

}  // namespace keeltest
