#include "animation/iksolver.h"

#include <math.h>

#include "animation/posemath.h"

namespace {

// How far a limb may stretch, as a share of its full length: a fully
// straight limb has no knee direction left to bend along.
constexpr float kMaxReach = 0.9998f;
// Goals nearer than these shares of the segments are pushed out, so the knee
// does not fold back onto itself.
constexpr float kMinReachOfDifference = 1.15f;
constexpr float kMinReachOfShorter = 0.15f;
// How far past the limb the knee goal is pushed along the knee direction.
constexpr float kKneePush = 100.0f;

Vec3 Normalized(Vec3 v)
{
    NormalizeVec3(v);
    return v;
}

// The goal vector from the root, kept within what the limb can reach.
Vec3 ReachableGoal(const Vec3& goalFromRoot, float upper, float lower, const Vec3& footFromRoot)
{
    const float length = Vec3Length(goalFromRoot);
    const float longest = (upper + lower) * kMaxReach;
    if (length > longest)
        return goalFromRoot * (longest / length);
    const float shortest = fmaxf(fabsf(upper - lower) * kMinReachOfDifference, fminf(upper, lower) * kMinReachOfShorter);
    if (length < shortest)
        return Normalized(footFromRoot) * shortest;
    return goalFromRoot;
}

}  // namespace

void AlignMatrixXAxis(Matrix3x4& matrix, const Vec3& direction)
{
    const Vec3 x = Normalized(direction);
    Vec3 oldZ;
    Matrix3x4GetColumn(matrix, 2, oldZ);
    const Vec3 y = Normalized(Vec3Cross(oldZ, x));
    const Vec3 z = Vec3Cross(x, y);
    Matrix3x4SetColumn(x, 0, matrix);
    Matrix3x4SetColumn(y, 1, matrix);
    Matrix3x4SetColumn(z, 2, matrix);
}

bool SolveLegWithKnee(int rootBone, int middleBone, int endBone, const Vec3& goal, const Vec3& kneeGoal,
                      const Vec3& kneeDirection, Matrix3x4* boneMatrices)
{
    const Vec3 root = MatrixTranslation(boneMatrices[rootBone]);
    const Vec3 middle = MatrixTranslation(boneMatrices[middleBone]);
    const Vec3 end = MatrixTranslation(boneMatrices[endBone]);
    const float upper = Vec3Length(middle - root);
    const float lower = Vec3Length(end - middle);

    const Vec3 rawGoal = goal - root;
    const float push = kKneePush * fmaxf(upper + lower, Vec3Length(rawGoal) - fminf(upper, lower));
    const Vec3 knee = kneeGoal - root + kneeDirection * push;
    const Vec3 target = ReachableGoal(rawGoal, upper, lower, end - root);

    const Vec3 xAxis = Normalized(target);
    const Vec3 yAxis = Normalized(knee - xAxis * Vec3Dot(knee, xAxis));
    const float reach = Vec3Length(target);
    if (reach == 0.0f)
        return false;
    const float along = ((upper * upper - lower * lower) / reach + reach) / 2.0f;
    if (!(along > reach - lower && upper > along))
        return false;
    const float across = sqrtf(upper * upper - along * along);
    const Vec3 kneeOffset = xAxis * along + yAxis * across;

    AlignMatrixXAxis(boneMatrices[rootBone], kneeOffset);
    AlignMatrixXAxis(boneMatrices[middleBone], target - kneeOffset);
    Matrix3x4SetColumn(root + kneeOffset, 3, boneMatrices[middleBone]);
    Matrix3x4SetColumn(root + target, 3, boneMatrices[endBone]);
    return true;
}

bool SolveLegFromPose(int rootBone, int middleBone, int endBone, const Vec3& goal, Matrix3x4* boneMatrices)
{
    const Vec3 root = MatrixTranslation(boneMatrices[rootBone]);
    const Vec3 middle = MatrixTranslation(boneMatrices[middleBone]);
    const Vec3 end = MatrixTranslation(boneMatrices[endBone]);
    const float upper = Vec3Length(middle - root);
    const float footDistance = Vec3Length(end - root);
    // A foot on the root gives no knee direction either (and no a / r).
    if (!(footDistance > 0.0f) || footDistance > (Vec3Length(end - middle) + upper) * kMaxReach)
        return false;
    const Vec3 kneeDirection = Normalized((middle - root) - (end - root) * (upper / footDistance));
    return SolveLegWithKnee(rootBone, middleBone, endBone, goal, middle, kneeDirection, boneMatrices);
}

bool SolveChainToTarget(const StudioIKChain& chain, const Vec3& goal, Matrix3x4* boneMatrices)
{
    const int rootBone = chain.Link(0)->m_Bone;
    const int middleBone = chain.Link(1)->m_Bone;
    const int endBone = chain.Link(2)->m_Bone;
    const Vec3& localKnee = chain.Link(0)->m_KneeDirection;
    if (localKnee.x == 0.0f && localKnee.y == 0.0f && localKnee.z == 0.0f)
        return SolveLegFromPose(rootBone, middleBone, endBone, goal, boneMatrices);
    Vec3 kneeDirection;
    Matrix3x4RotateVec3(localKnee, boneMatrices[rootBone], kneeDirection);
    return SolveLegWithKnee(rootBone, middleBone, endBone, goal, MatrixTranslation(boneMatrices[middleBone]),
                            kneeDirection, boneMatrices);
}
