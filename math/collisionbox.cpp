// Traces and overlap tests against axis-aligned and oriented boxes.
#include <math.h>

#include "math/collision.h"
#include "math/collisiondetail.h"
#include "math/simdlanes.h"

namespace {

using collisiondetail::SetTracePlane;

Vec3 Transformed(const Vec3& point, const Matrix3x4& m)
{
    Vec3 out;
    Matrix3x4TransformPoint(point, m, out);
    return out;
}

Vec3 InverseTransformed(const Vec3& point, const Matrix3x4& m)
{
    Vec3 out;
    Matrix3x4InverseTransformPoint(point, m, out);
    return out;
}

// Rotation only, with no translation, because a delta is a direction. Passing it through the full
// point transform would add the box's position to it.
Vec3 InverseRotated(const Vec3& v, const Matrix3x4& m)
{
    Vec3 out;
    Matrix3x4InverseRotateVec3(v, m, out);
    return out;
}

// For a box matrix, columns 0 to 2 are the box's axes in world space and column 3 is its position.
Vec3 Column(const Matrix3x4& m, int column)
{
    return Vec3(m[0][column], m[1][column], m[2][column]);
}

Vec3 Translation(const Matrix3x4& m)
{
    return Column(m, 3);
}

Vec3 UnitAxis(int axis)
{
    Vec3 v(0, 0, 0);
    v[axis] = 1.0f;
    return v;
}

// The comparison is exact, so a full turn of 360 degrees does not count as zero and takes the
// general oriented path, while negative zero does count.
bool AreZeroAngles(const EulerAngles& angles)
{
    return angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f;
}

// One face of the slab test, given the start's and the end's distance outside
// it. False when both lie outside: the ray misses.
bool ClipToFace(float startOutside, float endOutside, float tolerance, int side, SlabClip& clip)
{
    if (startOutside > 0.0f && endOutside > 0.0f)
    {
        // Cleared before the early return too, so the flag stays truthful for a clip that ends as
        // a miss.
        clip.startsInside = false;
        return false;
    }
    // A start exactly on the face has distance 0 and counts as inside. Past this test one distance
    // is positive and the other is not, so the divisions below never divide by zero.
    if (startOutside <= 0.0f && endOutside <= 0.0f)
        return true;  // this face does not limit the ray

    // The flag is only ever cleared here, so it survives only if the start is behind every face of
    // the box.
    if (startOutside > 0.0f)
        clip.startsInside = false;
    if (startOutside > endOutside)
    {
        // The entry is pulled back by the tolerance so that the ray stops just short of the face.
        // From 10 outside to 10 inside with tolerance 0.03, the fraction is 9.97 / 20 = 0.4985
        // instead of 0.5. A start already closer than the tolerance is clamped to fraction 0
        // rather than going negative.
        const float entry = startOutside - tolerance;
        const float fraction = (entry > 0.0f ? entry : 0.0f) / (startOutside - endOutside);
        // The ray is inside the box only once it has passed all the faces it crosses inward, so
        // the latest entry wins. On a tie the face tested first is kept.
        if (fraction > clip.enterFraction)
        {
            clip.enterFraction = fraction;
            clip.enterSide = side;
        }
    }
    else
    {
        // The exit distance (-startOutside) grows by the tolerance, so the
        // exit comes later and a start just inside still leaves.
        const float fraction = (startOutside - tolerance) / (startOutside - endOutside);
        // The first face crossed outward ends the overlap, so the smallest exit is kept. From 5
        // inside to 5 outside with tolerance 0.03, this gives -5.03 / -10 = 0.503.
        if (fraction < clip.exitFraction)
            clip.exitFraction = fraction;
    }
    return true;
}

// The comparison is strict, so a ray whose entry and exit fall on the same fraction, as when it
// clips an edge, does not enter.
bool EntersWithinRay(const SlabClip& clip)
{
    return clip.enterFraction < clip.exitFraction && clip.enterFraction >= 0.0f;
}

// Passing every face one by one is not enough. A ray can cross one slab completely before it
// reaches another, which leaves its entry later than its exit, and such a ray misses unless it
// started inside.
bool SlabClipHits(const SlabClip& clip)
{
    return clip.startsInside || EntersWithinRay(clip);
}

// The trace fields of a ray that starts inside and never enters.
void SetStartSolid(float exitFraction, TraceResult& trace)
{
    trace.startSolid = true;
    trace.fraction = 0.0f;
    // An exit strictly between 0 and 1 means the ray gets out on the way: 0.4 gives startSolid
    // without allSolid, while 1 means it ends still inside.
    trace.allSolid = exitFraction <= 0.0f || exitFraction >= 1.0f;
    trace.contents = 1;
}

// The separating-axis early-out of a segment against a box, in the box's
// axes: the segment's midpoint and half-vector against the half extents.
bool SegmentMayTouchBox(const Vec3& midpoint, const Vec3& halfDelta, const Vec3& halfExtents)
{
    // The absolute half-vector is the segment's reach along each axis. With a half extent of 16
    // and a reach of 10, a midpoint 27 away is rejected, and one exactly 26 away still passes
    // because touching is not a separation.
    const Vec3 m = midpoint, d = halfDelta, h = halfExtents;
    const Vec3 ad(fabsf(d.x), fabsf(d.y), fabsf(d.z));
    for (int axis = 0; axis < 3; ++axis)
    {
        if (fabsf(m[axis]) > h[axis] + ad[axis])
            return false;
    }
    // The segment's direction crossed with each box axis.
    if (fabsf(m.y * d.z - m.z * d.y) > h.y * ad.z + h.z * ad.y)
        return false;
    // On an axis perpendicular to the segment, the whole segment projects to one point, so the
    // right side holds only the box's reach. The axis needs no normalising, since both sides scale
    // with its length.
    if (fabsf(m.z * d.x - m.x * d.z) > h.x * ad.z + h.z * ad.x)
        return false;
    if (fabsf(m.x * d.y - m.y * d.x) > h.x * ad.y + h.y * ad.x)
        return false;
    return true;
}

// The slab test of a swept box against an oriented box over the fifteen axes
// that can separate them (the box's axes, the world axes and their cross
// products), with the plane of the face entered last.
struct SweptBoxClip
{
    SlabClip clip;
    Vec3 enterNormal;
    float enterDist;
};

// Fills the array with unit axes and returns how many were written, at most fifteen. An unrotated
// box gives twelve: three of its nine cross products vanish. Entries past the count are left
// unset, so callers must loop to the returned count.
int GatherSweptBoxAxes(const Matrix3x4& boxToWorld, Vec3 axes[15])
{
    int count = 0;
    for (int i = 0; i < 3; ++i)
        axes[count++] = Column(boxToWorld, i);
    for (int j = 0; j < 3; ++j)
        axes[count++] = UnitAxis(j);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            Vec3 axis = Vec3Cross(Column(boxToWorld, i), UnitAxis(j));
            // A box axis along a world axis adds nothing the face axes miss.
            if (Vec3LengthSqr(axis) < 1e-6f)
                continue;
            // Unit length matters because the clip compares projected distances with a tolerance
            // in world units. A longer or shorter axis would scale the distances but not the
            // tolerance.
            NormalizeVec3(axis);
            axes[count++] = axis;
        }
    }
    return count;
}

