/*
 * Turns stored animation data into parent-relative bone positions and rotations. A sampling call
 * converts the cycle to a frame and fraction, writes default poses for the wanted bones, then
 * decodes either per-frame records or a chain of per-bone records over them. Span keys are blended
 * in where section data is absent or still stalling, rotations are brought to unit length, and
 * local hierarchies then re-parent bones using matrices built from that pose. The order matters
 * because the decoders leave a missing part untouched and the blends read what is already in the
 * pose arrays. Separate entry points read one bone at a whole frame and spread a twist over
 * several bones.
 */
#include "animation/animdecode.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "animation/bonepools.h"
#include "animation/bonetoworld.h"
#include "animation/sequenceinfo.h"
#include "math/spline.h"
#include "math/trig.h"
#include "studio/studio.h"
#include "studio/studioanimdata.h"
#include "studio/studiolookup.h"

using studio_detail::BytesAt;

namespace {

// Copies the bytes out instead of casting the pointer, because packed records put 16-, 32- and
// 64-bit fields at offsets that need not suit the type's alignment. T must be trivially copyable.
template <class T>
T LoadAt(const void* base, int64_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(T));
    return value;
}

// Below this fraction the bone streams take the single-frame path, which reads one value per axis
// and skips the second quaternion.
constexpr float kInterpolateAbove = 0.001f;
constexpr float kLocalInterpolateAbove = 0.0001f;
// The largest finite half, (1024 + 1023) * 2^5; infinities are clamped to it so that no infinite
// coordinate enters a pose.
constexpr float kLargestHalf = 65504.0f;

// A unit quaternion's remaining component from the other three; data that
// overshoots the unit sphere gives 0 rather than a NaN.
float RemainingComponent(float a, float b, float c)
{
    return sqrtf(std::max(0.0f, 1.0f - a * a - b * b - c * c));
}

