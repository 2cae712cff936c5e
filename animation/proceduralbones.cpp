/*
 * Computes the world matrices of bones that are driven by other bones. DoProceduralBone picks a
 * procedure from the bone's type, and the procedure finds its record at a byte offset from the
 * bone record and checks the bone numbers in it. It then reads finished matrices from the shared
 * bone-to-world array and writes its result back into the same array. The matrices of the parent,
 * control, target and reference bones must therefore be in place before the call. The twist
 * procedure writes a set of target bones named in its record.
 */
#include "animation/proceduralbones.h"

#include <math.h>
#include <stdlib.h>

#include "animation/animdecode.h"
#include "animation/bonetoworld.h"
#include "animation/posemath.h"
#include "math/angles.h"
#include "math/quaternion.h"
#include "math/trig.h"
#include "math/vector.h"
#include "studio/studio.h"

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;
// Compared with 1 - |dot| in double: at or below this, two unit vectors count as lying on one line
// and their cross product gives no usable axis.
constexpr double kAimParallelLimit = 1.1920928955078125e-7;
// Dividing by a weight sum near zero would blow up the shares, so at or below this sum the first
// trigger's pose is used.
constexpr float kMinimumTriggerWeight = 0.001f;

// The bone numbers of one procedure, checked against the bone table.
struct BoneTable
{
    const StudioBone* bones;
    int count;

    bool Contains(int bone) const { return bone >= 0 && bone < count; }
    // The bone's parent when it has one inside the table, else -1.
    int ParentOf(int bone) const
    {
        const int parent = bones[bone].m_Parent;
        return Contains(parent) ? parent : -1;
    }
    // The offset counts bytes from the bone record itself, and 0 means no procedure. Nothing here
    // checks the type, so the caller must ask for the record that matches m_ProcedureType.
    template <class Record>
    const Record* Procedure(int bone) const
    {
        const StudioBone& record = bones[bone];
        if (record.m_ProcedureOffset == 0)
            return nullptr;
        return reinterpret_cast<const Record*>(reinterpret_cast<const uint8_t*>(&record) + record.m_ProcedureOffset);
    }
};

// Holds for matrices of rotation and translation; a scaled matrix would not be inverted correctly.
Matrix3x4 Inverse(const Matrix3x4& m)
{
    Matrix3x4 inverse;
    Matrix3x4InvertRigid(m, inverse);
    return inverse;
}

// The normalisation of the aim: v / sqrt(|v|^2 + epsilon), so a zero vector
// stays zero.
Vec3 NormalisedForAim(const Vec3& v)
{
    return v * FloatInvSqrt(Vec3LengthSqr(v) + kFloatEpsilon);
}

// The part of v perpendicular to the unit vector axis, normalised.
Vec3 PerpendicularTo(const Vec3& axis, const Vec3& v)
{
    return NormalisedForAim(v - axis * Vec3Dot(axis, v));
}

// acos of a dot product of unit vectors; rounding may carry the product a
// step past 1, which must not become not-a-number.
float AngleOfDot(float dot)
{
    return acosf(fminf(1.0f, fmaxf(-1.0f, dot)));
}

// How strongly a trigger's pose counts: 1 at its trigger rotation, falling
// with the angle from it.
float TriggerWeight(const StudioProcTrigger& trigger, const Quat& controlRotation)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. The angle is
    // in radians: with an inverse tolerance of 2, an angle of 0.25 gives weight 0.5, and 0.5 or
    // more gives 0.
    const float dot = fabsf(QuatDot(trigger.m_Trigger, controlRotation));
    const float angle = dot > 1.0f ? 0.0f : 2.0f * acosf(dot);
    return fmaxf(0.0f, 1.0f - trigger.m_InverseTolerance * angle);
}

// Index of the direction entry for a component's sign, and its magnitude.
int DirectionEntry(float& component, int positiveEntry)
{
    // Entries come in pairs, positive side first: -0.6 with positiveEntry 2 gives entry 3 and
    // leaves 0.6 in component. Zero counts as positive.
    if (component >= 0.0f)
        return positiveEntry;
    component = -component;
    return positiveEntry + 1;
}

}  // namespace

