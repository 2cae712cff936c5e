/*
 * Finds which hit box of a posed model a ray or swept box meets first and fills a trace result
 * from it. Both ray entry points go through TraceRayToGroups, which clips the ray box by box
 * through ClipRayToHitbox and then has FinishRayHit build the end point, plane and surface. Swept
 * boxes take their own loop in TraceBoxToHitboxes. The state shared between boxes is the trace's
 * fraction: it has to start at 1, and an accepted hit multiplies it down, so a later box can win
 * just within the length that is left.
 */
#include "animation/hitboxtrace.h"

#include <math.h>

#include "studio/studio.h"

namespace {

// Near 1 this is about the spacing of floats, so in single precision the range takes in 1 and its
// immediate neighbours.
constexpr float kUnitScaleTolerance = 1.0e-7f;

// The bone a hit box hangs on, when the trace may test it: the bone lies in
// the model, has a matrix and shares contents with the mask. Model data is
// outside input, so a hit box naming a bone outside the table is skipped.
const StudioBone* TestableBone(const CStudioHdr* hdr, const Matrix3x4* const* boneMatrices,
                               const StudioHitBox& hitBox, int contentsMask)
{
    // The range test has to come before the matrix lookup, because the bone number indexes
    // boneMatrices directly.
    if (hitBox.m_Bone < 0 || hitBox.m_Bone >= hdr->BoneCount() || !boneMatrices[hitBox.m_Bone])
        return nullptr;
    const StudioBone* bone = hdr->Header()->Bone(hitBox.m_Bone);
    if (!bone || (bone->m_Contents & contentsMask) == 0)
        return nullptr;
    return bone;
}

int HitBoxCount(const StudioHitBoxSet* set)
{
    // A null set or a negative count reads as empty, so loops bounded by this never dereference
    // the set.
    return set && set->m_HitBoxCount > 0 ? set->m_HitBoxCount : 0;
}

bool IsUnitScale(float scale)
{
    return scale >= 1.0f - kUnitScaleTolerance && scale <= 1.0f + kUnitScaleTolerance;
}

// The model shrunk by 1 / scale about the origin: the bone matrix and the ray
// are both carried into that space.
struct ScaledSpace
{
    Vec3 origin;
    // The reciprocal of the model's scale: 0.5 for a model scaled by 2.
    float inverseScale;

    Matrix3x4 Bone(const Matrix3x4& boneToWorld) const
    {
        Matrix3x4 scaled;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                scaled[row][column] = boneToWorld[row][column] * inverseScale;
            // The translation is a point, so it moves toward origin rather than toward zero: with
            // origin 100, a bone at 110 and inverseScale 0.5 it lands at 105.
            scaled[row][3] = (boneToWorld[row][3] - origin[row]) * inverseScale + origin[row];
        }
        return scaled;
    }

    CollisionRay Ray(const CollisionRay& ray) const
    {
        CollisionRay scaled = {};
        // The start is a point and scales about origin, while the delta is a direction and is just
        // multiplied. Both shrink by the same factor, so a fraction found on the scaled ray holds
        // unchanged on the original one.
        scaled.start = (ray.start - origin) * inverseScale + origin;
        scaled.delta = ray.delta * inverseScale;
        scaled.isRay = true;
        scaled.isSwept = ray.isSwept;
        return scaled;
    }
};

// The nearest box and face found so far.
struct NearestHit
{
    // Index into the set; -1 means nothing was hit, which FinishRayHit and the group loop both
    // test.
    int hitBox = -1;
    int face = -1;
};

// Clips the ray against every testable box (of one group when group is not
// null); each hit shortens the trace's fraction for the boxes after it.
void ClipAgainstBoxes(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                      const Matrix3x4* const* boneMatrices, int contentsMask, const int* group,
                      const ScaledSpace* scaling, TraceResult& trace, NearestHit& nearest)
{
    const int count = HitBoxCount(set);
    // The ray is the same for the whole set and is scaled once here; the bone matrix differs per
    // box and is scaled inside the loop.
    const CollisionRay scaledRay = scaling ? scaling->Ray(ray) : CollisionRay();
    for (int i = 0; i < count; ++i)
    {
        const StudioHitBox& hitBox = *set->HitBox(i);
        if ((group && hitBox.m_Group != *group) || !TestableBone(hdr, boneMatrices, hitBox, contentsMask))
            continue;
        const Matrix3x4& boneToWorld = *boneMatrices[hitBox.m_Bone];
        // trace.fraction goes in as the length still open and comes out shortened on a hit.
        const int face = scaling ? ClipRayToHitbox(scaledRay, hitBox, scaling->Bone(boneToWorld), trace.fraction,
                                                   trace.startSolid)
                                 : ClipRayToHitbox(ray, hitBox, boneToWorld, trace.fraction, trace.startSolid);
        // No distance comparison is needed: a hit was found within the shortened ray, so it
        // replaces the earlier one.
        if (face >= 0)
            nearest = NearestHit{i, face};
    }
}

