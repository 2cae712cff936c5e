// The voxel steps of the cursor commands for each view direction: the four
// quarters of the yaw, the diagonal windows, the steep pitches and the
// quarter boundaries.
#include <gtest/gtest.h>

#include "cellwright/viewport/editorviewport.h"

namespace {

struct YawCase
{
    float yaw;
    IntVector3D step;
};

TEST(CursorSteps, LeftFollowsTheYawQuarterAndItsDiagonalWindows)
{
    // Without diagonal steps each quarter includes its lower boundary and excludes its upper one:
    // 45 already steps along +y, 135 along +x. The quarter around 0 is open at both ends, so
    // exactly 315 gives no step. A yaw of -30 steps as 315.1 does.
    const YawCase straight[] = {
        {0.0f, IntVector3D(-1, 0, 0)},   {44.9f, IntVector3D(-1, 0, 0)},  {315.1f, IntVector3D(-1, 0, 0)},
        {-30.0f, IntVector3D(-1, 0, 0)}, {45.0f, IntVector3D(0, 1, 0)},   {134.0f, IntVector3D(0, 1, 0)},
        {135.0f, IntVector3D(1, 0, 0)},  {225.0f, IntVector3D(0, -1, 0)}, {314.9f, IntVector3D(0, -1, 0)},
        {315.0f, IntVector3D(0, 0, 0)},
    };
    for (const YawCase& c : straight)
        EXPECT_EQ(CursorStepLeft(c.yaw, false), c.step) << c.yaw;

    // The window around 45 takes in 40.5 and 49.5 but not 40 or 50. Inside it the steps of both
    // neighbouring quarters are combined: (-1, 0, 0) and (0, 1, 0) give (-1, 1, 0).
    const YawCase diagonal[] = {
        {40.5f, IntVector3D(-1, 1, 0)},  {45.0f, IntVector3D(-1, 1, 0)},   {49.5f, IntVector3D(-1, 1, 0)},
        {50.0f, IntVector3D(0, 1, 0)},   {40.0f, IntVector3D(-1, 0, 0)},   {135.0f, IntVector3D(1, 1, 0)},
        {225.0f, IntVector3D(1, -1, 0)}, {312.0f, IntVector3D(-1, -1, 0)}, {318.0f, IntVector3D(-1, -1, 0)},
        // Exactly 315 lies in no quarter, and its window does not make a step of it.
        {315.0f, IntVector3D(0, 0, 0)},
    };
    for (const YawCase& c : diagonal)
        EXPECT_EQ(CursorStepLeft(c.yaw, true), c.step) << c.yaw;
}

TEST(CursorSteps, UpClimbsUnlessTheViewIsSteep)
{
    // A pitch of exactly 45 either way is not steep yet, so the step still goes up along z
    // whatever the yaw.
    for (const float pitch : {-45.0f, 0.0f, 24.0f, 45.0f})
        EXPECT_EQ(CursorStepUp(100.0f, pitch, true), IntVector3D(0, 0, 1)) << pitch;

    struct Case
    {
        float yaw;
        float pitch;
        IntVector3D step;
    };
    // At a pitch of 60 or -60 the step stays in the horizontal plane, so z is 0 in every row.
    const Case cases[] = {
        {0.0f, 60.0f, IntVector3D(0, 1, 0)},     {90.0f, 60.0f, IntVector3D(1, 0, 0)},
        {180.0f, 60.0f, IntVector3D(0, -1, 0)},  {270.0f, 60.0f, IntVector3D(-1, 0, 0)},
        {180.0f, -60.0f, IntVector3D(0, -1, 0)}, {315.0f, 60.0f, IntVector3D(0, 0, 0)},
        {315.0f, -60.0f, IntVector3D(0, 0, 0)},  {42.0f, 60.0f, IntVector3D(1, 1, 0)},
        {132.0f, 60.0f, IntVector3D(1, -1, 0)},  {222.0f, 60.0f, IntVector3D(-1, -1, 0)},
        {312.0f, 60.0f, IntVector3D(-1, 1, 0)},  {42.0f, -60.0f, IntVector3D(-1, -1, 0)},
        {132.0f, -60.0f, IntVector3D(-1, -1, 0)}, {222.0f, -60.0f, IntVector3D(1, 1, 0)},
        {312.0f, -60.0f, IntVector3D(1, -1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorStepUp(c.yaw, c.pitch, true), c.step) << c.yaw << " " << c.pitch;
    // Yaw 42 lies in the diagonal window; with the flag off just the step of its own quarter is
    // left.
    EXPECT_EQ(CursorStepUp(42.0f, 60.0f, false), IntVector3D(0, 1, 0)) << "without diagonal steps";
}

TEST(CursorSteps, InGoesIntoTheScreenAndIntoBothQuartersOnTheirBoundary)
{
    EXPECT_EQ(CursorStepIn(10.0f, 60.0f), IntVector3D(0, 0, -1)) << "looking down";
    EXPECT_EQ(CursorStepIn(10.0f, -60.0f), IntVector3D(0, 0, 1)) << "looking up";
    // A pitch of 24 counts as level. On a boundary the steps of both quarters add up, as (0, 1, 0)
    // and (1, 0, 0) do at 45, and here 315 does give a step, unlike for left and up.
    const YawCase level[] = {
        {0.0f, IntVector3D(0, 1, 0)},    {45.0f, IntVector3D(1, 1, 0)},    {90.0f, IntVector3D(1, 0, 0)},
        {135.0f, IntVector3D(1, -1, 0)}, {180.0f, IntVector3D(0, -1, 0)},  {225.0f, IntVector3D(-1, -1, 0)},
        {270.0f, IntVector3D(-1, 0, 0)}, {315.0f, IntVector3D(-1, 1, 0)},  {330.0f, IntVector3D(0, 1, 0)},
    };
    for (const YawCase& c : level)
        EXPECT_EQ(CursorStepIn(c.yaw, 24.0f), c.step) << c.yaw;
}

}  // namespace
