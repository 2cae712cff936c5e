#include "animation/boneblend.h"

#include <math.h>
#include <stdint.h>

#include <initializer_list>

#include <xmmintrin.h>

#include "animation/animdecode.h"
#include "animation/bonepools.h"
#include "animation/bonequat.h"
#include "animation/bonesetupvars.h"
#include "animation/bonetoworld.h"
#include "studio/studio.h"

namespace {

// The cosine of a half angle above which the angle is too small to divide
// by its sine: sin θ is then mostly rounding error. A slerp between such
// near neighbours blends linearly, and a delta turned by so little is added
// unscaled. (0.999999 rounds to the float 0.999998987.)
constexpr float kNearlyUnitCosine = 0.999999f;

bool IsAligned16(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & 15) == 0;
}

// The processor's reciprocal-square-root estimate refined by one Newton step,
// the same lane operation the four-wide loops use.
float RefinedReciprocalSqrt(float value)
{
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
    return (3.0f - estimate * estimate * value) * estimate * 0.5f;
}

Quat ScaledQuat(const Quat& q, float s)
{
    return Quat(q.x * s, q.y * s, q.z * s, q.w * s);
}

Quat AddQuats(const Quat& p, const Quat& q)
{
    return Quat(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
}

Vec3 Mix(const Vec3& a, float aWeight, const Vec3& b, float bWeight)
{
    return Vec3(a.x * aWeight + b.x * bWeight, a.y * aWeight + b.y * bWeight, a.z * aWeight + b.z * bWeight);
}

// The sequence's weight of a model bone: 0 outside the mask; negative when
// the sequence's include group has no such bone.
float SequenceWeight(const CStudioHdr& hdr, const StudioSequenceDesc& sequenceDesc, int sequence, int bone,
                     int boneMask)
{
    if (!(hdr.BoneFlags(bone) & boneMask))
        return 0.0f;
    const int groupBone = hdr.SequenceModelBoneToGroup(sequence, bone);
    return groupBone < 0 ? -1.0f : sequenceDesc.BoneWeight(groupBone);
}

// Caller weight times a bone's sequence weight, within 0..1: a model's
// weight is outside input, and one above 1 blends past pose 2 (1.3e38 makes
// the pose NaN). NaN and a bone the sequence leaves alone weigh nothing.
float BoneBlendWeight(float weight, float sequenceWeight)
{
    const float w = weight * sequenceWeight;
    return !(w > 0.0f) ? 0.0f : (w > 1.0f ? 1.0f : w);
}

bool IsMapped(const CStudioHdr& hdr, int sequence, int bone)
{
    return hdr.SequenceModelBoneToGroup(sequence, bone) >= 0;
}

// Caller weight times sequence weight of every bone; 0 for bones left alone.
void ComputeBoneWeights(const CStudioHdr& hdr, const StudioSequenceDesc& sequenceDesc, int sequence, float weight,
                        int boneMask, float* weights)
{
    for (int bone = 0; bone < hdr.BoneCount(); ++bone)
    {
        weights[bone] = BoneBlendWeight(weight, SequenceWeight(hdr, sequenceDesc, sequence, bone, boneMask));
    }
}

void AddScaledDeltaScalar(const StudioSequenceDesc& sequenceDesc, float w, const Quat& delta, Quat& rotation)
{
    const Quat current = rotation;
    if (sequenceDesc.m_Flags & StudioSequenceDesc::POST_DELTA)
        QuatScaledPostmultiply(current, w, delta, rotation);
    else
        QuatScaledPremultiply(w, delta, current, rotation);
}

void SlerpBoneScalar(const CStudioHdr& hdr, int bone, float w, const Quat& rotation2, Quat& rotation1)
{
    const Quat current = rotation1;
    if (hdr.BoneFlags(bone) & BONE_FLAG_FIXED_ALIGNMENT)
        QuatSlerpNoAlign(rotation2, current, 1.0f - w, rotation1);
    else
        QuatSlerp(rotation2, current, 1.0f - w, rotation1);
}

// Hamilton product p * q with its sign flipped when p and q point apart.
Quat SignedProduct(const Quat& p, const Quat& q)
{
    Quat product(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                 p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    return QuatDot(p, q) < 0.0f ? ScaledQuat(product, -1.0f) : product;
}

// The delta's rotation angle scaled by w, as the four-wide loop computes it.
// False where the delta has no axis the estimate can reach (a zero vector
// part, only in deltas that are not unit length): the estimate is then not
// finite and the caller takes the scalar form.
bool ScaleDeltaLane(const Quat& delta, float w, Quat& scaled)
{
    if (fabsf(delta.w) > kNearlyUnitCosine)
    {
        scaled = delta;
        return true;
    }
    const float theta = acosf(delta.w);
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    const float inverseLength = RefinedReciprocalSqrt(lengthSquared);
    if (!isfinite(inverseLength))
        return false;
    const float toUnit = inverseLength * sinf(w * theta);
    scaled = Quat(delta.x * toUnit, delta.y * toUnit, delta.z * toUnit, cosf(w * theta));
    if (delta.w < 0.0f)
        scaled = ScaledQuat(scaled, -1.0f);
    return true;
}

void AddScaledDeltaLane(const StudioSequenceDesc& sequenceDesc, float w, const Quat& delta, Quat& rotation)
{
    Quat scaled;
    if (!ScaleDeltaLane(delta, w, scaled))
    {
        AddScaledDeltaScalar(sequenceDesc, w, delta, rotation);
        return;
    }
    rotation = (sequenceDesc.m_Flags & StudioSequenceDesc::POST_DELTA) ? SignedProduct(rotation, scaled)
                                                                       : SignedProduct(scaled, rotation);
}

// One lane of the four-wide slerp: coefficients from the refined estimate,
// no renormalising. False, with rotation1 untouched, where the two point
// exactly apart (c at -1 or below, only without alignment): no arc joins
// them, the estimate of 1 / sin is not finite, and the caller takes the
// scalar form, which turns through a perpendicular instead.
bool SlerpLane(float w, bool align, const Quat& rotation2, Quat& rotation1)
{
    Quat target = rotation2;
    if (align)
        QuatAlign(rotation1, rotation2, target);
    const float c = QuatDot(rotation1, target);
    const float y = RefinedReciprocalSqrt(1.0f - c * c);
    float a = 1.0f - w, b = w;
    if (c < kNearlyUnitCosine)
    {
        if (!isfinite(y))
            return false;
        const float sine = (1.0f - c * c) * y;
        const float theta = atan2f(sine, c);
        a = sinf((1.0f - w) * theta) * y;
        b = sinf(w * theta) * y;
    }
    rotation1 = AddQuats(ScaledQuat(rotation1, a), ScaledQuat(target, b));
    return true;
}

// The four-wide form is defined by its arithmetic, not only by its result:
// a wide loop takes whole groups of four through the lane operations
// (refined estimates, no renormalising) and leaves the last count % 4 bones
// to the scalar ones. Which arithmetic a bone gets therefore depends on its
// place in the list: a lane's additive result keeps the length of its
// inputs where the scalar one is normalised, and a pose blended this way
// differs slightly from SlerpBones's. Running the lanes one bone at a time
// keeps those numbers without vector code.
template <class Lane, class Scalar>
void LanesForWholeGroupsOfFour(const int* bones, int count, Lane lane, Scalar scalar)
{
    const int grouped = count - count % 4;
    for (int i = 0; i < grouped; ++i)
        lane(bones[i]);
    for (int i = grouped; i < count; ++i)
        scalar(bones[i]);
}

void BlendFourWide(const int* bones, int count, Quat* rotations1, Vec3* positions1, const Quat* rotations2,
                   const Vec3* positions2, float fraction)
{
    const float s = 1.0f - fraction;
    for (int i = 0; i < count; ++i)
    {
        const int bone = bones[i];
        const Quat& q1 = rotations1[bone];
        const float sign = QuatDot(q1, rotations2[bone]) < 0.0f ? -1.0f : 1.0f;
        Quat r = AddQuats(ScaledQuat(q1, sign * s), ScaledQuat(rotations2[bone], fraction));
        const float lengthSquared = QuatDot(r, r);
        const float inverseLength = RefinedReciprocalSqrt(lengthSquared);
        // Where a squared length overflows (never a unit rotation's) the estimate is not finite.
        if (lengthSquared != 0.0f)
            r = isfinite(inverseLength) ? ScaledQuat(r, inverseLength) : UnitRotation(r);
        rotations1[bone] = r;
        positions1[bone] = Mix(positions1[bone], s, positions2[bone], fraction);
    }
}

// What a child's world-space target stands on: its parent's target when the
// parent took the blend step, else the parent's pose-1 world matrix.
struct WorldSpacePass
{
    const CStudioHdr& hdr;
    const Vec3* positions1;
    const Quat* rotations1;
    const Vec3* positions2;
    const Quat* rotations2;
    Matrix3x4* world1;
    Matrix3x4* world2;
    Matrix3x4* targets;
    BoneSet256 built1, built2, hasTarget;
    Matrix3x4 root;

    const Matrix3x4& ParentFrame(int parent)
    {
        if (hasTarget.Contains(parent))
            return targets[parent];
        BuildBoneChain(&hdr, root, positions1, rotations1, parent, world1, built1);
        return world1[parent];
    }

    // The slerped world rotation at pose 1's world origin.
    void BuildTarget(int bone, float w)
    {
        BuildBoneChain(&hdr, root, positions1, rotations1, bone, world1, built1);
        BuildBoneChain(&hdr, root, positions2, rotations2, bone, world2, built2);
        Quat rotation1, rotation2, blended;
        Vec3 origin1, origin2;
        Matrix3x4ToQuatAndOrigin(world1[bone], rotation1, origin1);
        Matrix3x4ToQuatAndOrigin(world2[bone], rotation2, origin2);
        QuatSlerp(rotation1, rotation2, w, blended);
        RadianAngles angles;
        QuatToRadianAngles(blended, angles);
        Matrix3x4FromRadianAnglesAndOrigin(angles, origin1, targets[bone]);
        hasTarget.Add(bone);
    }
};

// Clamps the weight to 1; true when the call is done: no weight (NaN is
// none), or the sequence went to the world-space blend.
bool ClampWeightOrHandOff(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1,
                          const StudioSequenceDesc& sequenceDesc, int sequence, const Quat* rotations2,
                          const Vec3* positions2, float& weight, int boneMask)
{
    if (!(weight > 0.0f))
        return true;
    weight = weight > 1.0f ? 1.0f : weight;
    if (!(sequenceDesc.m_Flags & StudioSequenceDesc::WORLD_SPACE))
        return false;
    WorldSpaceSlerpBones(hdr, rotations1, positions1, sequenceDesc, sequence, rotations2, positions2, weight, boneMask);
    return true;
}

// The two poses and per-bone weights of one four-wide call.
struct PoseBlend
{
    const CStudioHdr& hdr;
    const StudioSequenceDesc& sequenceDesc;
    Quat* rotations1;
    Vec3* positions1;
    const Quat* rotations2;
    const Vec3* positions2;
    const float* weights;
};

void AddDeltasFourWide(const PoseBlend& blend, int boneCount)
{
    int all[kScratchPoolBones];
    for (int bone = 0; bone < boneCount; ++bone)
        all[bone] = bone;
    const auto addPosition = [&blend](int bone) {
        blend.positions1[bone] = Mix(blend.positions1[bone], 1.0f, blend.positions2[bone], blend.weights[bone]);
    };
    LanesForWholeGroupsOfFour(
        all, boneCount,
        [&](int bone) {
            if (blend.weights[bone] <= 0.0f)
                return;
            AddScaledDeltaLane(blend.sequenceDesc, blend.weights[bone], blend.rotations2[bone], blend.rotations1[bone]);
            addPosition(bone);
        },
        [&](int bone) {
            if (blend.weights[bone] <= 0.0f)
                return;
            AddScaledDeltaScalar(blend.sequenceDesc, blend.weights[bone], blend.rotations2[bone],
                                 blend.rotations1[bone]);
            addPosition(bone);
        });
}

void SlerpFourWide(const PoseBlend& blend, int boneCount)
{
    // Full weights are copies; the others split by whether pose 2 is first
    // aligned to pose 1; each kind makes its own list of groups of four.
    int unaligned[kScratchPoolBones], aligned[kScratchPoolBones];
    int unalignedCount = 0, alignedCount = 0;
    for (int bone = 0; bone < boneCount; ++bone)
    {
        const float w = blend.weights[bone];
        if (w >= 1.0f)
        {
            blend.rotations1[bone] = blend.rotations2[bone];
            blend.positions1[bone] = blend.positions2[bone];
        }
        else if (w > 0.0f)
        {
            if (blend.hdr.BoneFlags(bone) & BONE_FLAG_FIXED_ALIGNMENT)
                unaligned[unalignedCount++] = bone;
            else
                aligned[alignedCount++] = bone;
        }
    }
    const auto mixPosition = [&blend](int bone) {
        const float w = blend.weights[bone];
        blend.positions1[bone] = Mix(blend.positions1[bone], 1.0f - w, blend.positions2[bone], w);
    };
    for (const bool align : {true, false})
    {
        LanesForWholeGroupsOfFour(
            align ? aligned : unaligned, align ? alignedCount : unalignedCount,
            [&](int bone) {
                if (!SlerpLane(blend.weights[bone], align, blend.rotations2[bone], blend.rotations1[bone]))
                    SlerpBoneScalar(blend.hdr, bone, blend.weights[bone], blend.rotations2[bone],
                                    blend.rotations1[bone]);
                mixPosition(bone);
            },
            [&](int bone) {
                SlerpBoneScalar(blend.hdr, bone, blend.weights[bone], blend.rotations2[bone], blend.rotations1[bone]);
                mixPosition(bone);
            });
    }
}

}  // namespace

void SlerpBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                int sequence, const Quat* rotations2, const Vec3* positions2, float weight, int boneMask)
{
    if (IsAligned16(rotations1) && IsAligned16(rotations2) && cl_simdbones.GetInt() != 0)
    {
        SlerpBonesSIMD(hdr, rotations1, positions1, sequenceDesc, sequence, rotations2, positions2, weight, boneMask);
        return;
    }
    if (ClampWeightOrHandOff(hdr, rotations1, positions1, sequenceDesc, sequence, rotations2, positions2, weight,
                             boneMask))
        return;
    const bool additive = (sequenceDesc.m_Flags & StudioSequenceDesc::DELTA) != 0;
    for (int bone = 0; bone < hdr->BoneCount(); ++bone)
    {
        const float w = BoneBlendWeight(weight, SequenceWeight(*hdr, sequenceDesc, sequence, bone, boneMask));
        if (w <= 0.0f)
            continue;
        if (additive)
        {
            AddScaledDeltaScalar(sequenceDesc, w, rotations2[bone], rotations1[bone]);
            positions1[bone] = Mix(positions1[bone], 1.0f, positions2[bone], w);
        }
        else
        {
            SlerpBoneScalar(*hdr, bone, w, rotations2[bone], rotations1[bone]);
            positions1[bone] = Mix(positions1[bone], 1.0f - w, positions2[bone], w);
        }
    }
}

