// Bone blending on a small built model: slerp, additive, world-space, blend
// and scale, and the four-wide forms against the scalar ones.
#include "animation/boneblend.h"

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/bonepools.h"
#include "animation/bonequat.h"
#include "animation/bonesetupvars.h"
#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using studiotest::SequenceSpec;
using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;

// Indices of the sequences in the order SetUp adds them to the model, so the two lists must change
// together. The same number picks the descriptor and is passed beside it to the blend calls.
enum { PLAIN, ADDITIVE, ADDITIVE_POST, WORLD, COUNT };
// sqrt(1/2), the value of each non-zero component once a rotation with equal x and w is brought to
// unit length.
constexpr float kHalfSqrt2 = 0.70710678f;

// A quaternion holds the sine and cosine of half the angle, hence 360 and not 180 in the divisor:
// 90 degrees gives z = w = 0.7071.
Quat TurnZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(0, 0, sinf(half), cosf(half));
}

Quat TurnX(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(sinf(half), 0, 0, cosf(half));
}

// Sets the flags alone and leaves the rest of the spec at its defaults. The bone weights follow
// through SequenceBoneWeights, which applies to the sequence added last.
SequenceSpec Flags(int flags)
{
    SequenceSpec sequence;
    sequence.flags = flags;
    return sequence;
}

// Compares component by component without aligning signs, so q and -q count as different. The
// alignment tests depend on that; where the sign does not matter, the tests compare the absolute
// dot product with 1 instead. A tolerance of 0 demands equal values.
void ExpectQuatNear(const Quat& actual, const Quat& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Holds a chain of three bones and two poses. The blend calls write their result over pose 1
// (m_Rotations1, m_Positions1), so a test that needs a fresh start must refill those arrays
// between calls; pose 2 is only an input.
class BoneBlendTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
        // Bone 0 interpolates without sign alignment.
        m_Model = StudioModelBuilder("blended")
                      .Bone(-1, 0x1 | BONE_FLAG_FIXED_ALIGNMENT)
                      .Bone(0, 0x1)
                      .Bone(1, 0x1)
                      .Sequence(Flags(0))
                      .SequenceBoneWeights({1.0f, 0.5f, 0.0f})
                      .Sequence(Flags(StudioSequenceDesc::DELTA))
                      .SequenceBoneWeights({1.0f, 1.0f, 1.0f})
                      .Sequence(Flags(StudioSequenceDesc::DELTA | StudioSequenceDesc::POST_DELTA))
                      .SequenceBoneWeights({1.0f, 1.0f, 1.0f})
                      .Sequence(Flags(StudioSequenceDesc::WORLD_SPACE))
                      .SequenceBoneWeights({1.0f, 1.0f, 0.5f})
                      .Build();
        m_Hdr = std::make_unique<CStudioHdr>(m_Model->Header(), nullptr);
        // Each pose moves along its own axis, so a position shows the mix directly: a share t of
        // pose 2 gives (4 - 4t, 8t, 0), for example (3, 2, 0) at t = 0.25. The turn goes from 0 to
        // 90 degrees about z.
        for (int i = 0; i < 3; ++i)
        {
            m_Rotations1[i] = Quat(0, 0, 0, 1);
            m_Positions1[i] = Vec3(4, 0, 0);
            m_Rotations2[i] = TurnZ(90);
            m_Positions2[i] = Vec3(0, 8, 0);
        }
    }
    // Undoes SetUp in reverse: the header goes first, while the model bytes it was built on and
    // the bound game still exist, and the base fixture goes last.
    void TearDown() override
    {
        m_Hdr.reset();
        FreeAllScratchPools();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    const StudioSequenceDesc& Sequence(int index) { return *m_Hdr->VirtualModelSequenceDesc(index); }

    // Blends pose 2 into pose 1 with the sequence's own bone weights times the caller's weight.
    // The mask 0x1 is the flag each bone was built with, so no bone is left out by the mask.
    void Slerp(int sequence, float weight)
    {
        SlerpBones(m_Hdr.get(), m_Rotations1, m_Positions1, Sequence(sequence), sequence, m_Rotations2, m_Positions2,
                   weight, 0x1);
    }
    // The fraction is pose 2's share: 1 copies pose 2 and 0.25 keeps three quarters of pose 1.
    // PLAIN's bone weights (1, 0.5, 0) only decide which bones take part; they do not scale the
    // fraction.
    void Blend(float fraction)
    {
        BlendBones(m_Hdr.get(), m_Rotations1, m_Positions1, Sequence(PLAIN), PLAIN, m_Rotations2, m_Positions2,
                   fraction, 0x1);
    }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioModelData> m_Model;
    // Declared after m_Model, so even default destruction would drop the header before the model
    // it was built on.
    std::unique_ptr<CStudioHdr> m_Hdr;
    // Sixteen bytes is the width of four floats. The other rotation arrays handed to the four-wide
    // forms are aligned the same way.
    alignas(16) Quat m_Rotations1[3];
    alignas(16) Quat m_Rotations2[3];
    Vec3 m_Positions1[3];
    Vec3 m_Positions2[3];
};

