// Bone-to-world matrices of a local-space pose, bone chains built on demand,
// bone controllers and the values derived from bone matrices.
#pragma once

#include <stdint.h>

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"

class CStudioHdr;

// Bone sets and scratch tables cover this many bones; larger models are
// outside what the chain builders do.
constexpr int kMaxBoneSetBones = 256;

// Bones whose matrix a pass has built already: bit b % 32 of word b / 32.
struct BoneSet256
{
    uint32_t m_Words[kMaxBoneSetBones / 32];

    void ClearAll();
    bool Contains(int bone) const;
    void Add(int bone);
};

// The parent a bone is built on: -1 for a root, and for a bone whose parent
// index is not below its own, since such data would let a chain loop.
int BoneParentForChain(const CStudioHdr& hdr, int bone);

// Bone -1 builds every bone in index order; any other builds the bone and its
// ancestors (an index outside the model means bone 0). Only masked bones get
// a new matrix; the scale applies to the root's rotation part unless it is 1
// within a float step either way.
void BuildBoneToWorldMatrices(const CStudioHdr* hdr, const EulerAngles& angles, const Vec3& origin,
                              const Vec3* positions, const Quat* rotations, int bone, float scale,
                              Matrix3x4* boneToWorld, int boneMask);

// Builds the bone and every ancestor not yet in built (the mask is not
// applied); the stop bone is built as a root.
void BuildBoneChain(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions, const Quat* rotations,
                    int bone, Matrix3x4* boneToWorld, BoneSet256& built);
void BuildBoneChainTo(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions, const Quat* rotations,
                      int bone, Matrix3x4* boneToWorld, BoneSet256& built, int stopBone);
void BuildBoneChainOnce(const CStudioHdr* hdr, const Matrix3x4& root, const Vec3* positions,
                        const Quat* rotations, int bone, Matrix3x4* boneToWorld);

// Adds every masked bone controller's move or turn to the pose.
void CalcBoneAdj(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, const float* controllerValues,
                 int boneMask);
// The value of the first controller with that input, after wrapping turns
// and clamping to its range; its position in the range goes to normalised.
float SetBoneControllerValue(const CStudioHdr* hdr, int input, float value, float* normalised);
float GetBoneControllerValue(const CStudioHdr* hdr, int input, float normalised);

void CalcMatrixVelocity(Vec3& linear, Vec3& angular, const Matrix3x4& from, const Matrix3x4& to, float seconds);
void RotateMatrixOriginAndAxis(const EulerAngles& angles, Vec3& origin, Vec3& rotationVector, const Matrix3x4& m);
void CalcBindPoseBoneToBone(const CStudioHdr* hdr, int fromBone, int toBone, Matrix3x4& out);
// Fills the controller values that bones drive (the model's bone-driven
// controller table) from the pose and its bone-to-world matrices.
void CalcBoneDrivenControllers(float* controllerValues, const CStudioHdr* hdr, const Vec3* positions,
                               const Matrix3x4* boneToWorld, const Matrix3x4& root);
