/*
 * Checks the shape, materials, texture modes and ids of the brushes built for goo, triggers,
 * embedding hulls, fizzlers, lasers, barriers and pedestal buttons. Goo and trigger boxes go
 * through ExportBothWays and are measured by reading the points back out of the text; the other
 * builders fill a CExportSolid whose sides are examined directly. Both paths end in a Bounds that
 * is compared with a box worked out by hand from voxels of 128 units. In the built solids sides 0
 * and 1 are the two large faces and sides 2 to 5 the rim, an order the expectations rely on.
 */
#include "cellwright/export/worldsolids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "tests/support/runtimefixture.h"

namespace {

class WorldSolids : public FreshExportIdsTest<RuntimeTest>
{
};

// Starts inside out, so that the first point sets both corners. If no point is ever added, mins
// stays above maxs and a comparison with a real box fails instead of passing by accident.
struct Bounds
{
    QVector3D mins{1e9f, 1e9f, 1e9f};
    QVector3D maxs{-1e9f, -1e9f, -1e9f};

    void Add(const QVector3D& p)
    {
        mins = QVector3DMin(mins, p);
        maxs = QVector3DMax(maxs, p);
    }
};

// The box every "(x y z)" point of a written solid lies in.
Bounds BoundsOfText(const std::string& text)
{
    Bounds bounds;
    // Every opening bracket is tried as the start of a point, and one not followed by three
    // numbers is passed over. Three corners of an axis-aligned rectangle already span it, so the
    // three points of a plane are enough to recover a box.
    for (size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1))
    {
        float x, y, z;
        if (std::sscanf(text.c_str() + at, "(%f %f %f)", &x, &y, &z) == 3)
            bounds.Add(QVector3D(x, y, z));
    }
    return bounds;
}

// Takes all four corners of each side. For a solid with an inset back this gives only the wider
// outline, which is why the floor hull test measures front and back apart.
Bounds BoundsOfSolid(const CExportSolid& solid)
{
    Bounds bounds;
    for (const CExportSolidSide& side : solid.m_Sides)
    {
        bounds.Add(side.m_PointA);
        bounds.Add(side.m_PointB);
        bounds.Add(side.m_PointC);
        bounds.Add(side.m_PointD);
    }
    return bounds;
}

// ---- Goo and trigger boxes ------------------------------------------------------------

TEST_F(WorldSolids, GooOfOneVoxelStopsThirtyTwoUnitsBelowItsTop)
{
    CExportCounts added{};
    const std::string text = ExportBothWays(
        [](CExportCounts& counts, CUtlText* out) {
            ExportGooSolid(IntVector3D(2, 3, 1), IntVector3D(2, 3, 1), true, false, counts, out);
        },
        &added);
    const Bounds bounds = BoundsOfText(text);
    // Voxel (2, 3, 1) starts at 2 * 128 = 256, 3 * 128 = 384 and 1 * 128 = 128. Its top would be
    // at 256, and the goo surface lies 32 lower, at 224.
    EXPECT_TRUE(Vec3Equal(bounds.mins, QVector3D(256, 384, 128))) << testing::PrintToString(bounds.mins);
    EXPECT_TRUE(Vec3Equal(bounds.maxs, QVector3D(384, 512, 224))) << testing::PrintToString(bounds.maxs);
    EXPECT_EQ(added.brushes, 1);
    EXPECT_EQ(added.brushSides, 6);
    // The top alone shows goo; the rest is invisible.
    EXPECT_EQ(CountOf(text, "\"material\" \"NATURE/TOXICSLIME_A2_BRIDGE_INTRO\""), 1u);
    EXPECT_EQ(CountOf(text, "\"material\" \"TOOLS/TOOLSNODRAW\""), 5u);
}