// Contents, surface, group and box of a hit on the set's box.
void FillHitBoxSurface(const CStudioHdr* hdr, const StudioHitBoxSet* set, int hitBoxIndex, TraceResult& trace)
{
    // The bone is used unchecked because the index comes from a box that already passed
    // TestableBone.
    const StudioHitBox& hitBox = *set->HitBox(hitBoxIndex);
    const StudioBone& bone = *hdr->Header()->Bone(hitBox.m_Bone);
    trace.contents = bone.m_Contents | CONTENTS_HITBOX;
    trace.surfaceName = kHitBoxSurfaceName;
    trace.surfaceProperty = static_cast<int16_t>(bone.m_SurfaceProperty);
    trace.hitSurfaceFlags = SURF_HITBOX;
    trace.hitGroup = hitBox.m_Group;
    trace.physicsBone = static_cast<int16_t>(bone.m_PhysicsBone);
    trace.hitBox = hitBoxIndex;
}

// The end point, the hit face as a world plane and the surface of the box.
bool FinishRayHit(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                  const Matrix3x4* const* boneMatrices, const NearestHit& nearest, TraceResult& trace)
{
    if (nearest.hitBox < 0)
        return false;
    // Uses the caller's unscaled ray and, below, the unscaled matrix, so the end point and normal
    // are in world space even after a scaled test.
    trace.endPos = ray.start + ray.delta * trace.fraction;
    const Matrix3x4& boneToWorld = *boneMatrices[set->HitBox(nearest.hitBox)->m_Bone];
    Vec3 normal;
    // Face 4 is the maximum side of axis 1 and takes column 1 as it stands; face 1 is the minimum
    // side and takes it negated, so the normal points out of the box.
    if (nearest.face >= 3)
    {
        Matrix3x4GetColumn(boneToWorld, nearest.face - 3, normal);
    }
    else
    {
        Matrix3x4GetColumn(boneToWorld, nearest.face, normal);
        normal = -normal;
    }
    trace.plane.normal = normal;
    trace.plane.dist = Vec3Dot(trace.endPos, normal);
    trace.plane.type = 3;
    trace.plane.signBits = static_cast<uint8_t>(Vec3NegativeSignBits(&trace.plane.normal.x));
    FillHitBoxSurface(hdr, set, nearest.hitBox, trace);
    return true;
}

// The ray against every box when hitGroups is null, else against the listed
// groups in turn until one of them is hit.
bool TraceRayToGroups(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                      const Matrix3x4* const* boneMatrices, int contentsMask, const int* hitGroups,
                      int hitGroupCount, const ScaledSpace* scaling, TraceResult& trace)
{
    // The swept-box path takes neither hit groups nor scaling, so both are dropped here.
    if (!ray.isRay)
        return TraceBoxToHitboxes(ray, hdr, set, boneMatrices, contentsMask, trace);
    trace.fraction = 1.0f;
    trace.startSolid = false;
    if (HitBoxCount(set) == 0)
        return false;

    NearestHit nearest;
    if (!hitGroups)
        ClipAgainstBoxes(ray, hdr, set, boneMatrices, contentsMask, nullptr, scaling, trace, nearest);
    // List order beats distance: if the first group is hit at 0.8, a box of the second group at
    // 0.3 is not tried.
    for (int g = 0; hitGroups && g < hitGroupCount && nearest.hitBox < 0; ++g)
        ClipAgainstBoxes(ray, hdr, set, boneMatrices, contentsMask, &hitGroups[g], scaling, trace, nearest);
    return FinishRayHit(ray, hdr, set, boneMatrices, nearest, trace);
}

}  // namespace

