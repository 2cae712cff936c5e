// Two-joint limb solvers: bend a three-bone limb (root joint, middle joint,
// end) so that its end reaches a goal, working on the bones' world matrices.
// A solver that cannot bend the limb answers false and changes nothing.
#pragma once

#include "math/matrix3x4.h"
#include "math/vector.h"
#include "studio/studio.h"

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
