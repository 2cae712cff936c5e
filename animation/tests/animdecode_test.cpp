// Decoding stored animation data: the packed number forms from hand-made bit
// patterns, run-length streams, and sampling small built models.
#include "animation/animdecode.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "animation/bonepools.h"
#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;

void ExpectQuatNear(const Quat& actual, const Quat& expected, float tolerance, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void ExpectQuatEq(const Quat& actual, const Quat& expected, const char* what = "")
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
}

Quat TurnZRadians(float radians)
{
    return Quat(0, 0, sinf(radians / 2), cosf(radians / 2));
}

// ---- Packed numbers ------------------------------------------------------------------

float Half(uint16_t bits)
{
    return Vec48{{bits, 0, 0}}.ToVec3().x;
}

TEST(PackedNumberTest, HalvesConvertExactlyExceptInfinityAndNaN)
{
    const struct
    {
        uint16_t bits;
        float value;
    } cases[] = {
        {0x3C00, 1.0f},          {0xC000, -2.0f},          {0x3555, 0.333251953125f}, {0x0001, 5.9604645e-8f},
        {0x03FF, 6.0975552e-5f}, {0x8001, -5.9604645e-8f}, {0x0400, 6.1035156e-5f},   {0x7BFF, 65504.0f},
        {0x7C00, 65504.0f},      {0xFC00, -65504.0f},      {0x7E00, 0.0f},            {0xFE01, 0.0f},
        {0x0000, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Half(c.bits), c.value) << std::hex << c.bits;
    const Vec48 v{{0x3C00, 0x7C00, 0x7E00}};
    const Vec3 decoded = v.ToVec3();
    EXPECT_EQ(decoded.x, 1.0f);
    EXPECT_EQ(decoded.y, 65504.0f);
    EXPECT_EQ(decoded.z, 0.0f);
    EXPECT_EQ(Half(HalfBits(-0.375f)), -0.375f);
    EXPECT_EQ(Half(HalfBits(1.0f / 65536.0f)), 1.0f / 65536.0f);
}

TEST(PackedNumberTest, Quat48RebuildsWWithItsSign)
{
    const float x = 16384.0f / 32768.5f;
    const float z = -8192.0f / 16384.5f;
    const float w = sqrtf(1.0f - x * x - z * z);
    ExpectQuatEq(Quat48{{49152, 32768, 8192}}.ToQuat(), Quat(x, 0, z, w), "positive w");
    ExpectQuatEq(Quat48{{49152, 32768, 0x8000 | 8192}}.ToQuat(), Quat(x, 0, z, -w), "negative w");
    ExpectQuatEq(Quat48{{32768, 32768, 16384}}.ToQuat(), Quat(0, 0, 0, 1), "identity");
    // Words beyond the unit sphere give w = 0, not a NaN.
    const Quat beyond = Quat48{{65535, 65535, 32767}}.ToQuat();
    EXPECT_EQ(beyond.w, 0.0f);
}

TEST(PackedNumberTest, SmallestThreePlaceEachComponentByIndex)
{
    // a = 0.5, b = 0, c = -0.5 in every case; the rebuilt component is sqrt(0.5).
    const float rebuilt = sqrtf(0.5f);
    for (int index = 0; index < 4; ++index)
    {
        for (int negative = 0; negative < 2; ++negative)
        {
            const uint16_t w0 = uint16_t(27968 | ((index >> 1) << 15));
            const uint16_t w1 = uint16_t(16384 | ((index & 1) << 15));
            const uint16_t w2 = uint16_t(4800 | (negative << 15));
            const Quat q = Quat48S{{w0, w1, w2}}.ToQuat();
            EXPECT_EQ(q[index], 0.5f) << index;
            EXPECT_EQ(q[(index + 1) % 4], 0.0f) << index;
            EXPECT_EQ(q[(index + 2) % 4], -0.5f) << index;
            EXPECT_EQ(q[(index + 3) % 4], negative ? -rebuilt : rebuilt) << index;
        }
    }
}

TEST(PackedNumberTest, Quat64AndQuat32UnpackTheirBitFields)
{
    const uint64_t x = 1048576 + 524288, y = 1048576, z = 1048576 - 262144;
    const float fx = 524288.0f / 1048576.5f, fz = -262144.0f / 1048576.5f;
    const float w64 = sqrtf(1.0f - fx * fx - fz * fz);
    ExpectQuatEq(Quat64{x | (y << 21) | (z << 42)}.ToQuat(), Quat(fx, 0, fz, w64), "64-bit");
    ExpectQuatEq(Quat64{x | (y << 21) | (z << 42) | (uint64_t(1) << 63)}.ToQuat(), Quat(fx, 0, fz, -w64),
                 "64-bit, negative w");

    const uint32_t qx = 1024 + 512, qy = 512, qz = 512 - 256;
    const float w32 = sqrtf(0.5f);
    ExpectQuatEq(Quat32{qx | (qy << 11) | (qz << 21)}.ToQuat(), Quat(0.5f, 0, -0.5f, w32), "32-bit");
    ExpectQuatEq(Quat32{qx | (qy << 11) | (qz << 21) | 0x80000000u}.ToQuat(), Quat(0.5f, 0, -0.5f, -w32),
                 "32-bit, negative w");
}

// ---- Run-length streams ------------------------------------------------------------------

const StudioAnimValue* AsStream(const std::vector<uint16_t>& entries)
{
    return reinterpret_cast<const StudioAnimValue*>(entries.data());
}

TEST(AnimStreamTest, SingleAndPairFormsWalkTheBlocks)
{
    // Frames 0-2: 10, 20, 20; frames 3-4: 30, 30; nothing after.
    const std::vector<uint16_t> stream = AnimStream({{3, {10, 20}}, {2, {30}}});
    const struct
    {
        int frame;
        float single, a, b;
    } cases[] = {
        {0, 5, 5, 10},    // inside the stored values
        {1, 10, 10, 10},  // the last stored value, next frame repeats it
        {2, 10, 10, 15},  // the block's last frame: B is the next block's first value
        {3, 15, 15, 15},
        {4, 15, 15, 15},  // the stream's last frame keeps its value
        {5, 0, 0, 0},     // beyond the end
        {-1, 5, 5, 10},   // before the start reads frame 0
    };
    for (const auto& c : cases)
    {
        float single, a, b;
        DecodeAnimValue(c.frame, AsStream(stream), 0.5f, single);
        DecodeAnimValuePair(c.frame, AsStream(stream), 0.5f, a, b);
        EXPECT_EQ(single, c.single) << c.frame;
        EXPECT_EQ(a, c.a) << c.frame;
        EXPECT_EQ(b, c.b) << c.frame;
    }

    // Stored values running to the block's end take B from the next block.
    const std::vector<uint16_t> full = AnimStream({{2, {1, 2}}, {1, {5}}});
    float a, b;
    DecodeAnimValuePair(1, AsStream(full), 1.0f, a, b);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 5.0f);

    DecodeAnimValue(3, nullptr, 1.0f, a);
    EXPECT_EQ(a, 0.0f);
    DecodeAnimValuePair(3, nullptr, 1.0f, a, b);
    EXPECT_EQ(a + b, 0.0f);
}

