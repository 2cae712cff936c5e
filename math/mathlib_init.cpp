/*
 * Prepares the library's process-wide tables and random seed in one guarded pass, with the
 * processor check ahead of everything else and a plain bool, not an atomic, as the guard.
 */
#include "math/mathlib_init.h"

#include <math.h>

#include "keel/dbg.h"
#include "keel/platform.h"
#include "math/gamma.h"
#include "math/random.h"
#include "math/trig.h"

const Vec3 g_ZeroVector(0.0f, 0.0f, 0.0f);
const EulerAngles g_ZeroAngles(0.0f, 0.0f, 0.0f);
const Vec3 g_InvalidVector(kFloatMax, kFloatMax, kFloatMax);
const Quat g_IdentityQuat(0.0f, 0.0f, 0.0f, 1.0f);

float g_SineTable[kSineTableSize];

namespace {

bool s_MathLibraryInitialised = false;

bool ProcessorHasSSEAndSSE2()
{
    const uint8_t features = GetCPUInformation().m_FeatureBits;
    return (features & CPU_FEATURE_SSE) && (features & CPU_FEATURE_SSE2);
}

}  // namespace

void MathLibraryInit(float gamma, float textureGamma, float brightness, int overbright)
{
    // A later call with other gamma or brightness values leaves the tables as they are.
    if (s_MathLibraryInitialised)
        return;
    if (!ProcessorHasSSEAndSSE2())
        Error("SSE and SSE2 are required.");
    // Set only after the check: a process that fails it never gets further.
    s_MathLibraryInitialised = true;

    BuildSineTable();
    FillGammaTables(gamma, textureGamma, brightness, overbright);
    SimdRandomSeed(kSimdRandomDefaultSeed);
}

void BuildSineTable()
{
    // The angle is worked out in double and narrowed only when stored: entry 64 is sin(64 * 2 * pi
    // / 256) = sin(pi / 2) = 1.
    for (int i = 0; i < kSineTableSize; ++i)
        g_SineTable[i] = static_cast<float>(sin(i * 2.0 * kPi / kSineTableSize));
}

bool MathLibraryUsesSSE()
{
    return true;
}

bool MathLibraryUsesSSE2()
{
    return true;
}

bool MathLibraryUsesSimdLanes()
{
    return true;
}