Quat IdentityQuat()
{
    return Quat(0.0f, 0.0f, 0.0f, 1.0f);
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return Vec3(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

// new * weight + old * (1 - weight), as the span and stall blends write it.
Vec3 WeighIn(const Vec3& old, const Vec3& fresh, float weight)
{
    // With weight 0.25, an old value of 4 and a fresh value of 8 give 8 * 0.25 + 4 * 0.75 = 5.
    return Vec3(fresh.x * weight + old.x * (1.0f - weight), fresh.y * weight + old.y * (1.0f - weight),
                fresh.z * weight + old.z * (1.0f - weight));
}

// How far a squared length may stray from 1 and still count as unit length:
// far above the rounding of any packed form, far below a real overshoot.
constexpr float kUnitLengthSquaredTolerance = 1e-3f;

}  // namespace

// Returns an almost unit rotation bit for bit, so repeated calls do not make a pose drift.
// Anything else is divided by its length: a squared length of 1.0005 passes through, while 1.21 is
// divided by 1.1.
Quat UnitRotation(const Quat& rotation)
{
    const float lengthSquared = QuatDot(rotation, rotation);
    if (fabsf(lengthSquared - 1.0f) <= kUnitLengthSquaredTolerance)
        return rotation;
    // In double, so that neither a tiny nor a huge length under- or overflows.
    const double length = sqrt(double(rotation.x) * rotation.x + double(rotation.y) * rotation.y +
                               double(rotation.z) * rotation.z + double(rotation.w) * rotation.w);
    // Written as a negated comparison so that a NaN length fails it too. Zero, NaN and infinite
    // input then become the identity instead of spreading through the matrices built later.
    if (!(length > 0.0) || !isfinite(length))
        return IdentityQuat();
    return Quat(float(rotation.x / length), float(rotation.y / length), float(rotation.z / length),
                float(rotation.w / length));
}

// Exact for every finite half.
float AnimHalfToFloat(uint16_t half)
{
    const float sign = (half & 0x8000) ? -1.0f : 1.0f;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    // Exponent 31 is reserved for infinity and NaN, so it has to be caught before the normal path
    // would turn it into an ordinary large number.
    if (exponent == 0x1F)
        return mantissa == 0 ? sign * kLargestHalf : 0.0f;  // infinity clamps, NaN reads as 0
    if (exponent == 0)
        return sign * ldexpf(float(mantissa), -24);  // denormal
    // Puts back the implicit leading mantissa bit. The mantissa counts as an integer, hence 25
    // rather than the exponent bias of 15: 0x3C00 has exponent 15 and mantissa 0, giving 1024 *
    // 2^-10 = 1.
    return sign * ldexpf(float(mantissa | 0x400), exponent - 25);
}

// ---- Compressed numbers ------------------------------------------------------------

Vec3 Vec48::ToVec3() const
{
    return Vec3(AnimHalfToFloat(m_Half[0]), AnimHalfToFloat(m_Half[1]), AnimHalfToFloat(m_Half[2]));
}

// Three components are stored and w is rebuilt, its sign coming from the top bit of the third
// word, which leaves z only 15 bits. The extra half in the divisors keeps each stored component
// strictly inside -1..1: word 0 gives -32768 / 32768.5.
Quat Quat48::ToQuat() const
{
    const float x = float(int(m_Words[0]) - 32768) / 32768.5f;
    const float y = float(int(m_Words[1]) - 32768) / 32768.5f;
    const float z = float(int(m_Words[2] & 0x7FFF) - 16384) / 16384.5f;
    const float w = RemainingComponent(x, y, z);
    return Quat(x, y, z, (m_Words[2] & 0x8000) ? -w : w);
}

// The top bits of the first two words say where the stored run of components begins, and the top
// bit of the third is the sign of the rebuilt one. The component left out can be any of the four,
// unlike in the other packed forms, where it is w.
Quat Quat48S::ToQuat() const
{
    // Top bits 1 and 0 give first = 2, so a, b and c go to components 2, 3 and 0 and the rebuilt
    // value goes to component 1. The & 3 below does the wrapping.
    const int first = ((m_Words[0] >> 15) << 1) | (m_Words[1] >> 15);
    // The divisor limits a stored component to about 0.7072, just over the square root of one
    // half. That suffices when the omitted component is the largest, since no other component of a
    // unit quaternion can then exceed that root.
    const float a = float(int(m_Words[0] & 0x7FFF) - 16384) / 23168.0f;
    const float b = float(int(m_Words[1] & 0x7FFF) - 16384) / 23168.0f;
    const float c = float(int(m_Words[2] & 0x7FFF) - 16384) / 23168.0f;
    const float rebuilt = RemainingComponent(a, b, c);
    Quat q;
    q[first] = a;
    q[(first + 1) & 3] = b;
    q[(first + 2) & 3] = c;
    q[(first + 3) & 3] = (m_Words[2] & 0x8000) ? -rebuilt : rebuilt;
    return q;
}

// Three 21-bit fields fill bits 0 to 62 and bit 63 holds the sign of w. The subtraction is done in
// signed 64-bit, since a field below the midpoint has to come out negative.
Quat Quat64::ToQuat() const
{
    const auto component = [this](int shift) {
        return float(int64_t((m_Bits >> shift) & 0x1FFFFF) - 1048576) / 1048576.5f;
    };
    const float x = component(0), y = component(21), z = component(42);
    const float w = RemainingComponent(x, y, z);
    return Quat(x, y, z, (m_Bits >> 63) ? -w : w);
}

// x has 11 bits while y and z have 10 each, so x is twice as fine; bit 31 is the sign of w. A
// field of 0 decodes to exactly -1, which leaves nothing for the other components, and the rebuilt
// w is then 0.
Quat Quat32::ToQuat() const
{
    const float x = float(int(m_Bits & 0x7FF) - 1024) / 1024.0f;
    const float y = float(int((m_Bits >> 11) & 0x3FF) - 512) / 512.0f;
    const float z = float(int((m_Bits >> 21) & 0x3FF) - 512) / 512.0f;
    const float w = RemainingComponent(x, y, z);
    return Quat(x, y, z, (m_Bits >> 31) ? -w : w);
}

namespace {

Vec3 LoadVec48(const uint8_t* at)
{
    return LoadAt<Vec48>(at, 0).ToVec3();
}

Quat LoadQuat48(const uint8_t* at)
{
    return LoadAt<Quat48>(at, 0).ToQuat();
}

Quat LoadQuat48S(const uint8_t* at)
{
    return LoadAt<Quat48S>(at, 0).ToQuat();
}

Vec3 LoadFloat3(const uint8_t* at)
{
    return Vec3(LoadAt<float>(at, 0), LoadAt<float>(at, 4), LoadAt<float>(at, 8));
}

// ---- Run-length value streams --------------------------------------------------------

uint8_t Valid(const StudioAnimValue* entry)
{
    // Entries are two bytes and are either a header, with a count of stored values and a count of
    // frames covered, or a plain 16-bit value. Only the position in the stream tells which, so
    // Valid and Total belong on headers and Value on the entries after them.
    return LoadAt<StudioAnimValue>(entry, 0).num.valid;
}

uint8_t Total(const StudioAnimValue* entry)
{
    return LoadAt<StudioAnimValue>(entry, 0).num.total;
}

int16_t Value(const StudioAnimValue* entry)
{
    return LoadAt<StudioAnimValue>(entry, 0).value;
}

// Steps through whole blocks until frame falls inside one; null when the
// stream ends first. frame becomes the frame within the block found.
const StudioAnimValue* FindBlock(const StudioAnimValue* block, int& frame)
{
    // A frame before the start reads the first frame.
    frame = std::max(frame, 0);
    for (;;)
    {
        // With blocks covering 5 and then 4 frames, frame 7 passes the first block and is found as
        // frame 2 of the second.
        const int total = Total(block);
        // A header covering no frames is the end marker. Testing it first also keeps the loop from
        // standing still on a block that would take nothing off frame.
        if (total == 0)
            return nullptr;
        if (frame < total)
            return block;
        frame -= total;
        // The stride is the stored values plus the header, not the frames covered, since a block
        // may cover more frames than it stores values for.
        block += Valid(block) + 1;
    }
}

// First value of the block after this one; the block's own last value when
// the stream ends there, since the end marker carries no value.
int16_t FirstValueOfNextBlock(const StudioAnimValue* block)
{
    const StudioAnimValue* next = block + Valid(block) + 1;
    // A following block with no stored values has nothing to read after its header, so it is
    // treated like the end of the stream and the current value holds.
    if (Total(next) == 0 || Valid(next) == 0)
        return Value(block + Valid(block));
    return Value(next + 1);
}

// Where a frame falls in a stream: its block (null without a stream or past
// the stream's end), the frame within that block and the block's count of
// stored values.
struct FramePlace
{
    const StudioAnimValue* block = nullptr;
    int frame = 0;
    int valid = 0;
};

// A null block in the result covers both a missing stream and a frame past its end, so callers
// need one test for the two cases. The frame is only meaningful when the block is set.
FramePlace LocateFrame(const StudioAnimValue* stream, int frame)
{
    FramePlace place;
    place.frame = frame;
    if (stream)
        place.block = FindBlock(stream, place.frame);
    if (place.block)
        place.valid = Valid(place.block);
    return place;
}

}  // namespace

// Gives 0 when there is no stream or the frame lies past its end, which lets callers add a base
// pose without asking whether the axis is animated.
void DecodeAnimValue(int frame, const StudioAnimValue* stream, float scale, float& out)
{
    out = 0.0f;
    const FramePlace place = LocateFrame(stream, frame);
    if (!place.block)
        return;
    // Frames past the stored values repeat the last one.
    const int k = place.frame;
    // Entry 0 is the header, so stored value k sits at k + 1. With 3 stored values covering 8
    // frames, frame 1 reads entry 2 and frames 2 to 7 read entry 3.
    out = float(Value(place.block + (k < place.valid ? k + 1 : place.valid))) * scale;
}

// Fetches the values at a frame and the one after it in one walk, for the caller to interpolate.
// Both are 0 when there is no stream or the frame is past its end.
void DecodeAnimValuePair(int frame, const StudioAnimValue* stream, float scale, float& a, float& b)
{
    a = b = 0.0f;
    if (!stream)
        return;
    // A first block with one value for one frame is taken as a constant channel: its value answers
    // any frame, and the stream is not walked.
    if (Valid(stream) == 1 && Total(stream) == 1)
    {
        a = b = float(Value(stream + 1)) * scale;
        return;
    }
    const FramePlace place = LocateFrame(stream, frame);
    const StudioAnimValue* block = place.block;
    if (!block)
        return;
    const int k = place.frame;
    const int valid = place.valid;
    const int total = Total(block);
    int16_t first, second;
    // Take a block with 3 stored values covering 5 frames. Frame 1 reads entries 2 and 3, frame 2
    // reads entry 3 twice because the value is held, and frame 4 pairs entry 3 with the first
    // value of the next block.
    if (k < valid)
    {
        first = Value(block + k + 1);
        if (k + 1 < valid)
            second = Value(block + k + 2);
        else if (k + 1 < total)
            second = first;
        else
            second = FirstValueOfNextBlock(block);
    }
    else
    {
        first = Value(block + valid);
        // In the held part of the block both frames share the last stored value, except at the
        // block's final frame, where the second comes from the next block.
        second = k + 1 < total ? first : FirstValueOfNextBlock(block);
    }
    a = float(first) * scale;
    b = float(second) * scale;
}

// ---- Per-bone defaults ----------------------------------------------------------------

namespace {

// The model header's extension block and the bone column table's fields.
constexpr int kExtensionColumnTable = 16;
// Byte offsets of fields within the table. The field found there is itself a 32-bit offset, from
// the table's start, to an array with one entry per bone.
constexpr int kColumnFlags = 4, kColumnPositions = 12, kColumnRotations = 16, kColumnAngles = 20;
constexpr int kColumnPositionScales = 28, kColumnRotationScales = 32, kColumnAlignments = 36;

// Follows two relative offsets: header to extension block, then extension block to table. An
// offset of 0 at either step means no table, and the defaults are then read from the model's
// per-bone records.
const uint8_t* FindColumnTable(const StudioModelHeader* header)
{
    if (!header || header->m_ExtensionOffset == 0)
        return nullptr;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(header);
    const uint8_t* extension = BytesAt(base, header->m_ExtensionOffset);
    const int32_t tableOffset = LoadAt<int32_t>(extension, kExtensionColumnTable);
    return tableOffset != 0 ? BytesAt(extension, tableOffset) : nullptr;
}

StudioBoneDefaults IdentityBone()
{
    StudioBoneDefaults bone;
    bone.m_Position = Vec3(0.0f, 0.0f, 0.0f);
    bone.m_Rotation = IdentityQuat();
    bone.m_Angles = RadianAngles(0.0f, 0.0f, 0.0f);
    bone.m_PositionScale = Vec3(1.0f, 1.0f, 1.0f);
    bone.m_RotationScale = Vec3(1.0f, 1.0f, 1.0f);
    bone.m_Alignment = IdentityQuat();
    bone.m_Flags = 0;
    return bone;
}

}  // namespace

// A null header gives a bone count of 0, so the range checks in Bone and Flags reject every index
// before the header would be dereferenced.
StudioBoneDefaultTable::StudioBoneDefaultTable(const StudioModelHeader* header)
    : m_pHeader(header), m_pColumns(FindColumnTable(header)), m_BoneCount(header ? header->m_BoneCount : 0)
{
}

// Needs a column table and a bone already checked against the count. The product is taken in
// 64-bit, and entrySize must match the type the caller loads, since it sets the stride.
const uint8_t* StudioBoneDefaultTable::ColumnEntry(int arrayField, int bone, int entrySize) const
{
    const int32_t arrayOffset = LoadAt<int32_t>(m_pColumns, arrayField);
    return BytesAt(m_pColumns, int64_t(arrayOffset) + int64_t(bone) * entrySize);
}

// Answers from the column table when the model has one, otherwise from the bone's own record. An
// index out of range gives an identity bone with unit scales; SampleBoneTransformAtFrame depends
// on this when it passes -1 for a bone that nothing drives.
StudioBoneDefaults StudioBoneDefaultTable::Bone(int bone) const
{
    if (bone < 0 || bone >= m_BoneCount)
        return IdentityBone();
    StudioBoneDefaults out;
    if (m_pColumns)
    {
        out.m_Flags = LoadAt<int32_t>(ColumnEntry(kColumnFlags, bone, 4), 0);
        out.m_Position = LoadAt<Vec3>(ColumnEntry(kColumnPositions, bone, 12), 0);
        out.m_Rotation = LoadAt<Quat>(ColumnEntry(kColumnRotations, bone, 16), 0);
        out.m_Angles = LoadAt<RadianAngles>(ColumnEntry(kColumnAngles, bone, 12), 0);
        out.m_PositionScale = LoadAt<Vec3>(ColumnEntry(kColumnPositionScales, bone, 12), 0);
        out.m_RotationScale = LoadAt<Vec3>(ColumnEntry(kColumnRotationScales, bone, 12), 0);
        out.m_Alignment = LoadAt<Quat>(ColumnEntry(kColumnAlignments, bone, 16), 0);
        return out;
    }
    const StudioBone* record = const_cast<StudioModelHeader*>(m_pHeader)->Bone(bone);
    out.m_Flags = record->m_Flags;
    out.m_Position = record->m_Position;
    out.m_Rotation = record->m_Rotation;
    out.m_Angles = record->m_Angles;
    out.m_PositionScale = record->m_PositionScale;
    out.m_RotationScale = record->m_RotationScale;
    out.m_Alignment = record->m_Alignment;
    return out;
}

// Reads the flags without gathering the other defaults, for the span reader, which needs only them
// for each bone it steps over. Out of range gives 0, meaning no span data.
int32_t StudioBoneDefaultTable::Flags(int bone) const
{
    if (bone < 0 || bone >= m_BoneCount)
        return 0;
    if (m_pColumns)
        return LoadAt<int32_t>(ColumnEntry(kColumnFlags, bone, 4), 0);
    return const_cast<StudioModelHeader*>(m_pHeader)->Bone(bone)->m_Flags;
}

// ---- Per-bone animation records ----------------------------------------------------------

const StudioBoneAnim* StudioBoneAnim::Next() const
{
    // The link is a signed byte distance from this record, stored after the bone number at byte 0
    // and the flags at byte 1. Zero ends the chain; the walkers also cap their steps, as a link
    // could lead back.
    const int16_t next = LoadAt<int16_t>(this, 2);
    if (next == 0)
        return nullptr;
    return reinterpret_cast<const StudioBoneAnim*>(reinterpret_cast<const uint8_t*>(this) + next);
}

namespace {

const StudioAnimValue* StreamInGroup(const uint8_t* group, int axis)
{
    // A group starts with three 16-bit offsets, one per axis, counted from the group's own start.
    // Zero or less means the axis is not animated; the null stream then decodes as 0 and the axis
    // keeps its base value.
    const int16_t offset = LoadAt<int16_t>(group, 2 * axis);
    return offset > 0 ? reinterpret_cast<const StudioAnimValue*>(group + offset) : nullptr;
}

}  // namespace

const StudioAnimValue* StudioBoneAnim::RotationStream(int axis) const
{
    return StreamInGroup(Payload(), axis);
}

const StudioAnimValue* StudioBoneAnim::PositionStream(int axis) const
{
    const uint8_t flags = LoadAt<uint8_t>(this, 1);
    // When rotation is animated too, its three 16-bit offsets come first, so the position group
    // begins 6 bytes later.
    return StreamInGroup(Payload() + ((flags & ANIM_ROTATION) ? 6 : 0), axis);
}

namespace {

Quat QuatFromAngleTriple(const float angles[3])
{
    Quat q;
    QuatFromRadianAngles(RadianAngles(angles[0], angles[1], angles[2]), q);
    return q;
}

// Decodes three angle channels into a quaternion. Interpolation happens between the two frames'
// quaternions and not between their angles, so each frame is converted by itself. addBase is false
// for delta animations, whose angles are offsets rather than a full pose.
Quat DecodeAngleStreams(int frame, float fraction, const StudioBoneDefaults& bone, const StudioBoneAnim& record,
                        bool addBase)
{
    const float scale[3] = {bone.m_RotationScale.x, bone.m_RotationScale.y, bone.m_RotationScale.z};
    const float base[3] = {bone.m_Angles.x, bone.m_Angles.y, bone.m_Angles.z};
    float first[3], second[3];
    Quat q;
    if (fraction > kInterpolateAbove)
    {
        bool differ = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            DecodeAnimValuePair(frame, record.RotationStream(axis), scale[axis], first[axis], second[axis]);
            if (addBase)
            {
                first[axis] += base[axis];
                second[axis] += base[axis];
            }
            // When all three axes hold still between the frames, the second conversion and the
            // blend are skipped, and the result is the first frame's rotation unchanged.
            differ = differ || first[axis] != second[axis];
        }
        q = QuatFromAngleTriple(first);
        if (differ)
            QuatBlend(q, QuatFromAngleTriple(second), fraction, q);
        return q;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        DecodeAnimValue(frame, record.RotationStream(axis), scale[axis], first[axis]);
        if (addBase)
            first[axis] += base[axis];
    }
    return QuatFromAngleTriple(first);
}

}  // namespace