TEST(AnimStreamTest, PairFormGivesAOneFrameFirstBlockForEveryFrame)
{
    const std::vector<uint16_t> stream = AnimStream({{1, {7}}, {3, {9}}});
    for (int frame = 0; frame < 6; ++frame)
    {
        float a, b;
        DecodeAnimValuePair(frame, AsStream(stream), 2.0f, a, b);
        EXPECT_EQ(a, 14.0f) << frame;
        EXPECT_EQ(b, 14.0f) << frame;
    }
    float single;
    DecodeAnimValue(2, AsStream(stream), 2.0f, single);
    EXPECT_EQ(single, 18.0f);  // the single form walks on
}

// ---- Sampling built models -----------------------------------------------------------------

constexpr int kUsed = 0x100;

class AnimSampleTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
    }
    void TearDown() override
    {
        m_Hdr.reset();
        FreeAllScratchPools();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    // Three bones: a root at (1, 2, 3), a child at (0, 5, 0) turned 0.25 rad
    // about z by default, and a grandchild at (0, 0, 7).
    StudioModelBuilder ThreeBones() const
    {
        StudioModelBuilder builder("sampled");
        builder.Bone(-1, kUsed).BonePose(Vec3(1, 2, 3), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
        builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
        builder.Bone(0, kUsed).BonePose(Vec3(0, 5, 0), TurnZRadians(0.25f), RadianAngles(0, 0, 0.25f));
        builder.BoneScales(Vec3(0.5f, 0.5f, 0.5f), Vec3(0.01f, 0.01f, 0.01f));
        builder.Bone(1, kUsed).BonePose(Vec3(0, 0, 7), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
        builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
        builder.Sequence().SequenceBoneWeights({1, 1, 1});
        return builder;
    }

    void Bind(StudioModelBuilder& builder)
    {
        m_Model = builder.Build();
        m_Hdr = std::make_unique<CStudioHdr>(m_Model->Header(), nullptr);
    }

    void Sample(int animation, float cycle, int mask = kUsed)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_Positions[i] = Vec3(-9, -9, -9);
            m_Rotations[i] = Quat(-9, -9, -9, -9);
        }
        SampleAnimation(m_Hdr.get(), m_Positions, m_Rotations, *m_Hdr->VirtualModelSequenceDesc(0), 0, animation,
                        cycle, mask);
    }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioModelData> m_Model;
    std::unique_ptr<CStudioHdr> m_Hdr;
    Vec3 m_Positions[3];
    alignas(16) Quat m_Rotations[3];
};

