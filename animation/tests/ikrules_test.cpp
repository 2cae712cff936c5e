// The weight ramps of IK rule entries.
#include <gtest/gtest.h>

#include "animation/iksolvercontext.h"

#include <string.h>

#include "math/quaternion.h"

namespace {

// Builds an entry from zeros and fills in only the four window points, which are all that the ramp
// tests set before they ask for weights, hold phase and release.
IKRuleEntry Window(float start, float peak, float tail, float end)
{
    IKRuleEntry entry = {};
    entry.m_Start = start;
    entry.m_Peak = peak;
    entry.m_Tail = tail;
    entry.m_End = end;
    return entry;
}

// Walks one window from before its start to past its end and checks three answers at each cycle: a
// smooth weight, a hold flag that is set from the peak up to but not including the end, and a
// linear release.
TEST(IKRuleRamps, WeightHoldAndReleaseAcrossTheWindow)
{
    struct Case
    {
        float cycle;
        float weight;
        bool holding;
        float release;
    };
    const IKRuleEntry entry = Window(0.2f, 0.4f, 0.6f, 0.8f);
    // The weight follows 3t² - 2t³. At 0.25 the rise is a quarter done, so t = 0.25 gives 0.1875 -
    // 0.03125 = 0.15625, and 0.75 gives the same on the way down. Release at 0.75 is (0.75 - 0.6)
    // / 0.2 = 0.75, without smoothing.
    const Case cases[] = {
        {0.1f, 0.0f, false, 0.0f},    {0.2f, 0.0f, false, 0.0f},  {0.3f, 0.5f, false, 0.0f},
        {0.25f, 0.15625f, false, 0.0f}, {0.4f, 1.0f, true, 0.0f}, {0.6f, 1.0f, true, 0.0f},
        {0.7f, 0.5f, true, 0.5f},     {0.75f, 0.15625f, true, 0.75f}, {0.8f, 0.0f, false, 0.0f},
        {0.95f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cycle);
        EXPECT_NEAR(entry.RampWeight(c.cycle), c.weight, 1e-5f);
        EXPECT_EQ(entry.InHoldPhase(c.cycle), c.holding);
        EXPECT_NEAR(entry.ReleaseProgress(c.cycle), c.release, 1e-5f);
    }
}

// A window past the end of the cycle: a cycle before its start is taken in
// the next turn, so 0.1 weighs as 1.1.
TEST(IKRuleRamps, WindowPastTheCycleEndWraps)
{
    const IKRuleEntry entry = Window(0.9f, 1.0f, 1.1f, 1.2f);
    EXPECT_EQ(entry.RampWeight(0.1f), 1.0f);
    EXPECT_TRUE(entry.InHoldPhase(0.1f));
    // 0.95 is halfway from 0.9 to 1.0 and needs no wrapping, while 0.15 counts as 1.15, halfway
    // from the tail to the end.
    EXPECT_NEAR(entry.RampWeight(0.95f), 0.5f, 1e-5f);
    EXPECT_NEAR(entry.RampWeight(0.15f), 0.5f, 1e-5f);
    EXPECT_NEAR(entry.ReleaseProgress(0.15f), 0.5f, 1e-5f);
    // 0.5 lies before the start, so it is taken as 1.5, which is past the end at 1.2.
    EXPECT_EQ(entry.RampWeight(0.5f), 0.0f);
    EXPECT_FALSE(entry.InHoldPhase(0.5f));

    // A window inside the cycle does not wrap.
    EXPECT_EQ(Window(0.5f, 0.6f, 0.7f, 0.8f).RampWeight(0.1f), 0.0f);
}

// Zeroes the whole slot, then sets the estimate and latched rotations to identity, since an
// all-zero quaternion is no rotation and the setters under test turn these frames.
IKTargetSlot ClearSlot()
{
    IKTargetSlot slot;
    memset(&slot, 0, sizeof(slot));
    slot.m_EstimateRotation = Quat(0, 0, 0, 1);
    slot.m_LatchedRotation = Quat(0, 0, 0, 1);
    return slot;
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Returns one axis of the rotation as a vector. Comparing axes avoids the sign question, since q
// and -q give the same matrix.
Vec3 Column(const Quat& rotation, int column)
{
    Matrix3x4 m;
    Matrix3x4FromQuat(rotation, m);
    Vec3 out;
    Matrix3x4GetColumn(m, column, out);
    return out;
}

TEST(IKTargetSlotSetters, EstimateOnSlopeSinksByTheFootRadius)
{
    struct Case
    {
        const char* what;
        Vec3 normal;
        float z;
    };
    // The sine and cosine of the slope are the normal's x and z here. The gentle slope sinks by 2
    // x 0.6 / 0.8 = 1.5, to 8.5. The same formula on the steep one would give about 2.67, more
    // than the radius, so the drop is held at 2.
    const Case cases[] = {
        {"flat ground", Vec3(0, 0, 1), 10.0f},
        {"gentle slope: radius x sine / cosine", Vec3(0.6f, 0, 0.8f), 10.0f - 2.0f * 0.6f / 0.8f},
        {"steep slope: the whole radius", Vec3(0.8f, 0, 0.6f), 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IKTargetSlot slot = ClearSlot();
        slot.m_Radius = 2.0f;
        slot.SetEstimateOnSlope(Vec3(1, 2, 10), c.normal);
        ExpectVecNear(slot.m_EstimatePosition, Vec3(1, 2, c.z));
    }
}

// The estimate's second axis keeps its heading; up becomes the normal.
TEST(IKTargetSlotSetters, AlignEstimateToNormalStandsTheFrameOnIt)
{
    IKTargetSlot slot = ClearSlot();
    slot.AlignEstimateToNormal(Vec3(0, 0, 1));
    ExpectVecNear(Column(slot.m_EstimateRotation, 0), Vec3(1, 0, 0));
    ExpectVecNear(Column(slot.m_EstimateRotation, 2), Vec3(0, 0, 1));

    // With +x as the new up, the second axis stays +y and the first must be their cross product, y
    // x z = (0, 0, -1), to keep the frame right-handed.
    slot.AlignEstimateToNormal(Vec3(1, 0, 0));
    ExpectVecNear(Column(slot.m_EstimateRotation, 0), Vec3(0, 0, -1));
    ExpectVecNear(Column(slot.m_EstimateRotation, 1), Vec3(0, 1, 0));
    ExpectVecNear(Column(slot.m_EstimateRotation, 2), Vec3(1, 0, 0));
}

TEST(IKTargetSlotSetters, LatchedGoalFollowsItsOwner)
{
    IKTargetSlot slot = ClearSlot();
    slot.m_LatchedPosition = Vec3(1, 0, 0);
    // Stores the owner's frame at the origin without rotation, so the moves below are measured
    // from there.
    slot.AttachOwner(4, Vec3(0, 0, 0), EulerAngles(0, 0, 0));
    EXPECT_EQ(slot.OwnerIndex(), 4);

    // The owner turned a quarter about z and rose by 5.
    slot.FollowOwner(0, Vec3(0, 0, 5), EulerAngles(0, 90, 0));
    ExpectVecNear(slot.m_LatchedPosition, Vec3(0, 1, 5));
    ExpectVecNear(Column(slot.m_LatchedRotation, 0), Vec3(0, 1, 0));
    // The stored owner frame stays, so the same move applies again.
    ExpectVecNear(slot.m_OwnerOrigin, Vec3(0, 0, 0));
    // The turn takes (0, 1, 5) to (-1, 0, 5), and the rise adds another 5 to z.
    slot.FollowOwner(0, Vec3(0, 0, 5), EulerAngles(0, 90, 0));
    ExpectVecNear(slot.m_LatchedPosition, Vec3(-1, 0, 10));

    // An owner where it was stored moves nothing.
    slot.FollowOwner(0, Vec3(0, 0, 0), EulerAngles(0, 0, 0));
    ExpectVecNear(slot.m_LatchedPosition, Vec3(-1, 0, 10));

    slot.DetachOwner();
    EXPECT_EQ(slot.OwnerIndex(), -1);
}

TEST(IKTargetSlotSetters, LatchIdealAndShiftOrigin)
{
    // Fills the slot through its fields and setters, then checks what latching copies and clears,
    // and finally which positions move with the origin.
    IKTargetSlot slot = ClearSlot();
    slot.m_IdealPosition = Vec3(3, 4, 5);
    slot.m_IdealRotation = Quat(0, 0, 1, 0);
    slot.m_ErrorPosition = Vec3(1, 1, 1);
    slot.m_ErrorRotation = Quat(0, 0, 0, 1);
    slot.m_HoldWeight = 1.0f;
    slot.m_OnGround = 1;
    slot.SetEstimateAngles(EulerAngles(0, 90, 0));
    ExpectVecNear(Column(slot.m_EstimateRotation, 0), Vec3(0, 1, 0));
    slot.SetEstimatePosition(Vec3(7, 7, 7));
    slot.SetEstimateRotation(Quat(1, 0, 0, 0));
    EXPECT_EQ(slot.m_EstimateRotation.x, 1.0f);
    // The value 2 is kept as given, not reduced to a flag of 0 or 1.
    slot.SetGrounded(2);
    EXPECT_EQ(slot.m_OnGround, 2);
    slot.m_Weight = 0.5f;
    EXPECT_TRUE(slot.HasWeight());

    // Latching copies the ideal position and rotation into the latched goal, then clears the
    // error, the hold weight, the weight and the ground mark. Each was given a nonzero value above
    // so that the clearing shows.
    slot.LatchIdeal();
    ExpectVecNear(slot.m_LatchedPosition, Vec3(3, 4, 5));
    EXPECT_EQ(slot.m_LatchedRotation.z, 1.0f);
    ExpectVecNear(slot.m_ErrorPosition, Vec3(0, 0, 0));
    EXPECT_EQ(slot.m_ErrorRotation.w, 0.0f);
    EXPECT_EQ(slot.m_HoldWeight, 0.0f);
    EXPECT_FALSE(slot.HasWeight());
    EXPECT_EQ(slot.m_OnGround, 0);

    slot.m_OffsetPosition = Vec3(1, 0, 0);
    // The shift is subtracted from the offset, ideal, estimate and latched positions alike, so (7,
    // 7, 7) - (1, 2, 3) leaves the estimate at (6, 5, 4).
    slot.ShiftOrigin(Vec3(1, 2, 3));
    ExpectVecNear(slot.m_OffsetPosition, Vec3(0, -2, -3));
    ExpectVecNear(slot.m_IdealPosition, Vec3(2, 2, 2));
    ExpectVecNear(slot.m_EstimatePosition, Vec3(6, 5, 4));
    ExpectVecNear(slot.m_LatchedPosition, Vec3(2, 2, 2));
}

}  // namespace