// The first flag that matches in this order decides the form. Raw rotations hold one value for the
// whole record, so frame and fraction play no part and no base is added. With no rotation flag,
// the bone takes its default, or the identity in a delta record.
void DecodeBoneRotation(int frame, float fraction, const StudioBoneDefaults& bone, const StudioBoneAnim& record,
                        Quat& out)
{
    const uint8_t flags = LoadAt<uint8_t>(&record, 1);
    const bool delta = (flags & StudioBoneAnim::DELTA) != 0;
    if (flags & StudioBoneAnim::RAW_ROTATION)
    {
        out = LoadQuat48(record.Payload());
    }
    else if (flags & StudioBoneAnim::RAW_ROTATION64)
    {
        out = LoadAt<Quat64>(record.Payload(), 0).ToQuat();
    }
    else if (flags & StudioBoneAnim::ANIM_ROTATION)
    {
        const Quat decoded = DecodeAngleStreams(frame, fraction, bone, record, !delta);
        // Only animated, non-delta rotations of bones with the flag are passed through QuatAlign
        // with the bone's alignment rotation; raw and default rotations are written as they are.
        if (!delta && (bone.m_Flags & BONE_FLAG_FIXED_ALIGNMENT))
            QuatAlign(bone.m_Alignment, decoded, out);
        else
            out = decoded;
    }
    else
    {
        out = delta ? IdentityQuat() : bone.m_Rotation;
    }
}

// Mirrors DecodeBoneRotation for positions. A raw position is complete and gets no base added,
// while an animated one is scaled per axis and, unless the record is a delta, offset by the bone's
// default position.
void DecodeBonePosition(int frame, float fraction, const StudioBoneDefaults& bone, const StudioBoneAnim& record,
                        Vec3& out)
{
    const uint8_t flags = LoadAt<uint8_t>(&record, 1);
    const bool delta = (flags & StudioBoneAnim::DELTA) != 0;
    if (flags & StudioBoneAnim::RAW_POSITION)
    {
        // The raw position follows whichever raw rotation the record carries: 6 bytes in after the
        // 48-bit form, 8 after the 64-bit form, and at the start with neither.
        const int at = ((flags & StudioBoneAnim::RAW_ROTATION) ? 6 : 0) + ((flags & StudioBoneAnim::RAW_ROTATION64) ? 8 : 0);
        out = LoadVec48(record.Payload() + at);
    }
    else if (flags & StudioBoneAnim::ANIM_POSITION)
    {
        const float scale[3] = {bone.m_PositionScale.x, bone.m_PositionScale.y, bone.m_PositionScale.z};
        float value[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            if (fraction > kInterpolateAbove)
            {
                float a, b;
                DecodeAnimValuePair(frame, record.PositionStream(axis), scale[axis], a, b);
                value[axis] = a * (1.0f - fraction) + b * fraction;
            }
            else
            {
                DecodeAnimValue(frame, record.PositionStream(axis), scale[axis], value[axis]);
            }
        }
        out = Vec3(value[0], value[1], value[2]);
        if (!delta)
            out = out + bone.m_Position;
    }
    else
    {
        out = delta ? Vec3(0.0f, 0.0f, 0.0f) : bone.m_Position;
    }
}

// ---- Frame-record blocks -----------------------------------------------------------------

const uint8_t* StudioFrameAnim::Constants() const
{
    return reinterpret_cast<const uint8_t*>(this) + LoadAt<int32_t>(this, 0);
}

