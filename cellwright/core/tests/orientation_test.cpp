/*
 * Tests the conversions between axis normals, face numbers, angles and voxel positions, then two
 * routines that walk voxels: one collects those behind a rectangle, the other searches for an open
 * cell along a line. Faces are numbered by their normal in the order +x, +y, +z, -x, -y, -z, so a
 * floor is 2 and a ceiling is 5. Angles hold pitch, yaw and roll in x, y and z. The conversions
 * need no fixture, while the two voxel walks run on fixtures, and the cell search marks voxels
 * solid before it looks.
 */
#include "cellwright/core/orientation.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <vector>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/tests/coretestutil.h"
#include "tests/support/editorworld.h"

namespace {

TEST(Orientation, FromNormalLooksAtXThenYThenZ)
{
    for (int o = 0; o < kOrientationCount; ++o)
        EXPECT_EQ(OrientationFromNormal(g_OrientationNormals[o]), o);
    EXPECT_EQ(OrientationFromNormal(IntVector3D(0, 0, 0)), -1);
    EXPECT_EQ(OrientationFromNormal(IntVector3D(1, 1, 0)), 0);
    // Only a component of exactly 1 or -1 is accepted: x = 2 is passed over, so y = -1 decides and
    // gives 4. For the same reason (0, 0, 2) matches nothing and gives -1.
    EXPECT_EQ(OrientationFromNormal(IntVector3D(2, -1, 1)), 4);
    EXPECT_EQ(OrientationFromNormal(IntVector3D(0, 0, 2)), -1);
    // Opposite faces are three numbers apart, so 5 pairs with 2 and 1 with 4.
    EXPECT_EQ(OppositeOrientation(5), 2);
    EXPECT_EQ(OppositeOrientation(1), 4);
}

TEST(Orientation, FaceAxesSpanTheFaceWithUCrossVTheNormal)
{
    for (int o = 0; o < kOrientationCount; ++o)
    {
        // The 9s make an axis that was left unwritten fail the unit length checks.
        IntVector3D u(9, 9, 9), v(9, 9, 9);
        GetOrientationAxes(o, u, v);
        EXPECT_EQ(u.LengthSquared(), 1) << o;
        EXPECT_EQ(v.LengthSquared(), 1) << o;
        EXPECT_EQ(u.Cross(v), g_OrientationNormals[o]) << o;
    }
    // Face numbers outside 0 to 5 must leave both outputs as the caller set them.
    IntVector3D u(4, 5, 6), v(7, 8, 9);
    GetOrientationAxes(6, u, v);
    GetOrientationAxes(-1, u, v);
    EXPECT_EQ(u, IntVector3D(4, 5, 6));
    EXPECT_EQ(v, IntVector3D(7, 8, 9));
}

TEST(Orientation, PositiveAndAbsoluteAxes)
{
    EXPECT_TRUE(IsPositiveAxis(IntVector3D(0, 0, 1)));
    EXPECT_FALSE(IsPositiveAxis(IntVector3D(0, -1, 0)));
    // With mixed signs the components cancel to 0 here, which is not positive; the float vector
    // below sums to 0.25 and is.
    EXPECT_FALSE(IsPositiveAxis(IntVector3D(1, -1, 0)));
    EXPECT_TRUE(IsPositiveAxisFloat(QVector3D(0.5f, -0.25f, 0.0f)));
    EXPECT_FALSE(IsPositiveAxisFloat(QVector3D(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(AbsAxis(IntVector3D(0, -1, 0)), IntVector3D(0, 1, 0));
    EXPECT_EQ(AbsAxis(IntVector3D(1, 0, 0)), IntVector3D(1, 0, 0));
}

TEST(Orientation, MatrixFromAxesKeepsTheTranslation)
{
    // The 9s stand in the rotation part and must all be overwritten, while 1, 2 and 3 in the last
    // column are the translation that must survive.
    Matrix3x4 m = {{{9, 9, 9, 1}, {9, 9, 9, 2}, {9, 9, 9, 3}}};
    BuildMatrixFromAxes(IntVector3D(0, 1, 0), IntVector3D(0, 0, 1), m);
    // The columns are forward, left and up. With forward +y and up +z, up x forward is (-1, 0, 0),
    // which is the -1 in the first row.
    const Matrix3x4 expected = {{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}};
    EXPECT_TRUE(Matrix3x4NearlyEqual(m, expected, 0.0f));
    // Column 1 is the left axis: up x forward.
    EXPECT_EQ(m[0][1], -1.0f);
}

TEST(Angles, AxesOfIntegerAngles)
{
    IntVector3D forward, right, up;
    AnglesToIntAxes(IntVector3D(0, 90, 0), &forward, &right, &up);
    EXPECT_EQ(forward, IntVector3D(0, 1, 0));
    EXPECT_EQ(right, IntVector3D(1, 0, 0));
    EXPECT_EQ(up, IntVector3D(0, 0, 1));

    // Outputs that are not wanted may be null, in any position.
    AnglesToIntAxes(IntVector3D(90, 0, 0), &forward, nullptr, nullptr);
    EXPECT_EQ(forward, IntVector3D(0, 0, -1)) << "positive pitch tips forward down";

    AnglesToIntAxes(IntVector3D(0, 0, 90), nullptr, &right, &up);
    EXPECT_EQ(right, IntVector3D(0, 0, -1));
    EXPECT_EQ(up, IntVector3D(0, -1, 0));

    // Off-axis angles round each component on its own.
    AnglesToIntAxes(IntVector3D(0, 45, 0), &forward, nullptr, nullptr);
    // Both components are about 0.707 and round up to 1, so the result is no longer a unit vector;
    // callers that need a true axis must pass right angles.
    EXPECT_EQ(forward, IntVector3D(1, 1, 0));
}

// Right angles take exact sines; every angle gives the frame the float sines
// give: triples of awkward angles, then each multiple of 90 the exact path
// takes on each axis in turn, and the first ones past its bound.
TEST(Angles, RightAnglesGiveTheFramesOfTheirFloatSines)
{
    // A failed ASSERT returns from this lambda only, so it skips the remaining checks of one
    // triple and the loops carry on with the next.
    auto expectSameAsSines = [](const IntVector3D& angles) {
        IntVector3D forward, right, up, sineForward, sineRight, sineUp;
        AnglesToIntAxes(angles, &forward, &right, &up);
        orientation_detail::AnglesToIntAxesBySines(angles, &sineForward, &sineRight, &sineUp);
        ASSERT_EQ(forward, sineForward) << angles.x << " " << angles.y << " " << angles.z;
        ASSERT_EQ(right, sineRight) << angles.x << " " << angles.y << " " << angles.z;
        ASSERT_EQ(up, sineUp) << angles.x << " " << angles.y << " " << angles.z;
    };
    // The large values are chosen at the edges: 2147483610 is the last multiple of 90 that fits an
    // int, and INT_MIN has no positive counterpart, so negating it would overflow.
    const int awkward[] = {0,    90,   -90,  180,    -180,    270,     -270,      360,      450,   -450,  720,
                           45,   89,   91,   -1,     135,     900090,  -900090,   1000080,  -1000080, 1000170,
                           -1000170, 2147483610, -2147483610, INT_MAX, INT_MIN};
    for (int pitch : awkward)
        for (int yaw : awkward)
            for (int roll : awkward)
                expectSameAsSines(IntVector3D(pitch, yaw, roll));

    // One angle sweeps while the other two stay fixed, first at zero and then at nonzero right
    // angles, so that a mistake in combining the axes shows up as well as one in a single sine.
    const IntVector3D others[] = {IntVector3D(0, 0, 0), IntVector3D(90, -180, 270)};
    for (int degrees = -1000170; degrees <= 1000170; degrees += 90)
        for (const IntVector3D& other : others)
        {
            expectSameAsSines(IntVector3D(degrees, other.y, other.z));
            expectSameAsSines(IntVector3D(other.x, degrees, other.z));
            expectSameAsSines(IntVector3D(other.x, other.y, degrees));
        }
}

TEST(Angles, StraightUpForwardTakesYawFromTheLeftAxis)
{
    IntVector3D angles;
    // A vertical forward has no heading of its own. Left is up x forward = (1, 0, 0) x (0, 0, 1) =
    // (0, -1, 0), which is where left points at yaw 180.
    IntAxesToAngles(IntVector3D(0, 0, 1), IntVector3D(1, 0, 0), angles);
    EXPECT_EQ(angles, IntVector3D(-90, 180, 0));

    QVector3D floatAngles;
    // With forward straight down the same up gives left (0, 1, 0), hence yaw 0.
    AxesToAngles(QVector3D(0, 0, -1), QVector3D(1, 0, 0), floatAngles);
    EXPECT_TRUE(coretest::NearlyEqual(floatAngles, QVector3D(90, 0, 0), 1e-4f));
}

TEST(Angles, AllTwentyFourAxisFramesRoundTrip)
{
    int frames = 0;
    for (int f = 0; f < kOrientationCount; ++f)
    {
        for (int u = 0; u < kOrientationCount; ++u)
        {
            const IntVector3D& forward = g_OrientationNormals[f];
            const IntVector3D& up = g_OrientationNormals[u];
            // Skips an up that is parallel or opposite to forward. Four of the six normals remain
            // for each forward, which gives the 6 x 4 = 24 frames counted at the end.
            if (forward.Dot(up) != 0)
                continue;
            ++frames;

            IntVector3D angles;
            IntAxesToAngles(forward, up, angles);
            EXPECT_TRUE(angles >= IntVector3D(-180, -180, -180) && angles <= IntVector3D(180, 180, 180));

            IntVector3D forwardBack, rightBack, upBack;
            // The check goes back through the axes instead of comparing angles, because with a
            // vertical forward different yaw and roll pairs can describe the same frame.
            AnglesToIntAxes(angles, &forwardBack, &rightBack, &upBack);
            EXPECT_EQ(forwardBack, forward) << "frame " << f << "/" << u;
            EXPECT_EQ(upBack, up) << "frame " << f << "/" << u;
            EXPECT_EQ(rightBack, forward.Cross(up)) << "right = -(up x forward)";

            // The float form agrees with the integer one on axis frames.
            QVector3D floatAngles;
            AxesToAngles(ToQVector3D(forward), ToQVector3D(up), floatAngles);
            IntVector3D floatForward, floatUp;
            // The float angles are rounded to whole degrees first, so small errors from the
            // inverse trigonometry do not matter here.
            AnglesToIntAxes(RoundToIntVector3D(floatAngles), &floatForward, nullptr, &floatUp);
            EXPECT_EQ(floatForward, forward);
            EXPECT_EQ(floatUp, up);
        }
    }
    // Guards against the filter above skipping frames unnoticed.
    EXPECT_EQ(frames, 24);
}

TEST(Angles, FieldOfViewByAspect)
{
    EXPECT_NEAR(ScaleFovByAspect(90.0f, 1.0f), 90.0f, 1e-4f);
    // The aspect scales the tangent of the half angle, not the angle: tan(45) x 0.5 = 0.5, whose
    // arctangent is 26.565, and twice that is 53.13.
    EXPECT_NEAR(ScaleFovByAspect(90.0f, 0.5f), 53.130100f, 1e-3f);
    EXPECT_NEAR(ScaleFovByAspect(60.0f, 4.0f / 3.0f), 75.1781f, 1e-3f);
}

TEST(VoxelFaces, CentersAndFaceCenters)
{
    EXPECT_TRUE(coretest::NearlyEqual(VoxelCenter(IntVector3D(1, -2, 3)), QVector3D(1.5f, -1.5f, 3.5f), 0.0f));
    EXPECT_TRUE(coretest::NearlyEqual(VoxelCenterFromCorner(QVector3D(0.25f, 0, 0)), QVector3D(0.75f, 0.5f, 0.5f), 0.0f));
    // An item standing on the floor of voxel (2, 3, 4).
    EXPECT_TRUE(coretest::NearlyEqual(VoxelFaceCenter(IntVector3D(2, 3, 4), IntVector3D(0, 0, 1)),
                                      QVector3D(2.5f, 3.5f, 4.0f), 0.0f));
    // On the ceiling, and on the wall at the voxel's high x side.
    EXPECT_TRUE(coretest::NearlyEqual(VoxelFaceCenterForOrientation(IntVector3D(2, 3, 4), 5),
                                      QVector3D(2.5f, 3.5f, 5.0f), 0.0f));
    // Face 3 has the normal -x, so it looks back into the voxel from its high side and lies at x =
    // 2 + 1 = 3.
    EXPECT_TRUE(coretest::NearlyEqual(VoxelFaceCenterForOrientation(IntVector3D(2, 3, 4), 3),
                                      QVector3D(3.0f, 3.5f, 4.5f), 0.0f));
}

TEST(VoxelFaces, SurfacePointsBelongToTheOpenVoxel)
{
    // A point at z = 4 lies between two voxels, and the normal decides: face 5 looks down into z =
    // 3, face 2 looks up into z = 4.
    EXPECT_EQ(SurfacePointToVoxel(QVector3D(2.5f, 3.5f, 4.0f), 5), IntVector3D(2, 3, 3));
    EXPECT_EQ(SurfacePointToVoxel(QVector3D(2.5f, 3.5f, 4.0f), 2), IntVector3D(2, 3, 4));
    EXPECT_EQ(SurfacePointToVoxel(QVector3D(3.0f, 0.5f, 0.5f), 0), IntVector3D(3, 0, 0));
    EXPECT_EQ(SurfacePointToVoxel(QVector3D(3.0f, 0.5f, 0.5f), 3), IntVector3D(2, 0, 0));
    // Coordinates are floored, not truncated, so -0.5 belongs to voxel -1.
    EXPECT_EQ(SurfacePointToVoxel(QVector3D(-0.5f, -0.5f, 0.0f), 2), IntVector3D(-1, -1, 0));
}

class VoxelRect : public RuntimeTest
{
protected:
    std::vector<IntVector3D> Collect(const QVector3D& start, const QVector3D& end, int orientation)
    {
        // Copied into a std::vector so that the tests can compare and print whole lists.
        CUtlDynArray<IntVector3D> list;
        CollectVoxelsBehindSurfaceRect(start, end, orientation, list);
        return std::vector<IntVector3D>(list.Base(), list.Base() + list.Count());
    }
};

// The collected voxels lie on the side the normal points away from: z = -1 for the floor at z = 0,
// z = 3 for the ceiling at z = 3, and y = 4 for the -y wall at y = 4.
TEST_F(VoxelRect, CollectsTheSolidVoxelsBehindTheFaces)
{
    // A floor rectangle whose far corner lies on voxel boundaries.
    EXPECT_EQ(Collect(QVector3D(1.2f, 1.2f, 0), QVector3D(3.0f, 2.0f, 0), 2),
              (std::vector<IntVector3D>{IntVector3D(1, 1, -1), IntVector3D(2, 1, -1)}));
    // Just past the boundary still counts as on it; further reaches the next voxel.
    EXPECT_EQ(Collect(QVector3D(1.2f, 1.2f, 0), QVector3D(3.005f, 2.0f, 0), 2).size(), 2u);
    // x now covers 1 to 3 and y covers 1 to 2, which makes 3 x 2 = 6 voxels.
    EXPECT_EQ(Collect(QVector3D(1.2f, 1.2f, 0), QVector3D(3.5f, 2.5f, 0), 2).size(), 6u);
    // A ceiling: the voxels above, rising x then y.
    EXPECT_EQ(Collect(QVector3D(0.5f, 0.5f, 3.0f), QVector3D(1.5f, 1.5f, 3.0f), 5),
              (std::vector<IntVector3D>{IntVector3D(0, 0, 3), IntVector3D(0, 1, 3), IntVector3D(1, 0, 3),
                                        IntVector3D(1, 1, 3)}));
    // A -y wall spans x and z.
    EXPECT_EQ(Collect(QVector3D(0.5f, 4.0f, 0.5f), QVector3D(0.5f, 4.0f, 1.5f), 4),
              (std::vector<IntVector3D>{IntVector3D(0, 4, 0), IntVector3D(0, 4, 1)}));
}

TEST_F(VoxelRect, AnEndBeforeTheStartCollectsNothing)
{
    EXPECT_TRUE(Collect(QVector3D(3.5f, 3.5f, 0), QVector3D(1.5f, 3.5f, 0), 2).empty());
    // An end at exactly 3.0 closes voxel 2, which comes before the start voxel 3, so the range is
    // empty.
    EXPECT_TRUE(Collect(QVector3D(3.5f, 3.5f, 0), QVector3D(3.0f, 3.5f, 0), 2).empty())
        << "an end on the start voxel's own boundary";
}

class OpenCellSearch : public EditorWorldTest
{
protected:
    // A row of solid voxels y = 1 along x at z = 0, leaving some open.
    void SolidRowExcept(std::initializer_list<int> openX)
    {
        // The whole row is filled first, so a second call in the same test closes the cells an
        // earlier call had opened.
        for (int x = 0; x < 8; ++x)
            editorworld::SetSolid(IntVector3D(x, 1, 0), true);
        for (int x : openX)
            editorworld::SetSolid(IntVector3D(x, 1, 0), false);
    }

    bool Find(const IntVector3D& start, const IntVector3D& offset, const IntVector3D& step)
    {
        // A value no search can return shows that the output is written on failure too; the
        // failing cases expect the start cell in it.
        m_Found = IntVector3D(-99, -99, -99);
        return FindOpenCellAlongLine(start, offset, step, m_Found);
    }

    IntVector3D m_Found;
};

TEST_F(OpenCellSearch, SolidStartFindsNothing)
{
    editorworld::SetSolid(IntVector3D(3, 0, 0), true);
    EXPECT_FALSE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 0, 0));
    EXPECT_FALSE(Find(IntVector3D(-1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0))) << "outside is solid";
    EXPECT_EQ(m_Found, IntVector3D(-1, 0, 0));
}

TEST_F(OpenCellSearch, OpenOffsetCellIsTakenAtOnce)
{
    // The cell tested first is start + offset, here (3, 1, 0), before any step is taken.
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 1, 0));
}