int ClipRayToHitbox(const CollisionRay& ray, const StudioHitBox& hitBox, const Matrix3x4& boneToWorld,
                    float& fraction, bool& startSolid)
{
    // Separating-axis tests on the remaining segment first: they reject most
    // boxes before the exact trace in the box's space.
    const Vec3 halfDelta = ray.delta * (fraction * 0.5f);
    // The remaining segment is held as its middle plus and minus halfDelta. With delta 100 and
    // fraction 0.5, halfDelta is 25 and the middle lies 25 past the start.
    const Vec3 middle = ray.start + halfDelta;
    const Vec3 localCentre = (hitBox.m_Mins + hitBox.m_Maxs) * 0.5f;
    // Half sizes of the box: mins -2 and maxs 6 give centre 2 and extent 4.
    const Vec3 extents = hitBox.m_Maxs - localCentre;
    Vec3 centre;
    Matrix3x4TransformPoint(localCentre, boneToWorld, centre);
    const Vec3 offset = middle - centre;

    Vec3 axes[3];
    float along[3];
    for (int i = 0; i < 3; ++i)
    {
        Matrix3x4GetColumn(boneToWorld, i, axes[i]);
        along[i] = Vec3Dot(halfDelta, axes[i]);
        // On a box axis the two are apart when their centres are further from each other than
        // their half lengths together.
        if (fabsf(Vec3Dot(offset, axes[i])) > fabsf(along[i]) + extents[i])
            return -1;
    }
    Vec3 cross;
    // One cross product serves the three remaining axes, each perpendicular to the segment and one
    // box axis.
    Vec3Cross(halfDelta, offset, cross);
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const float reach = extents[j] * fabsf(along[k]) + extents[k] * fabsf(along[j]);
        // For a segment parallel to a box axis, reach can be zero; the 0.01 floor keeps rounding
        // noise from rejecting a real hit.
        if (fabsf(Vec3Dot(cross, axes[i])) > fmaxf(0.01f, reach))
            return -1;
    }

    Vec3 localStart;
    Vec3 localDelta;
    Matrix3x4InverseTransformPoint(ray.start, boneToWorld, localStart);
    Matrix3x4InverseRotateVec3(halfDelta * 2.0f, boneToWorld, localDelta);
    TraceResult hit;
    if (!TraceRayAgainstAABB(localStart, localDelta, hitBox.m_Mins, hitBox.m_Maxs, 0.0f, hit, nullptr))
        return -1;
    // The hit's fraction is a share of the shortened segment, so 0.4 of a ray already cut to 0.5
    // becomes 0.2 of the whole.
    fraction *= hit.fraction;
    startSolid = hit.startSolid;
    const int axis = hit.plane.type;
    return hit.plane.normal[axis] >= 0.0f ? axis + 3 : axis;
}

bool TraceRayToHitboxes(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                        const Matrix3x4* const* boneMatrices, int contentsMask, const Vec3& scaleOrigin,
                        float scale, TraceResult& trace)
{
    const ScaledSpace scaling{scaleOrigin, 1.0f / scale};
    // At unit scale the null pointer skips the scaling work altogether.
    return TraceRayToGroups(ray, hdr, set, boneMatrices, contentsMask, nullptr, 0,
                            IsUnitScale(scale) ? nullptr : &scaling, trace);
}

bool TraceRayToHitGroups(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                         const Matrix3x4* const* boneMatrices, int contentsMask, TraceResult& trace,
                         const int* hitGroups, int hitGroupCount)
{
    // A null hitGroups means no filter, so all groups are tested; an empty but non-null list hits
    // nothing.
    return TraceRayToGroups(ray, hdr, set, boneMatrices, contentsMask, hitGroups, hitGroupCount, nullptr, trace);
}

bool TraceBoxToHitboxes(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                        const Matrix3x4* const* boneMatrices, int contentsMask, TraceResult& trace)
{
    trace.fraction = 1.0f;
    trace.startSolid = false;
    // A working copy that gets shorter with each hit, leaving the caller's ray untouched.
    CollisionRay remaining = ray;
    int nearest = -1;
    const int count = HitBoxCount(set);
    for (int i = 0; i < count; ++i)
    {
        const StudioHitBox& hitBox = *set->HitBox(i);
        if (!TestableBone(hdr, boneMatrices, hitBox, contentsMask))
            continue;
        TraceResult hit;
        if (!TraceRayAgainstOBB(remaining, *boneMatrices[hitBox.m_Bone], hitBox.m_Mins, hitBox.m_Maxs, 0.0f, hit))
            continue;
        trace.startPos = hit.startPos;
        trace.endPos = hit.endPos;
        trace.plane = hit.plane;
        trace.startSolid = hit.startSolid;
        trace.allSolid = hit.allSolid;
        // Must stay in step with remaining.delta: two hits at 0.5 leave a quarter of the ray in
        // both.
        trace.fraction *= hit.fraction;
        nearest = i;
        remaining.delta = remaining.delta * hit.fraction;
        // The sweep already begins inside this box, so no other box could be met earlier.
        if (hit.startSolid)
            break;
    }
    if (nearest < 0)
        return false;
    FillHitBoxSurface(hdr, set, nearest, trace);
    return true;
}
