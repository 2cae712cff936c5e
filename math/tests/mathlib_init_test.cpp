// A program of its own: the library state starts as loaded, and the death
// tests (which GoogleTest runs first) see it before the initialisation.
#include "math/mathlib_init.h"

#include <float.h>
#include <gtest/gtest.h>
#include <string.h>

#include "math/gamma.h"
#include "math/random.h"
#include "keel/platform.h"
#include "standin/keel/testcontrol.h"

namespace {

TEST(MathLibraryInitDeathTest, ProcessorWithoutSSEOrSSE2EndsTheProcess)
{
    // Either feature missing is enough to end the process, so each is offered alone and then
    // neither.
    for (uint8_t features : {uint8_t(CPU_FEATURE_SSE), uint8_t(CPU_FEATURE_SSE2), uint8_t(0)})
    {
        // EXPECT_EXIT runs the block in a child process, so the changed feature bits and the
        // attempted initialisation do not reach the tests that follow.
        EXPECT_EXIT(
            {
                keeltest::SetCPUFeatureBits(features);
                MathLibraryInit(2.2f, 2.2f, 0.0f, 2);
            },
            testing::ExitedWithCode(1), "SSE and SSE2 are required\\.")
            << int(features);
    }
}

TEST(MathLibraryConstants, Values)
{
    EXPECT_TRUE(Vec3Equal(g_ZeroVector, Vec3(0, 0, 0)));
    EXPECT_EQ(g_ZeroAngles.x, 0.0f);
    EXPECT_EQ(g_ZeroAngles.y, 0.0f);
    EXPECT_EQ(g_ZeroAngles.z, 0.0f);
    EXPECT_TRUE(Vec3Equal(g_InvalidVector, Vec3(FLT_MAX, FLT_MAX, FLT_MAX)));
    EXPECT_EQ(g_IdentityQuat.x, 0.0f);
    EXPECT_EQ(g_IdentityQuat.w, 1.0f);
    EXPECT_TRUE(MathLibraryUsesSSE() && MathLibraryUsesSSE2() && MathLibraryUsesSimdLanes());
}

// Compares table and cursors field by field, so padding in the context cannot matter. The argument
// must hold kSimdRandomContextCount entries.
bool SameContexts(const SimdRandomContext* expected)
{
    for (int c = 0; c < kSimdRandomContextCount; ++c)
    {
        const SimdRandomContext& actual = SimdRandomGetContext(c);
        if (memcmp(actual.table, expected[c].table, sizeof(actual.table)) != 0 ||
            actual.cursorA != expected[c].cursorA || actual.cursorB != expected[c].cursorB)
            return false;
    }
    return true;
}

TEST(MathLibraryInit, FillsTheTablesOnceAndSeedsTheGenerator)
{
    // Needs a process in which nothing has initialised the library yet, as the initialisation
    // takes effect only once.
    for (float entry : g_SineTable)
        ASSERT_EQ(entry, 0.0f) << "zero until initialised";
    ASSERT_EQ(g_LinearToScreenBytes[1023], 0);

    // Expected state: the tables for these settings and a freshly seeded
    // generator (drawn from first, so the reseed shows).
    FillGammaTables(2.2f, 1.8f, 0.5f, 2);
    int expectedScreenBytes[1024];
    memcpy(expectedScreenBytes, g_LinearToScreenBytes, sizeof(expectedScreenBytes));
    float expectedOverbright[4096];
    memcpy(expectedOverbright, g_LinearToScreenFloat, sizeof(expectedOverbright));
    // Overwrites the tables with other settings; otherwise they would already hold the expected
    // values and a MathLibraryInit that did nothing would pass.
    FillGammaTables(1.0f, 1.0f, 0.0f, 1);

    SimdRandomSeed(kSimdRandomDefaultSeed);
    static SimdRandomContext seeded[kSimdRandomContextCount];
    for (int c = 0; c < kSimdRandomContextCount; ++c)
        seeded[c] = SimdRandomGetContext(c);
    SimdRandomNext4(5);
    ASSERT_FALSE(SameContexts(seeded));

    MathLibraryInit(2.2f, 1.8f, 0.5f, 2);

    // A full turn is 256 steps: entry 64 is a quarter turn, 128 a half and 192 three quarters.
    // Sine of a rounded pi is about 1.2e-16 rather than 0, hence the tolerance on entry 128.
    EXPECT_EQ(g_SineTable[0], 0.0f);
    EXPECT_EQ(g_SineTable[64], 1.0f);
    EXPECT_NEAR(g_SineTable[128], 0.0f, 2e-16f);
    EXPECT_EQ(g_SineTable[192], -1.0f);
    EXPECT_FLOAT_EQ(g_SineTable[32], 0.70710678f);
    EXPECT_EQ(memcmp(g_LinearToScreenBytes, expectedScreenBytes, sizeof(expectedScreenBytes)), 0);
    EXPECT_EQ(memcmp(g_LinearToScreenFloat, expectedOverbright, sizeof(expectedOverbright)), 0);
    EXPECT_TRUE(SameContexts(seeded));

    // A second call, even with other settings, changes nothing.
    SimdRandomNext4(5);
    MathLibraryInit(1.0f, 1.0f, 2.0f, 4);
    EXPECT_EQ(memcmp(g_LinearToScreenBytes, expectedScreenBytes, sizeof(expectedScreenBytes)), 0);
    EXPECT_FALSE(SameContexts(seeded)) << "not reseeded";
}

}  // namespace