// Two cursors leave the start in opposite directions, and at each distance the cell at cursor +
// offset is tested.
TEST_F(OpenCellSearch, NearestOpenCellOnEitherSideTiesGoTowardMinusStep)
{
    SolidRowExcept({6});
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(6, 1, 0));

    SolidRowExcept({1, 6});
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(1, 1, 0)) << "two steps back beats three ahead";

    // Cells 1 and 5 are both two steps from 3, so only the order of the two tests decides.
    SolidRowExcept({1, 5});
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(1, 1, 0)) << "equal distance: the cell toward -step";
}

TEST_F(OpenCellSearch, NoOpenCellBeforeBothCursorsLeaveTheRoom)
{
    SolidRowExcept({});
    EXPECT_FALSE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 0, 0));

}

TEST_F(OpenCellSearch, CursorsStopOnlyWhenBothStandOnSolidCells)
{
    // One cursor on a solid cell of the line walks on while the other is open.
    SolidRowExcept({0});
    // At distance 1 the -step cursor stands on solid (2, 0, 0) but the other is on open (4, 0, 0),
    // so the search goes on and reaches x = 0 at distance 3.
    editorworld::SetSolid(IntVector3D(2, 0, 0), true);
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(0, 1, 0));

    // Both on solid cells at once end the search.
    editorworld::SetSolid(IntVector3D(4, 0, 0), true);
    // Now x = 2 and x = 4 are both solid at distance 1, so the open cell at x = 0 is never
    // reached.
    EXPECT_FALSE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 0, 0));
}

TEST_F(OpenCellSearch, ZeroStepLooksOnceInsteadOfSpinning)
{
    // With a zero step neither cursor can leave the start, so without a special stop the loop
    // would have no end.
    SolidRowExcept({});
    EXPECT_FALSE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(0, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 0, 0));

    SolidRowExcept({3});
    EXPECT_TRUE(Find(IntVector3D(3, 0, 0), IntVector3D(0, 1, 0), IntVector3D(0, 0, 0)));
    EXPECT_EQ(m_Found, IntVector3D(3, 1, 0));
}

}  // namespace