// On each axis the swept box shrinks to a point and its radius is added to that of the oriented
// box, which turns the problem into the same slab test as for a ray. One axis that keeps them
// apart for the whole sweep proves a miss. The output is reset first, so the caller need not
// prepare it.
bool ClipSweptBoxToOBB(const CollisionRay& ray, const Matrix3x4& boxToWorld, const Vec3& mins, const Vec3& maxs,
                       float tolerance, SweptBoxClip& out)
{
    out.clip = SlabClip();
    out.enterNormal = Vec3(1, 0, 0);
    out.enterDist = 0.0f;

    const Vec3 halfExtents = (maxs - mins) * 0.5f;
    const Vec3 centre = Transformed((mins + maxs) * 0.5f, boxToWorld);
    Vec3 axes[15];
    const int axisCount = GatherSweptBoxAxes(boxToWorld, axes);
    for (int i = 0; i < axisCount; ++i)
    {
        const Vec3& axis = axes[i];
        float boxRadius = 0.0f, rayRadius = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // The reach of a box along an axis is the sum of its half extents, each weighted by
            // how far its own axis leans that way. The ray's box is aligned with the world, so its
            // weights are just the components of the axis.
            boxRadius += halfExtents[k] * fabsf(Vec3Dot(Column(boxToWorld, k), axis));
            rayRadius += ray.extents[k] * fabsf(axis[k]);
        }
        const float radius = boxRadius + rayRadius;
        const float centreAlong = Vec3Dot(centre, axis);
        const float startAlong = Vec3Dot(ray.start, axis);
        const float motion = Vec3Dot(ray.delta, axis);

        const int enteredBefore = out.clip.enterSide;
        // Both values are positive outside the slab. Moving along the axis lowers the distance
        // below the minimum and raises the distance above the maximum by the same amount, hence
        // the opposite signs of the motion.
        const float belowMin = centreAlong - radius - startAlong;
        const float aboveMax = startAlong - (centreAlong + radius);
        // The two sides of axis i are numbered 2i and 2i + 1, so no number repeats between axes.
        // The lowest bit then tells which side was entered, and a changed enterSide shows that
        // this axis gave a later entry.
        if (!ClipToFace(belowMin, belowMin - motion, tolerance, 2 * i, out.clip) ||
            !ClipToFace(aboveMax, aboveMax + motion, tolerance, 2 * i + 1, out.clip))
            return false;
        if (out.clip.enterSide != enteredBefore)
        {
            // The face the box came from, through the box's supporting point.
            out.enterNormal = (out.clip.enterSide & 1) ? axis : -axis;
            // Only the oriented box's own radius is used, so the plane lies on that box and not on
            // the grown one. With the centre at x = 100, radius 16 and a sweep from low x, the
            // normal is -x and the distance is -100 + 16 = -84, which is the plane x = 84.
            out.enterDist = Vec3Dot(out.enterNormal, centre) + boxRadius;
        }
    }
    return SlabClipHits(out.clip);
}

