/*
 * Pins how box solids are built, numbered, counted and written as map text. A build works out the
 * six sides and draws an export id for each; the export then adds to the caller's counts and, when
 * given an output, draws one more id for the solid and writes the text. The ids come from the
 * global chamber, so the fixture restarts them before each test. Expected points and normals are
 * matched by side index, which makes the order of the sides part of what is tested.
 */
#include "cellwright/export/exportsolid.h"

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "tests/support/fixturefile.h"
#include "tests/support/runtimefixture.h"

namespace {

class ExportSolid : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The literal ids below count from this restart, where the first id drawn is 59054;
        // without it they would depend on how many ids earlier tests had used.
        g_VoxelTestChamber.ResetExportIDs();
    }
};

// One side's corners in the order in which they are compared with m_PointA to m_PointD, so a table
// row pins the winding as well as the place.
struct SidePoints
{
    QVector3D a, b, c, d;
};

// The box from the origin to (128, 128, 128), side by side.
const SidePoints kUnitBoxSides[6] = {
    {{128, 0, 128}, {0, 0, 128}, {0, 128, 128}, {128, 128, 128}},  // top
    {{0, 0, 0}, {128, 0, 0}, {128, 128, 0}, {0, 128, 0}},          // bottom
    {{0, 128, 0}, {128, 128, 0}, {128, 128, 128}, {0, 128, 128}},  // +y
    {{0, 0, 128}, {128, 0, 128}, {128, 0, 0}, {0, 0, 0}},          // -y
    {{0, 128, 128}, {0, 0, 128}, {0, 0, 0}, {0, 128, 0}},          // -x
    {{128, 128, 0}, {128, 0, 0}, {128, 0, 128}, {128, 128, 128}},  // +x
};

// Same side order as the points above. The normal follows from the winding as (a - b) x (c - b):
// for the top, (128, 0, 0) x (0, 128, 0) points along +z.
const QVector3D kUnitBoxNormals[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};

void ExpectUnitBox(const CExportSolid& solid)
{
    for (int i = 0; i < 6; ++i)
    {
        const CExportSolidSide& side = solid.m_Sides[i];
        EXPECT_TRUE(Vec3Equal(side.m_PointA, kUnitBoxSides[i].a)) << "side " << i;
        EXPECT_TRUE(Vec3Equal(side.m_PointB, kUnitBoxSides[i].b)) << "side " << i;
        EXPECT_TRUE(Vec3Equal(side.m_PointC, kUnitBoxSides[i].c)) << "side " << i;
        EXPECT_TRUE(Vec3Equal(side.m_PointD, kUnitBoxSides[i].d)) << "side " << i;
        EXPECT_TRUE(coretest::NearlyEqual(side.m_Normal, kUnitBoxNormals[i])) << "side " << i;
    }
}

TEST_F(ExportSolid, BoxSidesComeInTheFixedOrderWithOutwardNormals)
{
    CExportSolid solid;
    solid.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
    ExpectUnitBox(solid);
    EXPECT_TRUE(Vec3Equal(solid.m_Mins, QVector3D(0, 0, 0)));
    EXPECT_TRUE(Vec3Equal(solid.m_Maxs, QVector3D(128, 128, 128)));
    EXPECT_FALSE(solid.m_bInset);
}

TEST_F(ExportSolid, CornersInAnyOrderGiveTheSameBox)
{
    CExportSolid ordered, mixed;
    ordered.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 64, 64));
    // Mins and maxs are taken axis by axis: (128, 0, 64) and (0, 64, 0) give (0, 0, 0) and (128,
    // 64, 64), though neither of those corners was passed in.
    mixed.BuildBox(QVector3D(128, 0, 64), QVector3D(0, 64, 0));
    EXPECT_TRUE(Vec3Equal(mixed.m_Mins, ordered.m_Mins));
    EXPECT_TRUE(Vec3Equal(mixed.m_Maxs, ordered.m_Maxs));
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(Vec3Equal(mixed.m_Sides[i].m_PointA, ordered.m_Sides[i].m_PointA)) << i;
        EXPECT_TRUE(Vec3Equal(mixed.m_Sides[i].m_PointB, ordered.m_Sides[i].m_PointB)) << i;
        EXPECT_TRUE(Vec3Equal(mixed.m_Sides[i].m_PointC, ordered.m_Sides[i].m_PointC)) << i;
        EXPECT_TRUE(Vec3Equal(mixed.m_Sides[i].m_PointD, ordered.m_Sides[i].m_PointD)) << i;
    }
}