// Bone 0: raw rotation and position; bone 1: a yaw stream 0, 100, 200 (x 0.01
// rad) and an x position stream 0, 10, 20 (x 0.5); bone 2: no record.
std::vector<uint8_t> ChainData(int extraFlags)
{
    BoneAnimDef root;
    root.bone = 0;
    root.flags = 0x02 | 0x01 | extraFlags;
    AppendWords(root.raw, {32768, 32768, 16384});  // identity
    AppendHalves(root.raw, Vec3(4, 0.5f, -8));
    BoneAnimDef child;
    child.bone = 1;
    child.flags = 0x08 | 0x04 | extraFlags;
    child.rotation[2] = AnimStream({{3, {0, 100, 200}}});
    child.position[0] = AnimStream({{3, {0, 10, 20}}});
    return BoneChain({root, child});
}

AnimationDef ChainAnimation(int flags, int extraBoneFlags)
{
    AnimationDef animation;
    animation.frameCount = 3;
    animation.flags = flags;
    animation.data = ChainData(extraBoneFlags);
    return animation;
}

TEST_F(AnimSampleTest, ChainAnimationDecodesStreamsOnTopOfTheDefaults)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(0, 0));
    Bind(builder);

    Sample(0, 0.25f);  // frame 0.5: halfway between frames 0 and 1
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 1e-4f, "raw rotation");
    ExpectVecNear(m_Positions[0], Vec3(4, 0.5f, -8), 0, "raw position, no base");
    // Yaw 0.5 and 1.0 (plus the default 0.25) blended halfway: 0.75 + 0.25.
    Quat expected;
    QuatBlend(TurnZRadians(0.25f), TurnZRadians(1.25f), 0.5f, expected);
    ExpectQuatNear(m_Rotations[1], expected, 1e-5f, "streamed yaw");
    ExpectVecNear(m_Positions[1], Vec3(2.5f, 5, 0), 1e-6f, "streamed x on the default");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "no record: default");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 7), 0, "no record: default");

    Sample(0, 1.0f);  // the last frame, no interpolation
    ExpectQuatNear(m_Rotations[1], TurnZRadians(2.25f), 1e-5f, "last frame");
    ExpectVecNear(m_Positions[1], Vec3(10, 5, 0), 1e-6f, "last frame");
    EXPECT_EQ(m_Hdr->SampleCallCount(), 2);
    EXPECT_EQ(m_Hdr->AnimatedBoneCount(), 4);
    EXPECT_EQ(m_Hdr->UsedBoneCount(), 6);
}

TEST_F(AnimSampleTest, DeltaAnimationAddsNoBaseAndLeavesIdentityWithoutRecords)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(StudioAnimDesc::DELTA, 0x10));
    Bind(builder);

    Sample(0, 1.0f);
    ExpectQuatNear(m_Rotations[1], TurnZRadians(2.0f), 1e-5f, "streamed yaw alone");
    ExpectVecNear(m_Positions[1], Vec3(10, 0, 0), 1e-6f, "streamed x alone");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "no record: identity");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 0), 0, "no record: zero");
}

TEST_F(AnimSampleTest, UnwantedBonesKeepWhatTheyHeld)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(0, 0));
    Bind(builder);
    // Bone 1 weighs nothing in the sequence; the mask leaves out every bone
    // without the used bit.
    const uint8_t* sequence = static_cast<uint8_t*>(m_Model->Record(StudioModelData::SEQUENCE, 0));
    const size_t weights = size_t(sequence - m_Model->Bytes()) + size_t(m_Hdr->VirtualModelSequenceDesc(0)->m_BoneWeightOffset);
    m_Model->PutFloat(weights + 4, 0.0f);
    Sample(0, 0.5f);
    ExpectVecNear(m_Positions[1], Vec3(-9, -9, -9), 0, "weight 0");
    ExpectVecNear(m_Positions[0], Vec3(4, 0.5f, -8), 0, "weighted");

    Sample(0, 0.5f, 0x200);
    ExpectVecNear(m_Positions[0], Vec3(-9, -9, -9), 0, "outside the mask");
    EXPECT_EQ(m_Hdr->AnimatedBoneCount(), 1);
}

}  // namespace
