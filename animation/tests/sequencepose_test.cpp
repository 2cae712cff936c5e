// The local pose of one sequence: the triangle weights of a blend cell, the
// blend table over a grid cell, the all-zero rule and the cycle rules.
#include "animation/sequencepose.h"

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/bonepools.h"
#include "animation/bonesetupvars.h"
#include "animation/tests/posetestmodels.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;

// Grid entry of column c, row r in the 3 x 3 grid below.
int GridAnimation(int column, int row)
{
    return 10 * row + column;
}

class ThreeWayBlendTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Model = StudioModelBuilder("aimer").Bone(-1, 1).Sequence().Build();
        std::vector<int16_t> grid;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                grid.push_back(int16_t(GridAnimation(column, row)));
        grid[8] = -3;  // (2, 2)
        studiotest::SetGrid(*m_Model, 0, 3, 3, grid);
    }

    const StudioSequenceDesc& Sequence()
    {
        return *static_cast<const StudioSequenceDesc*>(m_Model->Record(StudioModelData::SEQUENCE, 0));
    }

    std::unique_ptr<StudioModelData> m_Model;
};

TEST_F(ThreeWayBlendTest, CellsSplitAlongAlternatingDiagonals)
{
    struct Case
    {
        int column, row;
        float s, t;
        int animations[3];
        float weights[3];
    };
    const Case cases[] = {
        // Even cells cut from (i, j) to (i+1, j+1).
        {0, 0, 0.6f, 0.2f, {0, 1, 11}, {0.4f, 0.4f, 0.2f}},
        {0, 0, 0.2f, 0.6f, {11, 10, 0}, {0.2f, 0.4f, 0.4f}},
        // Odd cells cut from (i+1, j) to (i, j+1).
        {1, 0, 0.5f, 0.5f, {11, 1, 2}, {0.5f, 0.0f, 0.5f}},
        {1, 0, 0.7f, 0.6f, {2, 12, 11}, {0.4f, 0.3f, 0.3f}},
        // A middle weight below 0.001 is dropped.
        {1, 1, 0.5005f, 0.5f, {11, 12, -3}, {0.4995f, 0.0f, 0.5005f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row << " at " << c.s << "," << c.t);
        int animations[3];
        float weights[3];
        ThreeWayBlendWeights(c.column, c.row, c.s, c.t, Sequence(), animations, weights);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(animations[i], c.animations[i]) << i;
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << i;
        }
    }
}

TEST_F(ThreeWayBlendTest, EveryCellCornerSelectsItsOwnAnimation)
{
    for (int column : {0, 1})
        for (int cornerS : {0, 1})
            for (int cornerT : {0, 1})
            {
                SCOPED_TRACE(testing::Message() << "cell " << column << " corner " << cornerS << "," << cornerT);
                int animations[3];
                float weights[3];
                ThreeWayBlendWeights(column, 0, float(cornerS), float(cornerT), Sequence(), animations, weights);
                const int corner = GridAnimation(column + cornerS, cornerT);
                float own = 0.0f;
                for (int i = 0; i < 3; ++i)
                {
                    if (animations[i] == corner)
                        own += weights[i];
                    else
                        EXPECT_EQ(weights[i], 0.0f) << animations[i];
                }
                EXPECT_EQ(own, 1.0f);
            }
}

// ---- The local pose -------------------------------------------------------------------

enum { GRID, LOOPING, CLAMPED, ZERO, ZERO_RIGHT, ZERO_LEFT, REALTIME, FROM_POSE, SEQUENCE_COUNT };
constexpr int kAllZeroAnimation = 9;

