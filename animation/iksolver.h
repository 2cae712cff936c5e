// Two-joint limb solvers: bend a three-bone limb (root joint, middle joint,
// end) so that its end reaches a goal, working on the bones' world matrices.
// A solver that cannot bend the limb answers false and changes nothing.
#pragma once

#include <stdint.h>

#include "math/matrix3x4.h"
#include "math/vector.h"

// One joint of an IK chain, as the model data stores it.
struct StudioIKLink
{
    int32_t m_Bone;
    Vec3 m_KneeDirection;  // in the root bone's space; zero for none
    int32_t m_Reserved[3];
};
static_assert(sizeof(StudioIKLink) == 28, "IK link record layout");

// A limb of the model: links 0, 1 and 2 are the root, middle and end joints.
struct StudioIKChain
{
    int32_t m_NameOffset;
    int32_t m_LinkType;
    int32_t m_LinkCount;
    int32_t m_LinkOffset;  // from the chain record

    const StudioIKLink* Link(int index) const
    {
        return reinterpret_cast<const StudioIKLink*>(reinterpret_cast<const uint8_t*>(this) + m_LinkOffset) + index;
    }
};
static_assert(sizeof(StudioIKChain) == 16, "IK chain record layout");

// Turns the matrix so that its x axis follows direction, keeping its z axis
// as close as it can and its translation as it is.
void AlignMatrixXAxis(Matrix3x4& matrix, const Vec3& direction);
// The knee moves toward kneeGoal pushed far along kneeDirection.
bool SolveLegWithKnee(int rootBone, int middleBone, int endBone, const Vec3& goal, const Vec3& kneeGoal,
                      const Vec3& kneeDirection, Matrix3x4* boneMatrices);
// The knee keeps the side it bends to in the current pose; a straight limb
// gives no such side and fails.
bool SolveLegFromPose(int rootBone, int middleBone, int endBone, const Vec3& goal, Matrix3x4* boneMatrices);
bool SolveChainToTarget(const StudioIKChain& chain, const Vec3& goal, Matrix3x4* boneMatrices);