// Writes to the trace only on a hit and leaves the other fields alone, so the caller must run
// ResetTrace first. Positions are those of the ray's start, before any startOffset is added.
bool TraceSweptBoxAgainstOBB(const CollisionRay& ray, const Matrix3x4& boxToWorld, const Vec3& mins,
                             const Vec3& maxs, float tolerance, TraceResult& trace)
{
    // A cheap rejection first: the spheres around both boxes never meet.
    const Vec3 centre = Transformed((mins + maxs) * 0.5f, boxToWorld);
    // Half a box's diagonal is the furthest it reaches from its centre, whichever way it is
    // turned, so the sum of both bounds the distance at which they can touch.
    const float radius = Vec3Length((maxs - mins) * 0.5f) + Vec3Length(ray.extents);
    if (!TestSweptSphereSphere(ray.start, ray.delta, centre, radius, tolerance))
        return false;

    SweptBoxClip sweep;
    if (!ClipSweptBoxToOBB(ray, boxToWorld, mins, maxs, tolerance, sweep))
        return false;
    // Entry is checked before the start-solid case. A sweep that starts inside every slab never
    // records an entry, so the two cases cannot mix.
    if (EntersWithinRay(sweep.clip))
    {
        trace.fraction = sweep.clip.enterFraction;
        trace.endPos = ray.start + ray.delta * trace.fraction;
        trace.contents = 1;
        SetTracePlane(trace.plane, sweep.enterNormal, sweep.enterDist, 3);
        return true;
    }
    SetStartSolid(sweep.clip.exitFraction, trace);
    trace.endPos = trace.startPos;
    return true;
}

// --- Four lanes ---------------------------------------------------------------------

