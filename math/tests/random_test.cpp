/*
 * Checks the fast log, exp and power approximations, the random points drawn from rand, and the
 * four-lane generator with its pool of contexts. The approximations are held to error bounds
 * against the C library. The generator is compared with a plain reference of the same lagged sum,
 * then tested for range, seeding, and sharing between threads. Its contexts are global: a test
 * seeds them first when it needs known values, and releases what it acquires so that later tests
 * find the pool full.
 */
#include "math/random.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "math/tests/mathtestutil.h"

namespace {

// --- Approximations ----------------------------------------------------------

TEST(ApproxLogExp, KnownValues)
{
    struct Case
    {
        const char* name;
        float actual;
        float expected;
        float tolerance;
    };
    // ApproxLog2 takes the bits of a float, 0x3f800000 being 1.0. A tolerance of 0 marks results
    // that must be exact, such as powers of two. Between them the table pins the approximation
    // itself: 0.58665 for log2(1.5), where the true value is about 0.58496. Zero, tiny and
    // negative bases give 0.
    const Case cases[] = {
        {"log2(1)", ApproxLog2(0x3f800000), 0.0f, 0.0f},
        {"log2(2)", ApproxLog2(FloatBits(2.0f)), 1.0f, 0.0f},
        {"log2(1.5)", ApproxLog2(FloatBits(1.5f)), 0.58665f, 1e-5f},
        {"log2(0.25)", ApproxLog2(FloatBits(0.25f)), -2.0f, 0.0f},
        {"2^0", ApproxExpBase2(0.0f), 1.0f, 0.0f},
        {"2^1", ApproxExpBase2(1.0f), 2.0f, 0.0f},
        {"2^0.5", ApproxExpBase2(0.5f), 1.41507f, 1e-5f},
        {"2^-1", ApproxExpBase2(-1.0f), 0.5f, 0.0f},
        {"pow(0, 2)", ApproxPow(0.0f, 2.0f), 0.0f, 0.0f},
        {"pow(1e-8, 2)", ApproxPow(1e-8f, 2.0f), 0.0f, 0.0f},
        {"pow(-3, 2)", ApproxPow(-3.0f, 2.0f), 0.0f, 0.0f},
        {"pow(3, 2)", ApproxPow(3.0f, 2.0f), 9.0f, 0.1f},
        {"pow10(1)", ApproxPow10(1.0f), 10.0f, 0.05f},
        {"pow10(2)", ApproxPow10(2.0f), 100.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.actual, c.expected, c.tolerance) << c.name;
}

TEST(ApproxLogExp, StayCloseToTheExactFunctionsOverAWideRange)
{
    // Multiplying by 1.37 spreads the samples evenly over the exponents and lands on varied
    // mantissas. A fixed step would leave small values almost untested.
    for (float x = 1e-3f; x < 1e4f; x *= 1.37f)
    {
        // The log is held to an absolute error, but the powers to a relative one, since their size
        // varies widely over the range.
        EXPECT_NEAR(ApproxLog2(FloatBits(x)), log2(x), 0.01) << x;
        EXPECT_NEAR(ApproxPow(x, 0.75f), pow(x, 0.75), 0.01 * pow(x, 0.75)) << x;
    }
    for (float e = -20.0f; e < 20.0f; e += 0.37f)
        EXPECT_NEAR(ApproxExpBase2(e), exp2(e), 0.005 * exp2(e)) << e;
}

TEST(Vec4PowQuarters, PowersInQuarterSteps)
{
    const Vec4 x(16.0f, 0.5f, 2.0f, 81.0f);
    struct Case
    {
        int n;
        double exponent;
        double relativeTolerance;  // exact roots and products, or the 12-bit reciprocal
    };
    // The exponent is n / 4, so n = 6 means 1.5. A tolerance of 0 asks for exact results at n = 0
    // and 4, while negative n gets the looser 4e-4.
    const Case cases[] = {{0, 0, 0},        {1, 0.25, 1e-6},     {2, 0.5, 1e-6},   {3, 0.75, 1e-6},
                          {4, 1.0, 0},      {5, 1.25, 1e-6},     {6, 1.5, 1e-6},   {9, 2.25, 1e-6},
                          {12, 3.0, 1e-6},  {-4, -1.0, 4e-4},    {-2, -0.5, 4e-4}, {-6, -1.5, 4e-4}};
    for (const Case& c : cases)
    {
        const Vec4 result = Vec4PowQuarters(x, c.n);
        for (int lane = 0; lane < 4; ++lane)
        {
            const double expected = pow(x[lane], c.exponent);
            EXPECT_NEAR(result[lane], expected, c.relativeTolerance * expected) << "n " << c.n << " lane " << lane;
        }
    }
    EXPECT_TRUE(mathtest::BitIdentical(Vec4PowQuarters(x, 4), x)) << "n = 4 gives x itself";
}

TEST(Vec4PowQuarters, NegativePowerOfZeroStaysFinite)
{
    // n = -4 is the plain reciprocal. A zero lane yields 8388608, which is 2^23, with the sign of
    // the zero, instead of infinity. Ordinary lanes are unaffected: 4 gives 0.25.
    const Vec4 result = Vec4PowQuarters(Vec4(0.0f, -0.0f, 1.0f, 4.0f), -4);
    EXPECT_NEAR(result.x, 8388608.0f, 8388608.0f * 4e-4f);
    EXPECT_NEAR(result.y, -8388608.0f, 8388608.0f * 4e-4f);
    EXPECT_NEAR(result.z, 1.0f, 4e-4f);
    EXPECT_NEAR(result.w, 0.25f, 0.25f * 4e-4f);
}

// --- Random points -------------------------------------------------------------

TEST(RandomPoints, LieInsideTheUnitBallAndDiskAtTheReturnedRadius)
{
    srand(7);
    for (int i = 0; i < 2000; ++i)
    {
        Vec3 point;
        const float radius = RandomPointInUnitBall(point);
        EXPECT_LE(radius, 1.0f);
        EXPECT_NEAR(Vec3Length(point), radius, 1e-6f);

        float disk[2];
        const float diskRadius = RandomPointInUnitDisk(disk);
        EXPECT_LE(diskRadius, 1.0f);
        EXPECT_NEAR(hypotf(disk[0], disk[1]), diskRadius, 1e-6f);
    }
}

TEST(RandomPoints, ReadFromTheCLibraryGenerator)
{
    Vec3 first, second;
    srand(99);
    RandomPointInUnitBall(first);
    // Reseeding has to replay the same point to the bit, which would fail if the routine kept
    // state of its own between calls.
    srand(99);
    RandomPointInUnitBall(second);
    EXPECT_TRUE(mathtest::BitIdentical(first, second));
}

// --- Four-lane generator -----------------------------------------------------------

bool SameTable(const SimdRandomContext& a, const SimdRandomContext& b)
{
    // Compares the bits of the tables only. The cursors are left out.
    return memcmp(a.table, b.table, sizeof(a.table)) == 0;
}

TEST(SimdRandom, SeedingFillsEveryLaneWithSixteenBitFractions)
{
    SimdRandomSeed(12345);
    for (int c = 0; c < kSimdRandomContextCount; ++c)
    {
        const SimdRandomContext& context = SimdRandomGetContext(c);
        // The cursors start one below the lags of 24 and 55, because index 0 is one draw back.
        EXPECT_EQ(context.cursorA, 23);
        EXPECT_EQ(context.cursorB, 54);
        for (const Vec4& entry : context.table)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                const float value = entry[lane];
                ASSERT_GE(value, 0.0f);
                ASSERT_LT(value, 1.0f);
                // Multiples of 1/65536 below 1 add up without rounding in a float, which is what
                // lets the draw test compare for exact equality.
                ASSERT_EQ(value * 65536.0f, floorf(value * 65536.0f)) << "a multiple of 1/65536";
            }
        }
    }
    // The first entry is the top 16 bits of seed + context index.
    EXPECT_EQ(SimdRandomGetContext(0).table[0].x, float(12345u >> 16) / 65536.0f);
}