// Mixes three of six stored poses, one for each signed axis, by how far the chosen axis of the
// control bone points along each.
void DoDirectionFollowBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices)
{
    const BoneTable table{bones, boneCount};
    const auto* record = table.Procedure<StudioProcDirectionFollow>(bone);
    const int parent = table.ParentOf(bone);
    if (!record || parent < 0 || !table.Contains(record->m_ControlBone) || record->m_Axis < 0 || record->m_Axis > 2)
        return;
    Matrix3x4* boneToWorld = matrices.m_BoneToWorld;

    const int control = record->m_ControlBone;
    Vec3 direction;
    Matrix3x4GetColumn(boneToWorld[control], record->m_Axis, direction);
    const int controlParent = table.ParentOf(control);
    // Measured against the control bone's parent, the direction does not change when the whole
    // model turns. A control bone without a parent keeps its world direction.
    if (controlParent >= 0)
        Matrix3x4InverseRotateVec3(direction, boneToWorld[controlParent], direction);

    float x = direction.x, y = direction.y, z = direction.z;
    const int xEntry = DirectionEntry(x, 0);
    const int yEntry = DirectionEntry(y, 2);
    const int zEntry = DirectionEntry(z, 4);
    Quat rotation = record->m_Rotations[zEntry];
    Vec3 position = record->m_Positions[zEntry];
    // With x and y both 0, x / (x + y) would divide by zero; the z entry alone is then the answer.
    if (x + y > 0.0f)
    {
        // Dividing by the sum makes the shares add up to 1. Magnitudes 2/3, 1/3, 2/3 give shares
        // 0.4, 0.2, 0.4: the first slerp goes 2/3 of the way from y to x, the second 0.4 of the
        // way on to z.
        const float share = 1.0f / (x + y + z);
        Quat between;
        QuatSlerp(record->m_Rotations[yEntry], record->m_Rotations[xEntry], x / (x + y), between);
        QuatSlerp(between, record->m_Rotations[zEntry], z * share, rotation);
        position = record->m_Positions[xEntry] * (x * share) + record->m_Positions[yEntry] * (y * share) +
                   record->m_Positions[zEntry] * (z * share);
    }
    Matrix3x4 local;
    Matrix3x4FromQuatAndOrigin(rotation, position, local);
    boneToWorld[bone] = MatrixConcat(boneToWorld[parent], local);
}

// Blends stored poses by how close the control bone's rotation is to each trigger. One pass sums
// the weights, a second adds each pose with its share of that sum.
void DoTriggerInterpBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices)
{
    const BoneTable table{bones, boneCount};
    const auto* record = table.Procedure<StudioProcTriggerInterp>(bone);
    const int parent = table.ParentOf(bone);
    // At least one trigger is required, because the fallback below reads trigger 0.
    if (!record || parent < 0 || !table.Contains(record->m_ControlBone) || record->m_TriggerCount <= 0)
        return;
    const int control = record->m_ControlBone;
    const int controlParent = table.ParentOf(control);
    // The triggers are compared with a parent-relative rotation, so a control bone without a
    // parent leaves the matrix as it was.
    if (controlParent < 0)
        return;
    Matrix3x4* boneToWorld = matrices.m_BoneToWorld;

    Quat controlRotation;
    Vec3 controlPosition;
    Matrix3x4ToQuatAndOrigin(MatrixConcat(Inverse(boneToWorld[controlParent]), boneToWorld[control]),
                             controlRotation, controlPosition);

    const int count = record->m_TriggerCount;
    float weightSum = 0.0f;
    for (int i = 0; i < count; ++i)
        weightSum += TriggerWeight(*record->Trigger(i), controlRotation);

    Matrix3x4 local;
    if (weightSum > kMinimumTriggerWeight)
    {
        Quat rotation(0, 0, 0, 0);
        Vec3 position(0, 0, 0);
        for (int i = 0; i < count; ++i)
        {
            const StudioProcTrigger& trigger = *record->Trigger(i);
            const float weight = TriggerWeight(trigger, controlRotation);
            if (weight == 0.0f)
                continue;
            // Weights 0.5 and 0.25 become shares 2/3 and 1/3.
            const float share = weight / weightSum;
            // The running sum is brought to the same sign as the trigger's rotation before the
            // addition; otherwise two nearly equal rotations of opposite sign would cancel out.
            QuatAlign(trigger.m_Rotation, rotation, rotation);
            for (int c = 0; c < 4; ++c)
                rotation[c] += trigger.m_Rotation[c] * share;
            position = position + trigger.m_Position * share;
        }
        Matrix3x4FromQuatAndOrigin(rotation, position, local);
    }
    else
    {
        local = MatrixViaAngles(record->Trigger(0)->m_Rotation, record->Trigger(0)->m_Position);
    }
    boneToWorld[bone] = MatrixConcat(boneToWorld[parent], local);
}