TEST_F(BoneBlendTest, SlerpWeighsEachBoneBySequenceAndCaller)
{
    // Weight 0 must leave pose 1 untouched, which also lets the next call start from the poses of
    // SetUp.
    Slerp(PLAIN, 0.0f);
    ExpectQuatNear(m_Rotations1[0], Quat(0, 0, 0, 1), 0, "weight 0");

    Slerp(PLAIN, 0.5f);
    // Bone 1: half of half, a quarter of the way.
    ExpectQuatNear(m_Rotations1[1], TurnZ(22.5f), 1e-5f, "bone 1");
    ExpectVecNear(m_Positions1[1], Vec3(3, 2, 0), "bone 1");
    ExpectQuatNear(m_Rotations1[2], Quat(0, 0, 0, 1), 0, "bone 2 has no weight");

    // No refill is needed before this call: at full weight bone 0 ends at pose 2 wherever the last
    // blend left it.
    Slerp(PLAIN, 2.0f);  // clamped to 1
    ExpectQuatNear(m_Rotations1[0], TurnZ(90), 1e-5f, "bone 0 at weight 1");
    ExpectVecNear(m_Positions1[0], Vec3(0, 8, 0), "bone 0 at weight 1");
}

// The two turns are about different axes on purpose. Turns about one axis commute and would hide
// the order; here the two products differ in the sign of y, with each component 0.5 in size.
TEST_F(BoneBlendTest, AdditiveSequencesTurnBeforeOrAfterAndAddPositions)
{
    for (int i = 0; i < 3; ++i)
        m_Rotations1[i] = TurnX(90);
    Slerp(ADDITIVE, 0.0f);
    ExpectQuatNear(m_Rotations1[0], TurnX(90), 0, "weight 0");

    Quat before, after;
    QuatMultiply(TurnZ(90), TurnX(90), before);
    QuatMultiply(TurnX(90), TurnZ(90), after);
    Slerp(ADDITIVE, 1.0f);
    ExpectQuatNear(m_Rotations1[0], before, 1e-5f, "delta first");
    ExpectVecNear(m_Positions1[0], Vec3(4, 8, 0), "positions add");

    // The previous call wrote its product over pose 1, so the turns are set again before the other
    // order is tried.
    for (int i = 0; i < 3; ++i)
        m_Rotations1[i] = TurnX(90);
    Slerp(ADDITIVE_POST, 1.0f);
    ExpectQuatNear(m_Rotations1[0], after, 1e-5f, "delta after");
}

