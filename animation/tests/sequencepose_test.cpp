// The local pose of one sequence: the triangle weights of a blend cell.
#include "animation/sequencepose.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/bonepools.h"
#include "standin/game/headlessgame.h"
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

}  // namespace