TEST(SimdRandom, ContextIOfSeedSIsContextZeroOfSeedSPlusI)
{
    const uint32_t seed = 0xfffffff0u;  // wraps past 2^32 across the contexts
    SimdRandomSeed(seed);
    // Holds copies, because each SimdRandomSeed call below overwrites all the contexts.
    std::vector<SimdRandomContext> contexts;
    for (int c = 0; c < kSimdRandomContextCount; ++c)
        contexts.push_back(SimdRandomGetContext(c));

    for (int c = 1; c < kSimdRandomContextCount; ++c)
    {
        SimdRandomSeed(seed + uint32_t(c));
        EXPECT_TRUE(SameTable(SimdRandomGetContext(0), contexts[c])) << c;
        EXPECT_FALSE(SameTable(contexts[c - 1], contexts[c])) << "neighbouring seeds differ";
    }
}

TEST(SimdRandom, DrawsFollowTheLaggedSumModuloOne)
{
    SimdRandomSeed(2024);
    const int context = SimdRandomAcquireContext();
    // Copied before the first draw, as drawing replaces table entries.
    const SimdRandomContext seeded = SimdRandomGetContext(context);

    // Reference: the sequence the table stands for, oldest first. Entry 54 is
    // 55 draws back and entry 23 is 24 draws back from the first new value.
    std::vector<Vec4> history;
    for (int i = kSimdRandomTableSize - 1; i >= 0; --i)
        history.push_back(seeded.table[i]);

    for (int draw = 0; draw < 500; ++draw)
    {
        const Vec4 value = SimdRandomNext4(context);
        // These references point into the vector and are last used before push_back, which may
        // move its storage.
        const Vec4& lag55 = history[history.size() - 55];
        const Vec4& lag24 = history[history.size() - 24];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Two values below 1 sum to less than 2, so one subtraction is enough: 0.75 + 0.5 =
            // 1.25 becomes 0.25. A sum of exactly 1 becomes 0.
            float expected = lag55[lane] + lag24[lane];
            if (expected >= 1.0f)
                expected -= 1.0f;
            ASSERT_EQ(value[lane], expected) << "draw " << draw << " lane " << lane;
            ASSERT_GE(value[lane], 0.0f);
            ASSERT_LT(value[lane], 1.0f);
        }
        history.push_back(value);
        // Each draw replaces one entry, so after a full table of draws both cursors are back where
        // seeding put them.
        if (draw == kSimdRandomTableSize - 1)
        {
            EXPECT_EQ(SimdRandomGetContext(context).cursorA, 23) << "back at the start after 55 draws";
            EXPECT_EQ(SimdRandomGetContext(context).cursorB, 54);
        }
    }
    SimdRandomReleaseContext(context);
}