// Swings the aim vector onto the target, then twists about it. With hdr, m_Target is an attachment
// number; without it, a bone number. The parent comes from the record, not from the bone table.
void DoAimBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices, const CStudioHdr* hdr)
{
    const BoneTable table{bones, boneCount};
    const auto* record = table.Procedure<StudioProcAim>(bone);
    if (!record || !table.Contains(record->m_ParentBone))
        return;
    Matrix3x4* boneToWorld = matrices.m_BoneToWorld;

    Vec3 target;
    if (hdr)
    {
        const StudioAttachment* attachment = hdr->AttachmentRecord(record->m_Target);
        if (!attachment || !table.Contains(attachment->m_Bone))
            return;
        Matrix3x4GetColumn(MatrixConcat(boneToWorld[attachment->m_Bone], attachment->m_Local), 3, target);
    }
    else
    {
        if (!table.Contains(record->m_Target))
            return;
        Matrix3x4GetColumn(boneToWorld[record->m_Target], 3, target);
    }

    const Matrix3x4& parentToWorld = boneToWorld[record->m_ParentBone];
    Vec3 from;
    Matrix3x4TransformPoint(record->m_BasePosition, parentToWorld, from);
    // The default rotation under the current parent; it supplies the up direction that the twist
    // aims for.
    const Matrix3x4 defaultToWorld =
        MatrixConcat(parentToWorld, MatrixViaAngles(bones[bone].m_Rotation, record->m_BasePosition));

    // Turn the aim vector onto the target, then twist about the aim so that
    // the up vector lies as near as it can to where the default pose has it.
    const Vec3 towardTarget = NormalisedForAim(target - from);
    Quat rotation;
    // The shortest turn from aim to target: their cross product is the axis, the arc cosine of
    // their dot product the angle, handed over in degrees. m_Aim must have unit length.
    QuatFromAxisAngle(NormalisedForAim(Vec3Cross(record->m_Aim, towardTarget)),
                      AngleOfDot(Vec3Dot(towardTarget, record->m_Aim)) * kRadiansToDegrees, rotation);
    // An up vector along the aim has no part across it, so there is no twist to solve.
    if (1.0 - fabs(double(Vec3Dot(record->m_Up, record->m_Aim))) > kAimParallelLimit)
    {
        Vec3 aimedUp;
        Vec3 defaultUp;
        QuatRotateVec3(record->m_Up, rotation, aimedUp);
        Matrix3x4RotateVec3(record->m_Up, defaultToWorld, defaultUp);
        // With the part along the aim removed from both up vectors, the angle between them is pure
        // twist.
        aimedUp = PerpendicularTo(towardTarget, aimedUp);
        defaultUp = PerpendicularTo(towardTarget, defaultUp);
        const float upDot = Vec3Dot(aimedUp, defaultUp);
        float twist = 0.0f;
        Vec3 twistAxis = aimedUp;
        if (1.0 - fabs(double(upDot)) > kAimParallelLimit)
        {
            twist = AngleOfDot(upDot);
            // Crossing aimed with default up makes a positive angle turn the first toward the
            // second.
            twistAxis = NormalisedForAim(Vec3Cross(aimedUp, defaultUp));
        }
        Quat twistRotation;
        QuatFromAxisAngle(twistAxis, twist * kRadiansToDegrees, twistRotation);
        // The twist axis is in world space after the swing, so the twist is applied second.
        QuatMultiply(twistRotation, rotation, rotation);
    }
    // The rotation already maps the bone to world space, so no parent matrix is multiplied in.
    Matrix3x4FromQuatAndOrigin(rotation, from, boneToWorld[bone]);
}

