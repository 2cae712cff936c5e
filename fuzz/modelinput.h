// The fuzz input as a source of numbers for model data built on the fly, the
// start the fuzzers over such a model share, the run-length value streams the
// model compiler packs animation into, the bone record chains made of them,
// and the headless game the model cache calls go to.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"
#include "standin/game/headlessgame.h"
#include "fuzz/fuzzsupport.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace fuzz {

// Hands out the input's bytes as numbers; zeros once it runs out.
class InputReader
{
public:
    InputReader(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}

    uint8_t Byte() { return m_Position < m_Size ? m_pData[m_Position++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Bits32() { return uint32_t(Word()) | (uint32_t(Word()) << 16); }
    // Any bit pattern, infinities and NaNs included.
    float AnyFloat()
    {
        const uint32_t bits = Bits32();
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Any finite bit pattern, huge values included; 0 in place of the rest.
    float AnyFiniteFloat()
    {
        const float value = AnyFloat();
        return isfinite(value) ? value : 0.0f;
    }
    // A finite value in [-range, range] in steps of range/128.
    float Small(float range) { return (float(Byte()) - 128.0f) / 128.0f * range; }
    // A value in [0, 1).
    float Unit() { return float(Byte()) / 256.0f; }
    bool Flag() { return (Byte() & 1) != 0; }
    // -1 up to count (one past the table).
    int Index(int count) { return int(Byte()) % (count + 2) - 1; }
    Vec3 Vector(float range) { return Vec3(Small(range), Small(range), Small(range)); }
    Quat Rotation() { return Quat(Small(1), Small(1), Small(1), Small(1)); }
    void Bytes(std::vector<uint8_t>& out, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back(Byte());
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Position = 0;
};

// A model of a few bones reads a few hundred bytes: larger inputs are not
// worth the time of one run.
constexpr size_t kMaxModelInputBytes = 1 << 16;

// One input of a fuzzer over a model built on the fly. The input, read as
// numbers, first gives the model 1 to maxBones bones, each with any parent
// (one of the model's, one just outside, or none), which addBone adds with
// whatever else it reads of the bone; then tryModel builds the model and
// tries it.
//   addBone(StudioModelBuilder&, InputReader&, int parent)
//   tryModel(StudioModelBuilder&, InputReader&, int bones)
template <typename AddBone, typename TryModel>
int RunModelInput(const uint8_t* data, size_t size, int maxBones, AddBone addBone, TryModel tryModel)
{
    if (!BeginInput(size, kMaxModelInputBytes))
        return 0;
    InputReader in(data, size);
    studiotest::StudioModelBuilder builder("fuzzed");
    const int bones = 1 + in.Byte() % maxBones;
    for (int bone = 0; bone < bones; ++bone)
        addBone(builder, in, in.Index(bones));
    tryModel(builder, in, bones);
    return 0;
}

// A run-length value stream of a few blocks (or none), each with up to three
// stored values covering up to five frames, ended by an empty block.
inline std::vector<uint16_t> ValueStream(InputReader& in)
{
    if (!in.Flag())
        return {};
    std::vector<uint16_t> entries;
    const int blocks = 1 + in.Byte() % 3;
    for (int block = 0; block < blocks; ++block)
    {
        const int valid = in.Byte() % 4;
        const int total = in.Byte() % 6;
        entries.push_back(uint16_t(valid | (total << 8)));
        for (int i = 0; i < valid; ++i)
            entries.push_back(in.Word());
    }
    entries.push_back(0);
    return entries;
}

// A chain of up to maxBones + 1 bone records naming any bone number: raw
// rotations and positions of any bits, or value streams on any axes.
inline std::vector<uint8_t> BoneChainData(InputReader& in, int maxBones)
{
    std::vector<studiotest::BoneAnimDef> records(in.Byte() % (maxBones + 2));
    for (studiotest::BoneAnimDef& record : records)
    {
        record.bone = in.Byte();
        record.flags = in.Byte() & 0x3F;
        // Raw values and streams do not share a record: both start the payload.
        if (record.flags & (0x01 | 0x02 | 0x20))
            record.flags &= ~(0x04 | 0x08);
        if (record.flags & 0x02)
            in.Bytes(record.raw, 6);
        if (record.flags & 0x20)
            in.Bytes(record.raw, 8);
        if (record.flags & 0x01)
            in.Bytes(record.raw, 6);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (record.flags & 0x08)
                record.rotation[axis] = ValueStream(in);
            if (record.flags & 0x04)
                record.position[axis] = ValueStream(in);
        }
    }
    if (records.empty())
    {
        records.resize(1);
        records[0].bone = 255;
    }
    return studiotest::BoneChain(records);
}

// Mostly a value in [-range, range]; one time in eight any three floats.
inline Vec3 AnyVector(InputReader& in, float range)
{
    return in.Byte() % 8 != 0 ? in.Vector(range) : Vec3(in.AnyFloat(), in.AnyFloat(), in.AnyFloat());
}

// A rotation (normalised) and translation now and then, else any twelve
// numbers, small or of any bits.
inline Matrix3x4 BoneMatrix(InputReader& in)
{
    Matrix3x4 m;
    if (in.Flag())
    {
        Quat rotation = in.Rotation();
        QuatNormalize(rotation);
        Matrix3x4FromQuatAndOrigin(rotation, in.Vector(64), m);
        return m;
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = in.Flag() ? in.Small(64) : in.AnyFloat();
    return m;
}

// A headless game bound for the whole run; each input should clear the model
// cache's record of calls, which would otherwise grow without bound.
inline standin::HeadlessGame& BoundGame()
{
    static standin::HeadlessGame* game = [] {
        auto* bound = new standin::HeadlessGame;
        bound->Bind();
        return bound;
    }();
    return *game;
}

inline bool IsFinite(const Vec3& v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

inline bool IsFinite(const Quat& q)
{
    return isfinite(q.x) && isfinite(q.y) && isfinite(q.z) && isfinite(q.w);
}

}  // namespace fuzz