__m128 ToLanes(const Vec3& v)
{
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

__m128 Splat(float value)
{
    return _mm_set1_ps(value);
}

// The mask 7 picks the x, y and z lanes. The fourth lane is padding and must not influence a
// result.
bool AllThreeLanes(__m128 mask)
{
    return (_mm_movemask_ps(mask) & 7) == 7;
}

bool AnyOfThreeLanes(__m128 mask)
{
    return (_mm_movemask_ps(mask) & 7) != 0;
}

// The slab test without hit details on three lanes.
bool SegmentOverlapsBoxLanes(__m128 start, __m128 inverseDelta, __m128 mins, __m128 maxs)
{
    // Each product is the fraction of the segment at which it meets a face. A negative delta swaps
    // near and far, and the min and max below put them back in order.
    const __m128 t0 = _mm_mul_ps(_mm_sub_ps(mins, start), inverseDelta);
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(maxs, start), inverseDelta);
    const Vec4 nearT = StoreLanes(_mm_min_ps(t0, t1));
    const Vec4 farT = StoreLanes(_mm_max_ps(t0, t1));
    const float enter = fmaxf(nearT.x, fmaxf(nearT.y, nearT.z));
    const float exit = fminf(farT.x, fminf(farT.y, farT.z));
    // The last slab entered must come before the first one left, and that span must overlap 0..1.
    // Near fractions 0.2, 0.4, 0.1 and far fractions 0.9, 0.6, 0.8 give 0.4 to 0.6, an overlap.
    // Near fractions of 1.2 would lie beyond the segment's end.
    return enter < exit && enter <= 1.0f && exit >= 0.0f;
}

bool SegmentOverlapsGrownBox(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, __m128 grow)
{
    const __m128 s = ToLanes(start);
    const __m128 d = ToLanes(delta);
    const __m128 lo = _mm_sub_ps(ToLanes(mins), grow);
    const __m128 hi = _mm_add_ps(ToLanes(maxs), grow);

    // An axis the segment does not move along either holds it or rejects it.
    const __m128 still = _mm_cmpeq_ps(d, _mm_setzero_ps());
    // For an axis without motion the fractions say nothing useful, so the position alone decides.
    // A start exactly on the grown face is not outside.
    const __m128 outside = _mm_or_ps(_mm_cmplt_ps(s, lo), _mm_cmpgt_ps(s, hi));
    if (AnyOfThreeLanes(_mm_and_ps(still, outside)))
        return false;

    // A true division rather than the reciprocal estimate, so that every
    // processor gives the same answer.
    const __m128 safeDelta = SelectLanes(still, Splat(kNormalizeEpsilon), d);
    return SegmentOverlapsBoxLanes(s, _mm_div_ps(Splat(1.0f), safeDelta), lo, hi);
}

}  // namespace

// --- Traces ----------------------------------------------------------------------

void ResetTrace(const Vec3& start, const Vec3& delta, TraceResult& trace)
{
    // Sets up the result of a complete miss: full fraction, end point at the end of the motion,
    // nothing solid. Traces that find nothing can then return without writing more.
    trace.startPos = start;
    trace.endPos = start + delta;
    SetTracePlane(trace.plane, Vec3(0, 0, 0), 0.0f, 0);
    trace.plane.reserved[0] = trace.plane.reserved[1] = 0;
    trace.fraction = 1.0f;
    trace.contents = 0;
    trace.surfaceFlags = 0;
    trace.allSolid = false;
    trace.startSolid = false;
}

// The tolerance grows with the box's extent along the motion and shrinks with the length of the
// ray. Extents of 16 and a delta of (100, 0, 0) give 1600 / 10000 + 0.001 = 0.161. Below length 1
// the sum is not divided, so a zero delta yields 0.001 without a division by zero.
float SweptBoxTolerance(const CollisionRay& ray)
{
    const Vec3& e = ray.extents;
    const Vec3& d = ray.delta;
    const float extentAlongRay = fabsf(e.x * d.x) + fabsf(e.y * d.y) + fabsf(e.z * d.z);
    const float lengthSqr = Vec3LengthSqr(d);
    return extentAlongRay * (lengthSqr < 1.0f ? 1.0f : 1.0f / lengthSqr) + 0.001f;
}

bool ClipRayToBoxSlabs(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance,
                       SlabClip& clip)
{
    clip = SlabClip();
    for (int side = 0; side < 6; ++side)
    {
        // Sides 0 to 2 are the minimum faces of x, y and z, and 3 to 5 the maximum faces.
        // TraceRayAgainstAABB decodes enterSide by the same numbering, so the two must change
        // together.
        const int axis = side % 3;
        const bool minimumFace = side < 3;
        const float startOutside = minimumFace ? mins[axis] - start[axis] : start[axis] - maxs[axis];
        const float endOutside = minimumFace ? startOutside - delta[axis] : startOutside + delta[axis];
        if (!ClipToFace(startOutside, endOutside, tolerance, side, clip))
            return false;
    }
    return SlabClipHits(clip);
}

