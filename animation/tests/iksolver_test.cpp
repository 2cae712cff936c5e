// Two-joint limb solvers on hand-made bone matrices.
#include "animation/iksolver.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stddef.h>
#include <string.h>

namespace {

Matrix3x4 At(const Vec3& origin)
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    Matrix3x4SetColumn(origin, 3, m);
    return m;
}

Vec3 Origin(const Matrix3x4& m)
{
    Vec3 v;
    Matrix3x4GetColumn(m, 3, v);
    return v;
}

Vec3 Column(const Matrix3x4& m, int column)
{
    Vec3 v;
    Matrix3x4GetColumn(m, column, v);
    return v;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectOrthonormal(const Matrix3x4& m)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Vec3Length(Column(m, i)), 1.0f, 1e-4f) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(Vec3Dot(Column(m, i), Column(m, j)), 0.0f, 1e-4f) << i << j;
    }
}

// A leg of thigh 10 and shin 10 hanging from the origin, the knee bent forward (+x).
class LegTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Bones[0] = At(Vec3(0, 0, 0));
        m_Bones[1] = At(Vec3(6, 0, -8));
        m_Bones[2] = At(Vec3(0, 0, -16));
    }
    float Thigh() const { return Vec3Length(Origin(m_Bones[1]) - Origin(m_Bones[0])); }
    float Shin() const { return Vec3Length(Origin(m_Bones[2]) - Origin(m_Bones[1])); }

    Matrix3x4 m_Bones[3];
};

TEST(AlignMatrixXAxisTest, XFollowsTheDirectionAndTheOriginStays)
{
    Matrix3x4 m = At(Vec3(1, 2, 3));
    AlignMatrixXAxis(m, Vec3(0, 3, 4));
    ExpectNear(Column(m, 0), Vec3(0, 0.6f, 0.8f));
    ExpectNear(Origin(m), Vec3(1, 2, 3));
    ExpectOrthonormal(m);
    EXPECT_GT(Vec3Dot(Column(m, 2), Vec3(0, 0, 1)), 0.0f);  // z stays on the side it was
}

TEST_F(LegTest, KneeSolverReachesTheGoalWithSegmentLengthsKept)
{
    const Vec3 goal(4, 2, -12);
    ASSERT_TRUE(SolveLegWithKnee(0, 1, 2, goal, Origin(m_Bones[1]), Vec3(1, 0, 0), m_Bones));
    ExpectNear(Origin(m_Bones[2]), goal);
    EXPECT_NEAR(Thigh(), 10.0f, 1e-4f);
    EXPECT_NEAR(Shin(), 10.0f, 1e-4f);
    EXPECT_GT(Origin(m_Bones[1]).x, 0.0f);  // the knee bends toward its direction
    // Each joint's x axis points down its segment.
    ExpectNear(Column(m_Bones[0], 0), Origin(m_Bones[1]) * 0.1f);
    ExpectNear(Column(m_Bones[1], 0), (Origin(m_Bones[2]) - Origin(m_Bones[1])) * 0.1f);
    ExpectOrthonormal(m_Bones[0]);
    ExpectOrthonormal(m_Bones[1]);
    ExpectNear(Column(m_Bones[2], 0), Vec3(1, 0, 0));  // the end bone's rotation is not touched
}

TEST_F(LegTest, GoalsOutOfReachAreMovedToTheNearestReachableDistance)
{
    struct Case { Vec3 goal; float distance; Vec3 direction; };
    const Case cases[] = {
        {Vec3(0, 0, -100), 20.0f * 0.9998f, Vec3(0, 0, -1)},  // too far: pulled in, almost straight
        {Vec3(30, 0, 0), 20.0f * 0.9998f, Vec3(1, 0, 0)},
        {Vec3(0.5f, 0, 0), 1.5f, Vec3(0, 0, -1)},  // too near: pushed out along the foot's direction
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_TRUE(SolveLegWithKnee(0, 1, 2, c.goal, Origin(m_Bones[1]), Vec3(1, 0, 0), m_Bones));
        ExpectNear(Origin(m_Bones[2]), c.direction * c.distance, 1e-3f);
        EXPECT_NEAR(Thigh(), 10.0f, 1e-3f);
        EXPECT_NEAR(Shin(), 10.0f, 1e-3f);
    }
}

TEST_F(LegTest, PoseSolverKeepsTheKneeSideAndALimbWithoutOneFails)
{
    ASSERT_TRUE(SolveLegFromPose(0, 1, 2, Vec3(0, 5, -14), m_Bones));
    ExpectNear(Origin(m_Bones[2]), Vec3(0, 5, -14));
    EXPECT_GT(Origin(m_Bones[1]).x, 0.0f);

    // Nor does a foot on the root (once a division by zero and a NaN pose),
    // as when the chain names one bone as both.
    const struct
    {
        const char* what;
        Vec3 root, middle, end;
    } cases[] = {
        {"straight", Vec3(0, 0, 0), Vec3(0, 0, -10), Vec3(0, 0, -20)},
        {"foot on the root", Vec3(0, 0, 0), Vec3(0, 0, -10), Vec3(0, 0, 0)},
        {"all in one place", Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 3)},
    };
    for (const auto& c : cases)
    {
        Matrix3x4 limb[3] = {At(c.root), At(c.middle), At(c.end)};
        Matrix3x4 before[3];
        memcpy(before, limb, sizeof(before));
        EXPECT_FALSE(SolveLegFromPose(0, 1, 2, Vec3(3, 0, -10), limb)) << c.what;
        EXPECT_EQ(memcmp(before, limb, sizeof(before)), 0) << c.what;
    }
}

// A chain record followed by its three links, as the model data lays them out.
struct ChainData
{
    StudioIKChain chain;
    StudioIKLink links[3];

    explicit ChainData(const Vec3& kneeDirection)
    {
        memset(this, 0, sizeof(*this));
        chain.m_LinkCount = 3;
        chain.m_LinkOffset = int32_t(offsetof(ChainData, links));
        for (int i = 0; i < 3; ++i)
            links[i].m_Bone = i;
        links[0].m_KneeDirection = kneeDirection;
    }
};

TEST_F(LegTest, ChainSolverUsesTheLinkKneeDirectionInTheRootSpace)
{
    // The root is turned a quarter about z, so a local knee of +x means +y in the world.
    Matrix3x4SetColumn(Vec3(0, 1, 0), 0, m_Bones[0]);
    Matrix3x4SetColumn(Vec3(-1, 0, 0), 1, m_Bones[0]);
    const ChainData withKnee(Vec3(1, 0, 0));
    ASSERT_TRUE(SolveChainToTarget(withKnee.chain, Vec3(0, 0, -12), m_Bones));
    ExpectNear(Origin(m_Bones[2]), Vec3(0, 0, -12));
    EXPECT_GT(Origin(m_Bones[1]).y, 0.0f);

    SetUp();
    const ChainData fromPose(Vec3(0, 0, 0));
    ASSERT_TRUE(SolveChainToTarget(fromPose.chain, Vec3(0, 0, -12), m_Bones));
    EXPECT_GT(Origin(m_Bones[1]).x, 0.0f);
    EXPECT_NEAR(Origin(m_Bones[1]).y, 0.0f, 1e-4f);
}

}  // namespace
