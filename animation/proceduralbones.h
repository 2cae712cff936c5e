// Bones that no animation moves: once the bone-to-world matrices of a pose
// exist, each is computed from other bones. A bone may follow another bone's
// direction, pick among stored poses by how near another bone's rotation is
// to trigger rotations, aim at a bone or an attachment, or share out another
// bone's twist among a set of bones.
#pragma once

#include "math/matrix3x4.h"

class CStudioHdr;
struct StudioBone;

// How a pose hands its bone matrices to the procedures: the second field is
// the bone-to-world array, which the procedures read and write.
struct BoneMatrixAccess
{
    void* m_Unread;
    Matrix3x4* m_BoneToWorld;
};

// Computes the bone's matrix when its flags mark it procedural. False for a
// bone that is not procedural or whose procedure type is unknown; true
// otherwise, also when the bone's data leaves its matrix as it was.
bool DoProceduralBone(const CStudioHdr* hdr, int bone, BoneMatrixAccess& matrices);

// The procedures over the model's bone table (boneCount records). Every bone
// number the procedure record names must lie in the table; a record that
// names one outside it is skipped and the matrices stay as they were.
void DoDirectionFollowBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices);
void DoTriggerInterpBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices);
// hdr finds the attachments of an aim at an attachment; null for an aim at a
// bone.
void DoAimBone(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices,
               const CStudioHdr* hdr);
void DoTwistBones(const StudioBone* bones, int boneCount, int bone, BoneMatrixAccess& matrices);