// Moving the ray into the box's space turns the oriented box into an aligned one. Fractions are
// the same in both spaces, but enterSide names a face in the box's own axes.
bool ClipRayToOBBSlabs(const Vec3& start, const Vec3& delta, const Matrix3x4& boxToWorld, const Vec3& mins,
                       const Vec3& maxs, float tolerance, SlabClip& clip)
{
    return ClipRayToBoxSlabs(InverseTransformed(start, boxToWorld), InverseRotated(delta, boxToWorld), mins, maxs,
                             tolerance, clip);
}

// leaveFraction may be null, and it is written only when the ray starts inside; otherwise the
// caller's value stays as it was.
bool TraceRayAgainstAABB(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance,
                         TraceResult& trace, float* leaveFraction)
{
    ResetTrace(start, delta, trace);
    SlabClip clip;
    if (!ClipRayToBoxSlabs(start, delta, mins, maxs, tolerance, clip))
        return false;
    trace.startSolid = clip.startsInside;

    if (EntersWithinRay(clip))
    {
        trace.fraction = clip.enterFraction;
        trace.endPos = start + delta * trace.fraction;
        trace.contents = 1;
        const int axis = clip.enterSide % 3;
        const bool minimumFace = clip.enterSide < 3;
        // The plane faces out of the box, and its distance is measured along that normal. For a
        // minimum face at x = -16 the normal is -x and the distance 16.
        SetTracePlane(trace.plane, minimumFace ? -UnitAxis(axis) : UnitAxis(axis),
                 minimumFace ? -mins[axis] : maxs[axis], axis);
        return true;
    }

    if (!trace.startSolid)
        return false;
    SetStartSolid(clip.exitFraction, trace);
    if (leaveFraction)
        *leaveFraction = clip.exitFraction;
    // No face was entered, so a placeholder plane through the start is given. Its type 0 also lets
    // TraceSegmentAgainstOBB use it as a valid axis index.
    SetTracePlane(trace.plane, Vec3(1, 0, 0), start.x, 0);
    trace.endPos = start;
    // For a start inside, startPos is moved to the point where the ray leaves the box, while
    // endPos stays at the start because the fraction is 0.
    trace.startPos = start + delta * clip.exitFraction;
    return true;
}

bool TraceCollisionRayAgainstAABB(const CollisionRay& ray, const Vec3& mins, const Vec3& maxs, float tolerance,
                                  TraceResult& trace, float* leaveFraction)
{
    if (ray.isRay)
        return TraceRayAgainstAABB(ray.start, ray.delta, mins, maxs, tolerance, trace, leaveFraction);
    // Growing the box by the extents lets the swept box be traced as a point: a minimum of -16
    // with extents of 8 becomes -24.
    const bool hit = TraceRayAgainstAABB(ray.start, ray.delta, mins - ray.extents, maxs + ray.extents, tolerance,
                                         trace, leaveFraction);
    // The trace ran from ray.start, so the offset is added to both positions to bring them back to
    // the caller's reference point. This happens on a miss too, since ResetTrace has filled them
    // in.
    trace.startPos += ray.startOffset;
    trace.endPos += ray.startOffset;
    return hit;
}

