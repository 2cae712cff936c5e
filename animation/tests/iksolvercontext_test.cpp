// The IK solver context on a small legged model: set-up, lock capture and
// application (a locked foot stays put while the pelvis moves), and the
// automatic release ramp with its warnings.
#include "animation/iksolvercontext.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "animation/bonetoworld.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::LockDef;
using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;

// The bone mask handed to the contexts. The toe carries 0x2 instead, which puts it outside.
constexpr int kMask = 0x1;
// Sizes the pose and matrix arrays, so it must match the number of bones that WalkerModel adds.
constexpr int kBones = 5;
// Bone indices in the order WalkerModel adds them. They also serve there as parent indices, so the
// two orders must stay the same.
enum { PELVIS, THIGH, KNEE, FOOT, TOE };
// Chains of the model: the leg without and with a knee direction, one that
// ends on a bone outside the mask, and one whose end bone is not in the model.
enum { LEG, LEG_WITH_KNEE, MASKED_OUT, BROKEN, CHAIN_COUNT };

// Builds the quaternion from the half angle: dividing by 360 rather than 180 halves it while
// turning degrees into radians.
Quat TurnZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(0, 0, sinf(half), cosf(half));
}

Vec3 Translation(const Matrix3x4& m)
{
    return Vec3(m[0][3], m[1][3], m[2][3]);
}

float Distance(const Vec3& a, const Vec3& b)
{
    return Vec3Length(a - b);
}

// A tolerance of 0 demands equal values, since the difference may not exceed the tolerance.
void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quat& a, const Quat& b, const char* what)
{
    EXPECT_NEAR(fabsf(QuatDot(a, b)), 1.0f, 1e-4f) << what;
}

// Sequence 0 carries the given locks; the model's own lock holds the leg.
std::unique_ptr<StudioModelData> WalkerModel(const std::vector<LockDef>& sequenceLocks)
{
    // The bones form one line from pelvis to toe. The chains are added in the order of the enum
    // above, so a lock or target can name them by it; bone 99 of the last one lies beyond the five
    // bones.
    return StudioModelBuilder("walker")
        .Bone(-1, kMask)
        .Bone(PELVIS, kMask)
        .Bone(THIGH, kMask)
        .Bone(KNEE, kMask)
        .Bone(FOOT, 0x2)
        .IKChain(THIGH, KNEE, FOOT)
        .IKChain(THIGH, KNEE, FOOT, Vec3(1, 0, 0))
        .IKChain(THIGH, KNEE, TOE)
        .IKChain(THIGH, KNEE, 99)
        .Sequence()
        .SequenceLocks(sequenceLocks)
        .ModelLocks({LockDef{LEG, 1.0f, 0.0f}})
        .Build();
}

// A walker whose sequence holds one lock, with a context set up on it.
struct SequenceLockRun
{
    // The model is built first because hdr is constructed from its header. The context is then set
    // up at time 0 and frame 0 with the address of hdr, a member of the same object, so a run
    // should stay where it was made.
    explicit SequenceLockRun(const LockDef& lock) : model(WalkerModel({lock})), hdr(model->Header(), nullptr)
    {
        context.Setup(&hdr, EulerAngles(0, 0, 0), Vec3(0, 0, 0), 0, 0, kMask);
    }
    const StudioSequenceDesc& Sequence() const { return *hdr.VirtualModelSequenceDesc(0); }

    // The order of these members matters: they are initialised from top to bottom and destroyed in
    // reverse, so the context goes before hdr, and hdr before the model data.
    std::unique_ptr<StudioModelData> model;
    CStudioHdr hdr;
    CIKSolverContext context;
};

// Holds one walker model, a local pose that the tests change, and a context that is not set up
// until a test asks for it.
class IKSolverContextTest : public StudioModelTest
{
protected:
    void SetUp() override
    {
        StudioModelTest::SetUp();
        Bind(WalkerModel({LockDef{LEG, 1.0f, 0.0f}}));
        StandingPose();
    }
    void TearDown() override
    {
        // The context is destroyed before the base fixture tears down, and m_Context must not be
        // used after this.
        m_ContextOwner.reset();
        StudioModelTest::TearDown();
    }