TEST_F(ExportSolid, InsetShrinksTheBackFaceByTheDepthOnEveryEdge)
{
    CExportSolid hull;
    // The first point is the centre of the front, not of the box: 64 either way gives 0..128, and
    // the depth of 4 runs against the normal.
    hull.BuildFromAxes(QVector3D(64, 64, 128), QVector3D(0, 0, 1), QVector3D(0, 1, 0), QVector3D(128, 128, 4), true);
    EXPECT_TRUE(hull.m_bInset);
    // Front at z = 128 spanning 0..128, back at z = 124 spanning 4..124.
    EXPECT_TRUE(Vec3Equal(hull.m_Sides[0].m_PointA, QVector3D(128, 0, 128)));
    EXPECT_TRUE(Vec3Equal(hull.m_Sides[1].m_PointA, QVector3D(4, 4, 124)));
    EXPECT_TRUE(Vec3Equal(hull.m_Sides[1].m_PointC, QVector3D(124, 124, 124)));
    // (64, 64, 126) is the middle of the hull, halfway between the two faces. The inset slants the
    // four edge sides, so the test asks only that each normal point away from the middle.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(Vec3Dot(hull.m_Sides[i].m_Normal, hull.m_Sides[i].m_PointA - QVector3D(64, 64, 126)), 0.0f) << i;
}

TEST_F(ExportSolid, CountingWithoutOutputAddsOneBrushAndSixSidesAndNoSolidId)
{
    CExportSolid solid;
    solid.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
    // Starts from counts other than zero to tell adding from overwriting: 10 + 1 brushes and 20 +
    // 6 sides.
    CExportCounts counts{5, 10, 20, 7};
    solid.Export(counts, nullptr);
    EXPECT_EQ(counts.entities, 5);
    EXPECT_EQ(counts.brushes, 11);
    EXPECT_EQ(counts.brushSides, 26);
    EXPECT_EQ(counts.overlays, 7);
    // The six sides took 59054..59059; the export took none.
    EXPECT_EQ(g_VoxelTestChamber.AllocateExportID(), 59060);
}

TEST_F(ExportSolid, SideIdsComeFromTheBuildAndTheSolidIdFromTheExport)
{
    CExportSolid solid;
    solid.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(solid.m_Sides[i].m_nID, 59054u + unsigned(i));
    // Building again draws new ids.
    solid.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
    EXPECT_EQ(solid.m_Sides[0].m_nID, 59060u);
    CExportCounts counts{};
    CUtlText output;
    solid.Export(counts, &output);
    // The second build used 59060 to 59065, which leaves 59066 for the solid.
    EXPECT_NE(std::string(output.Text()).find("\t\t\"id\" \"59066\"\n"), std::string::npos);
    EXPECT_EQ(counts.brushes, 1);
    EXPECT_EQ(counts.brushSides, 6);
}

// Checked once by hand, line by line, then pinned: a box with a textured
// top, tool sides and one smoothed side, and a hull front whose id was
// overwritten by its user.
TEST_F(ExportSolid, TextOfABoxMatchesItsPinnedForm)
{
    CExportSolid solid;
    // Materials and smoothing are set before the build and have to survive it. The id 4242 must
    // wait until after, because the build gives each side a new id.
    solid.m_Sides[0].SetMaterial("TILE/WHITE_FLOOR", TEXTURE_MODE_CORNER);
    for (int i = 1; i < 6; ++i)
        solid.m_Sides[i].SetMaterial("TOOLS/TOOLSNODRAW", TEXTURE_MODE_CORNER);
    solid.m_Sides[2].m_nSmoothingGroups = 2;
    solid.BuildBox(QVector3D(16, 16, 0), QVector3D(144, 144, 128));
    solid.m_Sides[0].m_nID = 4242;
    CExportCounts counts{};
    // Begins with a line already in it, so the pinned comparison also covers what the export does
    // to earlier text.
    CUtlText output("// before\n");
    solid.Export(counts, &output);
    EXPECT_EQ(std::string(output.Text()), ReadFixtureFile("export/box_solid.kmx"));
}

TEST_F(ExportSolid, NegativeZeroIsWrittenAsZero)
{
    CExportSolid solid;
    // Negative zero equals zero in comparisons, but printf-style formatting shows its sign. The
    // top's z is the greater of -0 and -128, so side 0 carries it.
    solid.BuildBox(QVector3D(-0.0f, -0.0f, -0.0f), QVector3D(-128, -128, -128));
    const std::string text = solid.m_Sides[0].FormatKMX().Text();
    EXPECT_EQ(text.find("-0 "), std::string::npos) << text;
    EXPECT_EQ(text.find("-0)"), std::string::npos) << text;
    EXPECT_NE(text.find("\"lightmapscale\" \"16\""), std::string::npos);
}

TEST(MakeFaceCorners, RunsRoundTheRectangle)
{
    QVector3D corners[4];
    // 2 is the half size along the second vector and 3 along the first, so corner 0 is (10 + 2, 20
    // + 3).
    MakeFaceCorners(QVector3D(0, 1, 0), QVector3D(1, 0, 0), QVector3D(10, 20, 30), 2.0f, 3.0f, corners);
    EXPECT_TRUE(Vec3Equal(corners[0], QVector3D(12, 23, 30)));
    EXPECT_TRUE(Vec3Equal(corners[1], QVector3D(12, 17, 30)));
    EXPECT_TRUE(Vec3Equal(corners[2], QVector3D(8, 17, 30)));
    EXPECT_TRUE(Vec3Equal(corners[3], QVector3D(8, 23, 30)));
}

}  // namespace
