// The weight ramps of IK rules over an animation's cycle.
#include "animation/iksolvercontext.h"

#include <math.h>

#include "math/angles.h"
#include "math/quaternion.h"
#include "math/vector.h"

namespace {

// A rule window that runs past the end of the cycle continues at the start
// of the next one.
float WrappedCycle(float cycle, float start, float end)
{
    return end > 1.0f && cycle < start ? cycle + 1.0f : cycle;
}

// Smooth step from 0 at s = 0 to 1 at s = 1.
float SmoothStep(float s)
{
    return 3.0f * s * s - 2.0f * s * s * s;
}

}  // namespace

float IKRuleEntry::RampWeight(float cycle) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    if (c < m_Start)
        return 0.0f;
    if (c < m_Peak)
        return SmoothStep((c - m_Start) / (m_Peak - m_Start));
    if (c < m_Tail)
        return 1.0f;
    if (c < m_End)
        return SmoothStep(1.0f - (c - m_Tail) / (m_End - m_Tail));
    return 0.0f;
}

bool IKRuleEntry::InHoldPhase(float cycle) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    return c >= m_Peak && c < m_End;
}

float IKRuleEntry::ReleaseProgress(float cycle) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    return c > m_Tail && c < m_End ? (c - m_Tail) / (m_End - m_Tail) : 0.0f;
}

// ---- Target slots ----------------------------------------------------------------

namespace {

Matrix3x4 SlotMatrix(const Quat& rotation, const Vec3& position)
{
    Matrix3x4 m;
    Matrix3x4FromQuatAndOrigin(rotation, position, m);
    return m;
}

}  // namespace

void IKTargetSlot::AttachOwner(int owner, const Vec3& origin, const EulerAngles& angles)
{
    m_OwnerIndex = owner;
    m_OwnerOrigin = origin;
    m_OwnerAngles = angles;
}

void IKTargetSlot::DetachOwner()
{
    m_OwnerIndex = -1;
}

void IKTargetSlot::FollowOwner(int, const Vec3& origin, const EulerAngles& angles)
{
    if (Vec3Equal(origin, m_OwnerOrigin) && FloatTripleEqual(&angles.x, &m_OwnerAngles.x))
        return;
    // Carry the latched transform from the owner's stored frame into its new
    // one, so a held foot moves with whatever it stands on.
    Matrix3x4 newOwner;
    Matrix3x4 oldOwner;
    Matrix3x4 oldOwnerInverse;
    Matrix3x4FromAnglesAndOrigin(angles, origin, newOwner);
    Matrix3x4FromAnglesAndOrigin(m_OwnerAngles, m_OwnerOrigin, oldOwner);
    Matrix3x4InvertRigid(oldOwner, oldOwnerInverse);
    Matrix3x4 moved;
    Matrix3x4 latched;
    Matrix3x4Concat(oldOwnerInverse, SlotMatrix(m_LatchedRotation, m_LatchedPosition), moved);
    Matrix3x4Concat(newOwner, moved, latched);
    Matrix3x4ToQuatAndOrigin(latched, m_LatchedRotation, m_LatchedPosition);
}

void IKTargetSlot::SetEstimateAngles(const EulerAngles& angles)
{
    QuatFromAngles(angles, m_EstimateRotation);
}

void IKTargetSlot::AlignEstimateToNormal(const Vec3& normal)
{
    Matrix3x4 estimate;
    Matrix3x4FromQuat(m_EstimateRotation, estimate);
    Vec3 reference;
    Matrix3x4GetColumn(estimate, 1, reference);
    Vec3 forward;
    Vec3 left;
    Vec3Cross(reference, normal, forward);
    Vec3Cross(normal, forward, left);
    QuatFromBasisVectors(forward, -left, normal, m_EstimateRotation);
}

void IKTargetSlot::SetEstimateOnSlope(const Vec3& position, const Vec3& normal)
{
    m_EstimatePosition = position;
    if (normal.z > 0.9999f)
        return;
    // The foot's radius touches the slope before its centre would: sink the
    // goal by how far the slope falls away over that radius.
    if (normal.z > 0.707f)
        m_EstimatePosition.z -= m_Radius * sqrtf(1.0f - normal.z * normal.z) / normal.z;
    else
        m_EstimatePosition.z -= m_Radius;
}

void IKTargetSlot::LatchIdeal()
{
    m_LatchedPosition = m_IdealPosition;
    m_LatchedRotation = m_IdealRotation;
    m_ErrorPosition = Vec3(0, 0, 0);
    m_ErrorRotation = Quat(0, 0, 0, 0);
    m_HoldWeight = 0.0f;
    m_Weight = 0.0f;
    m_OnGround = 0;
}

void IKTargetSlot::ShiftOrigin(const Vec3& shift)
{
    m_OffsetPosition = m_OffsetPosition - shift;
    m_IdealPosition = m_IdealPosition - shift;
    m_EstimatePosition = m_EstimatePosition - shift;
    m_LatchedPosition = m_LatchedPosition - shift;
}
