// IK rules as the model data stores them: a rule's frame and weight over the
// cycle, its goal read from an error table or a compressed error, and one
// rule blended over the animations of a sequence (wrapped starts, the looping
// ground rule kept at the edge of its window, span records standing in for
// rules that are not loaded, weighted goals).
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/iksolvercontext.h"
#include "studio/studio.h"
#include "studio/studioanimdata.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::AnimationDef;
using studiotest::IKErrorDef;
using studiotest::IKRuleDef;
using studiotest::SpanIKRuleDef;
using studiotest::StudioModelBuilder;

Quat TurnZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(0, 0, sinf(half), cosf(half));
}

IKRuleDef Rule(int type, float start, float peak, float tail, float end)
{
    IKRuleDef rule;
    rule.type = type;
    rule.start = start;
    rule.peak = peak;
    rule.tail = tail;
    rule.end = end;
    return rule;
}

// Record i of the table lies at x = 10 i, turned 10 i degrees about z.
std::vector<IKErrorDef> SteppedErrors(int count)
{
    std::vector<IKErrorDef> errors;
    for (int i = 0; i < count; ++i)
        errors.push_back({Vec3(10.0f * float(i), 0, 0), TurnZ(10.0f * float(i))});
    return errors;
}

AnimationDef Animation(std::vector<IKRuleDef> rules, int frameCount = 11, int flags = 0)
{
    AnimationDef animation;
    animation.frameCount = frameCount;
    animation.flags = flags;
    animation.ikRules = std::move(rules);
    return animation;
}

// Animations of the model.
enum
{
    FRAMED,      // eleven frames; rules from frame 2 over 0.2 .. 0.8
    LATE,        // one rule starting at 0.95
    EARLY,       // one rule starting at 0.02
    TWO_RULES,   // rule counts that disagree with LATE's
    GROUND,      // a looping ground rule over 0.1 .. 0.9
    SHORT_GROUND,  // the same over 0.1 .. 0.8
    STILL_GROUND,  // GROUND without the looping flag
    UNLOADED,    // its rules lie in a block that is not loaded
    UNLOADED_BARE,  // the same without a span table
    NEAR_GOAL,   // a world rule at x = 10
    FAR_GOAL,    // a world rule at x = 20
    NO_GOAL,     // a world rule without error data
    ANIMATION_COUNT
};
// Rules of FRAMED.
enum { TABLE, COMPRESSED, NOTHING, GROUND_TABLE, WRAPPED };

std::unique_ptr<studiotest::StudioModelData> RuleModel()
{
    IKRuleDef table = Rule(IK_RULE_WORLD, 0.2f, 0.3f, 0.6f, 0.8f);
    table.firstFrame = 2;
    table.errors = SteppedErrors(8);
    IKRuleDef compressed = table;
    compressed.errors.clear();
    std::vector<uint16_t> position[3], rotation[3];
    position[0] = studiotest::AnimStream({{8, {0, 1, 2, 3, 4, 5, 6, 7}}});
    compressed.compressedError =
        studiotest::LocalAnimRecord(Vec3(1, 1, 1), Vec3(1, 1, 1), position, rotation);
    IKRuleDef nothing = compressed;
    nothing.compressedError.clear();
    IKRuleDef groundTable = table;
    groundTable.type = IK_RULE_GROUND;
    IKRuleDef wrapped = Rule(IK_RULE_WORLD, 0.9f, 1.0f, 1.1f, 1.2f);

    IKRuleDef ground = Rule(IK_RULE_GROUND, 0.1f, 0.2f, 0.8f, 0.9f);
    ground.errors = SteppedErrors(11);
    IKRuleDef shortGround = ground;
    shortGround.end = 0.8f;
    shortGround.tail = 0.7f;

    AnimationDef unloaded = Animation({});
    unloaded.block = 1;
    unloaded.ruleCount = 1;
    unloaded.rulesInModel = false;
    unloaded.spanIKRules = {SpanIKRuleDef{1, 3, 0.25f, 0.5f, 0.75f, 1.0f}};
    AnimationDef unloadedBare = unloaded;
    unloadedBare.spanIKRules.clear();

    IKRuleDef nearGoal = Rule(IK_RULE_WORLD, 0.0f, 0.0f, 1.0f, 1.0f);
    nearGoal.errors = {{Vec3(10, 0, 0), TurnZ(0)}};
    nearGoal.height = 4.0f;
    IKRuleDef farGoal = nearGoal;
    farGoal.errors = {{Vec3(20, 0, 0), TurnZ(0)}};
    farGoal.height = 8.0f;
    IKRuleDef noGoal = nearGoal;
    noGoal.errors.clear();

    StudioModelBuilder builder("ruled");
    builder.Bone(-1, 1).IKChain(0, 0, 0).Sequence();
    builder.Animation(Animation({table, compressed, nothing, groundTable, wrapped}))
        .Animation(Animation({Rule(IK_RULE_UNLATCH, 0.95f, 1.0f, 1.05f, 1.1f)}))
        .Animation(Animation({Rule(IK_RULE_UNLATCH, 0.02f, 0.07f, 0.12f, 0.17f)}))
        .Animation(Animation({Rule(IK_RULE_UNLATCH, 0, 0, 1, 1), Rule(IK_RULE_UNLATCH, 0, 0, 1, 1)}))
        .Animation(Animation({ground}, 11, StudioAnimDesc::LOOPING))
        .Animation(Animation({shortGround}, 11, StudioAnimDesc::LOOPING))
        .Animation(Animation({ground}, 11, 0))
        .Animation(unloaded)
        .Animation(unloadedBare)
        .Animation(Animation({nearGoal}, 1))
        .Animation(Animation({farGoal}, 1))
        .Animation(Animation({noGoal}, 1));
    return builder.Build();
}