// The offset of frame 0 is at byte 4 of the block and the length of a frame at byte 8. With 100
// and 24 there, frame 3 starts at byte 172. The sum is 64-bit so that a long animation does not
// overflow an int.
const uint8_t* StudioFrameAnim::Frame(int frame) const
{
    const int64_t offset = int64_t(LoadAt<int32_t>(this, 4)) + int64_t(frame) * LoadAt<int32_t>(this, 8);
    return BytesAt(reinterpret_cast<const uint8_t*>(this), offset);
}

// Adds up every part whose bit is set, including one that LayOutFrameBone passes over, because
// this is how far the cursor must move to reach the next bone. A 48-bit rotation with a full
// position takes 6 + 12 = 18 bytes.
int FrameRecordFrameBytes(uint8_t flags)
{
    return ((flags & StudioFrameAnim::FRAME_ROTATION) ? 6 : 0) + ((flags & StudioFrameAnim::FRAME_ROTATION_SMALL) ? 6 : 0) +
           ((flags & StudioFrameAnim::FRAME_POSITION) ? 6 : 0) + ((flags & StudioFrameAnim::FRAME_POSITION_FULL) ? 12 : 0);
}

int FrameRecordConstantBytes(uint8_t flags)
{
    return ((flags & StudioFrameAnim::CONST_ROTATION) ? 6 : 0) + ((flags & StudioFrameAnim::CONST_ROTATION_SMALL) ? 6 : 0) +
           ((flags & StudioFrameAnim::CONST_POSITION) ? 6 : 0) + ((flags & StudioFrameAnim::CONST_POSITION_FULL) ? 12 : 0);
}

namespace {

// Where each part of one bone lies: per-frame parts in the frame's area and
// constant parts in the constants area, each area in the order rotation
// (48-bit, then smallest-three) then position (48-bit, then full floats).
struct FrameBoneLayout
{
    enum Kind { NONE, FRAME, CONSTANT };
    Kind rotationKind = NONE;
    bool rotationSmall = false;
    Kind positionKind = NONE;
    bool positionFull = false;
    int positionAt = 0;
};

// Chooses one source for each part of the pose. Per-frame rotation wins over constant rotation,
// and a 48-bit position in either area wins over a full one. A kind left at NONE tells the
// decoders to leave the caller's value alone.
FrameBoneLayout LayOutFrameBone(uint8_t flags)
{
    FrameBoneLayout layout;
    // Only the first bit of each kind counts, so the part it names comes
    // first in its area or right after the rotation there.
    if (flags & (StudioFrameAnim::FRAME_ROTATION | StudioFrameAnim::FRAME_ROTATION_SMALL))
    {
        layout.rotationKind = FrameBoneLayout::FRAME;
        layout.rotationSmall = !(flags & StudioFrameAnim::FRAME_ROTATION);
    }
    else if (flags & (StudioFrameAnim::CONST_ROTATION | StudioFrameAnim::CONST_ROTATION_SMALL))
    {
        layout.rotationKind = FrameBoneLayout::CONSTANT;
        layout.rotationSmall = !(flags & StudioFrameAnim::CONST_ROTATION);
    }
    // Both rotation forms count here even though only one is read, since both take up space ahead
    // of the position. With both bits set the position starts at byte 12.
    const int frameRotationBytes = ((flags & StudioFrameAnim::FRAME_ROTATION) ? 6 : 0) +
                                   ((flags & StudioFrameAnim::FRAME_ROTATION_SMALL) ? 6 : 0);
    const int constantRotationBytes = ((flags & StudioFrameAnim::CONST_ROTATION) ? 6 : 0) +
                                      ((flags & StudioFrameAnim::CONST_ROTATION_SMALL) ? 6 : 0);
    if (flags & (StudioFrameAnim::FRAME_POSITION | StudioFrameAnim::CONST_POSITION))
    {
        const bool perFrame = (flags & StudioFrameAnim::FRAME_POSITION) != 0;
        layout.positionKind = perFrame ? FrameBoneLayout::FRAME : FrameBoneLayout::CONSTANT;
        layout.positionAt = perFrame ? frameRotationBytes : constantRotationBytes;
    }
    else if (flags & (StudioFrameAnim::FRAME_POSITION_FULL | StudioFrameAnim::CONST_POSITION_FULL))
    {
        const bool perFrame = (flags & StudioFrameAnim::FRAME_POSITION_FULL) != 0;
        layout.positionKind = perFrame ? FrameBoneLayout::FRAME : FrameBoneLayout::CONSTANT;
        layout.positionFull = true;
        layout.positionAt = perFrame ? frameRotationBytes : constantRotationBytes;
    }
    return layout;
}

Quat FrameRotation(const FrameBoneLayout& layout, const uint8_t* area)
{
    return layout.rotationSmall ? LoadQuat48S(area) : LoadQuat48(area);
}

Vec3 FramePosition(const FrameBoneLayout& layout, const uint8_t* area)
{
    return layout.positionFull ? LoadFloat3(area + layout.positionAt) : LoadVec48(area + layout.positionAt);
}

// Moves both cursors past one bone. It has to run once for each bone in order, skipped or not,
// because the areas hold no per-bone offsets.
void AdvancePastBone(uint8_t flags, const uint8_t*& frameData, const uint8_t*& constants)
{
    frameData += FrameRecordFrameBytes(flags);
    constants += FrameRecordConstantBytes(flags);
}

}  // namespace

// Decodes one bone at a whole frame and moves both cursors on to the next bone. Position or
// rotation stays as passed in when the flags name no source for it, so callers fill in defaults
// beforehand.
void DecodeFrameBone(uint8_t flags, const uint8_t*& frameData, const uint8_t*& constants, Vec3& position,
                     Quat& rotation)
{
    const FrameBoneLayout layout = LayOutFrameBone(flags);
    if (layout.rotationKind != FrameBoneLayout::NONE)
        rotation = FrameRotation(layout, layout.rotationKind == FrameBoneLayout::FRAME ? frameData : constants);
    if (layout.positionKind != FrameBoneLayout::NONE)
        position = FramePosition(layout, layout.positionKind == FrameBoneLayout::FRAME ? frameData : constants);
    AdvancePastBone(flags, frameData, constants);
}

// Like DecodeFrameBone, but blends the per-frame parts with the following frame; constant parts
// are the same in both and are read once. A following frame must exist, which Sample ensures by
// leaving a fraction of 0 on the last frame.
void DecodeFrameBoneBlended(uint8_t flags, const uint8_t*& frameData, const uint8_t*& constants, int frameLength,
                            float fraction, Vec3& position, Quat& rotation)
{
    const FrameBoneLayout layout = LayOutFrameBone(flags);
    // Each frame repeats the same layout, so this bone's data in the next frame lies exactly one
    // frame length ahead. It is taken before the cursors move.
    const uint8_t* nextFrame = frameData + frameLength;
    if (layout.rotationKind == FrameBoneLayout::FRAME)
        QuatBlend(FrameRotation(layout, frameData), FrameRotation(layout, nextFrame), fraction, rotation);
    else if (layout.rotationKind == FrameBoneLayout::CONSTANT)
        rotation = FrameRotation(layout, constants);
    if (layout.positionKind == FrameBoneLayout::FRAME)
        position = Lerp(FramePosition(layout, frameData), FramePosition(layout, nextFrame), fraction);
    else if (layout.positionKind == FrameBoneLayout::CONSTANT)
        position = FramePosition(layout, constants);
    AdvancePastBone(flags, frameData, constants);
}

// ---- Span keys --------------------------------------------------------------------------

namespace {

// One bone's span keys: positions and rotations, either may be absent.
struct SpanKeys
{
    const uint8_t* positions = nullptr;
    const uint8_t* rotations = nullptr;
    bool rotations64 = false;

