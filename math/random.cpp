/*
 * Supplies random points, fast power and logarithm approximations, and a four-lane random
 * generator. The points draw on the C library's rand, while the generator keeps its own tables in
 * g_SimdRandom, with one lock per context in a separate array. A thread acquires a context index,
 * draws from it and releases it; drawing does not check the lock. The scalar power functions chain
 * a logarithm and an exponential that work directly on float bit patterns.
 */
#include "math/random.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "keel/threadtools.h"
#include "math/simdlanes.h"
#include "math/trig.h"

// --- Random points ---------------------------------------------------------------

namespace {

constexpr double kTwoPi = 6.283185307179586;

// rand() scaled into 0..1 (both ends included).
float UniformFromRand()
{
    return static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
}

}  // namespace

float RandomPointInUnitBall(Vec3& out)
{
    const float u1 = UniformFromRand();
    const float u2 = UniformFromRand();
    const float u3 = UniformFromRand();
    // Makes cos(theta) uniform over -1..1, which spreads directions evenly over the sphere; a
    // uniform theta would crowd the poles.
    const float theta = static_cast<float>(acos(1.0f - 2.0f * u1));
    // Volume grows with the cube of the radius, so the cube root keeps the density even: a draw of
    // 0.125 gives radius 0.5.
    const float radius = powf(u3, 0.33333334f);
    const float phi = static_cast<float>(u2 * kTwoPi);

    float sinTheta, cosTheta, sinPhi, cosPhi;
    SinCos(theta, sinTheta, cosTheta);
    SinCos(phi, sinPhi, cosPhi);
    out = Vec3(cosPhi * sinTheta * radius, sinPhi * sinTheta * radius, cosTheta * radius);
    return radius;
}

float RandomPointInUnitDisk(float out[2])
{
    const float u1 = UniformFromRand();
    const float u2 = UniformFromRand();
    // Area grows with the square of the radius, hence the square root: a draw of 0.25 gives radius
    // 0.5.
    const float radius = powf(u1, 0.5f);
    const float phi = static_cast<float>(u2 * kTwoPi);

    float sinPhi, cosPhi;
    SinCos(phi, sinPhi, cosPhi);
    out[0] = cosPhi * radius;
    out[1] = sinPhi * radius;
    return radius;
}

// --- Approximations ----------------------------------------------------------------

__m128 PowQuartersLanes(__m128 x, int n)
{
    // Negating in unsigned arithmetic stays defined even for the smallest int. For n = 7, the low
    // two bits give x^0.25 * x^0.5 and the remaining 1 multiplies by x, making x^1.75.
    unsigned int k = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
    const __m128 one = _mm_set1_ps(1.0f);

    // The fractional part, x^(0.25*(k & 1) + 0.5*((k >> 1) & 1)), from roots.
    __m128 result = one;
    if (k & 3u)
    {
        // A negative lane becomes NaN here, so such lanes need n to be a multiple of 4.
        const __m128 root2 = _mm_sqrt_ps(x);
        result = (k & 1u) ? _mm_sqrt_ps(root2) : one;
        if (k & 2u)
            result = _mm_mul_ps(result, root2);
    }

    // The whole part by square-and-multiply.
    k >>= 2;
    for (;;)
    {
        if (k & 1u)
            result = _mm_mul_ps(result, x);
        // Leaves before squaring once the top bit is used, so x is not squared past the highest
        // power needed.
        if (k < 2u)
            break;
        k >>= 1;
        x = _mm_mul_ps(x, x);
    }

    if (n >= 0)
        return result;
    // Zero lanes become +-2^-23 so that the reciprocal stays finite.
    const __m128 isZero = _mm_cmpeq_ps(result, _mm_setzero_ps());
    const __m128 epsilonBits = _mm_castsi128_ps(_mm_set1_epi32(0x34000000));
    result = _mm_or_ps(result, _mm_and_ps(isZero, epsilonBits));
    return _mm_rcp_ps(result);
}

Vec4 Vec4PowQuarters(const Vec4& x, int n)
{
    return StoreLanes(PowQuartersLanes(LoadLanes(x), n));
}

int32_t FloatBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float ApproxLog2(int32_t floatBits)
{
    // The bits read as an integer are the exponent plus the mantissa scaled by
    // 2^23; the quadratic corrects the mantissa's linear stand-in for log2.
    const float y = static_cast<float>(floatBits) * 1.1920929e-7f - 127.0f;
    // The fraction m is 0 at powers of two, where the correction vanishes: 8.0 gives exactly 3.
    // For 1.5, y is 0.5 and the result about 0.5867, against a true 0.5850.
    const float m = y - floorf(y);
    return y + 0.346607f * (m - m * m);
}

// Reverses ApproxLog2: adding the exponent bias and scaling by 2^23 forms the float's bits. For
// 0.5 the sum is about 127.415, read back as 1.415. Inputs from -126 to just under 128 land on
// normal floats.
float ApproxExpBase2(float x)
{
    const float m = x - floorf(x);
    const float scaled = (x + 127.0f - 0.33971f * (m - m * m)) * 8388608.0f;
    // Truncating conversion with the processor's rule for out-of-range values.
    const int32_t bits = _mm_cvttss_si32(_mm_set_ss(scaled));
    float result;
    memcpy(&result, &bits, sizeof(result));
    return result;
}

