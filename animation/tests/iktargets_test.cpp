// The context's IK rules on a two-legged model: collecting rules into the
// chains' lists (full-weight rules taking over, releases, numbers outside the
// model), bending both legs to rule goals, a slot whose chain cannot be
// solved losing part of its error, and a ground target latched, blended out
// and released over frames of the target refresh.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/bonetoworld.h"
#include "animation/iksolvercontext.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::AnimationDef;
using studiotest::IKRuleDef;
using studiotest::StudioModelBuilder;

constexpr int kMask = 0x1;
enum { PELVIS, LEFT_THIGH, LEFT_KNEE, LEFT_FOOT, RIGHT_THIGH, RIGHT_KNEE, RIGHT_FOOT, BONE_COUNT };
// Chains 2 and up repeat the left leg, so that the model has more chains than
// a fixed table of 32 would hold; the last one is FAR_CHAIN.
enum { LEFT, RIGHT };
constexpr int kChainCount = 40;
constexpr int FAR_CHAIN = kChainCount - 1;

// Sequences, each playing the animation of the same number.
enum
{
    BOTH_FEET,    // bone rules taking each foot to a goal
    REPLACE,      // a world rule on the left leg
    RELEASE,      // a release rule on the left leg
    UNLATCH,      // an unlatch rule on the left leg
    OUTSIDE,      // rules naming a chain, bone or slot outside the model, and one good rule
    PLANT,        // a ground rule on the left leg, slot 0, over 0 .. 0.8
    FAR,          // a bone rule on FAR_CHAIN
    SEQUENCE_COUNT
};

const Vec3 kLeftGoal(8, 10, 30);
const Vec3 kRightGoal(-5, -10, 40);
const Vec3 kFarGoal(4, 10, 35);

IKRuleDef Rule(int type, int chain, const Vec3& goal = Vec3(0, 0, 0))
{
    IKRuleDef rule;
    rule.type = type;
    rule.chain = chain;
    rule.tail = 1.0f;
    rule.end = 1.0f;
    rule.errors = {{goal, Quat(0, 0, 0, 1)}};
    return rule;
}

IKRuleDef Windowed(IKRuleDef rule, float start, float peak, float tail, float end)
{
    rule.start = start;
    rule.peak = peak;
    rule.tail = tail;
    rule.end = end;
    return rule;
}

std::unique_ptr<studiotest::StudioModelData> TwoLegModel()
{
    IKRuleDef badChain = Rule(IK_RULE_WORLD, kChainCount);
    IKRuleDef badBone = Rule(IK_RULE_BONE, LEFT);
    badBone.bone = BONE_COUNT;
    IKRuleDef badSlot = Rule(IK_RULE_GROUND, LEFT);
    badSlot.slot = kIKTargetSlotCount;
    const std::vector<std::vector<IKRuleDef>> rules = {
        {Rule(IK_RULE_BONE, LEFT, kLeftGoal), Rule(IK_RULE_BONE, RIGHT, kRightGoal)},
        {Rule(IK_RULE_WORLD, LEFT)},
        {Rule(IK_RULE_RELEASE, LEFT)},
        {Rule(IK_RULE_UNLATCH, LEFT)},
        {badChain, badBone, badSlot, Rule(IK_RULE_WORLD, RIGHT)},
        {Windowed(Rule(IK_RULE_GROUND, LEFT), 0.0f, 0.2f, 0.6f, 0.8f)},
        {Rule(IK_RULE_BONE, FAR_CHAIN, kFarGoal)},
    };

    StudioModelBuilder builder("biped");
    builder.Bone(-1, kMask);
    for (int side = 0; side < 2; ++side)
        builder.Bone(PELVIS, kMask).Bone(PELVIS + 3 * side + 1, kMask).Bone(PELVIS + 3 * side + 2, kMask);
    builder.IKChain(LEFT_THIGH, LEFT_KNEE, LEFT_FOOT).IKChain(RIGHT_THIGH, RIGHT_KNEE, RIGHT_FOOT);
    for (int chain = 2; chain < kChainCount; ++chain)
        builder.IKChain(LEFT_THIGH, LEFT_KNEE, LEFT_FOOT);
    for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
    {
        AnimationDef animation;
        animation.frameCount = 1;
        animation.flags = StudioAnimDesc::LOOPING;
        animation.ikRules = rules[size_t(sequence)];
        builder.Animation(animation);
        studiotest::SequenceSpec sequenceDef;
        sequenceDef.flags = StudioSequenceDesc::LOOPING;
        sequenceDef.ikRuleCount = int(animation.ikRules.size());
        builder.Sequence(sequenceDef);
    }
    auto model = builder.Build();
    for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
    {
        studiotest::SetGrid(*model, sequence, 1, 1, {int16_t(sequence)});
        studiotest::SetNoAxes(*model, sequence);
    }
    return model;
}