TEST(SimdRandom, ValuesNeverReachOne)
{
    // Lanes summing to exactly 1 must wrap to 0.
    SimdRandomSeed(1);
    for (int i = 0; i < 20000; ++i)
    {
        const Vec4 value = SimdRandomNext4Main();
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_LT(value[lane], 1.0f);
    }
}

TEST(SimdRandom, AcquireHandsOutDistinctContextsAndWaitsWhenAllAreTaken)
{
    int taken[kSimdRandomContextCount];
    for (int i = 0; i < kSimdRandomContextCount; ++i)
    {
        // Getting index i on call i relies on no context being held when the test starts.
        taken[i] = SimdRandomAcquireContext();
        EXPECT_EQ(taken[i], i) << "the lowest free context comes first";
    }

    // -1 is no context index, so it shows that the waiter has not got one yet.
    std::atomic<int> acquired{-1};
    std::thread waiter([&] { acquired = SimdRandomAcquireContext(); });
    // Gives the waiter time to reach the call. A slow start cannot make the next check fail, since
    // the value is then still -1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(acquired.load(), -1) << "no context free: the call must wait";

    SimdRandomReleaseContext(17);
    // Joining first makes sure the result has been stored before it is read.
    waiter.join();
    EXPECT_EQ(acquired.load(), 17);

    // Context 17 was released once and taken again by the waiter, so this loop gives each context
    // back exactly once.
    for (int i = 0; i < kSimdRandomContextCount; ++i)
        SimdRandomReleaseContext(taken[i]);
}

TEST(SimdRandom, ThreadsDrawFromTheirOwnContexts)
{
    SimdRandomSeed(77);
    std::vector<std::thread> threads;
    // The workers only count bad values in an atomic, and the main thread checks the total after
    // joining them.
    std::atomic<int> outOfRange{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
            {
                // Eight threads taking and returning contexts repeatedly also exercise handover,
                // when one thread continues a sequence another has advanced.
                const int context = SimdRandomAcquireContext();
                for (int i = 0; i < 100; ++i)
                {
                    const Vec4 v = SimdRandomNext4(context);
                    // Written as a negated range test so that NaN, which fails every comparison,
                    // is counted too.
                    if (!(v.x >= 0 && v.x < 1 && v.y >= 0 && v.y < 1 && v.z >= 0 && v.z < 1 && v.w >= 0 && v.w < 1))
                        ++outOfRange;
                }
                SimdRandomReleaseContext(context);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(outOfRange.load(), 0);
}

}  // namespace
