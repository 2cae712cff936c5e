// Combining two local-space poses bone by bone. Pose 1 is written, pose 2 is
// only read. Per-bone sequence weights come from the sequence record (through
// the sequence's include group); bones outside the mask or missing from the
// group are left alone.
#pragma once

#include "math/quaternion.h"
#include "math/vector.h"

class CStudioHdr;
struct StudioSequenceDesc;

// Folds pose 2 into pose 1 with the given weight (clamped to 1; nothing at 0
// or below). With "cl_simdbones" set and both rotation arrays 16-byte aligned
// it runs the four-wide form.
void SlerpBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                int sequence, const Quat* rotations2, const Vec3* positions2, float weight, int boneMask);
// The four-wide form's arithmetic, one bone at a time: whole groups of four
// take the lane operations, the rest the scalar ones (see boneblend.cpp).
// It needs no particular alignment, though SlerpBones hands over to it only
// with both rotation arrays 16-byte aligned.
void SlerpBonesSIMD(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                    int sequence, const Quat* rotations2, const Vec3* positions2, float weight, int boneMask);
// Blends bone orientations in world space (sequences flagged WORLD_SPACE).
void WorldSpaceSlerpBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1,
                          const StudioSequenceDesc& sequenceDesc, int sequence, const Quat* rotations2,
                          const Vec3* positions2, float weight, int boneMask);
// Mixes pose 2 into pose 1 by fraction; "BlendBonesMode" non-zero picks the
// four-wide path, which aligns every bone and normalises with a refined
// reciprocal-square-root estimate.
void BlendBones(const CStudioHdr* hdr, Quat* rotations1, Vec3* positions1, const StudioSequenceDesc& sequenceDesc,
                int sequence, const Quat* rotations2, const Vec3* positions2, float fraction, int boneMask);
// Fades the weighted bones toward the identity: s = 0 gives identity
// rotations and zero positions, s = 1 changes nothing.
void ScaleBones(const CStudioHdr* hdr, Quat* rotations, Vec3* positions, int sequence, float s, int boneMask);