    Vec3 Position(int key) const { return LoadVec48(positions + 6 * key); }
    Quat Rotation(int key) const
    {
        return rotations64 ? LoadAt<Quat64>(rotations, 8 * int64_t(key)).ToQuat()
                           : LoadAt<Quat32>(rotations, 4 * int64_t(key)).ToQuat();
    }
};

// Takes one bone's keys off the front of data and moves data past them. All position keys come
// first, then all rotation keys: 4 keys with positions and 32-bit rotations take 24 + 16 = 40
// bytes. If both rotation flags are set, the 64-bit form is used.
SpanKeys ReadSpanKeys(int32_t boneFlags, int count, const uint8_t*& data)
{
    SpanKeys keys;
    if (boneFlags & BONE_FLAG_SPAN_POSITION)
    {
        keys.positions = data;
        data += 6 * count;
    }
    if (boneFlags & BONE_FLAG_SPAN_ROTATION64)
    {
        keys.rotations = data;
        keys.rotations64 = true;
        data += 8 * count;
    }
    else if (boneFlags & BONE_FLAG_SPAN_ROTATION32)
    {
        keys.rotations = data;
        data += 4 * count;
    }
    return keys;
}

// Key interval and position within it for a frame position.
struct SpanPlace
{
    int previous, key, next;
    float t;
};

// Needs at least two keys and a span length of 1 or more. With spans of 10 frames and 4 keys,
// frame 25 gives key 2, t 0.5, previous 1 and next 3; in the first span previous is key 0 itself.
SpanPlace PlaceInSpans(float frame, int spanLength, int count)
{
    SpanPlace place;
    place.key = std::max(int(frame / float(spanLength)), 0);
    if (place.key < count - 1)
    {
        place.t = std::min(std::max((frame - float(spanLength) * float(place.key)) / float(spanLength), 0.0f), 1.0f);
    }
    else
    {
        // At or past the last key, the place is the end of the final interval, so next stays a
        // valid index and the pose holds the last key. With 4 keys, frame 30 gives key 2 and t 1.
        place.t = 1.0f;
        place.key = count - 2;
    }
    place.previous = std::max(place.key - 1, 0);
    place.next = std::min(place.key + 1, count - 1);
    return place;
}

// The key value at the place: key 0 alone, or the spline through the keys
// around it.
template <class Value, class KeyReader, class Spline>
Value SpanValue(int count, const SpanPlace& place, KeyReader key, Spline spline)
{
    // A lone key has no interval to interpolate over, and the place passed along with it is only a
    // filler.
    if (count == 1)
        return key(0);
    Value out;
    spline(key(place.previous), key(place.key), key(place.next), place.t, out);
    return out;
}

// Kinds without keys keep their present pose. A single key goes through the weighted path even at
// weight 1, so the incoming position and rotation must already hold valid values.
void BlendSpanBone(const SpanKeys& keys, int count, const SpanPlace& place, float weight, Vec3& position,
                   Quat& rotation)
{
    // Several keys at full weight replace the pose; otherwise they blend in.
    const bool replace = count > 1 && weight == 1.0f;
    if (keys.positions)
    {
        const Vec3 fresh = SpanValue<Vec3>(count, place, [&keys](int key) { return keys.Position(key); },
                                           HermiteSplineVec3);
        position = replace ? fresh : WeighIn(position, fresh, weight);
    }
    if (keys.rotations)
    {
        const Quat fresh = SpanValue<Quat>(count, place, [&keys](int key) { return keys.Rotation(key); },
                                           HermiteSplineQuat);
        if (replace)
            rotation = fresh;
        else
            QuatBlend(rotation, fresh, weight, rotation);
    }
}

}  // namespace

// Blends an animation's span keys into the pose. Bones are numbered as in the animation's model
// and defaults must describe that model, because its flags fix the data layout; boneMap, when
// given, turns those numbers into model bones and needs boneCount entries.
void BlendSpanPose(const CStudioHdr* hdr, int boneCount, const int* boneMap, float frame, float weight,
                   const StudioBoneDefaultTable& defaults, const StudioAnimDesc& animation, Vec3* positions,
                   Quat* rotations, int boneMask)
{
    const int count = animation.m_SpanCount;
    const int spanLength = animation.m_SpanFrameCount;
    // Without keys or with spans shorter than a frame there is nothing to place.
    if (animation.m_SpanOffset == 0 || count < 1 || spanLength < 1)
        return;
    const uint8_t* data = BytesAt(reinterpret_cast<const uint8_t*>(&animation), animation.m_SpanOffset);
    const SpanPlace place = count > 1 ? PlaceInSpans(frame, spanLength, count) : SpanPlace{0, 0, 0, 0.0f};
    for (int bone = 0; bone < boneCount; ++bone)
    {
        // Read before the bone is tested, since this call is what moves data on. Skipping it for
        // an unwanted bone would make all later bones read the wrong keys.
        const SpanKeys keys = ReadSpanKeys(defaults.Flags(bone), count, data);
        const int target = boneMap ? boneMap[bone] : bone;
        if (target < 0 || target >= hdr->BoneCount() || !(hdr->BoneFlags(target) & boneMask))
            continue;
        BlendSpanBone(keys, count, place, weight, positions[target], rotations[target]);
    }
}

// ---- Local hierarchies --------------------------------------------------------------------

const StudioAnimValue* StudioLocalAnim::Stream(int16_t offset) const
{
    return offset > 0 ? reinterpret_cast<const StudioAnimValue*>(reinterpret_cast<const uint8_t*>(this) + offset)
                      : nullptr;
}

// Decodes the transform a bone has relative to its new parent. No default pose is added, so an
// axis without a stream is 0. Positions are interpolated linearly, rotations as quaternions.
void StudioLocalAnim::Decode(int frame, float fraction, Vec3& position, Quat& rotation) const
{
    float first[3], second[3], place[3];
    bool differ = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (fraction > kLocalInterpolateAbove)
        {
            float a, b;
            DecodeAnimValuePair(frame, Stream(m_PositionOffset[axis]), m_PositionScale[axis], a, b);
            place[axis] = a * (1.0f - fraction) + b * fraction;
            DecodeAnimValuePair(frame, Stream(m_RotationOffset[axis]), m_RotationScale[axis], first[axis],
                                second[axis]);
            // second is filled only on the interpolating path, and differ can become true only
            // there, so the blend after the loop never reads unset angles.
            differ = differ || first[axis] != second[axis];
        }
        else
        {
            DecodeAnimValue(frame, Stream(m_PositionOffset[axis]), m_PositionScale[axis], place[axis]);
            DecodeAnimValue(frame, Stream(m_RotationOffset[axis]), m_RotationScale[axis], first[axis]);
        }
    }
    position = Vec3(place[0], place[1], place[2]);
    rotation = QuatFromAngleTriple(first);
    if (differ)
        QuatBlend(rotation, QuatFromAngleTriple(second), fraction, rotation);
}

namespace {

// How much of the record's re-parenting applies at the cycle; false outside
// its range. A range past 1 wraps around to the start of the cycle.
bool LocalHierarchyWeight(const StudioLocalHierarchy& record, float cycle, float& weight)
{
    weight = 1.0f;
    // A plateau at least a whole cycle long applies everywhere, so the start and end are not
    // looked at.
    if (record.m_Tail - record.m_Peak >= 1.0f)
        return true;
    float c = cycle;
    // A range from 0.9 to 1.2 runs over the end of the cycle: cycle 0.1 is tried as 1.1 and lies
    // inside, while 0.5 becomes 1.5 and is turned down by the end test.
    if (c < record.m_Start)
    {
        if (record.m_End <= 1.0f)
            return false;
        c += 1.0f;
        if (record.m_Start > c)
            return false;
    }
    // The end itself is outside the range, and the negated comparison turns down a NaN cycle as
    // well.
    if (!(c < record.m_End))
        return false;
    float edge;
    // The comparisons with start and end keep a ramp of no length from dividing by zero; such an
    // edge switches straight to full weight.
    if (c < record.m_Peak && record.m_Peak != record.m_Start)
        edge = (c - record.m_Start) / (record.m_Peak - record.m_Start);
    else if (c > record.m_Tail && record.m_Tail != record.m_End)
        edge = (record.m_End - c) / (record.m_End - record.m_Tail);
    else
        return true;
    // Smooths the linear ramp so it starts and ends with zero slope. With a start of 0.2 and a
    // peak of 0.4, cycle 0.25 gives edge 0.25 and weight 0.1875 - 0.03125 = 0.15625.
    weight = 3.0f * edge * edge - 2.0f * edge * edge * edge;
    return true;
}

// The nearest bone both hang below, or -1; parents that are not earlier
// bones count as none, so the walk always ends.
int CommonAncestor(const CStudioHdr& hdr, int a, int b)
{
    while (a != b && a >= 0 && b >= 0)
    {
        // Moving the higher-numbered bone up is enough, because a parent has a lower number than
        // its child and so the lower bone cannot lie beneath the higher one.
        if (a > b)
            a = BoneParentForChain(hdr, a);
        else
            b = BoneParentForChain(hdr, b);
    }
    return a == b ? a : -1;
}

}  // namespace