TEST_F(WorldSolids, GooVolumeMaterialsByLevelAndFill)
{
    const std::string mixed = ExportBothWays([](CExportCounts& counts, CUtlText* out) {
        // The corners are mixed: the first has the higher z, the second the higher x and y. The
        // box must still run from the lowest voxel's floor at 0 to the highest voxel's top at 3 *
        // 128 = 384, less 32 for the goo, which gives 352.
        ExportGooSolid(IntVector3D(0, 0, 2), IntVector3D(1, 1, 0), true, true, counts, out);
    });
    EXPECT_EQ(CountOf(mixed, "\"material\" \"nature/toxicslime_cellwright_cheap\""), 1u);
    const Bounds tall = BoundsOfText(mixed);
    EXPECT_TRUE(Vec3Equal(tall.mins, QVector3D(0, 0, 0)));
    EXPECT_TRUE(Vec3Equal(tall.maxs, QVector3D(256, 256, 352)));

    // Without goo the box is a plain dark block to the top of its voxel.
    const std::string dry = ExportBothWays([](CExportCounts& counts, CUtlText* out) {
        ExportGooSolid(IntVector3D(2, 3, 1), IntVector3D(2, 3, 1), false, false, counts, out);
    });
    EXPECT_EQ(CountOf(dry, "\"material\" \"metal/black_wall_metal_002b\""), 6u);
    // The voxel at z = 1 ends at 2 * 128 = 256; the 32 units are taken off only when there is goo.
    EXPECT_FLOAT_EQ(BoundsOfText(dry).maxs.z, 256.0f);
}

TEST_F(WorldSolids, TriggerBoxTopIsLoweredByTheTruncatedDepth)
{
    struct Case
    {
        float depth;
        float top;
    };
    // The voxels reach up to 3 * 128 = 384, and the depth is a fraction of one voxel. The case 0.3
    // shows the truncation: 0.3 * 128 = 38.4 becomes 38, so the top is at 346 and not at 345.6.
    const Case cases[] = {{0.0f, 384.0f}, {0.5f, 320.0f}, {0.3f, 346.0f}, {1.0f, 256.0f}};
    for (const Case& c : cases)
    {
        const std::string text = ExportBothWays([&](CExportCounts& counts, CUtlText* out) {
            // Corners in either order cover the same voxels.
            ExportTriggerBoxSolid(IntVector3D(3, 1, 2), IntVector3D(1, 2, 0), c.depth, counts, out);
        });
        const Bounds bounds = BoundsOfText(text);
        EXPECT_TRUE(Vec3Equal(bounds.mins, QVector3D(128, 128, 0))) << c.depth;
        EXPECT_TRUE(Vec3Equal(bounds.maxs, QVector3D(512, 384, c.top))) << c.depth;
        EXPECT_EQ(CountOf(text, "\"material\" \"TOOLS/TOOLSTRIGGER\""), 6u);
    }
}

TEST_F(WorldSolids, TriggerSolidStraddlesItsOrigin)
{
    CExportSolid solid;
    // The arguments are origin, normal, up and size. The origin is the middle of the box on all
    // three axes, so each size reaches half its length either way, and size.z lies along the
    // normal: 64 gives -32 to 32.
    BuildTriggerSolid(IntVector3D(0, 0, 0), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0), IntVector3D(96, 128, 64),
                      solid);
    const Bounds bounds = BoundsOfSolid(solid);
    // size.x runs along up x normal (x here), size.y along up.
    EXPECT_TRUE(Vec3Equal(bounds.mins, QVector3D(-48, -64, -32))) << testing::PrintToString(bounds.mins);
    EXPECT_TRUE(Vec3Equal(bounds.maxs, QVector3D(48, 64, 32))) << testing::PrintToString(bounds.maxs);
    for (const CExportSolidSide& side : solid.m_Sides)
        EXPECT_STREQ(side.m_Material.Text(), "TOOLS/TOOLSTRIGGER");

    CExportSolid wall;
    // A normal along x moves the long side: size.z = 256 now runs along x, giving 128 - 128 = 0 to
    // 128 + 128 = 256. Up x normal is -y here, so size.x covers y from 0 to 128 and size.y covers
    // z from 0 to 128.
    BuildTriggerSolid(IntVector3D(128, 64, 64), IntVector3D(-1, 0, 0), IntVector3D(0, 0, 1), IntVector3D(128, 128, 256),
                      wall);
    const Bounds wallBounds = BoundsOfSolid(wall);
    EXPECT_TRUE(Vec3Equal(wallBounds.mins, QVector3D(0, 0, 0))) << testing::PrintToString(wallBounds.mins);
    EXPECT_TRUE(Vec3Equal(wallBounds.maxs, QVector3D(256, 128, 128))) << testing::PrintToString(wallBounds.maxs);
}