bool TraceSegmentAgainstOBB(const Vec3& start, const Vec3& delta, const Matrix3x4& boxToWorld, const Vec3& mins,
                            const Vec3& maxs, float tolerance, TraceResult& trace)
{
    // Done with the world-space ray before any early return, so a rejected segment still reports a
    // full miss in world space.
    ResetTrace(start, delta, trace);

    const Vec3 localStart = InverseTransformed(start, boxToWorld);
    const Vec3 localDelta = InverseRotated(delta, boxToWorld);
    const Vec3 localCentre = (mins + maxs) * 0.5f;
    if (!SegmentMayTouchBox(localStart + localDelta * 0.5f - localCentre, localDelta * 0.5f, (maxs - mins) * 0.5f))
        return false;

    // Exactly the given segment is traced, so every fraction lies in 0..1.
    TraceResult local;
    if (!TraceRayAgainstAABB(localStart, localDelta, mins, maxs, tolerance, local, nullptr))
        return false;

    // Fractions and flags do not depend on the space and are copied as they are. Points and
    // normals have to be turned back to world space.
    trace.fraction = local.fraction;
    trace.contents = local.contents;
    trace.startSolid = local.startSolid;
    trace.allSolid = local.allSolid;
    trace.endPos = Transformed(local.endPos, boxToWorld);
    // The local plane lies along one box axis, so its type serves as a column index and its normal
    // component there, 1 or -1, as the sign. The world plane gets type 3 because it need not
    // follow a world axis.
    const int axis = local.plane.type;
    const Vec3 normal = Column(boxToWorld, axis) * local.plane.normal[axis];
    SetTracePlane(trace.plane, normal, Vec3Dot(normal, trace.endPos), 3);
    return true;
}

bool TraceSegmentAgainstOrientedBox(const Vec3& start, const Vec3& delta, const Vec3& origin,
                                    const EulerAngles& angles, const Vec3& mins, const Vec3& maxs, float tolerance,
                                    TraceResult& trace)
{
    // Without rotation the box only has to be shifted by its origin, which avoids building a
    // matrix and gives a plane with an exact axis type.
    if (AreZeroAngles(angles))
        return TraceRayAgainstAABB(start, delta, origin + mins, origin + maxs, tolerance, trace, nullptr);
    Matrix3x4 boxToWorld;
    Matrix3x4FromAnglesAndOrigin(angles, origin, boxToWorld);
    return TraceSegmentAgainstOBB(start, delta, boxToWorld, mins, maxs, tolerance, trace);
}

bool TraceRayAgainstOBB(const CollisionRay& ray, const Matrix3x4& boxToWorld, const Vec3& mins, const Vec3& maxs,
                        float tolerance, TraceResult& trace)
{
    if (ray.isRay)
        return TraceSegmentAgainstOBB(ray.start, ray.delta, boxToWorld, mins, maxs, tolerance, trace);

    // TraceSweptBoxAgainstOBB writes nothing on a miss, so the trace has to be complete before it
    // runs.
    ResetTrace(ray.start, ray.delta, trace);
    const bool hit = TraceSweptBoxAgainstOBB(ray, boxToWorld, mins, maxs, tolerance, trace);
    trace.startPos += ray.startOffset;
    trace.endPos += ray.startOffset;
    // Must follow the offset, so that the placeholder plane passes through the final startPos.
    if (hit && trace.startSolid)
        SetTracePlane(trace.plane, Vec3(1, 0, 0), trace.startPos.x, 0);
    return hit;
}

// Picks the cheapest path that fits: aligned boxes first, then a plain ray in the box's space, and
// the test over up to fifteen axes only for a real box against a rotated one.
bool TraceCollisionRayAgainstOrientedBox(const CollisionRay& ray, const Vec3& origin, const EulerAngles& angles,
                                         const Vec3& mins, const Vec3& maxs, float tolerance, TraceResult& trace)
{
    if (AreZeroAngles(angles))
        return TraceCollisionRayAgainstAABB(ray, origin + mins, origin + maxs, tolerance, trace, nullptr);
    if (ray.isRay)
        return TraceSegmentAgainstOrientedBox(ray.start, ray.delta, origin, angles, mins, maxs, tolerance, trace);
    Matrix3x4 boxToWorld;
    Matrix3x4FromAnglesAndOrigin(angles, origin, boxToWorld);
    return TraceRayAgainstOBB(ray, boxToWorld, mins, maxs, tolerance, trace);
}

// --- Box overlap ------------------------------------------------------------------

bool TestPointInBox(const Vec3& point, const Vec3& mins, const Vec3& maxs)
{
    return BoxContainsPoint(point, mins, maxs);
}

bool TestBoxBox(const Vec3& minsA, const Vec3& maxsA, const Vec3& minsB, const Vec3& maxsB)
{
    return Vec3AllLessOrEqual(minsA, maxsB) && Vec3AllLessOrEqual(minsB, maxsA);
}

