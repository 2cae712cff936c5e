// Turning a model's stored animation data into a local pose: the compressed
// number forms, run-length value streams, per-bone record chains and
// frame-record blocks, the coarse span keys that stand in while a data block
// loads, and the local-hierarchy records that re-parent a bone for part of a
// cycle. Also the twist solver of the twist procedural bones.
//
// Model data is little-endian and read in place (never written); offsets
// count from the record that holds them. Every multi-byte value is loaded
// byte-wise, so records may sit at any address.
#pragma once

#include <stdint.h>

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"

class CStudioHdr;
struct BoneSet256;
struct IncludeModelIndex;
struct StudioAnimDesc;
struct StudioLocalHierarchy;
struct StudioModelHeader;
struct StudioSequenceDesc;

// ---- Compressed numbers ------------------------------------------------------------

// Model data means its rotations to be of unit length, yet stored ones (a
// bone's default, or a packed key whose three parts overshoot the unit
// sphere) may not be; blended on top of one another their lengths multiply
// until the pose overflows. A rotation within rounding of unit length comes
// back bit for bit, another is scaled to unit length, and one without a
// finite, non-zero length becomes the identity.
Quat UnitRotation(const Quat& rotation);

// Half precision to single. Infinities read as +-65504, NaNs as 0.
float AnimHalfToFloat(uint16_t half);

// Three half-precision floats, read as AnimHalfToFloat reads one.
struct Vec48
{
    uint16_t m_Half[3];

    Vec3 ToVec3() const;
};

// x and y in 16 bits each, z in 15 bits, the sign of w in the top bit of the
// third word; w is rebuilt from the unit length.
struct Quat48
{
    uint16_t m_Words[3];

    Quat ToQuat() const;
};

// The three smallest components; the first two words' top bits say which
// component the first stored one is, the third word's top bit the sign of the
// rebuilt one.
struct Quat48S
{
    uint16_t m_Words[3];

    Quat ToQuat() const;
};

// x, y and z in 21 bits each, the sign of w in bit 63.
struct Quat64
{
    uint64_t m_Bits;

    Quat ToQuat() const;
};

// x in 11 bits, y and z in 10 bits each, the sign of w in bit 31.
struct Quat32
{
    uint32_t m_Bits;

    Quat ToQuat() const;
};

// ---- Run-length value streams --------------------------------------------------------

// A 16-bit stream entry: a block header (valid values that follow, frames the
// block covers) or one signed value.
union StudioAnimValue
{
    struct
    {
        uint8_t valid;
        uint8_t total;
    } num;
    int16_t value;
};
static_assert(sizeof(StudioAnimValue) == 2, "stream entries are 16 bits");

// The frame's value times scale; 0 for a null stream or a frame beyond the end.
void DecodeAnimValue(int frame, const StudioAnimValue* stream, float scale, float& out);
// The values of the frame and of the next frame, times scale.
void DecodeAnimValuePair(int frame, const StudioAnimValue* stream, float scale, float& a, float& b);

// ---- Per-bone defaults ----------------------------------------------------------------

// The values a bone falls back on, and the flags and scales its stored
// animation is decoded with.
struct StudioBoneDefaults
{
    Vec3 m_Position;
    Quat m_Rotation;
    RadianAngles m_Angles;
    Vec3 m_PositionScale;
    Vec3 m_RotationScale;
    Quat m_Alignment;
    int32_t m_Flags;
};

// A model's per-bone defaults: from its bone column table when it has one,
// else from its bone records.
class StudioBoneDefaultTable
{
public:
    explicit StudioBoneDefaultTable(const StudioModelHeader* header);

    int BoneCount() const { return m_BoneCount; }
    bool HasColumns() const { return m_pColumns != nullptr; }
    // Bones outside the model read as an identity bone with unit scales.
    StudioBoneDefaults Bone(int bone) const;
    int32_t Flags(int bone) const;

private:
    const uint8_t* ColumnEntry(int arrayField, int bone, int entrySize) const;

    const StudioModelHeader* m_pHeader;
    const uint8_t* m_pColumns;
    int m_BoneCount;
};

// ---- Per-bone animation records ----------------------------------------------------------

// One record of an animation's bone chain; its payload follows the header.
struct StudioBoneAnim
{
    uint8_t m_Bone;  // END_OF_CHAIN ends the chain
    uint8_t m_Flags;
    int16_t m_NextOffset;  // from this record; 0 ends the chain

    enum : uint8_t
    {
        RAW_POSITION = 0x01,   // Vec48 after the raw rotations
        RAW_ROTATION = 0x02,   // Quat48 at the payload
        ANIM_POSITION = 0x04,  // three position streams
        ANIM_ROTATION = 0x08,  // three angle streams
        DELTA = 0x10,          // values are offsets: no base added
        RAW_ROTATION64 = 0x20, // Quat64 at the payload
        END_OF_CHAIN = 255,
    };

    const uint8_t* Payload() const { return reinterpret_cast<const uint8_t*>(this) + 4; }
    // The next record, or null at the end of the chain.
    const StudioBoneAnim* Next() const;
    // Stream i (x, y, z) of the angle or position group; null for none.
    const StudioAnimValue* RotationStream(int axis) const;
    const StudioAnimValue* PositionStream(int axis) const;
};