    // A bent leg under a pelvis 100 units up; the knee points along +x.
    void StandingPose()
    {
        // Positions are relative to the parent. In the world the thigh is at (0, 10, 100), the
        // knee at (6, 10, 60) and the foot at (0, 10, 20), so the limb is bent and has room to
        // stretch.
        const Vec3 positions[kBones] = {Vec3(0, 0, 100), Vec3(0, 10, 0), Vec3(6, 0, -40), Vec3(-6, 0, -40),
                                        Vec3(5, 0, 0)};
        for (int bone = 0; bone < kBones; ++bone)
        {
            m_Positions[bone] = positions[bone];
            m_Rotations[bone] = Quat(0, 0, 0, 1);
        }
    }
    // The pelvis drops, slides and turns; the leg keeps its local pose.
    void CrouchedPose()
    {
        // The thigh ends up near (-0.42, 9.4, 92), about 72 units from the standing foot. The two
        // segments measure about 80.9 together, so a lock can still reach that foot.
        m_Positions[PELVIS] = Vec3(3, 0, 92);
        m_Rotations[PELVIS] = TurnZ(20);
    }

    void SetupContext(float time = 0.0f)
    {
        m_Context.Setup(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), time, 0, kMask);
    }

    void BuildWorld(Matrix3x4* world) const
    {
        // The mask 0x3 takes in the toe as well as the bones of kMask, so every entry of the world
        // array is filled.
        BuildBoneToWorldMatrices(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), m_Positions, m_Rotations, -1, 1.0f,
                                 world, 0x3);
    }

    std::unique_ptr<CIKSolverContext> m_ContextOwner = std::make_unique<CIKSolverContext>();
    // Must be declared after m_ContextOwner, because it is bound to the object that the owner has
    // already created.
    CIKSolverContext& m_Context = *m_ContextOwner;
    Vec3 m_Positions[kBones];
    alignas(16) Quat m_Rotations[kBones];
};

// Checks the values before any set-up, after one, after a second one on the same model, and after
// switching to a model without chains.
TEST_F(IKSolverContextTest, SetupPreparesTargetsAndOneRuleListPerChain)
{
    CIKSolverContext fresh;
    EXPECT_EQ(fresh.TargetCount(), 0);
    EXPECT_EQ(fresh.FrameCounter(), -1);
    EXPECT_EQ(fresh.Time(), -1.0f);

    m_Context.Setup(m_Hdr.get(), EulerAngles(0, 90, 0), Vec3(1, 2, 3), 4.5f, 7, kMask);
    EXPECT_EQ(m_Context.TargetCount(), kIKTargetSlotCount);
    EXPECT_EQ(m_Context.RuleListCount(), CHAIN_COUNT);
    for (int slot = 0; slot < kIKTargetSlotCount; ++slot)
        EXPECT_EQ(m_Context.Target(slot).m_LastFrame, kIKNeverRefreshed) << slot;
    EXPECT_EQ(m_Context.FrameCounter(), 7);
    EXPECT_EQ(m_Context.Time(), 4.5f);
    ExpectVecNear(Translation(m_Context.RootMatrix()), Vec3(1, 2, 3), 0, "root origin");
    // Yaw 90: forward becomes +y.
    EXPECT_NEAR(m_Context.RootMatrix()[1][0], 1.0f, 1e-6f);

    // Targets keep their state across set-ups while the model has chains.
    m_Context.Target(3).m_ReleaseRamp = 0.5f;
    SetupContext();
    EXPECT_EQ(m_Context.Target(3).m_ReleaseRamp, 0.5f);

    // Without chains there is nothing to solve, so set-up drops the targets and the rule lists
    // that the walker had.
    const auto chainless = StudioModelBuilder("rock").Bone(-1, kMask).Sequence().Build();
    CStudioHdr rock(chainless->Header(), nullptr);
    m_Context.Setup(&rock, EulerAngles(0, 0, 0), Vec3(0, 0, 0), 0, 0, kMask);
    EXPECT_EQ(m_Context.TargetCount(), 0);
    EXPECT_EQ(m_Context.RuleListCount(), 0);
}

// A round trip: known local transforms are turned into world matrices, and the local ones are
// recovered from those into zeroed arrays.
TEST_F(IKSolverContextTest, LocalTransformIsRebuiltFromTheParentMatrix)
{
    Matrix3x4 world[kBones];
    CrouchedPose();
    m_Rotations[KNEE] = TurnZ(-35);
    BuildWorld(world);

    Vec3 positions[kBones] = {};
    alignas(16) Quat rotations[kBones] = {};
    // The pelvis is the root and has no parent matrix to divide out, while the knee must be taken
    // out of the thigh's frame. Both were given a turn, so a lost rotation would show.
    for (int bone : {PELVIS, KNEE})
    {
        m_Hdr->RebuildLocalTransform(bone, world, positions, rotations);
        ExpectVecNear(positions[bone], m_Positions[bone], 1e-4f, "position");
        ExpectSameRotation(rotations[bone], m_Rotations[bone], "rotation");
    }
}

