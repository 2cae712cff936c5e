// A program of its own, so that nothing has touched the generator before the
// test runs: the state it sees is the one the library was loaded with.
#include <gtest/gtest.h>
#include <string.h>

#include "math/random.h"

namespace {

TEST(SimdRandomAtLoad, ContextsAreSeededWithTheDefaultSeedBeforeAnyInitialisation)
{
    SimdRandomContext loaded[kSimdRandomContextCount];
    for (int c = 0; c < kSimdRandomContextCount; ++c)
        loaded[c] = SimdRandomGetContext(c);

    SimdRandomSeed(kSimdRandomDefaultSeed);
    for (int c = 0; c < kSimdRandomContextCount; ++c)
    {
        const SimdRandomContext& seeded = SimdRandomGetContext(c);
        EXPECT_EQ(memcmp(loaded[c].table, seeded.table, sizeof(seeded.table)), 0) << "context " << c;
        EXPECT_EQ(loaded[c].cursorA, seeded.cursorA);
        EXPECT_EQ(loaded[c].cursorB, seeded.cursorB);
    }
}

TEST(SimdRandomAtLoad, AnAcquiredContextDrawsValidValues)
{
    const int context = SimdRandomAcquireContext();
    ASSERT_GE(context, 0);
    ASSERT_LT(context, kSimdRandomContextCount);
    for (int i = 0; i < 200; ++i)
    {
        const Vec4 v = SimdRandomNext4(context);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_GE(v[lane], 0.0f);
            EXPECT_LT(v[lane], 1.0f);
        }
    }
    SimdRandomReleaseContext(context);
}

}  // namespace