// The root is the same in both poses, bone 1 has weight 1 and bone 2 has weight 0.5, so one call
// covers a full copy and a half blend below a parent that has itself just changed.
TEST_F(BoneBlendTest, WorldSpaceBlendTurnsBonesInTheModelsFrame)
{
    m_Rotations2[0] = Quat(0, 0, 0, 1);
    m_Rotations2[1] = TurnX(30);
    m_Positions2[1] = Vec3(1, 1, 1);
    for (int i = 0; i < 3; ++i)
        m_Positions1[i] = m_Positions2[i] = Vec3(0, 0, 0);
    // Has to come after the loop, which zeroes the position of every bone in both poses.
    m_Positions2[1] = Vec3(1, 1, 1);
    m_Rotations2[2] = TurnZ(90);
    Slerp(WORLD, 1.0f);
    // Bone 1 and its parent weigh 1: pose 2's local values.
    ExpectQuatNear(m_Rotations1[1], TurnX(30), 1e-6f, "bone 1");
    ExpectVecNear(m_Positions1[1], Vec3(1, 1, 1), "bone 1");
    ExpectQuatNear(m_Rotations1[0], Quat(0, 0, 0, 1), 1e-5f, "root");
    // Bone 2 blends halfway in world space. Its parent was copied, not
    // blended, so it stands on the parent's pose-1 world frame, which now
    // holds the copied turn: locally a turn of 45 degrees about z.
    EXPECT_NEAR(fabsf(QuatDot(m_Rotations1[2], TurnZ(45))), 1.0f, 1e-5f);
    ExpectVecNear(m_Positions1[2], Vec3(0, 0, 0), "bone 2");
}

bool IsFinite(const Quat& q)
{
    return isfinite(q.x) && isfinite(q.y) && isfinite(q.z) && isfinite(q.w);
}

// A sequence's bone weights come from the model file: one far above 1 once
// blended past pose 2 (1.3e38 made the position NaN). Every weight above 1
// acts as 1, in each kind of blend and in the scalar and four-wide forms.
TEST_F(BoneBlendTest, SequenceBoneWeightsAbove1ActAs1)
{
    const int kinds[] = {0, StudioSequenceDesc::DELTA, StudioSequenceDesc::DELTA | StudioSequenceDesc::POST_DELTA,
                         StudioSequenceDesc::WORLD_SPACE};
    // Four bones, a chain: one group of four-wide lanes, parents weighing
    // too much as well.
    const std::vector<float> huge = {1.3e38f, INFINITY, 2.0f, 1.3e38f};
    StudioModelBuilder builder("overweight");
    for (int i = 0; i < 4; ++i)
        builder.Bone(i - 1, 0x1);
    // Each kind adds a pair of sequences, the overweight one at index 2 * kind and its twin with
    // weights of 1 at 2 * kind + 1. The lookup below relies on this order.
    for (const int flags : kinds)
    {
        builder.Sequence(Flags(flags)).SequenceBoneWeights(huge);
        builder.Sequence(Flags(flags)).SequenceBoneWeights({1, 1, 1, 1});
    }
    std::unique_ptr<StudioModelData> model = builder.Build();
    CStudioHdr hdr(model->Header(), nullptr);
    for (int kind = 0; kind < int(sizeof(kinds) / sizeof(kinds[0])); ++kind)
    {
        // Both functions take the same arguments, so one call expression serves the scalar and the
        // four-wide form.
        for (const bool fourWide : {false, true})
        {
            alignas(16) Quat rotations[2][4], target[4];
            Vec3 positions[2][4], targetPositions[4];
            for (int i = 0; i < 4; ++i)
            {
                // Row 0 is blended with the overweight sequence and row 1 with its twin, so both
                // must start from the same pose.
                rotations[0][i] = rotations[1][i] = TurnX(float(10 * i + 10));
                positions[0][i] = positions[1][i] = Vec3(float(i), 1, 0);
                target[i] = TurnZ(float(20 * i + 5));
                targetPositions[i] = Vec3(0, float(i), 1);
            }
            for (int weighting = 0; weighting < 2; ++weighting)
            {
                // The overweight run also passes a caller weight of 0.75. Bone 2 then gets 2.0 *
                // 0.75 = 1.5, which acts as 1; limiting the sequence weight before the
                // multiplication would give 0.75 and fail against the twin.
                const int sequence = 2 * kind + weighting;
                const StudioSequenceDesc& desc = *hdr.VirtualModelSequenceDesc(sequence);
                // Three quarters of a weight above 1 is still above 1.
                const float callerWeight = weighting == 0 ? 0.75f : 1.0f;
                (fourWide ? SlerpBonesSIMD : SlerpBones)(&hdr, rotations[weighting], positions[weighting], desc,
                                                         sequence, target, targetPositions, callerWeight, 0x1);
            }
            for (int i = 0; i < 4; ++i)
            {
                SCOPED_TRACE(testing::Message() << "kind " << kind << (fourWide ? ", four-wide" : ", scalar")
                                                << ", bone " << i);
                EXPECT_TRUE(IsFinite(rotations[0][i]));
                // The absolute dot product is 1 for the same rotation in either sign.
                EXPECT_NEAR(fabsf(QuatDot(rotations[0][i], rotations[1][i])), 1.0f, 1e-5f);
                ExpectVecNear(positions[0][i], positions[1][i], "as at weight 1");
            }
        }
    }
}

