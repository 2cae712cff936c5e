// Pose setup: the bind pose, accumulating a sequence (weights, sequence
// numbers, layers seen through an observer, autoplay sequences, IK rule
// collection), the guards against layers that lead back, nest too deep or
// multiply, and against oversized models, and a sequence lock holding a foot
// while the pelvis moves.
#include "animation/posesetup.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "animation/animdecode.h"
#include "animation/bonesetupvars.h"
#include "animation/bonetoworld.h"
#include "animation/iksolvercontext.h"
#include "animation/sequenceinfo.h"
#include "animation/tests/posetestmodels.h"

namespace {

using posetest::kUsed;
using posetest::WithFlags;
using studiotest::LayerDef;
using studiotest::StudioModelBuilder;

// One accumulation as the observer saw it.
struct Seen
{
    int sequence;
    float cycle;
    float weight;
};

class RecordingObserver : public IPoseObserver
{
public:
    void OnAccumulatePose(const CStudioHdr*, CIKSolverContext*, Vec3*, Quat*, int sequence, float cycle,
                          const float*, int, float weight, float) override
    {
        seen.push_back({sequence, cycle, weight});
    }
    std::vector<Seen> seen;
};

// ---- Bind pose -------------------------------------------------------------------------

class BindPoseTest : public posetest::PoseTest
{
protected:
    // Bone 1 is outside the mask the tests pose with.
    void BindThreeBones(bool columns)
    {
        StudioModelBuilder builder("bound");
        builder.Bone(-1, kUsed).BonePose(Vec3(1, 2, 3), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
        builder.Bone(0, 0x2).BonePose(Vec3(4, 5, 6), Quat(1, 0, 0, 0), RadianAngles(0, 0, 0));
        builder.Bone(1, kUsed).BonePose(Vec3(7, 8, 9), Quat(0, 1, 0, 0), RadianAngles(0, 0, 0));
        if (columns)
            builder.BoneColumns();
        Bind(builder.Build());
    }
};

TEST_F(BindPoseTest, MaskedBonesTakeTheirDefaultsUnlessTheModelKeepsColumns)
{
    for (bool columns : {false, true})
    {
        SCOPED_TRACE(columns ? "column table" : "bone records");
        BindThreeBones(columns);
        FillPose(-1.0f);
        CPoseSetup(m_Hdr.get(), kUsed).InitPose(m_Positions, m_Rotations);
        EXPECT_EQ(m_Positions[0].z, 3.0f);
        EXPECT_EQ(m_Rotations[2].y, 1.0f);
        EXPECT_EQ(m_Positions[1].x, columns ? 4.0f : -1.0f) << "bone outside the mask";
        EXPECT_EQ(m_Rotations[1].x, columns ? 1.0f : 0.0f);
        EXPECT_EQ(m_Positions[3].x, -1.0f) << "beyond the model";
    }
}

// ---- Accumulation ------------------------------------------------------------------------

enum
{
    BASE,         // animation 0, looping
    OTHER,        // animation 1, looping; the layers play it
    RAMP,         // layer window 0.2, 0.4, 0.6, 0.8
    EASE,         // the same, eased
    FADE,         // the same, cross-fading after the tail
    WHOLE,        // a layer whose start equals its end
    POSE_DRIVEN,  // the window is over pose parameter 0
    LOCAL,        // a local sequence with a local layer and a plain one
    SELF,         // layers itself
    SELF_TWICE,   // layers itself twice
    PING,         // layers PONG
    PONG,         // layers PING, then OTHER
    AUTOPLAY,     // animation 1, flagged for autoplay
    SEQUENCE_COUNT
};
constexpr int kCacheHandle = 42;

LayerDef Window(int flags, int poseParameter = -1)
{
    LayerDef layer;
    layer.sequence = OTHER;
    layer.poseParameter = poseParameter;
    layer.flags = flags;
    layer.start = 0.2f;
    layer.peak = 0.4f;
    layer.tail = 0.6f;
    layer.end = 0.8f;
    return layer;
}

LayerDef Whole(int sequence, int flags = 0)
{
    LayerDef layer;
    layer.sequence = sequence;
    layer.flags = flags;
    return layer;
}

class AccumulatePoseTest : public posetest::PoseTest
{
protected:
    void SetUp() override
    {
        PoseTest::SetUp();
        StudioModelBuilder builder = posetest::SlidingModel("layered");
        builder.CacheHandle(kCacheHandle).PoseParameter(0, 1);
        // Animation 0 carries one IK rule, on a chain that ends on the root
        // bone, that holds over the whole cycle.
        builder.IKChain(0, 0, 0);
        studiotest::AnimationDef ruled = posetest::SlidingAnimation(0);
        studiotest::IKRuleDef unlatch;
        unlatch.type = IK_RULE_UNLATCH;
        unlatch.tail = 1.0f;
        unlatch.end = 1.0f;
        ruled.ikRules.push_back(unlatch);
        builder.Animation(ruled).Animation(posetest::SlidingAnimation(1));
        const int looping = StudioSequenceDesc::LOOPING;
        const std::vector<std::vector<LayerDef>> layers = {
            {},
            {},
            {Window(0)},
            {Window(StudioSequenceLayer::EASE)},
            {Window(StudioSequenceLayer::CROSS_FADE)},
            {Whole(OTHER)},
            {Window(StudioSequenceLayer::DRIVEN_BY_POSE, 0)},
            {Window(StudioSequenceLayer::LOCAL_LAYER), Whole(OTHER)},
            {Whole(SELF)},
            {Whole(SELF_TWICE), Whole(SELF_TWICE)},
            {Whole(PONG)},
            {Whole(PING), Whole(OTHER)},
            {},
        };
        for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
        {
            int flags = looping;
            if (sequence == LOCAL)
                flags |= StudioSequenceDesc::LOCAL;
            if (sequence == AUTOPLAY)
                flags |= StudioSequenceDesc::FLAGGED;
            studiotest::SequenceSpec sequenceDef = WithFlags(flags);
            sequenceDef.ikRuleCount = sequence == BASE ? 1 : 0;
            builder.Sequence(sequenceDef).SequenceBoneWeights({1}).SequenceLayers(layers[size_t(sequence)]);
        }
        auto model = builder.Build();
        for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
        {
            const bool playsOther = sequence == OTHER || sequence == AUTOPLAY;
            studiotest::SetGrid(*model, sequence, 1, 1, {int16_t(playsOther ? 1 : 0)});
            studiotest::SetNoAxes(*model, sequence);
        }
        Bind(std::move(model));
        FillPose(0.0f);
    }
    void Accumulate(int sequence, float cycle, float weight, CIKSolverContext* context = nullptr)
    {
        CPoseSetup setup(m_Hdr.get(), kUsed, m_PoseParameters, &m_Observer);
        setup.AccumulatePose(m_Positions, m_Rotations, sequence, cycle, weight, 0.0f, context);
    }