// Centres 26 apart with extents 16 and 10 just touch and count as overlapping, as in TestBoxBox.
bool TestBoxBoxCentred(const Vec3& centreA, const Vec3& extentsA, const Vec3& centreB, const Vec3& extentsB)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (fabsf(centreA[axis] - centreB[axis]) > extentsA[axis] + extentsB[axis])
            return false;
    }
    return true;
}

bool TestSegmentBoxWide(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance)
{
    return SegmentOverlapsGrownBox(start, delta, mins, maxs, Splat(tolerance));
}

// For callers that test one segment against many boxes and have already inverted its delta. The
// inverse is used as given, without the check for still axes that TestSegmentBoxWide makes.
bool TestSegmentBoxWideInv(const Vec3& start, const Vec3& inverseDelta, const Vec3& mins, const Vec3& maxs,
                           float tolerance)
{
    const __m128 grow = Splat(tolerance);
    return SegmentOverlapsBoxLanes(ToLanes(start), ToLanes(inverseDelta), _mm_sub_ps(ToLanes(mins), grow),
                                   _mm_add_ps(ToLanes(maxs), grow));
}

bool TestSegmentBoxWideExtents(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs,
                               const Vec3& extents, float tolerance)
{
    // The extents grow the box separately on each axis, and the tolerance is added equally to all
    // of them.
    return SegmentOverlapsGrownBox(start, delta, mins, maxs, _mm_add_ps(ToLanes(extents), Splat(tolerance)));
}

bool TestCollisionRayBox(const Vec3& mins, const Vec3& maxs, const CollisionRay& ray, float tolerance)
{
    if (ray.isSwept)
        return TestSegmentBoxWideExtents(ray.start, ray.delta, mins, maxs, ray.extents, tolerance);
    // Without a sweep the delta is ignored and the ray is just a box around its start, so a plain
    // box overlap decides.
    const Vec3 grow = ray.extents + Vec3(tolerance, tolerance, tolerance);
    return TestBoxBox(ray.start - grow, ray.start + grow, mins, maxs);
}

bool TestCollisionRayBoxWide(const Vec3& mins, const Vec3& maxs, const CollisionRay& ray, float extra)
{
    if (ray.isSwept)
        return TestSegmentBoxWideExtents(ray.start, ray.delta, mins, maxs, ray.extents, extra);
    const __m128 grow = _mm_add_ps(ToLanes(ray.extents), Splat(extra));
    const __m128 rayMins = _mm_sub_ps(ToLanes(ray.start), grow);
    const __m128 rayMaxs = _mm_add_ps(ToLanes(ray.start), grow);
    // The same two comparisons as TestBoxBox, made on all axes at once; boxes that touch overlap
    // here as well.
    return AllThreeLanes(_mm_and_ps(_mm_cmple_ps(rayMins, ToLanes(maxs)), _mm_cmple_ps(ToLanes(mins), rayMaxs)));
}

// The translation is the box's centre and not its origin, so that the box can be described by half
// extents alone. With no rotation, an x range of 0 to 10 puts the centre 5 past the origin.
// FindOBBSeparatingPlane relies on this when it takes the translations as centres.
void BoxToWorldMatrix(const Vec3& origin, const EulerAngles& angles, const Vec3& mins, const Vec3& maxs,
                      Matrix3x4& out)
{
    Matrix3x4FromAngles(angles, out);
    Vec3 centre;
    // The centre's offset is in box space, so it has to be rotated before the origin is added. The
    // rotation must therefore be in the matrix already.
    Matrix3x4RotateVec3((mins + maxs) * 0.5f, out, centre);
    Matrix3x4SetColumn(origin + centre, 3, out);
}