// Moves a bone to where it would be if it hung from newParent, then writes that back relative to
// its real parent, so the skeleton itself does not change. Matrices and computed belong together:
// a matrix counts only while its bone is marked in the set.
void ApplyLocalHierarchy(const CStudioHdr* hdr, Matrix3x4* matrices, BoneSet256& computed, float cycle,
                         float fraction, Vec3* positions, Quat* rotations, const StudioLocalHierarchy& record,
                         int bone, int newParent, int frame)
{
    // Bones past the set's capacity could not be marked as computed, so they are left alone.
    const int boneCount = std::min(hdr->BoneCount(), kMaxBoneSetBones);
    if (bone < 0 || bone >= boneCount || newParent < 0 || newParent >= boneCount)
        return;
    float weight;
    if (!LocalHierarchyWeight(record, cycle, weight))
        return;
    // A bone cannot hang below itself or one of its own descendants.
    if (CommonAncestor(*hdr, bone, newParent) == bone)
        return;

    const StudioLocalAnim* localAnim = reinterpret_cast<const StudioLocalAnim*>(
        BytesAt(reinterpret_cast<const uint8_t*>(&record), record.m_LocalAnimOffset));
    Vec3 localPosition;
    Quat localRotation;
    // The record's streams start at its own first frame. An earlier frame gives a negative number,
    // which FindBlock reads as the first frame.
    localAnim->Decode(frame - record.m_FirstFrame, fraction, localPosition, localRotation);

    // Both chains are built from the model's root so that matrices kept in the
    // shared set stay in one frame whichever records built them.
    static const Matrix3x4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // Building the chain for bone also produces its parent's matrix, which is inverted further
    // down.
    BuildBoneChain(hdr, kIdentity, positions, rotations, bone, matrices, computed);
    BuildBoneChain(hdr, kIdentity, positions, rotations, newParent, matrices, computed);

    Matrix3x4 local, placed;
    Matrix3x4FromQuatAndOrigin(localRotation, localPosition, local);
    // placed is the bone in model space. Multiplying by the inverse of its parent's matrix brings
    // it back to the parent-relative form of the pose arrays; a root bone needs no such step.
    Matrix3x4Concat(matrices[newParent], local, placed);
    const int parent = BoneParentForChain(*hdr, bone);
    if (parent >= 0)
    {
        Matrix3x4 toParent, inParent;
        Matrix3x4InvertRigid(matrices[parent], toParent);
        Matrix3x4Concat(toParent, placed, inParent);
        placed = inParent;
    }

    Quat rotation;
    Vec3 position;
    Matrix3x4ToQuatAndOrigin(placed, rotation, position);
    if (weight == 1.0f)
    {
        rotations[bone] = rotation;
        positions[bone] = position;
    }
    else
    {
        // On the ramps the re-parented pose is mixed with the bone's current one, so the bone
        // eases in and out of the new parent instead of jumping.
        QuatSlerp(rotations[bone], rotation, weight, rotations[bone]);
        positions[bone] = Lerp(positions[bone], position, weight);
    }
    // The bone moved: matrices built from the old pose of it and its
    // descendants must not serve later records.
    computed.ClearAll();
}

// ---- Sampling an animation ----------------------------------------------------------------

namespace {

// One animation as a sampling call sees it: its record and model, where its
// bones land in the model, and which model bones the caller wants.
class AnimationSampler
{
public:
    // Keeps references and pointers to what it is given, so the sampler must not outlive the call
    // that made it. A null boneMap means the animation comes from the model itself.
    AnimationSampler(const CStudioHdr& hdr, const StudioSequenceDesc& sequenceDesc, int sequence, int boneMask,
                     StudioAnimDesc* animation, const StudioModelHeader* animationModel,
                     const CUtlDynArray<int>* boneMap)
        : m_Hdr(hdr),
          m_SequenceDesc(sequenceDesc),
          m_Sequence(sequence),
          m_BoneMask(boneMask),
          m_pAnimation(animation),
          m_AnimationBones(animationModel),
          m_SequenceBones(hdr.SequenceGroupHeader(sequence)),
          m_pBoneMap(boneMap)
    {
    }

    void Sample(Vec3* positions, Quat* rotations, float cycle, bool countWalkedBones) const;

private:
    bool IsDelta() const { return (m_pAnimation->m_Flags & StudioAnimDesc::DELTA) != 0; }
    // The model bone that animation bone j drives, or -1.
    int ModelBone(int animationBone) const;
    int MappedBoneCount() const;
    bool Wanted(int modelBone) const;
    int SetWantedDefaults(Vec3* positions, Quat* rotations) const;
    void SampleFrameRecords(const uint8_t* data, int frame, float fraction, Vec3* positions, Quat* rotations) const;
    void SampleChain(const uint8_t* data, int frame, float fraction, Vec3* positions, Quat* rotations) const;
    void BlendSpans(float frame, float weight, Vec3* positions, Quat* rotations) const;
    void ApplyLocalHierarchies(float cycle, float fraction, int frame, Vec3* positions, Quat* rotations) const;
    void MakeRotationsUnit(Quat* rotations) const;

