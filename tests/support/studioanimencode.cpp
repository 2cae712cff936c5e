/*
 * Turns plain descriptions of animation into the raw bytes a reader of the model format would see.
 * The functions append to a growing byte vector, reserve zeroed room for offsets, and patch an
 * offset in once the position of its target is known. An empty stream is left out and its offset
 * stays zero. Values are copied with memcpy, so they take the byte order of the machine the test
 * runs on.
 */
#include "tests/support/studioanimencode.h"

#include <math.h>
#include <string.h>

namespace studiotest {

namespace {

template <class T>
void AppendValue(std::vector<uint8_t>& bytes, const T& value)
{
    // The old size is the write position. The data pointer is taken after the resize, because
    // growing may move the storage.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    memcpy(bytes.data() + at, &value, sizeof(T));
}

template <class T>
void PutValue(std::vector<uint8_t>& bytes, size_t at, const T& value)
{
    // Overwrites in place and does not grow the vector, so the bytes at the position must have
    // been appended or reserved before.
    memcpy(bytes.data() + at, &value, sizeof(T));
}

// Appends through resize and memcpy: the optimiser misreads vector::insert
// after a fixed-size start as writing out of bounds.
void AppendBytes(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    const size_t at = bytes.size();
    bytes.resize(at + more.size());
    if (!more.empty())
        memcpy(bytes.data() + at, more.data(), more.size());
}

void AppendStream(std::vector<uint8_t>& bytes, const std::vector<uint16_t>& stream)
{
    for (uint16_t entry : stream)
        AppendValue(bytes, entry);
}

// Places three streams behind the record and writes their offsets, counted
// from the group of three offsets at groupAt.
void PlaceStreamGroup(std::vector<uint8_t>& bytes, size_t groupAt, const std::vector<uint16_t> (&streams)[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (streams[axis].empty())
            continue;
        // The offset has to be taken before the stream is appended, while the size still equals
        // the stream's start. With a group at 4 and its six bytes reserved, the first stream
        // starts at 10 and gets offset 6.
        PutValue(bytes, groupAt + 2 * size_t(axis), int16_t(bytes.size() - groupAt));
        AppendStream(bytes, streams[axis]);
    }
}

}  // namespace

std::vector<uint16_t> AnimStream(std::initializer_list<StreamBlock> blocks)
{
    std::vector<uint16_t> entries;
    for (const StreamBlock& block : blocks)
    {
        // The low byte holds the number of stored values and the high byte the frames covered: 2
        // values over 5 frames give 0x0502. More than 255 values would spill into the high byte.
        entries.push_back(uint16_t(block.values.size() | (size_t(block.total) << 8)));
        for (int16_t value : block.values)
            entries.push_back(uint16_t(value));
    }
    // Even an empty block list yields this one entry, so such a stream still gets an offset when
    // it is placed.
    entries.push_back(0);
    return entries;
}

std::vector<uint8_t> BoneChain(const std::vector<BoneAnimDef>& records)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const BoneAnimDef& record = records[i];
        const size_t start = bytes.size();
        bytes.push_back(uint8_t(record.bone));
        bytes.push_back(uint8_t(record.flags));
        // Holds the place of the distance to the next record; it stays zero in the last one.
        AppendValue(bytes, int16_t(0));
        AppendBytes(bytes, record.raw);
        const bool rotations = (record.flags & 0x08) != 0, positions = (record.flags & 0x04) != 0;
        // Both offset groups are reserved before a stream is written, so the position group
        // directly follows the rotation group. Streams whose flag bit is clear are ignored.
        const size_t rotationGroup = bytes.size();
        if (rotations)
            bytes.resize(bytes.size() + 6, 0);
        const size_t positionGroup = bytes.size();
        if (positions)
            bytes.resize(bytes.size() + 6, 0);
        if (rotations)
            PlaceStreamGroup(bytes, rotationGroup, record.rotation);
        if (positions)
            PlaceStreamGroup(bytes, positionGroup, record.position);
        // Raw data may have an odd length. Padding keeps the next record on an even offset: 4
        // header bytes and 7 raw bytes end at 12, not 11.
        if (bytes.size() % 2)
            bytes.push_back(0);
        if (i + 1 < records.size())
            PutValue(bytes, start + 2, int16_t(bytes.size() - start));
    }
    return bytes;
}