class LocalPoseTest : public posetest::PoseTest
{
protected:
    void SetUp() override
    {
        PoseTest::SetUp();
        using posetest::WithFlags;
        studiotest::StudioModelBuilder builder = posetest::SlidingModel("aimer");
        builder.PoseParameter(0, 1).PoseParameter(0, 1);
        for (int k = 0; k < kAllZeroAnimation; ++k)
            builder.Animation(posetest::SlidingAnimation(k));
        builder.Animation(posetest::SlidingAnimation(kAllZeroAnimation, StudioAnimDesc::ALL_ZERO));
        const int flags[SEQUENCE_COUNT] = {0, StudioSequenceDesc::LOOPING, 0, 0, 0, 0, StudioSequenceDesc::REALTIME,
                                           StudioSequenceDesc::CYCLE_FROM_POSE};
        for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
            builder.Sequence(WithFlags(flags[sequence])).SequenceBoneWeights({1});
        auto model = builder.Build();

        // Grid entries are shuffled so that no blend of corners is linear in
        // the cell position: every way of blending gives its own number.
        studiotest::SetGrid(*model, GRID, 3, 3, {0, 1, 5, 2, 8, 3, 4, 6, 7});
        studiotest::SetGrid(*model, ZERO_RIGHT, 2, 2, {4, 9, 9, 3});
        studiotest::SetGrid(*model, ZERO_LEFT, 2, 2, {9, 6, 2, 3});
        for (int sequence : {int(GRID), int(ZERO_RIGHT), int(ZERO_LEFT)})
        {
            studiotest::SetAxis(*model, sequence, 0, 0, 0, 1);
            studiotest::SetAxis(*model, sequence, 1, 1, 0, 1);
        }
        for (int sequence : {int(LOOPING), int(CLAMPED), int(ZERO), int(REALTIME), int(FROM_POSE)})
        {
            studiotest::SetGrid(*model, sequence, 1, 1, {sequence == ZERO ? int16_t(kAllZeroAnimation) : int16_t(0)});
            studiotest::SetNoAxes(*model, sequence);
        }
        model->PutInt(studiotest::RecordAt(*model, studiotest::StudioModelData::SEQUENCE, FROM_POSE) + 180, 1);
        Bind(std::move(model));
    }
    void TearDown() override
    {
        anim_3wayblend.Revert();
        PoseTest::TearDown();
    }

    // Plays the sequence into a pose whose bone 0 sits at x = -1.
    bool Play(int sequence, float pose0, float pose1, float cycle = 0.0f, float time = 0.0f)
    {
        FillPose(-1.0f);
        const float poseParameters[2] = {pose0, pose1};
        return CalcSequenceLocalPose(m_Hdr.get(), m_Positions, m_Rotations, Sequence(sequence), sequence, cycle,
                                     poseParameters, posetest::kUsed, time);
    }
};

// The cell's corners are A(i, j) for the grid
//   row 0: 0 1 5    row 1: 2 8 3    row 2: 4 6 7
// and animation k reads 100 k at cycle 0. Pose values of 0.4999 put a
// fraction 0.9998 into the cell before, 0.5 puts 0 into the cell after.
TEST_F(LocalPoseTest, EachPlaceInTheCellBlendsItsCorners)
{
    struct Case
    {
        const char* place;
        float pose0, pose1;
        float x;
    };
    const Case cases[] = {
        {"both low", 0.5f, 0.5f, 800},
        {"s low, t high", 0.5f, 0.4999f, 800},
        {"s low, t half", 0.5f, 0.25f, 450},
        {"s high, t low", 0.4999f, 0.5f, 800},
        {"both high", 0.4999f, 0.4999f, 800},
        {"s high, t half", 0.4999f, 0.25f, 450},
        {"s half, t low", 0.25f, 0.5f, 500},
        {"s half, t high", 0.25f, 0.4999f, 500},
        // Triangles: weights 0.4, 0.4, 0.2 of animations 0, 1, 8 in an even
        // cell; 0.5 and 0.5 of animations 8 and 5 in an odd one.
        {"three-way even cell", 0.3f, 0.1f, 200},
        {"three-way odd cell", 0.75f, 0.25f, 650},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.place);
        EXPECT_TRUE(Play(GRID, c.pose0, c.pose1));
        EXPECT_NEAR(X(), c.x, 0.05f);
        EXPECT_EQ(m_Positions[0].y, 0.0f);
    }
}

