// Moving Vec4 values in and out of SSE registers, for the library's four-lane
// routines. The library requires SSE and SSE2 (both builds enable them).
#pragma once

#if !defined(__SSE2__)
#error "The math library's four-lane routines need SSE2"
#endif

#include <emmintrin.h>

#include "math/vector.h"

inline __m128 LoadLanes(const Vec4& v)
{
    return _mm_loadu_ps(&v.x);
}

inline Vec4 StoreLanes(__m128 lanes)
{
    Vec4 v;
    _mm_storeu_ps(&v.x, lanes);
    return v;
}

// Each lane where mask is all ones takes a, the others b.
inline __m128 SelectLanes(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Each lane raised to the power n/4: the four-lane form of Vec4PowQuarters.
__m128 PowQuartersLanes(__m128 x, int n);