float ApproxPow(float x, float y)
{
    // Zero, negative and tiny bases stop here, as the logarithm needs a positive float.
    if (x <= kNormalizeEpsilon)
        return 0.0f;
    return ApproxExpBase2(ApproxLog2(FloatBits(x)) * y);
}

float ApproxPow10(float x)
{
    // Uses 10^x = 2^(x * log2(10)).
    return ApproxExpBase2(3.321928f * x);
}

// --- Four-lane random generator --------------------------------------------------

namespace {

// The starting gap sets the lags. Draws replace entries 54, 53 and so on downwards, so cursor A
// first meets a replaced entry, 54, after 24 draws, and cursor B after 55.
constexpr int kCursorAStart = 23;
constexpr int kCursorBStart = 54;

struct SimdRandomState
{
    SimdRandomContext contexts[kSimdRandomContextCount];
};

// The top 16 bits over 65536 give a lane from 0 to 65535/65536, so seeds start below 1. The state
// then advances with unsigned wraparound.
constexpr float NextSeedLane(uint32_t& s)
{
    const float lane = static_cast<float>(s >> 16) * (1.0f / 65536.0f);
    s = (s + 1u) * 0xbb40e62du;
    return lane;
}

constexpr void SeedContext(SimdRandomContext& context, uint32_t s)
{
    context.cursorA = kCursorAStart;
    context.cursorB = kCursorBStart;
    for (Vec4& entry : context.table)
    {
        // Separate statements keep the lane order fixed.
        const float x = NextSeedLane(s);
        const float y = NextSeedLane(s);
        const float z = NextSeedLane(s);
        const float w = NextSeedLane(s);
        entry = Vec4(x, y, z, w);
    }
}

constexpr SimdRandomState SeededState(uint32_t seed)
{
    SimdRandomState state{};
    for (int i = 0; i < kSimdRandomContextCount; ++i)
        SeedContext(state.contexts[i], seed + static_cast<uint32_t>(i));
    return state;
}

// Seeded at compile time, so that a context is valid from the moment the
// library is loaded, whether or not the library initialisation ever runs.
static_assert(SeededState(kSimdRandomDefaultSeed).contexts[31].cursorB == kCursorBStart,
              "the default seeding must be a constant expression");
SimdRandomState g_SimdRandom = SeededState(kSimdRandomDefaultSeed);

// 0 means free and 1 means owned.
std::atomic<int> g_SimdRandomLocks[kSimdRandomContextCount] = {};

int PreviousEntry(int index)
{
    return index == 0 ? kSimdRandomTableSize - 1 : index - 1;
}

}  // namespace

// Takes no locks, so no other thread may be drawing from a context meanwhile.
void SimdRandomSeed(uint32_t seed)
{
    for (int i = 0; i < kSimdRandomContextCount; ++i)
        SeedContext(g_SimdRandom.contexts[i], seed + static_cast<uint32_t>(i));
}

int SimdRandomAcquireContext()
{
    for (;;)
    {
        for (int i = 0; i < kSimdRandomContextCount; ++i)
        {
            // Reset for each context, because a failed exchange overwrites it. The relaxed load
            // skips owned contexts cheaply, and the acquire order pairs with the release store in
            // SimdRandomReleaseContext, so a new owner sees the previous owner's table and
            // cursors.
            int expected = 0;
            if (g_SimdRandomLocks[i].load(std::memory_order_relaxed) == 0 &&
                g_SimdRandomLocks[i].compare_exchange_strong(expected, 1, std::memory_order_acquire))
                return i;
        }
        ThreadSleep(0);
    }
}

// Stores without checking ownership, so it must be called by the owner after its last draw.
void SimdRandomReleaseContext(int context)
{
    g_SimdRandomLocks[context].store(0, std::memory_order_release);
}

Vec4 SimdRandomNext4(int context)
{
    SimdRandomContext& state = g_SimdRandom.contexts[context];
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 sum = _mm_add_ps(LoadLanes(state.table[state.cursorB]), LoadLanes(state.table[state.cursorA]));
    // Both entries are below 1, so the sum is below 2 and one subtraction brings it back: 0.75 +
    // 0.5 = 1.25 becomes 0.25. The mask limits this to lanes that reached 1.
    sum = _mm_sub_ps(sum, _mm_and_ps(_mm_cmpge_ps(sum, one), one));
    const Vec4 result = StoreLanes(sum);
    // Overwrites the oldest entry, which this draw has just used, before the cursors move.
    state.table[state.cursorB] = result;
    state.cursorA = PreviousEntry(state.cursorA);
    state.cursorB = PreviousEntry(state.cursorB);
    return result;
}

Vec4 SimdRandomNext4Main()
{
    return SimdRandomNext4(0);
}

// The reference is to the live state, read without a lock, so it changes with later draws.
const SimdRandomContext& SimdRandomGetContext(int context)
{
    return g_SimdRandom.contexts[context];
}