// Captures the foot in the standing pose, moves the pelvis, applies the lock and rebuilds the
// world to see where the limb went.
TEST_F(IKSolverContextTest, SequenceLockKeepsTheFootWhereItWasWhileThePelvisMoves)
{
    Matrix3x4 before[kBones];
    BuildWorld(before);

    struct Case
    {
        int chain;
        float positionWeight;
        float localRotationWeight;
    };
    // A full lock on each leg chain, a lock at half position weight, and one that keeps the foot's
    // local rotation.
    const Case cases[] = {{LEG, 1.0f, 0.0f}, {LEG_WITH_KNEE, 1.0f, 0.0f}, {LEG, 0.5f, 0.0f}, {LEG, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "chain " << c.chain << " weights " << c.positionWeight << ", "
                                        << c.localRotationWeight);
        // Applying a lock rewrites the pose arrays, so each case has to start again from the
        // standing pose.
        StandingPose();
        SequenceLockRun run(LockDef{c.chain, c.positionWeight, c.localRotationWeight});
        CIKSolverContext& context = run.context;
        // Capture must come before the crouch, since it records the world position that the foot
        // is later held to.
        context.CaptureSequenceLocks(run.Sequence(), m_Positions, m_Rotations);
        ASSERT_EQ(context.LockList().Count(), 1);
        EXPECT_EQ(context.LockList()[0].m_Type, IK_RULE_WORLD);
        ExpectVecNear(context.LockList()[0].m_Position, Translation(before[FOOT]), 1e-4f, "captured foot");

        CrouchedPose();
        Matrix3x4 moved[kBones];
        // Shows where the foot would go without a lock, which the weighted goal needs as its other
        // end.
        BuildWorld(moved);
        const Quat footLocalBefore = m_Rotations[FOOT];
        context.ApplySequenceLocks(run.Sequence(), m_Positions, m_Rotations);

        Matrix3x4 after[kBones];
        BuildWorld(after);
        // At weight 1 the goal is the captured foot. At 0.5 it lies midway, so a foot captured at
        // height 20 and dropped to 12 by the crouch should end at 16.
        const Vec3 goal = Translation(before[FOOT]) * c.positionWeight +
                          Translation(moved[FOOT]) * (1.0f - c.positionWeight);
        ExpectVecNear(Translation(after[FOOT]), goal, 2e-3f, "foot");
        // The pelvis is not part of the limb; the limb keeps its lengths.
        ExpectVecNear(Translation(after[PELVIS]), Translation(moved[PELVIS]), 1e-5f, "pelvis");
        // Solving may only turn the joints, so both segments must keep their length of sqrt(6² +
        // 40²), about 40.45.
        EXPECT_NEAR(Distance(Translation(after[THIGH]), Translation(after[KNEE])), Vec3Length(Vec3(6, 0, -40)), 1e-3f);
        EXPECT_NEAR(Distance(Translation(after[KNEE]), Translation(after[FOOT])), Vec3Length(Vec3(-6, 0, -40)), 1e-3f);
        // At rotation weight 0 the foot keeps its captured world rotation although the pelvis
        // turned by 20 degrees, so its local rotation has to change. At weight 1 the local
        // rotation is kept and the foot turns with the limb.
        if (c.localRotationWeight == 0.0f)
        {
            Quat footBefore, footAfter;
            Vec3 unused;
            Matrix3x4ToQuatAndOrigin(before[FOOT], footBefore, unused);
            Matrix3x4ToQuatAndOrigin(after[FOOT], footAfter, unused);
            ExpectSameRotation(footAfter, footBefore, "foot keeps its world rotation");
        }
        else
        {
            ExpectSameRotation(m_Rotations[FOOT], footLocalBefore, "foot keeps its local rotation");
        }
    }
}

TEST_F(IKSolverContextTest, LocksOutsideTheChainTableOrTheMaskChangeNothing)
{
    // CHAIN_COUNT is one past the last chain and -1 one before the first. The casts give the list
    // a single element type, which the loop needs to deduce it.
    for (int chain : {int(MASKED_OUT), int(BROKEN), int(CHAIN_COUNT), -1})
    {
        SCOPED_TRACE(chain);
        StandingPose();
        SequenceLockRun run(LockDef{chain, 1.0f, 0.0f});
        CIKSolverContext& context = run.context;
        context.CaptureSequenceLocks(run.Sequence(), m_Positions, m_Rotations);
        // A skipped lock still takes its place in the list, so entries keep the same index as the
        // sequence's locks.
        ASSERT_EQ(context.LockList().Count(), 1);
        EXPECT_EQ(context.LockList()[0].m_Type, 0) << "skipped locks stay zero";

        CrouchedPose();
        Vec3 positions[kBones];
        Quat rotations[kBones];
        // The copies are taken after the crouch and compared byte by byte, so even a pose
        // recomputed with a tiny rounding difference would fail.
        memcpy(positions, m_Positions, sizeof(positions));
        memcpy(rotations, m_Rotations, sizeof(rotations));
        context.ApplySequenceLocks(run.Sequence(), m_Positions, m_Rotations);
        EXPECT_EQ(memcmp(positions, m_Positions, sizeof(positions)), 0);
        EXPECT_EQ(memcmp(rotations, m_Rotations, sizeof(rotations)), 0);
    }
}