// ---- Face up vectors and hulls ----------------------------------------------------------

TEST(FaceUpVector, OneUpPerUnitAxisAndZUpOtherwise)
{
    struct Case
    {
        IntVector3D normal, up;
    };
    // For the six unit normals the up vector is perpendicular to the normal, which a cross product
    // of the two needs. The last row holds the inputs that are no unit axis: zero, a diagonal and
    // an axis of length 2.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 1}},   {{1, 1, 0}, {0, 0, 1}},  {{0, 2, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFaceUpVector(c.normal), c.up) << testing::PrintToString(c.normal);
    // One whole voxel face, 4 units deep. The floor hull test below passes this size to get a full
    // face.
    EXPECT_EQ(GetEmbeddingHullSize(), IntVector3D(128, 128, 4));
}

TEST_F(WorldSolids, FloorHullKeepsTheFaceIdAndInsetsItsBack)
{
    // The hull closing the top of solid voxel (2, 1, 0).
    const IntVector3D voxel(2, 1, 0);
    CExportSolid hull;
    // The origin is the middle of the face and not of the hull: the voxel's top spans x 256 to 384
    // and y 128 to 256 at z = 128, so its centre is (320, 192, 128).
    GenerateEmbeddingHullSolid(IntVector3D(320, 192, 128), IntVector3D(0, 0, 1), GetFaceUpVector(IntVector3D(0, 0, 1)),
                               GetEmbeddingHullSize(), "tile/white_floor_tile002a", voxel, hull);

    // The front replaces the voxel's own face, so it has to carry the same id, or overlays that
    // name that wall would lose it.
    EXPECT_EQ(hull.m_Sides[0].m_nID, unsigned(CVoxelTestChamber::GetFaceID(voxel, 2)));
    EXPECT_STREQ(hull.m_Sides[0].m_Material.Text(), "tile/white_floor_tile002a");
    EXPECT_EQ(hull.m_Sides[0].m_nMode, TEXTURE_MODE_CORNER);
    EXPECT_EQ(hull.m_Sides[0].m_nSmoothingGroups, 0);
    EXPECT_STREQ(hull.m_Sides[1].m_Material.Text(), "ANIM_WP/FRAMEWORK/BACKPANELS_CHEAP");
    EXPECT_EQ(hull.m_Sides[1].m_nMode, TEXTURE_MODE_STRETCH);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(hull.m_Sides[i].m_nSmoothingGroups, 2) << i;
    for (int i = 2; i < 6; ++i)
    {
        EXPECT_STREQ(hull.m_Sides[i].m_Material.Text(), "ANIM_WP/FRAMEWORK/SQUAREBEAMS") << i;
        EXPECT_EQ(hull.m_Sides[i].m_nMode, TEXTURE_MODE_BEAM) << i;
    }
    EXPECT_TRUE(hull.m_bInset);

    // Front: the voxel's whole top at z = 128; back: 120 by 120 at z = 124.
    Bounds front, back;
    for (const QVector3D& p : {hull.m_Sides[0].m_PointA, hull.m_Sides[0].m_PointB, hull.m_Sides[0].m_PointC,
                               hull.m_Sides[0].m_PointD})
        front.Add(p);
    for (const QVector3D& p : {hull.m_Sides[1].m_PointA, hull.m_Sides[1].m_PointB, hull.m_Sides[1].m_PointC,
                               hull.m_Sides[1].m_PointD})
        back.Add(p);
    EXPECT_TRUE(Vec3Equal(front.mins, QVector3D(256, 128, 128))) << testing::PrintToString(front.mins);
    EXPECT_TRUE(Vec3Equal(front.maxs, QVector3D(384, 256, 128))) << testing::PrintToString(front.maxs);
    // The back is drawn in by 4 units at each edge, 256 + 4 = 260 and 384 - 4 = 380, and lies 4
    // units behind the front, 128 - 4 = 124.
    EXPECT_TRUE(Vec3Equal(back.mins, QVector3D(260, 132, 124))) << testing::PrintToString(back.mins);
    EXPECT_TRUE(Vec3Equal(back.maxs, QVector3D(380, 252, 124))) << testing::PrintToString(back.maxs);

    // A full face records no extra id.
    CUtlDynArray<int> ids;
    g_VoxelTestChamber.GetFaceIDs(voxel, 2, ids);
    EXPECT_EQ(ids.Count(), 1);
}