Vec3 Translation(const Matrix3x4& m)
{
    return Vec3(m[0][3], m[1][3], m[2][3]);
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

Quat TurnZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(0, 0, sinf(half), cosf(half));
}

class IKTargetsTest : public StudioModelTest
{
protected:
    void SetUp() override
    {
        StudioModelTest::SetUp();
        Bind(TwoLegModel());
        StandingPose(Vec3(0, 0, 100));
    }
    void TearDown() override
    {
        m_ContextOwner.reset();
        StudioModelTest::TearDown();
    }

    // Both legs bent with the knees forward; the feet stand at z = 20 under
    // the hips, 10 to either side.
    void StandingPose(const Vec3& pelvis)
    {
        const Vec3 positions[BONE_COUNT] = {pelvis,          Vec3(0, 10, 0),  Vec3(6, 0, -40), Vec3(-6, 0, -40),
                                            Vec3(0, -10, 0), Vec3(6, 0, -40), Vec3(-6, 0, -40)};
        for (int bone = 0; bone < BONE_COUNT; ++bone)
        {
            m_Positions[bone] = positions[bone];
            m_Rotations[bone] = Quat(0, 0, 0, 1);
        }
    }
    void StraightRightLeg()
    {
        m_Positions[RIGHT_KNEE] = Vec3(0, 0, -40);
        m_Positions[RIGHT_FOOT] = Vec3(0, 0, -40);
    }

    void SetupContext(float time, int frame)
    {
        m_Context.Setup(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), time, frame, kMask);
    }
    void Collect(int sequence, float cycle, float weight)
    {
        m_Context.CollectSequenceRules(Sequence(sequence), sequence, cycle, nullptr, weight);
    }
    void Resolve()
    {
        m_Computed.ClearAll();
        m_Context.ResolveRuleChains(m_Positions, m_Rotations, m_Matrices, m_Computed);
    }
    void Refresh()
    {
        m_Computed.ClearAll();
        m_Context.RefreshTargets(m_Positions, m_Rotations, m_Matrices, m_Computed);
    }
    // Where a bone lands when the pose's local transforms are built again.
    Vec3 WorldPosition(int bone) const
    {
        Matrix3x4 world[BONE_COUNT];
        BuildBoneToWorldMatrices(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), m_Positions, m_Rotations, -1, 1.0f,
                                 world, kMask);
        return Translation(world[bone]);
    }

    std::unique_ptr<CIKSolverContext> m_ContextOwner = std::make_unique<CIKSolverContext>();
    CIKSolverContext& m_Context = *m_ContextOwner;
    Vec3 m_Positions[BONE_COUNT];
    alignas(16) Quat m_Rotations[BONE_COUNT];
    Matrix3x4 m_Matrices[kMaxBoneSetBones];
    BoneSet256 m_Computed;
};

