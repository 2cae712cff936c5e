// Numbers that trade exactness for speed, or supply randomness:
// - random points in the unit ball and disk, drawn from the C library's rand;
// - power, logarithm and exponential approximations, four-lane and scalar;
// - a thread-safe four-lane random generator with 32 independent contexts.
#pragma once

#include <stdint.h>

#include "math/vector.h"

// --- Random points ---------------------------------------------------------------

// A point in the unit ball from three rand() draws; returns its radius.
float RandomPointInUnitBall(Vec3& out);
// A point in the unit disk from two rand() draws, written to out[0] and
// out[1]; returns its radius.
float RandomPointInUnitDisk(float out[2]);

// --- Approximations ----------------------------------------------------------------

// Each lane raised to the power n/4 with square roots and square-and-multiply:
// n = 1 is the fourth root, 2 the square root, 4 the value itself. A negative
// n takes the processor's reciprocal estimate (about 12 bits) of the positive
// power; a zero lane is first nudged to +-2^-23 so it stays finite.
Vec4 Vec4PowQuarters(const Vec4& x, int n);

// log2 of a positive float, taken from its bit pattern (passed as an int so
// that no conversion is needed); within about 0.01 of the exact value.
float ApproxLog2(int32_t floatBits);
// 2^x built straight into a float's bit pattern.
float ApproxExpBase2(float x);
// x^y through the two above; 0 for x <= 2^-23.
float ApproxPow(float x, float y);
float ApproxPow10(float x);

// Bit pattern of a float, for ApproxLog2.
int32_t FloatBits(float value);

// --- Four-lane random generator --------------------------------------------------
//
// An additive lagged generator (lags 24 and 55, modulo 1) of four-lane floats
// in [0, 1). Each of the 32 contexts is used by one thread at a time: acquire
// one, draw from it, release it. The contexts are seeded with
// kSimdRandomDefaultSeed when the library is loaded, so every context is
// usable at once; SimdRandomSeed reseeds all of them.

constexpr int kSimdRandomContextCount = 32;
constexpr int kSimdRandomTableSize = 55;
constexpr uint32_t kSimdRandomDefaultSeed = 0x31415926u;

struct alignas(16) SimdRandomContext
{
    Vec4 table[kSimdRandomTableSize];
    // Entries the next draw reads: it writes table[cursorB] = table[cursorB] +
    // table[cursorA] (mod 1), then both cursors step down by one, wrapping.
    int cursorA;
    int cursorB;
};

// Seeds every context: context i from seed + i.
void SimdRandomSeed(uint32_t seed);
// Index of a context now owned by the caller. Waits (yielding the processor)
// until one is free.
int SimdRandomAcquireContext();
void SimdRandomReleaseContext(int context);
// Next four values of a context the caller owns.
Vec4 SimdRandomNext4(int context);
// Next four values of context 0, taken without its lock: for the one thread
// that owns context 0 by convention.
Vec4 SimdRandomNext4Main();
// Read access to a context's state.
const SimdRandomContext& SimdRandomGetContext(int context);