TEST_F(BoneBlendTest, BlendCopiesOnlyWeightedBonesAndMixesByFraction)
{
    // Bone 1 has a sequence weight of only 0.5 and is still copied whole and exactly, because the
    // weight merely selects the bone.
    Blend(1.0f);
    ExpectQuatNear(m_Rotations1[1], TurnZ(90), 0, "weighted bone copied");
    ExpectQuatNear(m_Rotations1[2], Quat(0, 0, 0, 1), 0, "unweighted bone kept");

    for (int i = 0; i < 3; ++i)
    {
        m_Rotations1[i] = Quat(0, 0, 0, 1);
        m_Positions1[i] = Vec3(4, 0, 0);
    }
    Blend(0.25f);
    ExpectVecNear(m_Positions1[1], Vec3(3, 2, 0), "75% pose 1");
    Quat expected;
    // Pose 2 comes first here, so 0.75 is pose 1's share, matching a fraction of 0.25 in Blend.
    QuatBlend(TurnZ(90), Quat(0, 0, 0, 1), 0.75f, expected);
    ExpectQuatNear(m_Rotations1[1], expected, 1e-5f, "four-wide");
    ExpectVecNear(m_Positions1[2], Vec3(4, 0, 0), "unweighted bone kept");
}

TEST_F(BoneBlendTest, FourWideBlendAlignsEveryBoneWhereTheScalarOneDoesNot)
{
    // Bone 0 is flagged to blend without alignment; pose 2 holds the same
    // turn with the opposite sign.
    m_Rotations2[0] = Quat(0, 0, 0, -1);
    // The four-wide form flips pose 1 to pose 2's sign before mixing, so the result is -1 in w.
    // Three bones are enough for it to handle bone 0, whereas SlerpBonesSIMD leaves bones outside
    // a full group of four to the scalar form.
    Blend(0.25f);
    ExpectQuatNear(m_Rotations1[0], Quat(0, 0, 0, -1), 1e-5f, "four-wide aligns");

    m_Rotations1[0] = Quat(0, 0, 0, 1);
    // Mode 0 selects the scalar form. Without alignment w is 0.75 * 1 + 0.25 * -1 = 0.5, which
    // normalises to +1. The mode is reverted right after the call so that later tests get the
    // default again.
    BlendBonesMode.AssignInt(0);
    Blend(0.25f);
    BlendBonesMode.Revert();
    ExpectQuatNear(m_Rotations1[0], Quat(0, 0, 0, 1), 1e-6f, "scalar keeps the sign");
}

TEST_F(BoneBlendTest, ScaleFadesWeightedBonesTowardIdentity)
{
    for (int i = 0; i < 3; ++i)
        m_Rotations1[i] = TurnZ(90);
    ScaleBones(m_Hdr.get(), m_Rotations1, m_Positions1, PLAIN, 1.0f, 0x1);
    ExpectQuatNear(m_Rotations1[1], TurnZ(90), 1e-6f, "s = 1");
    // The model has four sequences, so 99 falls back to sequence 0, which is PLAIN; bone 2
    // therefore still has no weight and keeps its turn.
    ScaleBones(m_Hdr.get(), m_Rotations1, m_Positions1, 99, 0.0f, 0x1);  // out of range: sequence 0
    ExpectQuatNear(m_Rotations1[1], Quat(0, 0, 0, 1), 1e-6f, "s = 0");
    ExpectVecNear(m_Positions1[1], Vec3(0, 0, 0), "s = 0");
    ExpectQuatNear(m_Rotations1[2], TurnZ(90), 0, "unweighted bone kept");
}