TEST_F(IKTargetsTest, FullWeightRulesTakeTheirChainOver)
{
    struct Step
    {
        const char* what;
        int sequence;
        float weight;
        int entries;  // in the left leg's list afterwards
    };
    const Step steps[] = {
        {"a full-weight rule", REPLACE, 1.0f, 1},
        {"another empties the list first", REPLACE, 1.0f, 1},
        {"a half-weight rule is added", REPLACE, 0.5f, 2},
        {"a full unlatch empties nothing", UNLATCH, 1.0f, 3},
        {"a full release leaves the list empty", RELEASE, 1.0f, 0},
        {"a half release is added", RELEASE, 0.5f, 1},
    };
    SetupContext(10.0f, 0);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Collect(step.sequence, 0.5f, step.weight);
        ASSERT_EQ(m_Context.RuleList(LEFT).Count(), step.entries);
        if (step.entries > 0)
        {
            EXPECT_EQ(m_Context.RuleList(LEFT)[step.entries - 1].m_RuleWeight, step.weight);
        }
    }
    EXPECT_EQ(m_Context.RuleList(RIGHT).Count(), 0);
}

TEST_F(IKTargetsTest, RulesNamingChainsBonesOrSlotsOutsideTheModelAreSkipped)
{
    SetupContext(10.0f, 0);
    Collect(OUTSIDE, 0.5f, 1.0f);
    EXPECT_EQ(m_Context.RuleList(LEFT).Count(), 0);
    ASSERT_EQ(m_Context.RuleList(RIGHT).Count(), 1) << "the good rule";
    EXPECT_EQ(m_Context.RuleList(RIGHT)[0].m_Type, IK_RULE_WORLD);
}

TEST_F(IKTargetsTest, BoneRulesBringBothFeetToTheirGoals)
{
    SetupContext(10.0f, 0);
    Collect(BOTH_FEET, 0.5f, 1.0f);
    Resolve();
    ExpectVecNear(WorldPosition(LEFT_FOOT), kLeftGoal, 1e-2f, "left foot");
    ExpectVecNear(WorldPosition(RIGHT_FOOT), kRightGoal, 1e-2f, "right foot");
    ExpectVecNear(WorldPosition(LEFT_THIGH), Vec3(0, 10, 100), 1e-3f, "the hips stay");
}

// The results are sized by the model's chains: the 40th chain is solved too.
TEST_F(IKTargetsTest, ChainsBeyondThirtyTwoAreSolved)
{
    SetupContext(10.0f, 0);
    Collect(FAR, 0.5f, 1.0f);
    ASSERT_EQ(m_Context.RuleList(FAR_CHAIN).Count(), 1);
    Resolve();
    ExpectVecNear(WorldPosition(LEFT_FOOT), kFarGoal, 1e-2f, "the far chain's foot");
}

// A straight leg gives the solver no knee direction: its slot keeps only 80 %
// of its error, while the bent leg's slot brings its foot to the estimate.
TEST_F(IKTargetsTest, ASlotWhoseChainCannotBeSolvedLosesAFifthOfItsError)
{
    StraightRightLeg();
    SetupContext(10.0f, 0);
    IKTargetSlot& left = m_Context.Target(0);
    left.m_Chain = LEFT;
    left.m_Weight = 1.0f;
    left.SetEstimatePosition(Vec3(5, 10, 35));
    left.SetEstimateRotation(Quat(0, 0, 0, 1));
    left.m_OffsetRotation = Quat(0, 0, 0, 1);
    left.m_ErrorPosition = Vec3(1, 2, 3);
    IKTargetSlot& right = m_Context.Target(1);
    right.m_Chain = RIGHT;
    right.m_Weight = 1.0f;
    right.SetEstimatePosition(Vec3(0, -10, 50));
    right.SetEstimateRotation(Quat(0, 0, 0, 1));
    right.m_OffsetRotation = Quat(0, 0, 0, 1);
    right.m_ErrorPosition = Vec3(10, 0, 5);
    right.m_ErrorRotation = TurnZ(40);

    Resolve();
    ExpectVecNear(WorldPosition(LEFT_FOOT), Vec3(5, 10, 35), 1e-2f, "the left foot reaches its estimate");
    ExpectVecNear(left.m_ErrorPosition, Vec3(1, 2, 3), 0.0f, "a solved slot keeps its error");
    ExpectVecNear(right.m_ErrorPosition, Vec3(8, 0, 4), 1e-5f, "error position");
    Quat expected;
    QuatScale(TurnZ(40), 0.8f, expected);
    EXPECT_NEAR(QuatDot(right.m_ErrorRotation, expected), 1.0f, 1e-5f) << "error rotation";
    ExpectVecNear(WorldPosition(RIGHT_FOOT), Vec3(0, -10, 20), 1e-3f, "the straight leg stays");
}