// Solves rotations for the record's targets in the control bone's space and writes their matrices.
// The bone passed in serves to find the record.
void DoTwistBones(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices)
{
    const BoneTable table{bones, boneCount};
    const auto* record = table.Procedure<StudioProcTwist>(bone);
    // The count limit keeps the fixed arrays below from overflowing.
    if (!record || !table.Contains(record->m_ControlBone) || !table.Contains(record->m_ReferenceBone) ||
        record->m_TargetCount < 0 || record->m_TargetCount > kMaxBoneSetBones)
        return;
    Matrix3x4* boneToWorld = matrices.m_BoneToWorld;
    // A copy: a target may name the control bone itself.
    const Matrix3x4 controlToWorld = boneToWorld[record->m_ControlBone];

    const int controlParent = table.ParentOf(record->m_ControlBone);
    Quat controlRotation;
    Matrix3x4ToQuatViaAngles(controlParent < 0 ? controlToWorld
                                               : MatrixConcat(Inverse(boneToWorld[controlParent]), controlToWorld),
                             controlRotation);
    const Matrix3x4 reference = MatrixConcat(Inverse(controlToWorld), boneToWorld[record->m_ReferenceBone]);

    const int count = record->m_TargetCount;
    float weights[kMaxBoneSetBones];
    Quat solved[kMaxBoneSetBones];
    Quat base[kMaxBoneSetBones];
    for (int i = 0; i < count; ++i)
    {
        weights[i] = record->Target(i)->m_Weight;
        solved[i] = base[i] = record->Target(i)->m_Rotation;
    }
    SolveTwistRotations(solved, count, record->m_Inverse != 0, record->m_Axis, controlRotation, reference,
                        record->m_BaseRotation, weights, base);

    for (int i = 0; i < count; ++i)
    {
        const StudioProcTwistTarget& target = *record->Target(i);
        // A target outside the table is skipped by itself; the others still get their matrices.
        if (table.Contains(target.m_Bone))
            boneToWorld[target.m_Bone] = MatrixConcat(controlToWorld, MatrixViaAngles(solved[i], target.m_Position));
    }
}

// The bone number indexes the table unchecked, so it must be in range.
bool DoProceduralBone(const CStudioHdr* hdr, int bone, BoneMatrixAccess& matrices)
{
    if (!(hdr->BoneFlags(bone) & BONE_FLAG_PROCEDURAL))
        return false;
    const StudioBone* bones = hdr->Header()->Bone(0);
    const int boneCount = hdr->BoneCount();
    switch (bones[bone].m_ProcedureType)
    {
    case STUDIO_PROC_DIRECTION_FOLLOW:
        DoDirectionFollowBone(bones, boneCount, bone, matrices);
        return true;
    case STUDIO_PROC_TRIGGER_INTERP:
        DoTriggerInterpBone(bones, boneCount, bone, matrices);
        return true;
    case STUDIO_PROC_AIM_AT_BONE:
        // The null model makes the target number be read as a bone.
        DoAimBone(bones, boneCount, bone, matrices, nullptr);
        return true;
    case STUDIO_PROC_AIM_AT_ATTACHMENT:
        DoAimBone(bones, boneCount, bone, matrices, hdr);
        return true;
    case STUDIO_PROC_TWIST:
        DoTwistBones(bones, boneCount, bone, matrices);
        return true;
    case STUDIO_PROC_NOTHING:
        return true;
    default:
        return false;
    }
}