void SlerpBonesSIMD(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                    int sequence, const Quat* rotations2, const Vec3* positions2, float weight, int boneMask)
{
    if (ClampWeightOrHandOff(hdr, rotations1, positions1, sequenceDesc, sequence, rotations2, positions2, weight,
                             boneMask))
        return;
    const int boneCount = hdr->BoneCount();
    if (boneCount > kScratchPoolBones)
        return;
    float weights[kScratchPoolBones];
    ComputeBoneWeights(*hdr, sequenceDesc, sequence, weight, boneMask, weights);
    const PoseBlend blend{*hdr, sequenceDesc, rotations1, positions1, rotations2, positions2, weights};
    if (sequenceDesc.m_Flags & StudioSequenceDesc::DELTA)
        AddDeltasFourWide(blend, boneCount);
    else
        SlerpFourWide(blend, boneCount);
}

void WorldSpaceSlerpBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1,
                          const StudioSequenceDesc& sequenceDesc, int sequence, const Quat* rotations2,
                          const Vec3* positions2, float weight, int boneMask)
{
    const int boneCount = hdr->BoneCount();
    if (boneCount > kScratchPoolBones)
        return;
    Matrix3x4* world1 = TakeBoneMatrices();
    Matrix3x4* world2 = TakeBoneMatrices();
    Matrix3x4* targets = TakeBoneMatrices();
    WorldSpacePass pass{*hdr, positions1, rotations1, positions2, rotations2, world1, world2, targets, {}, {}, {}, {}};
    pass.built1.ClearAll();
    pass.built2.ClearAll();
    pass.hasTarget.ClearAll();
    Matrix3x4Identity(pass.root);

    for (int bone = 0; bone < boneCount; ++bone)
    {
        if (!(hdr->BoneFlags(bone) & boneMask) || !IsMapped(*hdr, sequence, bone))
            continue;
        const float w =
            BoneBlendWeight(weight, sequenceDesc.BoneWeight(hdr->SequenceModelBoneToGroup(sequence, bone)));
        const int parent = BoneParentForChain(*hdr, bone);
        // A parent missing from the sequence's group weighs nothing.
        const float parentWeight =
            parent >= 0 && IsMapped(*hdr, sequence, parent)
                ? BoneBlendWeight(weight, sequenceDesc.BoneWeight(hdr->SequenceModelBoneToGroup(sequence, parent)))
                : 0.0f;
        if (parent >= 0 && parentWeight == 1.0f && w == 1.0f)
        {
            positions1[bone] = positions2[bone];
            rotations1[bone] = rotations2[bone];
            continue;
        }
        if (w <= 0.0f)
            continue;
        pass.BuildTarget(bone, w);
        Vec3 unusedOrigin;
        if (parent < 0)
        {
            Matrix3x4ToQuatAndOrigin(targets[bone], rotations1[bone], unusedOrigin);
            continue;
        }
        Matrix3x4 parentInverse, local;
        Matrix3x4InvertRigid(pass.ParentFrame(parent), parentInverse);
        Matrix3x4Concat(parentInverse, targets[bone], local);
        Matrix3x4ToQuatAndOrigin(local, rotations1[bone], unusedOrigin);
        positions1[bone] = Mix(positions1[bone], 1.0f - w, positions2[bone], w);
    }

    ReturnBoneMatrices(targets);
    ReturnBoneMatrices(world2);
    ReturnBoneMatrices(world1);
}

void BlendBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                int sequence, const Quat* rotations2, const Vec3* positions2, float fraction, int boneMask)
{
    if (fraction <= 0.0f)
        return;
    const int boneCount = hdr->BoneCount();
    CUtlDynArray<int> bones;
    for (int bone = 0; bone < boneCount; ++bone)
    {
        if (SequenceWeight(*hdr, sequenceDesc, sequence, bone, boneMask) > 0.0f)
            bones.AddToTail(bone);
    }
    if (fraction >= 1.0f)
    {
        for (int i = 0; i < bones.Count(); ++i)
        {
            rotations1[bones[i]] = rotations2[bones[i]];
            positions1[bones[i]] = positions2[bones[i]];
        }
        return;
    }
    if (BlendBonesMode.GetInt() != 0)
    {
        BlendFourWide(bones.Base(), bones.Count(), rotations1, positions1, rotations2, positions2, fraction);
        return;
    }
    const float s = 1.0f - fraction;
    for (int i = 0; i < bones.Count(); ++i)
    {
        const int bone = bones[i];
        const Quat current = rotations1[bone];
        if (hdr->BoneFlags(bone) & BONE_FLAG_FIXED_ALIGNMENT)
            QuatBlendNoAlign(rotations2[bone], current, s, rotations1[bone]);
        else
            QuatBlend(rotations2[bone], current, s, rotations1[bone]);
        positions1[bone] = Mix(positions1[bone], s, positions2[bone], fraction);
    }
}

void ScaleBones(const CStudioHdr* hdr, Quat* rotations, Vec3* positions, int sequence, float s, int boneMask)
{
    const StudioSequenceDesc* sequenceDesc = hdr->VirtualModelSequenceDesc(sequence);
    if (!sequenceDesc)
        return;
    for (int bone = 0; bone < hdr->BoneCount(); ++bone)
    {
        if (SequenceWeight(*hdr, *sequenceDesc, sequence, bone, boneMask) <= 0.0f)
            continue;
        const Quat current = rotations[bone];
        QuatBlendTowardIdentity(current, 1.0f - s, rotations[bone]);
        positions[bone] = Mix(positions[bone], s, positions[bone], 0.0f);
    }
}