TEST_F(WorldSolids, SmallerHullFrontGetsAnExtraIdOfItsFace)
{
    const IntVector3D voxel(0, 3, 1);
    CExportSolid hull;
    // The front is 64 by 128 on a face of 128 by 128, so it covers only half of it and cannot
    // stand for the whole face under the face's own id.
    GenerateEmbeddingHullSolid(IntVector3D(128, 448, 192), IntVector3D(1, 0, 0), GetFaceUpVector(IntVector3D(1, 0, 0)),
                               IntVector3D(64, 128, 4), "tile/white_wall_tile003a", voxel, hull);
    const unsigned front = hull.m_Sides[0].m_nID;
    EXPECT_NE(front, unsigned(CVoxelTestChamber::GetFaceID(voxel, 0)));
    // Ids given out by AllocateExportID start at 59054, so a larger value than 59053 marks the
    // front's id as a fresh one.
    EXPECT_GT(front, 59053u);

    CUtlDynArray<int> ids;
    g_VoxelTestChamber.GetFaceIDs(voxel, 0, ids);
    ASSERT_EQ(ids.Count(), 2);
    // The face's own id stays first and the extra one follows it, so whoever asks for the face's
    // ids also gets the part that the hull covers.
    EXPECT_EQ(ids[0], CVoxelTestChamber::GetFaceID(voxel, 0));
    EXPECT_EQ(unsigned(ids[1]), front);
    // Other faces of the voxel keep theirs alone.
    CUtlDynArray<int> others;
    // The extra id is recorded for one side of the voxel, so the opposite side must not report it.
    g_VoxelTestChamber.GetFaceIDs(voxel, 3, others);
    EXPECT_EQ(others.Count(), 1);
}

// ---- Field, panel and button solids ---------------------------------------------------

TEST_F(WorldSolids, FizzlerFieldFitsItsFacesToALargeTexture)
{
    CExportSolid field;
    BuildFizzlerFieldSolid(IntVector3D(64, 0, 64), IntVector3D(0, 1, 0), IntVector3D(0, 0, 1), IntVector3D(128, 128, 2),
                           "EFFECTS/FIZZLER", field);
    for (const CExportSolidSide& side : field.m_Sides)
    {
        EXPECT_FLOAT_EQ(side.m_flTextureWidth, 1024.0f);
        EXPECT_FLOAT_EQ(side.m_flTextureHeight, 1024.0f);
    }
    // Only the base name is passed in. The two large faces carry it as it is, sides 2 and 3 carry
    // the name ending in _CENTER, and the last two are not drawn.
    const char* const materials[6] = {"EFFECTS/FIZZLER",        "EFFECTS/FIZZLER",   "EFFECTS/FIZZLER_CENTER",
                                      "EFFECTS/FIZZLER_CENTER", "TOOLS/TOOLSNODRAW", "TOOLS/TOOLSNODRAW"};
    const int modes[6] = {TEXTURE_MODE_FIZZLER_FIELD, TEXTURE_MODE_FIZZLER_FIELD, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(field.m_Sides[i].m_Material.Text(), materials[i]) << i;
        EXPECT_EQ(field.m_Sides[i].m_nMode, modes[i]) << i;
    }
    // 128 units over 1024 texels.
    EXPECT_FLOAT_EQ(field.m_Sides[0].m_flUScale, 0.125f);
    EXPECT_FLOAT_EQ(field.m_Sides[0].m_flVScale, 0.125f);
}