    const CStudioHdr& m_Hdr;
    const StudioSequenceDesc& m_SequenceDesc;
    int m_Sequence;
    int m_BoneMask;
    StudioAnimDesc* m_pAnimation;
    // Indexed by animation bone and used for decoding, since scales, base angles and data layout
    // belong to the model that holds the animation.
    StudioBoneDefaultTable m_AnimationBones;
    // Indexed by the sequence group's bones and used for the starting pose; its numbering can
    // differ from that of m_AnimationBones.
    StudioBoneDefaultTable m_SequenceBones;
    const CUtlDynArray<int>* m_pBoneMap;  // null: animation bones are model bones
};

int AnimationSampler::ModelBone(int animationBone) const
{
    if (!m_pBoneMap)
        return animationBone;
    // A bone beyond the map is treated as driving nothing, and Wanted turns down the resulting -1.
    return m_pBoneMap->IsValidIndex(animationBone) ? (*m_pBoneMap)[animationBone] : -1;
}

int AnimationSampler::MappedBoneCount() const
{
    const int count = m_AnimationBones.BoneCount();
    // Limited to the map's length because BlendSpanPose indexes the raw map array without a check
    // of its own.
    return m_pBoneMap ? std::min(count, m_pBoneMap->Count()) : count;
}

// A bone is wanted when the caller's mask includes it and the sequence gives it a weight above 0.
// The range is tested first, so ModelBone's -1 can be passed in directly.
bool AnimationSampler::Wanted(int modelBone) const
{
    if (modelBone < 0 || modelBone >= m_Hdr.BoneCount() || !(m_Hdr.BoneFlags(modelBone) & m_BoneMask))
        return false;
    const int sequenceBone = m_Hdr.SequenceModelBoneToGroup(m_Sequence, modelBone);
    return sequenceBone >= 0 && m_SequenceDesc.BoneWeight(sequenceBone) > 0.0f;
}

// Every wanted bone starts from its sequence model's default pose (identity
// for a delta animation), so a kind the data does not carry keeps it. Answers
// how many bones are wanted.
int AnimationSampler::SetWantedDefaults(Vec3* positions, Quat* rotations) const
{
    int wanted = 0;
    for (int bone = 0; bone < m_Hdr.BoneCount(); ++bone)
    {
        if (!Wanted(bone))
            continue;
        ++wanted;
        if (IsDelta())
        {
            positions[bone] = Vec3(0.0f, 0.0f, 0.0f);
            rotations[bone] = IdentityQuat();
            continue;
        }
        // The defaults are numbered by sequence bone, not model bone. Wanted has already made sure
        // that this mapping is not negative.
        const StudioBoneDefaults defaults = m_SequenceBones.Bone(m_Hdr.SequenceModelBoneToGroup(m_Sequence, bone));
        positions[bone] = defaults.m_Position;
        rotations[bone] = defaults.m_Rotation;
    }
    return wanted;
}

// Walks the bones in storage order with two cursors, one in the frame's area and one in the
// constants. Parts a bone does not carry keep the pose from SetWantedDefaults.
void AnimationSampler::SampleFrameRecords(const uint8_t* data, int frame, float fraction, Vec3* positions,
                                          Quat* rotations) const
{
    const StudioFrameAnim* block = reinterpret_cast<const StudioFrameAnim*>(data);
    const int frameLength = LoadAt<int32_t>(block, 8);
    const uint8_t* frameData = block->Frame(frame);
    const uint8_t* constants = block->Constants();
    int animated = 0;
    for (int bone = 0; bone < m_AnimationBones.BoneCount(); ++bone)
    {
        const uint8_t flags = block->BoneFlags()[bone];
        const int target = ModelBone(bone);
        if (!Wanted(target))
        {
            AdvancePastBone(flags, frameData, constants);
            continue;
        }
        ++animated;
        // A zero fraction must take the single-frame path: it is what the last frame gives, and no
        // frame follows there to blend with.
        if (fraction > 0.0f)
            DecodeFrameBoneBlended(flags, frameData, constants, frameLength, fraction, positions[target],
                                   rotations[target]);
        else
            DecodeFrameBone(flags, frameData, constants, positions[target], rotations[target]);
    }
    m_Hdr.CountAnimatedBones(animated);
}

void AnimationSampler::SampleChain(const uint8_t* data, int frame, float fraction, Vec3* positions,
                                   Quat* rotations) const
{
    // A chain holds at most one record per bone; the cap stops looping data.
    const StudioBoneAnim* record = reinterpret_cast<const StudioBoneAnim*>(data);
    int animated = 0;
    // Unlike frame records, each chain record names its own bone and links to the next, so
    // unwanted ones can be skipped without any cursor to keep in step.
    for (int records = 0; record && records < 256; ++records, record = record->Next())
    {
        const int bone = LoadAt<uint8_t>(record, 0);
        if (bone == StudioBoneAnim::END_OF_CHAIN)
            break;
        // Records of bones the model does not have are skipped.
        const int target = bone < m_AnimationBones.BoneCount() ? ModelBone(bone) : -1;
        if (!Wanted(target))
            continue;
        // Looked up by the animation's own bone number, since the record's values are scaled by
        // and offset from that model's bone.
        const StudioBoneDefaults defaults = m_AnimationBones.Bone(bone);
        DecodeBoneRotation(frame, fraction, defaults, *record, rotations[target]);
        DecodeBonePosition(frame, fraction, defaults, *record, positions[target]);
        ++animated;
    }
    m_Hdr.CountAnimatedBones(animated);
}

void AnimationSampler::BlendSpans(float frame, float weight, Vec3* positions, Quat* rotations) const
{
    // Passes the position within the whole animation, not within a section, because the span keys
    // hang off the animation descriptor and run over its full length.
    BlendSpanPose(&m_Hdr, MappedBoneCount(), m_pBoneMap ? m_pBoneMap->Base() : nullptr, frame, weight,
                  m_AnimationBones, *m_pAnimation, positions, rotations, m_BoneMask);
}

void AnimationSampler::ApplyLocalHierarchies(float cycle, float fraction, int frame, Vec3* positions,
                                             Quat* rotations) const
{
    if (m_pAnimation->m_BoneLinkCount <= 0 || m_Hdr.BoneCount() > kMaxBoneSetBones)
        return;
    // The matrices are borrowed and have to go back on every path after this, so the loop below
    // uses continue rather than return. If none are available, the re-parenting is left out and
    // the pose stays as decoded.
    Matrix3x4* matrices = TakeBoneMatrices();
    if (!matrices)
        return;
    BoneSet256 computed;
    computed.ClearAll();
    for (int i = 0; i < m_pAnimation->m_BoneLinkCount; ++i)
    {
        const StudioLocalHierarchy* record = StudioAnimationBoneLink(m_pAnimation, i);
        if (!record)
            continue;
        const int bone = ModelBone(record->m_Bone);
        const int newParent = ModelBone(record->m_NewParent);
        if (bone < 0 || newParent < 0 || !(m_Hdr.BoneFlags(bone) & m_BoneMask) ||
            !(m_Hdr.BoneFlags(newParent) & m_BoneMask))
            continue;
        // Records are applied in stored order to the same pose, so a later one builds on bones
        // moved by an earlier one. frame counts from the animation's start, as each record
        // subtracts its own first frame.
        ApplyLocalHierarchy(&m_Hdr, matrices, computed, cycle, fraction, positions, rotations, *record, bone,
                            newParent, frame);
    }
    ReturnBoneMatrices(matrices);
}

void AnimationSampler::MakeRotationsUnit(Quat* rotations) const
{
    for (int bone = 0; bone < m_Hdr.BoneCount(); ++bone)
    {
        if (Wanted(bone))
            rotations[bone] = UnitRotation(rotations[bone]);
    }
}

// Runs the whole decode for one animation. Positions and rotations are indexed by model bone and
// need room for all of them; countWalkedBones affects only the statistics, not the pose.
void AnimationSampler::Sample(Vec3* positions, Quat* rotations, float cycle, bool countWalkedBones) const
{
    // The frame position stays within the stored frames, so neither a cycle
    // outside 0..1 nor a NaN reads past the data.
    const float lastFrame = float(std::max(m_pAnimation->m_FrameCount - 1, 0));
    // With 31 frames, cycle 0.25 gives 30 * 0.25 = 7.5, hence frame 7 and fraction 0.5. Cycle 1
    // gives frame 30 with fraction 0, and a single-frame animation stays at 0.
    float framePosition = lastFrame * cycle;
    if (!(framePosition > 0.0f))
        framePosition = 0.0f;
    framePosition = std::min(framePosition, lastFrame);
    const int frame = int(framePosition);
    const float fraction = framePosition - float(frame);

    // A separate copy, because the section lookup takes its address to make it relative to the
    // section, while the span keys and local hierarchies still need the position in the whole
    // animation.
    int sectionFrame = frame;
    float stallWeight = 0.0f;
    const uint8_t* data = StudioAnimationSectionData(m_pAnimation, &sectionFrame, &stallWeight);

    // Has to come before any decoding, as a decoder leaves missing parts as they are and the span
    // blend mixes with the present pose.
    const int wanted = SetWantedDefaults(positions, rotations);
    const bool frameRecords = (m_pAnimation->m_Flags & StudioAnimDesc::FRAME_RECORDS) != 0;
    m_Hdr.CountUsedBones(countWalkedBones && data && frameRecords ? m_AnimationBones.BoneCount() : wanted);
    if (!data)
    {
        // Without frame data the span keys stand in at full weight over the defaults. Local
        // hierarchies are not applied on this path.
        BlendSpans(framePosition, 1.0f, positions, rotations);
        MakeRotationsUnit(rotations);
        return;
    }
    if (frameRecords)
        SampleFrameRecords(data, sectionFrame, fraction, positions, rotations);
    else
        SampleChain(data, sectionFrame, fraction, positions, rotations);
    // A positive stall weight mixes the span keys over the pose just decoded, so the weight is the
    // share taken by the keys.
    if (stallWeight > 0.0f)
        BlendSpans(framePosition, stallWeight, positions, rotations);
    // Before the local hierarchies build matrices from them.
    MakeRotationsUnit(rotations);
    ApplyLocalHierarchies(cycle, fraction, frame, positions, rotations);
}

}  // namespace

void SampleAnimation(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc,
                     int sequence, int animation, float cycle, int boneMask)
{
    if (!hdr || !hdr->IsValid())
        return;
    if (const IncludeModelIndex* includes = hdr->IncludeIndex())
    {
        SampleIncludedAnimation(hdr, positions, rotations, sequenceDesc, sequence, animation, cycle, boneMask,
                                includes);
        return;
    }
    // Counted after the branch above, since SampleIncludedAnimation does its own counting and the
    // call would otherwise be counted twice.
    hdr->CountSampleCall();
    const AnimationSampler sampler(*hdr, sequenceDesc, sequence, boneMask, hdr->AnimationRecord(animation),
                                   hdr->Header(), nullptr);
    sampler.Sample(positions, rotations, cycle, true);
}