void DecodeBoneRotation(int frame, float fraction, const StudioBoneDefaults& bone, const StudioBoneAnim& record,
                        Quat& out);
void DecodeBonePosition(int frame, float fraction, const StudioBoneDefaults& bone, const StudioBoneAnim& record,
                        Vec3& out);

// ---- Frame-record blocks -----------------------------------------------------------------

// Header of an animation stored frame by frame with fixed-size parts; one
// flag byte per bone of the animation's model follows at offset 24.
struct StudioFrameAnim
{
    int32_t m_ConstantsOffset;   // from the block
    int32_t m_FirstFrameOffset;  // from the block
    int32_t m_FrameLength;       // bytes per frame
    int32_t m_Reserved[3];

    enum : uint8_t
    {
        CONST_POSITION = 0x01,   // Vec48
        CONST_ROTATION = 0x02,   // Quat48
        FRAME_POSITION = 0x04,   // Vec48
        FRAME_ROTATION = 0x08,   // Quat48
        FRAME_POSITION_FULL = 0x10,  // three floats
        CONST_POSITION_FULL = 0x20,  // three floats
        CONST_ROTATION_SMALL = 0x40, // Quat48S
        FRAME_ROTATION_SMALL = 0x80, // Quat48S
    };

    const uint8_t* BoneFlags() const { return reinterpret_cast<const uint8_t*>(this) + 24; }
    const uint8_t* Constants() const;
    const uint8_t* Frame(int frame) const;
};

// Bytes one bone takes in each frame and in the constants area.
int FrameRecordFrameBytes(uint8_t boneFlags);
int FrameRecordConstantBytes(uint8_t boneFlags);

// One bone of a frame-record block at frame data and constants; both pointers
// move past the bone. A kind the flags do not carry keeps what out holds.
void DecodeFrameBone(uint8_t boneFlags, const uint8_t*& frameData, const uint8_t*& constants, Vec3& position,
                     Quat& rotation);
// The same, with the per-frame parts blended at fraction toward the next
// frame (frameLength bytes further on).
void DecodeFrameBoneBlended(uint8_t boneFlags, const uint8_t*& frameData, const uint8_t*& constants,
                            int frameLength, float fraction, Vec3& position, Quat& rotation);

// ---- Span keys --------------------------------------------------------------------------

// Blends an animation's span keys into the pose of the masked bones. Bone j
// of the animation's model (boneCount of them, defaults gives their span
// flags) lands on model bone boneMap[j], or j without a map; -1 skips it.
// Does nothing without span data, keys or a span length of at least 1.
void BlendSpanPose(const CStudioHdr* hdr, int boneCount, const int* boneMap, float frame, float weight,
                   const StudioBoneDefaultTable& defaults, const StudioAnimDesc& animation, Vec3* positions,
                   Quat* rotations, int boneMask);

// ---- Local hierarchies --------------------------------------------------------------------

// A bone's own position and rotation streams, without defaults.
struct StudioLocalAnim
{
    float m_PositionScale[3];
    float m_RotationScale[3];
    int16_t m_PositionOffset[3];  // from the record; 0 or less: no stream
    int16_t m_RotationOffset[3];

    void Decode(int frame, float fraction, Vec3& position, Quat& rotation) const;

private:
    const StudioAnimValue* Stream(int16_t offset) const;
};
static_assert(sizeof(StudioLocalAnim) == 36, "local animation record layout");

// Re-parents bone under newParent for the record's part of the cycle, blending
// in and out; matrices is a 256-bone scratch block and computed the bones whose
// matrix it already holds for this pose.
void ApplyLocalHierarchy(const CStudioHdr* hdr, Matrix3x4* matrices, BoneSet256& computed, float cycle,
                         float fraction, Vec3* positions, Quat* rotations, const StudioLocalHierarchy& record,
                         int bone, int newParent, int frame);

// ---- Sampling an animation ----------------------------------------------------------------

// The local pose of one animation at a cycle (0..1), for the bones that pass
// the mask and weigh above 0 in the sequence. The animation index is local to
// the sequence's include group. Models with include models take
// SampleIncludedAnimation.
void SampleAnimation(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc,
                     int sequence, int animation, float cycle, int boneMask);
void SampleIncludedAnimation(const CStudioHdr* hdr, Vec3* positions, Quat* rotations,
                             const StudioSequenceDesc& sequenceDesc, int sequence, int animation, float cycle,
                             int boneMask, const IncludeModelIndex* includes);

// One bone's transform at a whole frame of the sequence's first animation.
void SampleBoneTransformAtFrame(const CStudioHdr* hdr, int sequence, int frame, int bone, Matrix3x4& out);

// ---- Twist bones -----------------------------------------------------------------------------

// Turns every base rotation about the control matrix's direction by the
// weighted twist the control shows about the axis; out[i] = base[i] when the
// twist cannot be measured.
void SolveTwistRotations(Quat* out, int count, bool inverse, const Vec3& twistAxis, const Quat& parentRotation,
                         const Matrix3x4& control, const Quat& referenceRotation, const float* weights,
                         const Quat* baseRotations);