TEST_F(BoneBlendTest, FourWideSlerpStaysCloseToTheScalarOne)
{
    // Nine bones: two groups of four and one left over.
    std::vector<float> weights = {1.0f, 0.3f, 0.7f, 0.5f, 0.9f, 0.2f, 0.6f, 0.4f, 0.8f};
    StudioModelBuilder builder("nine");
    // Bones 0, 3 and 6 skip sign alignment, so both groups of four mix aligned and unaligned
    // lanes.
    for (int i = 0; i < 9; ++i)
        builder.Bone(i - 1, 0x1 | (i % 3 == 0 ? BONE_FLAG_FIXED_ALIGNMENT : 0));
    std::unique_ptr<StudioModelData> model =
        builder.Sequence(Flags(0))
            .SequenceBoneWeights(weights)
            .Sequence(Flags(StudioSequenceDesc::DELTA))
            .SequenceBoneWeights(weights)
            .Build();
    CStudioHdr hdr(model->Header(), nullptr);
    for (int sequence = 0; sequence < 2; ++sequence)
    {
        alignas(16) Quat scalar[9], wide[9], target[9];
        Vec3 scalarPositions[9], widePositions[9], targetPositions[9];
        for (int i = 0; i < 9; ++i)
        {
            scalar[i] = wide[i] = TurnX(float(10 * i));
            target[i] = TurnZ(float(20 * i + 5));
            scalarPositions[i] = widePositions[i] = Vec3(float(i), 0, 0);
            targetPositions[i] = Vec3(0, float(i), 1);
        }
        const StudioSequenceDesc& desc = *hdr.VirtualModelSequenceDesc(sequence);
        SlerpBones(&hdr, scalar, scalarPositions, desc, sequence, target, targetPositions, 0.8f, 0x1);
        SlerpBonesSIMD(&hdr, wide, widePositions, desc, sequence, target, targetPositions, 0.8f, 0x1);
        for (int i = 0; i < 9; ++i)
        {
            // The four-wide form works from estimates, so rotations get a looser bound than
            // positions, which must agree within 1e-5.
            EXPECT_NEAR(fabsf(QuatDot(scalar[i], wide[i])), 1.0f, 1e-3f) << "sequence " << sequence << " bone " << i;
            ExpectVecNear(widePositions[i], scalarPositions[i], "positions");
        }
    }
}

TEST(BoneBlendFourWideTest, WholeGroupsOfFourTakeTheLanesAndTheRestTheScalarForm)
{
    // Six additive bones: one group of four and two left over. The lanes
    // leave the product at the length of pose 1 (here 2); the scalar form
    // normalises it.
    StudioModelBuilder builder("six");
    for (int i = 0; i < 6; ++i)
        builder.Bone(i - 1, 0x1);
    std::unique_ptr<StudioModelData> model =
        builder.Sequence(Flags(StudioSequenceDesc::DELTA)).SequenceBoneWeights(std::vector<float>(6, 1.0f)).Build();
    CStudioHdr hdr(model->Header(), nullptr);
    alignas(16) Quat rotations[6], deltas[6];
    Vec3 positions[6] = {}, deltaPositions[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        const Quat turn = TurnX(30);
        // The length of a quaternion product is the product of the lengths, here 2 * 1 = 2. The
        // length left in each bone thus tells which form handled it: 2 for the lanes, 1 for the
        // scalar form.
        rotations[i] = Quat(2 * turn.x, 2 * turn.y, 2 * turn.z, 2 * turn.w);
        deltas[i] = TurnZ(40);
    }
    SlerpBonesSIMD(&hdr, rotations, positions, *hdr.VirtualModelSequenceDesc(0), 0, deltas, deltaPositions, 0.5f, 0x1);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(sqrtf(QuatDot(rotations[i], rotations[i])), i < 4 ? 2.0f : 1.0f, 1e-4f) << "bone " << i;
}