TEST_F(WorldSolids, BarrierAndLaserPanelsShowOnlyTheirLargeFacesUnlessAllSidesAreAsked)
{
    CExportSolid glass;
    // The barrier takes its size as floats, unlike the laser field, so that a panel can be thinner
    // than one unit.
    BuildBarrierPanelSolid(IntVector3D(64, 64, 0), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0),
                           QVector3D(128, 128, 0.5f), "GLASS/GLASS", glass, TEXTURE_MODE_GLASS);
    CExportSolid laser;
    BuildLaserFieldSolid(IntVector3D(64, 64, 0), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0), IntVector3D(128, 128, 2),
                         "EFFECTS/LASER", laser, false);
    CExportSolid laserAll;
    BuildLaserFieldSolid(IntVector3D(64, 64, 0), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0), IntVector3D(128, 128, 2),
                         "EFFECTS/LASER", laserAll, true);
    for (int i = 0; i < 6; ++i)
    {
        const bool large = i < 2;
        EXPECT_STREQ(glass.m_Sides[i].m_Material.Text(), large ? "GLASS/GLASS" : "TOOLS/TOOLSNODRAW") << i;
        EXPECT_EQ(glass.m_Sides[i].m_nMode, large ? TEXTURE_MODE_GLASS : 0) << i;
        EXPECT_STREQ(laser.m_Sides[i].m_Material.Text(), large ? "EFFECTS/LASER" : "TOOLS/TOOLSNODRAW") << i;
        EXPECT_EQ(laser.m_Sides[i].m_nMode, large ? TEXTURE_MODE_LASER_FIELD : 0) << i;
        EXPECT_STREQ(laserAll.m_Sides[i].m_Material.Text(), "EFFECTS/LASER") << i;
        // Asking for all sides also changes the two large faces: they keep the material but drop
        // the laser field mode.
        EXPECT_EQ(laserAll.m_Sides[i].m_nMode, 0) << i;
    }
    // The panel keeps its fractional depth.
    const Bounds bounds = BoundsOfSolid(glass);
    // The origin lies on the front face and the depth goes back against the normal, from 0 to
    // -0.5, where a trigger solid would reach to both sides of its origin.
    EXPECT_FLOAT_EQ(bounds.mins.z, -0.5f);
    EXPECT_FLOAT_EQ(bounds.maxs.z, 0.0f);
}

TEST_F(WorldSolids, PedestalButtonBaseTurnsTheSidesThatRunAlongZ)
{
    struct Case
    {
        IntVector3D axisA, axisB;
        bool turned[6];
    };
    // The turned sides depend on both axes but not on their sign. With axisA along x the whole rim
    // is turned in both cases. With axisA along y, an axisB along x turns sides 2 and 3, and one
    // along z turns sides 4 and 5. With axisA along z nothing is turned.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {false, false, true, true, true, true}},
        {{-1, 0, 0}, {0, 1, 0}, {false, false, true, true, true, true}},
        {{0, 1, 0}, {1, 0, 0}, {false, false, true, true, false, false}},
        {{0, -1, 0}, {-1, 0, 0}, {false, false, true, true, false, false}},
        {{0, 1, 0}, {0, 0, 1}, {false, false, false, false, true, true}},
        {{0, 0, 1}, {0, 1, 0}, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        CExportSolid base;
        BuildPedestalButtonBaseSolid(IntVector3D(64, 64, 16), c.axisA, c.axisB, IntVector3D(64, 64, 16), base);
        EXPECT_STREQ(base.m_Sides[0].m_Material.Text(), "METAL/BLACK_FLOOR_METAL_001C");
        EXPECT_STREQ(base.m_Sides[1].m_Material.Text(), "TOOLS/TOOLSNODRAW");
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(base.m_Sides[i].m_nSmoothingGroups, 2);
            // Sides 0 and 1 stay at 0 degrees in every case, so a change to the rotation rule must
            // leave the two large faces out.
            EXPECT_FLOAT_EQ(base.m_Sides[i].m_flRotation, c.turned[i] ? 90.0f : 0.0f)
                << testing::PrintToString(c.axisA) << " side " << i;
            if (i >= 2)
            {
                EXPECT_STREQ(base.m_Sides[i].m_Material.Text(), "PLASTIC/PLASTICWALL004A");
                EXPECT_EQ(base.m_Sides[i].m_nMode, TEXTURE_MODE_PRESET_ROTATION);
            }
        }
    }
}

}  // namespace