// One frame of a ground rule on the left foot: the pelvis stands at x, the
// rule is collected at the cycle, the slots refreshed and the chains solved.
struct PlantFrame
{
    const char* what;
    float pelvisX;
    float cycle;
    int frame;
    bool latched;
    Vec3 estimate;
    Vec3 error;
    Vec3 foot;  // moved toward the estimate by the slot's weight
};

TEST_F(IKTargetsTest, GroundTargetIsLatchedBlendedOutAndReleased)
{
    const PlantFrame frames[] = {
        {"full hold: the ideal is latched", 0.0f, 0.4f, 0, true, Vec3(0, 10, 20), Vec3(0, 0, 0), Vec3(0, 10, 20)},
        {"the pelvis moves on, the foot stays", 5.0f, 0.5f, 1, true, Vec3(0, 10, 20), Vec3(-5, 0, 0),
         Vec3(0, 10, 20)},
        {"hold 0.5 of 1: half the error is left", 5.0f, 0.7f, 2, true, Vec3(2.5f, 10, 20), Vec3(-2.5f, 0, 0),
         Vec3(3.75f, 10, 20)},
        {"rising again, holding nothing: released", 8.0f, 0.1f, 3, false, Vec3(8, 10, 20), Vec3(0, 0, 0),
         Vec3(8, 10, 20)},
    };
    for (const PlantFrame& f : frames)
    {
        SCOPED_TRACE(f.what);
        StandingPose(Vec3(f.pelvisX, 0, 100));
        SetupContext(10.0f + 0.1f * float(f.frame), f.frame);
        Collect(PLANT, f.cycle, 1.0f);
        Refresh();
        const IKTargetSlot& slot = m_Context.Target(0);
        EXPECT_EQ(slot.m_Chain, LEFT);
        ExpectVecNear(slot.m_IdealPosition, Vec3(f.pelvisX, 10, 20), 1e-3f, "ideal: where the animation has the foot");
        ExpectVecNear(slot.m_EstimatePosition, f.estimate, 1e-3f, "estimate");
        ExpectVecNear(slot.m_ErrorPosition, f.error, 1e-3f, "error");
        EXPECT_EQ(slot.m_LastFrame, f.frame);
        Resolve();
        EXPECT_EQ(slot.m_Latched != 0, f.latched);
        ExpectVecNear(WorldPosition(LEFT_FOOT), f.foot, 1e-2f, "the foot");
    }
}

TEST_F(IKTargetsTest, ALatchLastsOnlyWhileFramesFollowOneAnother)
{
    SetupContext(10.0f, 0);
    Collect(PLANT, 0.4f, 1.0f);
    Refresh();
    Resolve();
    ASSERT_TRUE(m_Context.Target(0).m_Latched);

    StandingPose(Vec3(5, 0, 100));
    SetupContext(10.5f, 5);
    Collect(PLANT, 0.5f, 1.0f);
    Refresh();
    const IKTargetSlot& slot = m_Context.Target(0);
    ExpectVecNear(slot.m_EstimatePosition, Vec3(5, 10, 20), 1e-3f, "a skipped frame drops the latch");
    EXPECT_EQ(slot.m_LastHoldWeight, 0.0f);
    // The trace block spans the leg from the hip.
    EXPECT_NEAR(slot.m_HipToEstimate, 80.0f, 1e-3f);
    EXPECT_NEAR(slot.m_ThighLength, sqrtf(36.0f + 1600.0f), 1e-3f);
    ExpectVecNear(slot.m_BelowHip, Vec3(5, 10, 100 - 2.0f * sqrtf(1636.0f) * 0.99f), 1e-3f, "below the hip");
}

}  // namespace