class IKRuleRecordTest : public StudioModelTest
{
protected:
    void SetUp() override
    {
        StudioModelTest::SetUp();
        Bind(RuleModel());
    }

    const StudioAnimDesc& Anim(int animation) const { return *m_Hdr->AnimationRecord(animation); }
    const StudioIKRule& RuleOf(int animation, int rule) const
    {
        return *StudioAnimationRuleRecord(&Anim(animation), rule);
    }

    // Blends rule 0 of the given animations at the given weights.
    bool Blend(std::vector<int> animations, std::vector<float> weights, float cycle, IKRuleEntry& entry) const
    {
        StudioAnimDesc* records[4] = {};
        float blendWeights[4] = {};
        for (size_t i = 0; i < animations.size(); ++i)
        {
            records[i] = m_Hdr->AnimationRecord(animations[i]);
            blendWeights[i] = weights[i];
        }
        return m_Hdr->BlendSequenceIKRule(Sequence(0), 0, cycle, 0, nullptr, records, blendWeights, entry);
    }
};

// Frames 11, first frame 2, window 0.2, 0.3, 0.6, 0.8: the frame position is
// 10 x (cycle - 0.2) + 2.
TEST_F(IKRuleRecordTest, FrameAndWeightFollowTheWindow)
{
    struct Case
    {
        const char* what;
        int rule;
        float cycle;
        float framePosition;
        float weight;
    };
    const Case cases[] = {
        {"before the start: first frame, no weight", TABLE, 0.1f, 2.0f, 0.0f},
        {"rising", TABLE, 0.25f, 2.5f, 0.5f},
        {"full", TABLE, 0.45f, 4.5f, 1.0f},
        {"falling", TABLE, 0.65f, 6.5f, 0.84375f},
        {"from the end on: the end's frame", TABLE, 0.9f, 8.0f, 0.0f},
        {"a window past the cycle's end takes 0.1 as 1.1", WRAPPED, 0.1f, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int frame = -1;
        float fraction = -1.0f;
        const float weight = RuleOf(FRAMED, c.rule).FrameAndWeightAtCycle(Anim(FRAMED), c.cycle, frame, fraction);
        EXPECT_NEAR(weight, c.weight, 1e-5f);
        EXPECT_NEAR(float(frame) + fraction, c.framePosition, 1e-4f);
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LT(fraction, 1.0f);
    }
}

TEST_F(IKRuleRecordTest, ErrorComesFromTheTableOrTheCompressedRecord)
{
    struct Case
    {
        const char* what;
        int rule;
        float cycle;
        bool found;
        float x;       // error position
        float degrees;  // error turn about z
        float weight;
    };
    const Case cases[] = {
        {"table, between records 0 and 1", TABLE, 0.25f, true, 5.0f, 5.0f, 0.5f},
        {"table, between records 2 and 3", TABLE, 0.45f, true, 25.0f, 25.0f, 1.0f},
        {"compressed, between frames 2 and 3", COMPRESSED, 0.45f, true, 2.5f, 0.0f, 1.0f},
        {"no error data", NOTHING, 0.45f, false, 0.0f, 0.0f, 0.0f},
        {"a world rule that weighs nothing", TABLE, 0.1f, false, 0.0f, 0.0f, 0.0f},
        {"a ground rule that weighs nothing still reads", GROUND_TABLE, 0.1f, true, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vec3 position(-1, -1, -1);
        Quat rotation(0, 0, 0, 0);
        float weight = -1.0f;
        const bool found = StudioIKRule::ErrorAtCycle(m_Hdr.get(), RuleOf(FRAMED, c.rule), Anim(FRAMED), c.cycle,
                                                      position, rotation, weight);
        ASSERT_EQ(found, c.found);
        EXPECT_NEAR(weight, c.weight, 1e-5f);
        if (!found)
            continue;
        EXPECT_NEAR(position.x, c.x, 1e-3f);
        EXPECT_NEAR(fabsf(QuatDot(rotation, TurnZ(c.degrees))), 1.0f, 1e-4f);
    }
}

// Starts 0.95 and 0.02 lie 0.07 apart across the cycle's end: at equal
// weights they meet at 0.985, whichever comes first.
TEST_F(IKRuleRecordTest, StartsAcrossTheCycleEndBlendAsNeighbours)
{
    for (const std::vector<int>& order : {std::vector<int>{LATE, EARLY}, std::vector<int>{EARLY, LATE}})
    {
        SCOPED_TRACE(order[0] == LATE ? "late first" : "early first");
        IKRuleEntry entry;
        ASSERT_TRUE(Blend(order, {0.5f, 0.5f}, 0.03f, entry));
        EXPECT_NEAR(entry.m_Start, 0.985f, 1e-5f);
        EXPECT_NEAR(entry.m_Peak, 1.035f, 1e-5f);
        EXPECT_NEAR(entry.m_End, 1.135f, 1e-5f);
        EXPECT_EQ(entry.m_Type, IK_RULE_UNLATCH);
        EXPECT_GT(entry.m_Weight, 0.0f) << "0.03 is 1.03, on the rise";
        EXPECT_LT(entry.m_Weight, 1.0f);
    }
    IKRuleEntry entry;
    EXPECT_FALSE(Blend({LATE, TWO_RULES}, {0.5f, 0.5f}, 0.03f, entry)) << "rule counts disagree";
    EXPECT_FALSE(Blend({LATE}, {0.0f}, 0.03f, entry)) << "nothing weighs in";
}

// At 0.95 the ground rule over 0.1 .. 0.9 weighs nothing, but a looping
// animation keeps its foot planted: weight 0.001, goal as at 0.899.
TEST_F(IKRuleRecordTest, LoopingGroundRuleIsKeptAtTheEdgeOfItsWindow)
{
    IKRuleEntry entry;
    ASSERT_TRUE(Blend({GROUND}, {1.0f}, 0.95f, entry));
    EXPECT_EQ(entry.m_Weight, 0.001f);
    EXPECT_EQ(entry.m_Type, IK_RULE_GROUND);
    // Frame position 10 x (0.899 - 0.1) = 7.99: records 7 and 8.
    EXPECT_NEAR(entry.m_Position.x, 79.9f, 1e-2f);
    EXPECT_NEAR(entry.m_HoldWeight, 0.001f, 1e-6f) << "0.899 lies in the hold phase";

    EXPECT_FALSE(Blend({SHORT_GROUND}, {1.0f}, 0.95f, entry)) << "a window of 0.7 is not kept";
    EXPECT_FALSE(Blend({STILL_GROUND}, {1.0f}, 0.95f, entry)) << "not looping";
    EXPECT_FALSE(Blend({FRAMED}, {1.0f}, 0.95f, entry)) << "not a ground rule";
}

TEST_F(IKRuleRecordTest, SpanRecordStandsInForARuleThatIsNotLoaded)
{
    IKRuleEntry entry;
    ASSERT_TRUE(Blend({UNLOADED}, {1.0f}, 0.875f, entry));
    EXPECT_EQ(entry.m_Type, IK_RULE_RELEASE);
    EXPECT_EQ(entry.m_Chain, 1);
    EXPECT_EQ(entry.m_TargetSlot, 3);
    EXPECT_EQ(entry.m_Bone, -1);
    EXPECT_EQ(entry.m_Start, 0.25f);
    EXPECT_EQ(entry.m_End, 1.0f);
    EXPECT_NEAR(entry.m_Weight, 0.5f, 1e-5f);
    EXPECT_NEAR(entry.m_ReleaseProgress, 0.5f, 1e-5f);

    EXPECT_FALSE(Blend({UNLOADED_BARE}, {1.0f}, 0.875f, entry)) << "no span table";
}

// Goals and measurements weigh in by their animation's weight; an animation
// without error data adds nothing, and the rest is scaled back to whole.
TEST_F(IKRuleRecordTest, GoalsBlendByWeight)
{
    IKRuleEntry entry;
    ASSERT_TRUE(Blend({NEAR_GOAL, FAR_GOAL}, {0.25f, 0.75f}, 0.5f, entry));
    EXPECT_NEAR(entry.m_Position.x, 17.5f, 1e-4f);
    EXPECT_NEAR(entry.m_Height, 7.0f, 1e-5f);
    EXPECT_NEAR(QuatDot(entry.m_Rotation, entry.m_Rotation), 1.0f, 1e-5f) << "normalised";

    ASSERT_TRUE(Blend({NEAR_GOAL, NO_GOAL}, {0.25f, 0.75f}, 0.5f, entry));
    EXPECT_NEAR(entry.m_Position.x, 10.0f, 1e-4f);
    EXPECT_FALSE(Blend({NO_GOAL}, {1.0f}, 0.5f, entry)) << "no animation gave a goal";
}

}  // namespace