TEST_F(LocalPoseTest, WithoutThreeWayBlendingACellBlendsAllFourCorners)
{
    anim_3wayblend.AssignInt(0);
    // 0.32 x 0 + 0.48 x 1 + 0.08 x 2 + 0.12 x 8, and a quarter of 1, 5, 8, 3.
    EXPECT_TRUE(Play(GRID, 0.3f, 0.1f));
    EXPECT_NEAR(X(), 160, 0.05f);
    EXPECT_TRUE(Play(GRID, 0.75f, 0.25f));
    EXPECT_NEAR(X(), 425, 0.05f);
}

// Animation 9 is all-zero (and would read 900 if it were sampled).
TEST_F(LocalPoseTest, AllZeroCornersAreNotSampledWhereTheTableSaysSo)
{
    struct Case
    {
        const char* what;
        int sequence;
        float pose0, pose1;
        bool written;
        float x;
    };
    const Case cases[] = {
        {"a single all-zero animation", ZERO, 0, 0, false, -1},
        {"all-zero corner alone", ZERO_LEFT, 0, 0, false, -1},
        {"all-zero corner alone at s high", ZERO_RIGHT, 1, 0, false, -1},
        {"right corner all-zero: left faded by 1 - s", ZERO_RIGHT, 0.25f, 0.0005f, true, 300},
        {"left corner all-zero: right faded by s", ZERO_LEFT, 0.25f, 0.0005f, true, 150},
        {"rows without the test sample it", ZERO_RIGHT, 0, 1, true, 900},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Play(c.sequence, c.pose0, c.pose1), c.written);
        EXPECT_NEAR(X(), c.x, 0.05f);
    }
}

// Animation 0 reads 16 x cycle.
TEST_F(LocalPoseTest, CyclesWrapClampFollowTimeOrAPoseParameter)
{
    struct Case
    {
        const char* what;
        int sequence;
        float cycle;
        float time;
        float x;
    };
    const Case cases[] = {
        {"looping inside", LOOPING, 0.5f, 0, 8},
        {"looping past the end", LOOPING, 1.25f, 0, 4},
        {"looping before the start", LOOPING, -0.25f, 0, 12},
        {"clamped past the end", CLAMPED, 1.25f, 0, 16},
        {"clamped before the start", CLAMPED, -0.25f, 0, 0},
        {"real time: rate 2 x 1.125 s", REALTIME, 0.9f, 1.125f, 4},
        {"from pose parameter 1 (0.75)", FROM_POSE, 0.1f, 0, 12},
        // Beyond the int range no fraction is left; what is not finite plays 0.
        {"looping far past the int range", LOOPING, 4e9f, 0, 0},
        {"looping far before the int range", LOOPING, -4e9f, 0, 0},
        {"looping NaN", LOOPING, NAN, 0, 0},
        {"real time: rate 2 x 3e9 s", REALTIME, 0.9f, 3e9f, 0},
        {"real time without end", REALTIME, 0.9f, INFINITY, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Play(c.sequence, 0.0f, 0.75f, c.cycle, c.time));
        EXPECT_NEAR(X(), c.x, 1e-4f);
    }
}

TEST_F(LocalPoseTest, ASequenceOutsideTheModelPlaysSequenceZero)
{
    EXPECT_TRUE(Play(GRID, 0.3f, 0.1f));
    const float expected = X();
    FillPose(-1.0f);
    const float poseParameters[2] = {0.3f, 0.1f};
    EXPECT_TRUE(CalcSequenceLocalPose(m_Hdr.get(), m_Positions, m_Rotations, Sequence(CLAMPED), SEQUENCE_COUNT, 0.0f,
                                      poseParameters, posetest::kUsed, 0.0f));
    EXPECT_EQ(X(), expected);
}

}  // namespace