    void ExpectSeen(const std::vector<Seen>& expected) const
    {
        ASSERT_EQ(m_Observer.seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(m_Observer.seen[i].sequence, expected[i].sequence) << i;
            EXPECT_NEAR(m_Observer.seen[i].cycle, expected[i].cycle, 1e-6f) << i;
            EXPECT_NEAR(m_Observer.seen[i].weight, expected[i].weight, 1e-6f) << i;
        }
    }

    float m_PoseParameters[1] = {0.3f};
    RecordingObserver m_Observer;
};

TEST_F(AccumulatePoseTest, OneAnimationAtFullWeightIsThatAnimationSampled)
{
    Accumulate(BASE, 0.3f, 1.0f);
    Vec3 positions[posetest::kPoseBones] = {};
    alignas(16) Quat rotations[posetest::kPoseBones] = {};
    SampleAnimation(m_Hdr.get(), positions, rotations, Sequence(BASE), BASE, 0, 0.3f, kUsed);
    EXPECT_EQ(memcmp(&m_Positions[0], &positions[0], sizeof(Vec3)), 0);
    EXPECT_EQ(memcmp(&m_Rotations[0], &rotations[0], sizeof(Quat)), 0);
    EXPECT_NEAR(X(), 4.8f, 1e-5f);
}

// From bone 0 at x = 1000; BASE at cycle 0.3 reads 4.8. A context the caller
// passes collects BASE's rule at the caller's (clamped) weight.
TEST_F(AccumulatePoseTest, WeightsClampAndSequenceNumbersFallBack)
{
    struct Case
    {
        const char* what;
        int sequence;
        float weight;
        float x;
        float seenWeight;  // negative: not seen
        int rules;         // collected into the chain's list
    };
    const Case cases[] = {
        {"weight 1.5 acts as 1", BASE, 1.5f, 4.8f, 1.0f, 1},
        {"weight 0.5 goes halfway", BASE, 0.5f, 502.4f, 0.5f, 1},
        {"weight -0.2 acts as 0", BASE, -0.2f, 1000.0f, 0.0f, 1},
        // The fallback plays sequence 0's record, but no blend of animations
        // belongs to a sequence number outside the model.
        {"the sequence count plays sequence 0", SEQUENCE_COUNT, 1.0f, 4.8f, 1.0f, 0},
        {"a negative sequence changes nothing", -1, 1.0f, 1000.0f, -1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FillPose(1000.0f);
        m_Observer.seen.clear();
        CIKSolverContext context;
        context.Setup(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), 0.0f, 0, kUsed);
        Accumulate(c.sequence, 0.3f, c.weight, &context);
        EXPECT_NEAR(X(), c.x, 1e-3f);
        ASSERT_EQ(context.RuleList(0).Count(), c.rules) << "the caller's context collects the rules";
        if (c.rules > 0)
        {
            EXPECT_EQ(context.RuleList(0)[0].m_Type, IK_RULE_UNLATCH);
            EXPECT_EQ(context.RuleList(0)[0].m_RuleWeight, c.seenWeight);
        }
        if (c.seenWeight < 0.0f)
        {
            EXPECT_TRUE(m_Observer.seen.empty());
            continue;
        }
        ExpectSeen({{c.sequence, 0.3f, c.seenWeight}});
    }
}

// Each case lists every accumulation in order, the caller's first.
TEST_F(AccumulatePoseTest, LayersPlayInsideTheirWindowsWithRampedWeights)
{
    struct Case
    {
        const char* what;
        int sequence;
        float cycle;
        float weight;
        std::vector<Seen> seen;
    };
    const Case cases[] = {
        {"rising ramp", RAMP, 0.3f, 1.0f, {{RAMP, 0.3f, 1.0f}, {OTHER, 1.0f / 6.0f, 0.5f}}},
        {"at the window's end", RAMP, 0.8f, 1.0f, {{RAMP, 0.8f, 1.0f}}},
        {"before the window", RAMP, 0.1f, 1.0f, {{RAMP, 0.1f, 1.0f}}},
        {"eased ramp", EASE, 0.3f, 1.0f, {{EASE, 0.3f, 1.0f}, {OTHER, 1.0f / 6.0f, 0.5f}}},
        {"falling ramp", RAMP, 0.7f, 0.5f, {{RAMP, 0.7f, 0.5f}, {OTHER, 5.0f / 6.0f, 0.25f}}},
        {"cross-fade after the tail", FADE, 0.7f, 0.5f, {{FADE, 0.7f, 0.5f}, {OTHER, 5.0f / 6.0f, 1.0f / 3.0f}}},
        {"start equals end", WHOLE, 0.3f, 0.5f, {{WHOLE, 0.3f, 0.5f}, {OTHER, 0.3f, 0.5f}}},
        {"window over a pose parameter", POSE_DRIVEN, 0.9f, 1.0f, {{POSE_DRIVEN, 0.9f, 1.0f}, {OTHER, 0.9f, 0.5f}}},
        {"local layer first, at full weight", LOCAL, 0.3f, 0.5f,
         {{LOCAL, 0.3f, 0.5f}, {OTHER, 1.0f / 6.0f, 0.5f}, {OTHER, 0.3f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Observer.seen.clear();
        Accumulate(c.sequence, c.cycle, c.weight);
        ExpectSeen(c.seen);
    }
}

TEST_F(AccumulatePoseTest, ALayerBlendsOnTopOfItsSequence)
{
    Accumulate(RAMP, 0.3f, 1.0f);
    // BASE's 4.8, then animation 1 at cycle 1/6 (100 + 16/6) half in.
    EXPECT_NEAR(X(), (4.8f + 100.0f + 16.0f / 6.0f) / 2.0f, 1e-3f);
}

// Two layers of a sequence that name it again once cost 2^32 accumulations.
TEST_F(AccumulatePoseTest, ALayerThatLeadsBackToAPlayingSequenceIsNotPlayedAgain)
{
    struct Case
    {
        const char* what;
        int sequence;
        std::vector<Seen> seen;
    };
    const Case cases[] = {
        {"itself", SELF, {{SELF, 0.3f, 1.0f}}},
        {"itself twice", SELF_TWICE, {{SELF_TWICE, 0.3f, 1.0f}}},
        {"through another sequence", PING, {{PING, 0.3f, 1.0f}, {PONG, 0.3f, 1.0f}, {OTHER, 0.3f, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Observer.seen.clear();
        FillPose(0.0f);
        Accumulate(c.sequence, 0.3f, 1.0f);
        ExpectSeen(c.seen);
    }
    EXPECT_NEAR(X(), 100.0f + 16.0f * 0.3f, 1e-4f) << "PONG's second layer still plays OTHER";
    EXPECT_EQ(LogCountContaining("which is already playing"), 1u) << "warned once";
}

// Sequence k layers sequence k + 1, layersEach times; the last has no layers.
std::unique_ptr<studiotest::StudioModelData> LayerChain(int sequences, int layersEach)
{
    StudioModelBuilder builder = posetest::SlidingModel("chained");
    builder.Animation(posetest::SlidingAnimation(0));
    for (int sequence = 0; sequence < sequences; ++sequence)
    {
        const std::vector<LayerDef> layers(sequence + 1 < sequences ? size_t(layersEach) : 0u, Whole(sequence + 1));
        builder.Sequence().SequenceBoneWeights({1}).SequenceLayers(layers);
    }
    auto model = builder.Build();
    for (int sequence = 0; sequence < sequences; ++sequence)
    {
        studiotest::SetGrid(*model, sequence, 1, 1, {0});
        studiotest::SetNoAxes(*model, sequence);
    }
    return model;
}

// Without a cycle, layers may still nest deeper than the pose arrays' scratch
// blocks should go, or double the work at every level.
TEST_F(AccumulatePoseTest, LayersThatNestTooDeepOrMultiplyStopAtTheirLimitsWithOneWarningEach)
{
    struct Case
    {
        const char* what;
        int sequences, layersEach;
        size_t played;
        const char* warning;
    };
    const Case cases[] = {
        {"a chain of 40", 40, 1, 32, "nest deeper than 32"},
        {"two layers at each of 12 levels", 12, 2, 256, "more than 256 sequences"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bind(LayerChain(c.sequences, c.layersEach));
        for (size_t call = 1; call <= 2; ++call)
        {
            m_Observer.seen.clear();
            Accumulate(0, 0.3f, 1.0f);
            EXPECT_EQ(m_Observer.seen.size(), c.played) << "the limits hold for each call";
            EXPECT_EQ(LogCountContaining(c.warning), 1u) << "warned once";
        }
    }
    EXPECT_NEAR(X(), 4.8f, 1e-4f);
}

// Sequence 0 plays animation 0 and layers sequence 1 over the window 0.5 to 1
// of a pose parameter; sequence 1 plays animation 1 at the cycle another pose
// parameter gives. The model has more pose parameters than the caller's
// array holds: those past it read 0, as with no array.
TEST_F(AccumulatePoseTest, PoseParametersPastTheCallersArrayReadZero)
{
    struct Case
    {
        const char* what;
        int layerParameter, cycleParameter;
        size_t seen;
        float x;
    };
    const Case cases[] = {
        {"both inside the array", MAX_POSE_PARAMETERS - 1, MAX_POSE_PARAMETERS - 2, 2, 100.0f + 16.0f * 0.75f},
        {"the layer's past it", MAX_POSE_PARAMETERS + 1, MAX_POSE_PARAMETERS - 2, 1, 4.8f},
        {"the cycle's past it", MAX_POSE_PARAMETERS - 1, MAX_POSE_PARAMETERS, 2, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StudioModelBuilder builder = posetest::SlidingModel("aiming");
        builder.Animation(posetest::SlidingAnimation(0)).Animation(posetest::SlidingAnimation(1));
        for (int i = 0; i < MAX_POSE_PARAMETERS + 2; ++i)
            builder.PoseParameter(0, 1);
        LayerDef layer = Whole(1, StudioSequenceLayer::DRIVEN_BY_POSE);
        layer.poseParameter = c.layerParameter;
        layer.start = 0.5f;
        layer.peak = 0.6f;
        layer.tail = 0.9f;
        layer.end = 1.0f;
        builder.Sequence().SequenceBoneWeights({1}).SequenceLayers({layer});
        builder.Sequence(WithFlags(StudioSequenceDesc::CYCLE_FROM_POSE)).SequenceBoneWeights({1});
        auto model = builder.Build();
        for (int sequence = 0; sequence < 2; ++sequence)
        {
            studiotest::SetGrid(*model, sequence, 1, 1, {int16_t(sequence)});
            studiotest::SetNoAxes(*model, sequence);
        }
        model->PutInt(studiotest::RecordAt(*model, studiotest::StudioModelData::SEQUENCE, 1) + 180,
                      c.cycleParameter);
        Bind(std::move(model));

        // On the heap, so that a read past it is caught.
        const std::unique_ptr<float[]> values(new float[MAX_POSE_PARAMETERS]);
        for (int i = 0; i < MAX_POSE_PARAMETERS; ++i)
            values[size_t(i)] = 0.75f;
        m_Observer.seen.clear();
        FillPose(0.0f);
        CPoseSetup(m_Hdr.get(), kUsed, values.get(), &m_Observer).AccumulatePose(m_Positions, m_Rotations, 0, 0.3f,
                                                                                  1.0f, 0.0f);
        EXPECT_EQ(m_Observer.seen.size(), c.seen);
        EXPECT_NEAR(X(), c.x, 1e-4f);
    }
}

// A layer's sequence whose bone weighs 1.3e38 in the model file once made
// the pose NaN; the bone now blends at full weight, in the scalar and the
// four-wide form.
TEST_F(AccumulatePoseTest, ALayersBoneWeightFarAbove1KeepsThePoseFinite)
{
    StudioModelBuilder builder = posetest::SlidingModel("overweight");
    builder.Animation(posetest::SlidingAnimation(0)).Animation(posetest::SlidingAnimation(1));
    builder.Sequence().SequenceBoneWeights({1}).SequenceLayers({Whole(1)});
    builder.Sequence().SequenceBoneWeights({1.3e38f});
    auto model = builder.Build();
    for (int sequence = 0; sequence < 2; ++sequence)
    {
        studiotest::SetGrid(*model, sequence, 1, 1, {int16_t(sequence)});
        studiotest::SetNoAxes(*model, sequence);
    }
    Bind(std::move(model));
    for (const int fourWide : {0, 1})
    {
        cl_simdbones.AssignInt(fourWide);
        FillPose(0.0f);
        Accumulate(0, 0.3f, 1.0f);
        cl_simdbones.Revert();
        // Animation 1 at cycle 0.3 over the whole pose.
        EXPECT_NEAR(X(), 104.8f, 1e-3f) << (fourWide ? "four-wide" : "scalar");
        EXPECT_NEAR(QuatDot(m_Rotations[0], m_Rotations[0]), 1.0f, 1e-5f);
    }
}

// Rotations a model stores are meant to be of unit length. An additive
// sequence playing bind-pose rotations of length 2 (as a delta, used unscaled
// by the four-wide blend) once doubled the pose's rotation lengths with every
// play, until they overflowed and the pose became NaN.
TEST_F(AccumulatePoseTest, ModelRotationsNotOfUnitLengthAreMadeUnitAndDoNotCompound)
{
    StudioModelBuilder builder("doubling");
    // Four bones: one group of four-wide lanes.
    for (int bone = 0; bone < 4; ++bone)
        builder.Bone(bone - 1, kUsed).BonePose(Vec3(0, 0, 0), Quat(0, 0, 0, 2), RadianAngles(0, 0, 0));
    builder.Animation(posetest::SlidingAnimation(0));
    builder.Sequence(WithFlags(StudioSequenceDesc::DELTA)).SequenceBoneWeights({1, 1, 1, 1});
    auto model = builder.Build();
    studiotest::SetGrid(*model, 0, 1, 1, {0});
    studiotest::SetNoAxes(*model, 0);
    Bind(std::move(model));

    cl_simdbones.AssignInt(1);
    CPoseSetup setup(m_Hdr.get(), kUsed);
    setup.InitPose(m_Positions, m_Rotations);
    for (int bone = 0; bone < 4; ++bone)
        EXPECT_EQ(m_Rotations[bone].w, 1.0f) << "the bind pose, bone " << bone;
    for (int play = 0; play < 200; ++play)
        setup.AccumulatePose(m_Positions, m_Rotations, 0, 0.0f, 1.0f, 0.0f);
    cl_simdbones.Revert();
    for (int bone = 0; bone < 4; ++bone)
        EXPECT_NEAR(QuatDot(m_Rotations[bone], m_Rotations[bone]), 1.0f, 1e-4f) << "bone " << bone;
}

TEST_F(AccumulatePoseTest, AutoplaySequencesFollowTimeAndNeedTheirFlag)
{
    m_Game.Models().SetAutoPlaySequences(kCacheHandle, {AUTOPLAY, OTHER});
    CPoseSetup setup(m_Hdr.get(), kUsed, m_PoseParameters, &m_Observer);
    // Cycle rate 2 at 1.125 s: 2.25 cycles.
    setup.AccumulateAutoplaySequences(m_Positions, m_Rotations, 1.125f);
    ExpectSeen({{AUTOPLAY, 0.25f, 1.0f}});
    EXPECT_NEAR(X(), 104.0f, 1e-4f);
}

TEST_F(AccumulatePoseTest, AModelWithMoreThan256BonesIsLeftUnposedWithOneWarning)
{
    StudioModelBuilder builder("giant");
    for (int bone = 0; bone < 300; ++bone)
        builder.Bone(bone - 1, kUsed).BonePose(Vec3(9, 9, 9), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.Animation(posetest::SlidingAnimation(0)).Sequence().SequenceBoneWeights(std::vector<float>(300, 1.0f));
    Bind(builder.Build());

    CPoseSetup setup(m_Hdr.get(), kUsed);
    setup.InitPose(m_Positions, m_Rotations);
    setup.AccumulatePose(m_Positions, m_Rotations, 0, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(LogCountContaining("has 300 bones"), 1u);
}

// ---- A sequence lock ------------------------------------------------------------------------

enum { PELVIS, THIGH, KNEE, FOOT, WALKER_BONES };

// A bent leg under a pelvis 100 units up; both sequences drop the pelvis by
// 8 and slide it 3 along x, and the first locks the leg's foot.
std::unique_ptr<studiotest::StudioModelData> CrouchingWalker()
{
    StudioModelBuilder builder("walker");
    const Vec3 positions[WALKER_BONES] = {Vec3(0, 0, 100), Vec3(0, 10, 0), Vec3(6, 0, -40), Vec3(-6, 0, -40)};
    for (int bone = 0; bone < WALKER_BONES; ++bone)
    {
        builder.Bone(bone - 1, kUsed).BonePose(positions[bone], Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
        builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    }
    studiotest::BoneAnimDef crouch;
    crouch.bone = PELVIS;
    crouch.flags = 0x04;
    crouch.position[0] = studiotest::AnimStream({{1, {3}}});
    crouch.position[2] = studiotest::AnimStream({{1, {-8}}});
    studiotest::AnimationDef animation;
    animation.data = studiotest::BoneChain({crouch});
    builder.Animation(animation).IKChain(THIGH, KNEE, FOOT);
    builder.Sequence().SequenceBoneWeights({1, 1, 1, 1}).SequenceLocks({studiotest::LockDef{0, 1.0f, 0.0f}});
    builder.Sequence().SequenceBoneWeights({1, 1, 1, 1});
    auto model = builder.Build();
    for (int sequence = 0; sequence < 2; ++sequence)
    {
        studiotest::SetGrid(*model, sequence, 1, 1, {0});
        studiotest::SetNoAxes(*model, sequence);
    }
    return model;
}

TEST_F(AccumulatePoseTest, ASequenceLockKeepsTheFootWhileThePelvisMoves)
{
    Bind(CrouchingWalker());
    Matrix3x4 bind[WALKER_BONES], locked[WALKER_BONES], free[WALKER_BONES];
    const auto play = [&](int sequence, Matrix3x4* world) {
        CPoseSetup setup(m_Hdr.get(), kUsed);
        setup.InitPose(m_Positions, m_Rotations);
        if (sequence >= 0)
            setup.AccumulatePose(m_Positions, m_Rotations, sequence, 0.0f, 1.0f, 0.0f);
        BuildBoneToWorldMatrices(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), m_Positions, m_Rotations, -1,
                                 1.0f, world, kUsed);
    };
    const auto origin = [](const Matrix3x4& m) { return Vec3(m[0][3], m[1][3], m[2][3]); };
    play(-1, bind);
    play(0, locked);
    play(1, free);

    const Vec3 pelvisMove = origin(locked[PELVIS]) - origin(bind[PELVIS]);
    EXPECT_NEAR(Vec3Length(pelvisMove - Vec3(3, 0, -8)), 0.0f, 1e-4f) << "the pelvis moved";
    EXPECT_NEAR(Vec3Length(origin(free[FOOT]) - origin(bind[FOOT]) - Vec3(3, 0, -8)), 0.0f, 1e-4f)
        << "without the lock the foot moves with it";
    EXPECT_NEAR(Vec3Length(origin(locked[FOOT]) - origin(bind[FOOT])), 0.0f, 2e-3f) << "the locked foot stays";
}

// ---- Bone controllers -------------------------------------------------------------------

TEST_F(BindPoseTest, BoneControllersMoveOnlyTheSetupsMaskedBones)
{
    StudioModelBuilder builder("controlled");
    builder.Bone(-1, kUsed).BonePose(Vec3(1, 0, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.Bone(0, 0x2).BonePose(Vec3(2, 0, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneController(0, StudioBoneController::MOVE_X, 10, 20, 0);
    builder.BoneController(1, StudioBoneController::MOVE_X, 10, 20, 1);
    Bind(builder.Build());
    FillPose(0.0f);
    const CPoseSetup setup(m_Hdr.get(), kUsed);
    setup.InitPose(m_Positions, m_Rotations);
    const float values[2] = {0.5f, 0.5f};
    setup.CalcBoneAdj(m_Positions, m_Rotations, values);
    EXPECT_FLOAT_EQ(m_Positions[0].x, 16.0f) << "bind pose 1 moved by 15";
    EXPECT_EQ(m_Positions[1].x, 0.0f) << "outside the setup's mask";
}

}  // namespace