std::vector<uint8_t> FrameRecordBlock(const std::vector<uint8_t>& boneFlags, const std::vector<uint8_t>& constants,
                                      const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> bytes(24, 0);
    AppendBytes(bytes, boneFlags);
    const size_t constantsAt = bytes.size();
    AppendBytes(bytes, constants);
    const size_t firstFrameAt = bytes.size();
    for (const std::vector<uint8_t>& frame : frames)
        AppendBytes(bytes, frame);
    // Offsets count from the block's start and nothing is padded: 3 flag bytes and 8 constant
    // bytes put the constants at 27 and the first frame at 35. Header bytes 12 to 23 stay zero.
    PutValue(bytes, 0, int32_t(constantsAt));
    PutValue(bytes, 4, int32_t(firstFrameAt));
    PutValue(bytes, 8, int32_t(frames.empty() ? 0 : frames[0].size()));
    return bytes;
}

std::vector<uint8_t> LocalAnimRecord(const Vec3& positionScale, const Vec3& rotationScale,
                                     const std::vector<uint16_t> (&position)[3],
                                     const std::vector<uint16_t> (&rotation)[3])
{
    std::vector<uint8_t> bytes;
    AppendFloats(bytes, {positionScale.x, positionScale.y, positionScale.z, rotationScale.x, rotationScale.y,
                         rotationScale.z});
    // The six floats fill bytes 0 to 23; this adds three position offsets at 24 and three rotation
    // offsets at 30. Unlike in a bone chain, they count from the record's start.
    bytes.resize(36, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!position[axis].empty())
        {
            PutValue(bytes, 24 + 2 * size_t(axis), int16_t(bytes.size()));
            AppendStream(bytes, position[axis]);
        }
        if (!rotation[axis].empty())
        {
            PutValue(bytes, 30 + 2 * size_t(axis), int16_t(bytes.size()));
            AppendStream(bytes, rotation[axis]);
        }
    }
    return bytes;
}

uint16_t HalfBits(float value)
{
    const uint16_t sign = value < 0.0f || (value == 0.0f && signbit(value)) ? 0x8000 : 0;
    const float magnitude = fabsf(value);
    // Zero must leave early, since frexpf gives it exponent 0 and it would be encoded as a normal
    // number.
    if (magnitude == 0.0f)
        return sign;
    int exponent;
    const float mantissa = frexpf(magnitude, &exponent);  // magnitude = mantissa * 2^exponent, mantissa in [0.5, 1)
    if (exponent < -13)                                    // denormal: units of 2^-24
        return uint16_t(sign | uint16_t(ldexpf(magnitude, 24)));
    // 1.5 is 0.75 * 2^1, so the exponent field is 15 and the fraction 1536 - 1024 = 512, giving
    // 0x3E00. Magnitudes must stay below 65536, or the exponent field leaves its normal range.
    return uint16_t(sign | uint16_t((exponent + 14) << 10) | uint16_t(ldexpf(mantissa, 11) - 1024.0f));
}

void AppendWords(std::vector<uint8_t>& bytes, std::initializer_list<uint16_t> words)
{
    for (uint16_t word : words)
        AppendValue(bytes, word);
}

void AppendHalves(std::vector<uint8_t>& bytes, const Vec3& value)
{
    AppendWords(bytes, {HalfBits(value.x), HalfBits(value.y), HalfBits(value.z)});
}

void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values)
{
    for (float value : values)
        AppendValue(bytes, value);
}

void AppendQuat64(std::vector<uint8_t>& bytes, uint64_t bits)
{
    AppendValue(bytes, bits);
}

void AppendQuat32(std::vector<uint8_t>& bytes, uint32_t bits)
{
    AppendValue(bytes, bits);
}

}  // namespace studiotest