// The model's locks (one, on the leg) and a lock on every chain: both record
// the knee and keep the foot where it was.
TEST_F(IKSolverContextTest, ModelAndEveryChainLocksHoldTheFoot)
{
    // Pairs a capture method with its apply method through member pointers, so that one loop body
    // tests both kinds of lock.
    struct Case
    {
        const char* name;
        void (CIKSolverContext::*capture)(const Vec3*, const Quat*);
        void (CIKSolverContext::*apply)(Vec3*, Quat*);
        int lockCount;
    };
    const Case cases[] = {
        {"model", &CIKSolverContext::CaptureModelLocks, &CIKSolverContext::ApplyModelLocks, 1},
        {"every chain", &CIKSolverContext::CaptureEveryChainLock, &CIKSolverContext::ApplyEveryChainLock, CHAIN_COUNT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StandingPose();
        Matrix3x4 before[kBones];
        BuildWorld(before);
        // Each case gets its own context, so no locks carry over from the one before.
        CIKSolverContext context;
        context.Setup(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(0, 0, 0), 0, 0, kMask);
        (context.*c.capture)(m_Positions, m_Rotations);
        ASSERT_EQ(context.LockList().Count(), c.lockCount);
        // LEG is index 0 in both cases: the model's single lock, and the first chain when every
        // chain has a lock.
        EXPECT_EQ(context.LockList()[LEG].m_Type, IK_RULE_WORLD);
        ExpectVecNear(context.LockList()[LEG].m_KneePosition, Translation(before[KNEE]), 1e-5f, "knee");
        // Runs only for the every-chain case, where the last two chains are the masked and the
        // broken one. With one model lock the loop is empty.
        for (int lock = MASKED_OUT; lock < c.lockCount; ++lock)
            EXPECT_EQ(context.LockList()[lock].m_Type, 0) << lock;

        CrouchedPose();
        (context.*c.apply)(m_Positions, m_Rotations);
        Matrix3x4 after[kBones];
        BuildWorld(after);
        ExpectVecNear(Translation(after[FOOT]), Translation(before[FOOT]), 2e-3f, "foot");
    }
}

// Frames 1/16 s apart. The release is requested every frame up to frame 6
// (each request stamped with the frame before), then no more.
TEST_F(IKSolverContextTest, ReleaseRampRisesHoldsAtFullWeightAndFallsOverAQuarterSecond)
{
    // Sixteenths are exact in binary, and a quarter second spans four of them, so each frame moves
    // the ramp by exactly 0.25 and it can be compared with EXPECT_EQ.
    constexpr float kStep = 1.0f / 16.0f;
    constexpr int kSlot = 2;
    SetupContext(8.0f);
    // Puts the last request of every slot far in the past, so that only the slot under test
    // releases.
    for (int slot = 0; slot < kIKTargetSlotCount; ++slot)
        m_Context.Target(slot).m_ReleaseRequestTime = -100.0f;
    m_Context.Target(kSlot).m_Chain = LEG;

    struct Frame
    {
        float ramp;
        bool releasing;
    };
    // The last request, made in frame 6, is stamped 8.3125. In frame 8 it is 0.1875 s old and the
    // ramp still holds at 1. In frame 9 it is exactly 0.25 s old and the fall begins, reaching 0
    // in frame 12.
    const Frame frames[] = {{0.25f, true}, {0.5f, true}, {0.75f, true}, {1.0f, true}, {1.0f, true},
                            {1.0f, true},  {1.0f, true}, {1.0f, true}, {0.75f, true}, {0.5f, true},
                            {0.25f, true}, {0.0f, false}, {0.0f, false}};
    for (int k = 1; k <= int(sizeof(frames) / sizeof(frames[0])); ++k)
    {
        SCOPED_TRACE(k);
        const float time = 8.0f + kStep * float(k);
        if (k <= 6)
            m_Context.Target(kSlot).m_ReleaseRequestTime = time - kStep;
        // Set-up runs before each release step to move the clock on. The slot's ramp and request
        // time survive it, which lets the ramp build up over frames.
        SetupContext(time);
        m_Context.AutoIKRelease();

        const Frame& expected = frames[k - 1];
        const IKTargetSlot& target = m_Context.Target(kSlot);
        EXPECT_EQ(target.m_ReleaseRamp, expected.ramp);
        EXPECT_EQ(bool(target.m_Releasing), expected.releasing);
        const CUtlDynArray<IKRuleEntry>& rules = m_Context.RuleList(LEG);
        for (int chain = LEG + 1; chain < CHAIN_COUNT; ++chain)
            EXPECT_EQ(m_Context.RuleList(chain).Count(), 0);
        if (expected.ramp == 0.0f)
        {
            // Once the ramp is back at 0 the slot adds no rule at all, rather than one with zero
            // weight.
            EXPECT_EQ(rules.Count(), 0);
            continue;
        }
        // Exactly one entry in each releasing frame also shows that rules from earlier frames do
        // not pile up.
        ASSERT_EQ(rules.Count(), 1);
        const float r = expected.ramp;
        // The entry's weight is the smoothed ramp: 0.25 gives 0.15625, 0.5 stays 0.5 and 0.75
        // gives 0.84375.
        const float w = 3 * r * r - 2 * r * r * r;
        // Frames 5 to 8 count as rising although the ramp already stands at 1. The hold weight
        // stays 0 through them and equals the weight only during the fall.
        const bool rising = k <= 8;
        EXPECT_EQ(rules[0].m_Type, IK_RULE_RELEASE);
        EXPECT_EQ(rules[0].m_Chain, LEG);
        EXPECT_EQ(rules[0].m_Bone, 0);
        EXPECT_EQ(rules[0].m_TargetSlot, kSlot);
        EXPECT_FLOAT_EQ(rules[0].m_Weight, w);
        EXPECT_EQ(rules[0].m_RuleWeight, 1.0f);
        EXPECT_FLOAT_EQ(rules[0].m_HoldWeight, rising ? 0.0f : w);
    }
}

// None of these chains may add a rule. They differ in whether a warning is printed and whether the
// slot stays marked as releasing.
TEST_F(IKSolverContextTest, ReleaseOfABadChainWarnsAndOfAMaskedLimbStops)
{
    struct Case
    {
        int chain;
        const char* warning;
        bool stillReleasing;
    };
    // The number in brackets is the size of the table that was exceeded: four chains or five
    // bones. A masked limb is a valid chain that is merely not wanted now, so it ends the release
    // without a warning.
    const Case cases[] = {
        {CHAIN_COUNT, "AutoIKRelease (walker) got an out of range chain 4 (4)\n", true},
        {-1, "AutoIKRelease (walker) got an out of range chain -1 (4)\n", true},
        {BROKEN, "AutoIKRelease (walker) got an out of range bone 99 (5)\n", true},
        {MASKED_OUT, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chain);
        // Clears the log so that the counts below cover this case alone.
        keeltest::ClearLog();
        SetupContext(8.0f);
        // The context is shared by the cases, so every slot is reset, and only after set-up, which
        // is what creates the targets.
        for (int slot = 0; slot < kIKTargetSlotCount; ++slot)
            m_Context.Target(slot) = IKTargetSlot{};
        for (int slot = 0; slot < kIKTargetSlotCount; ++slot)
            m_Context.Target(slot).m_ReleaseRequestTime = -100.0f;
        m_Context.Target(0).m_Chain = c.chain;
        // The request is 0.1 s old at time 8, recent enough for the release to be active.
        m_Context.Target(0).m_ReleaseRequestTime = 7.9f;
        m_Context.AutoIKRelease();

        for (int chain = 0; chain < CHAIN_COUNT; ++chain)
            EXPECT_EQ(m_Context.RuleList(chain).Count(), 0);
        EXPECT_EQ(bool(m_Context.Target(0).m_Releasing), c.stillReleasing);
        if (c.warning)
        {
            // The full text must appear exactly once, chain and bone numbers included.
            EXPECT_EQ(LogCountContaining(c.warning), 1u);
            EXPECT_EQ(m_Context.Target(0).m_ReleaseRampStart, 8.0f) << "ramp start still moves on";
        }
        else
        {
            EXPECT_EQ(LogCountContaining("AutoIKRelease"), 0u);
            // The ramp is left at zero too, so a masked limb does not start partway up when it is
            // next released.
            EXPECT_EQ(m_Context.Target(0).m_ReleaseRamp, 0.0f);
        }
    }
}

}  // namespace
