/*
 * Builds weighted quaternion products and sums from the math library's scale, multiply, align and
 * normalise steps, plus a linear search over an int range.
 */
#include "animation/bonequat.h"

void QuatScaledPremultiply(float t, const Quat& p, const Quat& q, Quat& out)
{
    Quat scaled;
    QuatScale(p, t, scaled);
    QuatMultiply(scaled, q, out);
    QuatNormalize(out);
}

void QuatScaledPostmultiply(const Quat& p, float t, const Quat& q, Quat& out)
{
    Quat scaled;
    QuatScale(q, t, scaled);
    QuatMultiply(p, scaled, out);
    QuatNormalize(out);
}

void QuatAddScaledAligned(const Quat& p, float t, const Quat& q, Quat& out)
{
    Quat aligned;
    QuatAlign(p, q, aligned);
    // The sum is complete before out is assigned, so out may be the same object as p or q.
    out = Quat(p.x + t * aligned.x, p.y + t * aligned.y, p.z + t * aligned.z, p.w + t * aligned.w);
}

bool ContainsInt(int value, const int* first, const int* last)
{
    for (const int* at = first; at < last; ++at)
    {
        if (*at == value)
            return true;
    }
    return false;
}
