// Process, time, command line and processor information.
#pragma once

#include <stdint.h>

#include "keel/keelapi.h"

extern "C" {
KEEL_API double Plat_FloatTime();          // seconds, rising
KEEL_API bool Plat_IsInDebugSession();
KEEL_API void WriteMiniDump();
KEEL_API void Plat_ExitProcess(int status) __attribute__((noreturn));
}

// The process command line.
class ICommandLine
{
public:
    // Index of the parameter (0 is the program), or 0 when it is absent.
    virtual int FindParm(const char* name) const = 0;
    // Value of "-name value", or the default when absent or last.
    virtual const char* ParmValue(const char* name, const char* defaultValue = nullptr) const = 0;
    virtual int ParmCount() const = 0;
    virtual const char* GetParm(int index) const = 0;
    virtual const char* GetCmdLine() const = 0;

protected:
    ~ICommandLine() = default;
};

KEEL_API ICommandLine* CommandLine();

// Processor description; valid for the life of the process.
struct CPUInformation
{
    int m_Size;                 // bytes 0..3
    uint8_t m_FeatureBits;      // byte 4: CPU_FEATURE_SSE, CPU_FEATURE_SSE2
    uint8_t m_LogicalProcessors;
    uint8_t m_PhysicalProcessors;
    uint8_t m_Reserved;
    int64_t m_Speed;
};

enum : uint8_t
{
    CPU_FEATURE_SSE = 0x08,
    CPU_FEATURE_SSE2 = 0x10,
};

KEEL_API const CPUInformation& GetCPUInformation();

// Pseudo-random numbers of the runtime.
KEEL_API void RandomSeed(int seed);
KEEL_API int RandomInt(int minValue, int maxValue);
KEEL_API float RandomFloat(float minValue, float maxValue);