// Samples an animation that may be stored in another model. The sequence's animation number
// becomes a model-wide one, which leads to an entry, its group and that group's bone map. If any
// of these is missing, the pose arrays are left untouched.
void SampleIncludedAnimation(const CStudioHdr* hdr, Vec3* positions, Quat* rotations,
                             const StudioSequenceDesc& sequenceDesc, int sequence, int animation, float cycle,
                             int boneMask, const IncludeModelIndex* includes)
{
    if (!hdr || !hdr->IsValid() || !includes)
        return;
    hdr->CountSampleCall();
    const int modelAnimation = hdr->SequenceAnimationToModel(sequence, animation);
    const IncludeModelEntry* entry =
        includes->m_Animations.IsValidIndex(modelAnimation) ? &includes->m_Animations[modelAnimation] : nullptr;
    const IncludeGroup* group =
        entry && includes->m_Groups.IsValidIndex(entry->m_Group) ? &includes->m_Groups[entry->m_Group] : nullptr;
    StudioModelHeader* animationModel = hdr->AnimationGroupHeader(modelAnimation);
    StudioAnimDesc* record = hdr->AnimationRecord(modelAnimation);
    if (!group || !animationModel || !record)
        return;
    const AnimationSampler sampler(*hdr, sequenceDesc, sequence, boneMask, record, animationModel,
                                   &group->m_GroupBoneToModel);
    sampler.Sample(positions, rotations, cycle, false);
}

// ---- One bone at a whole frame ----------------------------------------------------------------

void SampleBoneTransformAtFrame(const CStudioHdr* hdr, int sequence, int frame, int bone, Matrix3x4& out)
{
    Matrix3x4FromQuatAndOrigin(IdentityQuat(), Vec3(0.0f, 0.0f, 0.0f), out);
    if (!hdr || !hdr->IsValid() || bone < 0 || bone >= hdr->BoneCount())
        return;
    const StudioSequenceDesc* sequenceDesc = hdr->VirtualModelSequenceDesc(sequence);
    // A sequence without a grid cell names animation 0.
    const SequenceBlendGrid grid = ReadSequenceBlendGrid(sequenceDesc);
    const int firstAnimation = grid.columns >= 1 && grid.rows >= 1 ? SequenceGridEntry(sequenceDesc, 0, 0) : 0;
    const int animation = hdr->SequenceAnimationToModel(sequence, firstAnimation);
    StudioAnimDesc* record = hdr->AnimationRecord(animation);
    const StudioModelHeader* animationModel = hdr->AnimationGroupHeader(animation);
    if (!record || !animationModel)
        return;
    const bool delta = (record->m_Flags & StudioAnimDesc::DELTA) != 0;
    const StudioBoneDefaultTable animationBones(animationModel);

    // The animation bone that drives the model bone.
    int animationBone = -1;
    // The mapping runs from animation bone to model bone, so the reverse is found by searching;
    // the first match wins. With no match the index stays -1 and the defaults become an identity
    // bone.
    for (int b = 0; b < animationBones.BoneCount() && animationBone < 0; ++b)
        if (hdr->AnimationBoneToModel(animation, b) == bone)
            animationBone = b;
    const StudioBoneDefaults defaults = animationBones.Bone(animationBone);
    Vec3 position = delta ? Vec3(0.0f, 0.0f, 0.0f) : defaults.m_Position;
    Quat rotation = delta ? IdentityQuat() : defaults.m_Rotation;

    const int sequenceBone = hdr->SequenceModelBoneToGroup(sequence, bone);
    const bool weighted = sequenceBone >= 0 && sequenceDesc->BoneWeight(sequenceBone) > 0.0f;
    int sectionFrame = std::max(frame, 0);
    // May change sectionFrame to count from the start of the section that data points to, so the
    // decoders below must use it instead of frame.
    const uint8_t* data = StudioAnimationData(record, &sectionFrame);
    if (data && weighted && animationBone >= 0 && !(record->m_Flags & StudioAnimDesc::FRAME_RECORDS))
    {
        const StudioBoneAnim* chain = reinterpret_cast<const StudioBoneAnim*>(data);
        for (int records = 0; chain && records < 256; ++records, chain = chain->Next())
        {
            const int chainBone = LoadAt<uint8_t>(chain, 0);
            if (chainBone == StudioBoneAnim::END_OF_CHAIN)
                break;
            if (chainBone != animationBone)
                continue;
            // A fraction of 0 selects the single-frame path in both decoders, so the following
            // frame is not read.
            DecodeBoneRotation(sectionFrame, 0.0f, defaults, *chain, rotation);
            DecodeBonePosition(sectionFrame, 0.0f, defaults, *chain, position);
            break;
        }
    }
    Matrix3x4FromQuatAndOrigin(rotation, position, out);
}

// ---- Twist bones -----------------------------------------------------------------------------

namespace {

// The square of 1.1920929e-6, since it is compared with a squared length.
constexpr float kShortestTwistDistanceSqr = 1.4210855e-12f;
constexpr float kParallelLimit = 1.1920929e-6f;
constexpr float kSameDirection = 0.001f;

void CopyRotations(Quat* out, int count, const Quat* base)
{
    for (int i = 0; i < count; ++i)
        out[i] = base[i];
}

Vec3 Normalised(Vec3 v)
{
    NormalizeVec3(v);
    return v;
}

bool NearlySame(const Vec3& a, const Vec3& b)
{
    return fabsf(a.x - b.x) <= kSameDirection && fabsf(a.y - b.y) <= kSameDirection &&
           fabsf(a.z - b.z) <= kSameDirection;
}

}  // namespace

// Measures how far the twist axis turns about the line to the control bone and gives each output
// bone a weighted share of that angle on top of its base rotation. Where the angle cannot be
// measured, the base rotations are copied unchanged. twistAxis is expected to be of unit length,
// as the parallel test relies on it.
void SolveTwistRotations(Quat* out, int count, bool inverse, const Vec3& twistAxis, const Quat& parentRotation,
                         const Matrix3x4& control, const Quat& referenceRotation, const float* weights,
                         const Quat* baseRotations)
{
    Quat controlRotation;
    Vec3 direction;
    Matrix3x4ToQuatAndOrigin(control, controlRotation, direction);
    // With the control at the origin there is no line to twist about, and normalising the offset
    // would have no meaning.
    if (Vec3LengthSqr(direction) < kShortestTwistDistanceSqr)
        return CopyRotations(out, count, baseRotations);
    NormalizeVec3(direction);

    Quat turned;
    Vec3 p;
    if (inverse)
    {
        QuatMultiply(referenceRotation, parentRotation, turned);
        p = direction;
    }
    else
    {
        QuatMultiply(referenceRotation, controlRotation, turned);
        QuatRotateVec3(direction, referenceRotation, p);
    }
    Vec3 v;
    QuatRotateVec3(twistAxis, turned, v);

    // Both axes are about to be projected onto the plane perpendicular to p. One that is nearly
    // parallel to p would leave a projection close to zero, with no direction to measure an angle
    // from.
    const float h = Vec3Dot(twistAxis, p);
    if (1.0f - fabsf(h) < kParallelLimit || 1.0f - fabsf(Vec3Dot(v, p)) < kParallelLimit)
        return CopyRotations(out, count, baseRotations);

    // Subtracting the part along p leaves the part in the plane, so the angle between a and b is
    // pure twist about p, without any swing.
    const Vec3 a = Normalised(twistAxis - p * h);
    const Vec3 b = Normalised(v - p * Vec3Dot(p, v));
    // Equal directions mean no twist, and their cross product below would be too short to
    // normalise.
    if (NearlySame(a, b))
        return CopyRotations(out, count, baseRotations);

    Vec3 normal;
    Vec3Cross(a, b, normal);
    NormalizeVec3(normal);
    // Rounding can push the dot product of two unit vectors just past 1, where acosf returns NaN.
    float angle = acosf(std::min(std::max(Vec3Dot(a, b), -1.0f), 1.0f));
    // acosf gives only the size of the angle. Both vectors lie in the plane perpendicular to p, so
    // their cross product points along p or against it, and that supplies the sign.
    if (Vec3Dot(normal, p) < 0.0f)
        angle = -angle;
    Quat twist;
    QuatFromAxisAngle(direction, angle * kRadiansToDegrees, twist);
    for (int i = 0; i < count; ++i)
    {
        Quat scaled;
        // In the inverse case the share is measured back from full twist: weight 1 leaves the base
        // rotation alone, 0.25 applies -0.75 of the twist and 0 undoes all of it. Otherwise weight
        // 0.25 applies a quarter forward.
        QuatScale(twist, inverse ? weights[i] - 1.0f : weights[i], scaled);
        QuatMultiply(scaled, baseRotations[i], out[i]);
    }
}