// Where the four-wide estimate of 1 / sin or 1 / length is not finite (two
// rotations exactly apart without alignment, a delta without an axis), those
// lanes once came out NaN; they now take the scalar form.
TEST_F(BoneBlendTest, FourWideSlerpTakesTheScalarFormWhereItsEstimateIsNotFinite)
{
    // One pair of rotations per case, given to all four lanes. A case's place in the array is also
    // the index of its sequence.
    struct Case
    {
        const char* what;
        int flags;
        Quat rotation1, rotation2;
    };
    const Case cases[] = {
        {"opposite without alignment", 0, Quat(0, 0, 0, -1), Quat(0, 0, 0, 1)},
        {"opposite, not unit length", 0, Quat(-1, -0.1640625f, -1, -1), Quat(0, 0, 0, 1)},
        {"additive delta without an axis", StudioSequenceDesc::DELTA, Quat(0, 0, 0, 1), Quat(0, 0, 0, 0.5f)},
    };
    // Four bones: one group of lanes.
    StudioModelBuilder builder("four");
    // With alignment the opposite rotations would be flipped to the same sign first and the
    // estimate would stay finite, so every bone has to carry this flag.
    for (int i = 0; i < 4; ++i)
        builder.Bone(i - 1, 0x1 | BONE_FLAG_FIXED_ALIGNMENT);
    for (const Case& c : cases)
        builder.Sequence(Flags(c.flags)).SequenceBoneWeights({1, 1, 1, 1});
    std::unique_ptr<StudioModelData> model = builder.Build();
    CStudioHdr hdr(model->Header(), nullptr);
    for (int sequence = 0; sequence < int(sizeof(cases) / sizeof(cases[0])); ++sequence)
    {
        const Case& c = cases[sequence];
        alignas(16) Quat scalar[4], wide[4], target[4];
        Vec3 scalarPositions[4] = {}, widePositions[4] = {}, targetPositions[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            scalar[i] = wide[i] = c.rotation1;
            target[i] = c.rotation2;
        }
        const StudioSequenceDesc& desc = *hdr.VirtualModelSequenceDesc(sequence);
        SlerpBones(&hdr, scalar, scalarPositions, desc, sequence, target, targetPositions, 0.5f, 0x1);
        SlerpBonesSIMD(&hdr, wide, widePositions, desc, sequence, target, targetPositions, 0.5f, 0x1);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE(IsFinite(wide[i])) << c.what << ", bone " << i;
            // The bound is far tighter than in the nine-bone test and the sign counts, since these
            // lanes must give the scalar result and not an estimate of it.
            ExpectQuatNear(wide[i], scalar[i], 1e-6f, c.what);
        }
    }
}

TEST_F(BoneBlendTest, FourWideBlendNormalisesExactlyWhereItsEstimateIsNotFinite)
{
    // |r|^2 of 1e40 overflows a float: its estimate was NaN.
    for (int i = 0; i < 3; ++i)
        m_Rotations1[i] = m_Rotations2[i] = Quat(1e20f, 0, 0, 1e20f);
    Blend(0.5f);
    ExpectQuatNear(m_Rotations1[0], Quat(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-6f, "a huge rotation");
    ExpectQuatNear(m_Rotations1[1], Quat(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-6f, "a huge rotation");
}

TEST(BoneQuatTest, ScaledProductsAndSearch)
{
    Quat out;
    // The factor scales the angle of the first turn: half of 90 degrees in front of the identity
    // gives 45.
    QuatScaledPremultiply(0.5f, TurnZ(90), Quat(0, 0, 0, 1), out);
    ExpectQuatNear(out, TurnZ(45), 1e-5f, "premultiply");
    // Here the second turn is scaled, so 90 degrees plus half of 90 gives 135.
    QuatScaledPostmultiply(TurnZ(90), 0.5f, TurnZ(90), out);
    ExpectQuatNear(out, TurnZ(135), 1e-5f, "postmultiply");
    // The second rotation is flipped to the first one's sign before the sum, 1 + 0.5 * 1 = 1.5,
    // and the result is not normalised.
    QuatAddScaledAligned(Quat(0, 0, 0, 1), 0.5f, Quat(0, 0, 0, -1), out);
    ExpectQuatNear(out, Quat(0, 0, 0, 1.5f), 0, "added aligned");

    const int values[] = {3, 5, 7};
    // The end pointer is exclusive: with values + 2 the search covers 3 and 5 but not 7.
    EXPECT_TRUE(ContainsInt(5, values, values + 3));
    EXPECT_FALSE(ContainsInt(7, values, values + 2));
}

}  // namespace