bool FindOBBSeparatingPlane(const Matrix3x4& boxA, const Matrix3x4& boxB, const Vec3& halfExtentsA,
                            const Vec3& halfExtentsB, float tolerance, Vec3& axis)
{
    const Vec3 between = Translation(boxB) - Translation(boxA);
    const auto separates = [&](const Vec3& candidate) {
        // Starting from the tolerance means that boxes separated by no more than that still count
        // as touching.
        float radius = tolerance;
        for (int k = 0; k < 3; ++k)
        {
            radius += halfExtentsA[k] * fabsf(Vec3Dot(Column(boxA, k), candidate));
            radius += halfExtentsB[k] * fabsf(Vec3Dot(Column(boxB, k), candidate));
        }
        // Two cubes with half extents of 16 and centres 40 apart along x are separated, since 40 >
        // 32 at zero tolerance.
        if (fabsf(Vec3Dot(between, candidate)) <= radius)
            return false;
        // The output axis is turned to point from box A towards box B. It is written only here, so
        // it keeps its old value when the boxes overlap.
        axis = Vec3Dot(between, candidate) < 0.0f ? -candidate : candidate;
        return true;
    };

    // The six face axes are cheaper and come before the nine edge pairs. The first separating axis
    // found is returned, which need not be the one with the widest gap.
    for (int i = 0; i < 3; ++i)
    {
        if (separates(Column(boxA, i)) || separates(Column(boxB, i)))
            return true;
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Nearly parallel edges give no usable direction; the face axes
            // already cover them.
            if (fabsf(Vec3Dot(Column(boxA, i), Column(boxB, j))) >= 0.999f)
                continue;
            Vec3 candidate = Vec3Cross(Column(boxA, i), Column(boxB, j));
            // The candidate must have unit length for its projections to be comparable with the
            // tolerance.
            NormalizeVec3(candidate);
            if (separates(candidate))
                return true;
        }
    }
    return false;
}

bool FindOrientedBoxesSeparatingPlane(const Vec3& originA, const EulerAngles& anglesA, const Vec3& minsA,
                                      const Vec3& maxsA, const Vec3& originB, const EulerAngles& anglesB,
                                      const Vec3& minsB, const Vec3& maxsB, float tolerance, Vec3& axis)
{
    Matrix3x4 boxA, boxB;
    BoxToWorldMatrix(originA, anglesA, minsA, maxsA, boxA);
    BoxToWorldMatrix(originB, anglesB, minsB, maxsB, boxB);
    return FindOBBSeparatingPlane(boxA, boxB, (maxsA - minsA) * 0.5f, (maxsB - minsB) * 0.5f, tolerance, axis);
}

bool TestOrientedBoxes(const Vec3& originA, const EulerAngles& anglesA, const Vec3& minsA, const Vec3& maxsA,
                       const Vec3& originB, const EulerAngles& anglesB, const Vec3& minsB, const Vec3& maxsB,
                       float tolerance)
{
    Vec3 axis;
    // Only the answer is wanted, so the axis is dropped. No separating axis means that the boxes
    // overlap.
    return !FindOrientedBoxesSeparatingPlane(originA, anglesA, minsA, maxsA, originB, anglesB, minsB, maxsB,
                                             tolerance, axis);
}

bool TestCollisionRayOrientedBox(const CollisionRay& ray, const Vec3& origin, const EulerAngles& angles,
                                 const Vec3& mins, const Vec3& maxs)
{
    if (AreZeroAngles(angles))
        return TestCollisionRayBoxWide(origin + mins, origin + maxs, ray, 0.0f);

    Matrix3x4 boxToWorld;
    Matrix3x4FromAnglesAndOrigin(angles, origin, boxToWorld);
    if (ray.isRay)
    {
        // Only the start and delta are moved into the box's space; the other fields of the copy
        // keep their values, including isSwept, which chooses the branch in the aligned test.
        CollisionRay local = ray;
        local.start = InverseTransformed(ray.start, boxToWorld);
        local.delta = InverseRotated(ray.delta, boxToWorld);
        return TestCollisionRayBoxWide(mins, maxs, local, 0.0f);
    }
    if (ray.isSwept)
    {
        SweptBoxClip sweep;
        // With zero tolerance the sweep is tested against the exact box, and the entry details are
        // discarded.
        return ClipSweptBoxToOBB(ray, boxToWorld, mins, maxs, 0.0f, sweep);
    }
    const EulerAngles noRotation(0, 0, 0);
    // A box that does not move is treated as an unrotated box centred on ray.start, which is why
    // its bounds are the negative and positive extents.
    return TestOrientedBoxes(ray.start, noRotation, -ray.extents, ray.extents, origin, angles, mins, maxs, 0.0f);
}
