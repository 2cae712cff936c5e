// The math library's process-wide state: shared constant vectors, the sine
// table, and the initialisation that checks the processor and fills the
// library's tables.
#pragma once

#include "math/angles.h"
#include "math/quaternion.h"
#include "math/vector.h"

// Constants, built when the library is loaded and never changed.
extern const Vec3 g_ZeroVector;
extern const EulerAngles g_ZeroAngles;
// Marks a result that does not exist, such as a fully clipped segment.
extern const Vec3 g_InvalidVector;  // (FLT_MAX, FLT_MAX, FLT_MAX)
extern const Quat g_IdentityQuat;   // (0, 0, 0, 1)

// One full period of the sine: entry i is sin(i * 2 * pi / 256), so index i
// covers the angle i * 360 / 256 degrees. Zero until the initialisation.
constexpr int kSineTableSize = 256;
extern float g_SineTable[kSineTableSize];

// Checks that the processor has SSE and SSE2 (a fatal error otherwise),
// builds the sine table, fills the gamma tables from the display settings
// and seeds the four-lane random generator. Only the first call does
// anything; it is meant to run before other threads use the library.
void MathLibraryInit(float gamma, float textureGamma, float brightness, int overbright);
void BuildSineTable();

// The library runs only where SSE and SSE2 are present, so each answers true.
bool MathLibraryUsesSSE();
bool MathLibraryUsesSSE2();
bool MathLibraryUsesSimdLanes();
