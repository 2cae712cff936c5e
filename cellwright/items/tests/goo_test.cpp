// The goo flood fill and the drawing of goo in the normal and picking passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// The tests below read 0 as no goo, 1 as goo under the level of the fill and 2 as goo at that
// level, its top surface.
int GooAt(const IntVector3D& voxel) { return Chamber().CellAt(voxel).gooState; }

// The goo state of every voxel of the chamber, x outermost, z innermost.
std::vector<int> GooStates()
{
    std::vector<int> states;
    // The box takes both corners as part of it, so the far corner is the size less one: (7, 5, 3)
    // for a chamber of 8 by 6 by 4.
    ForEachVoxelInBox(IntVector3D(), Chamber().ChamberSize() - IntVector3D(1, 1, 1),
                      [&](const IntVector3D& voxel) { states.push_back(GooAt(voxel)); });
    return states;
}

// How many voxels of each layer hold each state: layers[z][state].
std::vector<std::vector<int>> CountByLayer()
{
    const IntVector3D size = Chamber().ChamberSize();
    // Each layer gets three counters, for the states 0, 1 and 2. The state is used directly as the
    // index, so a further goo state would need a longer inner vector here.
    std::vector<std::vector<int>> layers(size_t(size.z), std::vector<int>(3, 0));
    ForEachVoxelInBox(IntVector3D(), size - IntVector3D(1, 1, 1),
                      [&](const IntVector3D& voxel) { ++layers[size_t(voxel.z)][size_t(GooAt(voxel))]; });
    return layers;
}

using GooFill = EditorWorldTest;

TEST_F(GooFill, FillsTheBasinAtAndBelowTheStartLevel)
{
    // The test keeps the chamber the fixture provides. The expected counts hold for an open one of
    // 8 by 6 by 4, where each of the four layers has 48 voxels.
    const int layer = 8 * 6;
    Chamber().FloodFillGoo(IntVector3D(3, 3, 0));
    EXPECT_EQ(CountByLayer(), (std::vector<std::vector<int>>{{0, 0, layer}, {layer, 0, 0}, {layer, 0, 0}, {layer, 0, 0}}));

    Chamber().ClearGoo();
    // Starting one layer up puts the surface at z = 1 and turns the whole floor layer into state
    // 1. ClearGoo comes first so that nothing of the previous fill is counted.
    Chamber().FloodFillGoo(IntVector3D(3, 3, 1));
    EXPECT_EQ(CountByLayer(), (std::vector<std::vector<int>>{{0, layer, 0}, {0, 0, layer}, {layer, 0, 0}, {layer, 0, 0}}));
}

TEST_F(GooFill, ARefillFromAboveTurnsTheOldTopIntoFilledGoo)
{
    const int layer = 8 * 6;
    Chamber().FloodFillGoo(IntVector3D(3, 3, 1));
    // A copy of every voxel's state is compared, not the counts per layer, so goo that merely
    // changed places within a layer would show too.
    const std::vector<int> before = GooStates();
    Chamber().FloodFillGoo(IntVector3D(2, 2, 0));
    EXPECT_EQ(GooStates(), before) << "a lower start inside goo changes nothing";

    // The old surface at z = 1 has to drop from 2 to 1 when the level rises to z = 2; otherwise
    // the pool would hold two top surfaces.
    Chamber().FloodFillGoo(IntVector3D(2, 2, 2));
    EXPECT_EQ(CountByLayer(), (std::vector<std::vector<int>>{{0, layer, 0}, {0, layer, 0}, {0, 0, layer}, {layer, 0, 0}}));
}

// Two shafts joined only by a tunnel along the floor: the lower pool fills
// the tunnel, and the higher one must still reach the far shaft through it.
TEST_F(GooFill, AHigherPoolReachesItsWholeBasinThroughALowerPoolInEitherOrder)
{
    editorworld::ResetChamber(IntVector3D(3, 1, 4));
    // The wall at x = 1 starts at z = 1, which leaves (1, 0, 0) open as the one link between the
    // shafts at x = 0 and x = 2.
    for (int z = 1; z < 4; ++z)
        editorworld::SetSolid(IntVector3D(1, 0, z), true);
    const IntVector3D low(0, 0, 1), high(0, 0, 3);
    Chamber().FloodFillGoo(high);
    // The result of the high fill alone is the reference for the second half, where the low pool
    // comes first.
    const std::vector<int> highOnly = GooStates();
    EXPECT_EQ(GooAt(IntVector3D(2, 0, 3)), 2);
    // The tunnel voxel has solid above it and still counts as filled goo, because its state
    // depends on the level of the fill and not on what lies directly overhead.
    EXPECT_EQ(GooAt(IntVector3D(1, 0, 0)), 1);

    Chamber().ClearGoo();
    Chamber().FloodFillGoo(low);
    EXPECT_EQ(GooAt(IntVector3D(2, 0, 1)), 2);
    // The low fill passes through the tunnel and rises in the far shaft to its own level, z = 1,
    // but no higher.
    EXPECT_EQ(GooAt(IntVector3D(2, 0, 2)), 0);
    Chamber().FloodFillGoo(high);
    // If the fill stopped at voxels that already hold goo, it would not get past the tunnel, and
    // the far shaft would stay at z = 1 instead of reaching z = 3.
    EXPECT_EQ(GooStates(), highOnly);
}

TEST_F(GooFill, WallsBoundTheBasinAndBadStartsFillNothing)
{
    // A solid wall across x = 4 on the two lowest layers splits the floor.
    for (int y = 0; y < 6; ++y)
        for (int z = 0; z < 2; ++z)
            editorworld::SetSolid(IntVector3D(4, y, z), true);
    // The wall is as high as the start level. The layers above it are open, but the fill does not
    // climb over, since it stays at or below z = 1.
    Chamber().FloodFillGoo(IntVector3D(1, 1, 1));
    EXPECT_EQ(GooAt(IntVector3D(3, 5, 0)), 1);
    EXPECT_EQ(GooAt(IntVector3D(3, 5, 1)), 2);
    EXPECT_EQ(GooAt(IntVector3D(4, 0, 1)), 0) << "solid";
    EXPECT_EQ(GooAt(IntVector3D(5, 0, 0)), 0) << "beyond the wall";

    Chamber().ClearGoo();
    const std::vector<int> empty = GooStates();
    // The three starts are a voxel of the solid wall, one outside at x = -1, and one just above
    // the chamber, whose layers run from 0 to 3.
    for (const IntVector3D& start : {IntVector3D(4, 2, 0), IntVector3D(-1, 2, 0), IntVector3D(3, 3, 4)})
    {
        Chamber().FloodFillGoo(start);
        EXPECT_EQ(GooStates(), empty) << start.x << " " << start.y << " " << start.z;
    }
}

TEST_F(GooFill, AsksForAnItemGridRebuildUnlessAnExportHoldsItBack)
{
    // Taking a request also clears it, so this drops any left over from the set-up. The check
    // after the fill then sees that fill's own request.
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    Chamber().FloodFillGoo(IntVector3D(3, 3, 0));
    EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest());

    g_EditorItemFactory.SetExportRunning(true);
    Chamber().FloodFillGoo(IntVector3D(3, 3, 1));
    // The export ends before the check, which shows that the request was not made at all, rather
    // than held until the export was over.
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_FALSE(g_EditorItemFactory.TakeItemGridRebuildRequest());
}

// ---- Drawing ------------------------------------------------------------------------------


struct QuadSpan
{
    // Both values are equal for a horizontal quad, such as a floor.
    float zMin, zMax;
    ColorRGBA colour;
};

class GooDraw : public DrawTest
{
protected:
    void TearDown() override
    {
        // An ASSERT that ends the picking test early can leave one of its items current, so the
        // factory lets go of it before the base fixture tears down.
        g_EditorItemFactory.SetCurrentItem(nullptr);
        DrawTest::TearDown();
    }

    // A one-voxel column two high, goo from the upper voxel: the lower voxel
    // holds filled goo, the upper one the top surface.
    void FillColumn()
    {
        // With one voxel per layer, all four sides of the column are chamber boundary, so each
        // voxel has four walls to draw.
        editorworld::ResetChamber(IntVector3D(1, 1, 2));
        Chamber().FloodFillGoo(IntVector3D(0, 0, 1));
        // The tests here refresh the cached voxel data after changing goo and before drawing it.
        Chamber().UpdateVoxelCachedData();
    }

    // The height span of every drawn quad, sorted.
    std::vector<QuadSpan> DrawnQuads()
    {
        std::vector<QuadSpan> quads;
        for (const standin::RecordedDraw& draw : Draws())
            for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4)
            {
                // The span starts inverted so that the first vertex sets both ends. The colour is
                // taken from the first vertex alone.
                QuadSpan span{1e9f, -1e9f, drawtest::UnpackColor(draw.vertices[i].color)};
                for (size_t k = i; k < i + 4; ++k)
                {
                    span.zMin = std::min(span.zMin, draw.vertices[k].position[2]);
                    span.zMax = std::max(span.zMax, draw.vertices[k].position[2]);
                }
                quads.push_back(span);
            }
        // The sum of both ends orders quads by their middle height. For the column this gives
        // about 0.002 for the floor, 1.0 for the lower walls and 2.75 for the upper ones, which
        // fixes the index ranges used below.
        std::sort(quads.begin(), quads.end(),
                  [](const QuadSpan& a, const QuadSpan& b) { return a.zMin + a.zMax < b.zMin + b.zMax; });
        return quads;
    }
};

TEST_F(GooDraw, NormalPassDrawsTheWallsUnderTheGoo)
{
    FillColumn();
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    Chamber().RenderGooSurfaces();
    const std::vector<QuadSpan> quads = DrawnQuads();
    // Lower voxel: its floor and four full-height side walls; upper voxel:
    // four side walls three quarters high, never its ceiling.
    ASSERT_EQ(quads.size(), 9u);
    // The floor quad lies 0.001 above the voxel's bottom instead of exactly on it.
    EXPECT_NEAR(quads[0].zMin, 0.001f, 1e-5f);
    EXPECT_NEAR(quads[0].zMax, 0.001f, 1e-5f);
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_NEAR(quads[i].zMin, 0.0f, 1e-5f);
        EXPECT_NEAR(quads[i].zMax, 1.0f, 1e-5f);
    }
    for (size_t i = 5; i < 9; ++i)
    {
        EXPECT_NEAR(quads[i].zMin, 1.0f, 1e-5f);
        // The upper voxel begins at height 1, and three quarters of a voxel more gives 1.75.
        EXPECT_NEAR(quads[i].zMax, 1.75f, 1e-5f);
    }
    for (const QuadSpan& quad : quads)
        EXPECT_EQ(quad.colour, (ColorRGBA{129, 158, 167, 150}));
}

TEST_F(GooDraw, DrawsOnlyWallsThatFaceTheCamera)
{
    FillColumn();
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    editorworld::SetCameraFacingFaces(1 << 2);  // floors only
    Chamber().RenderGooSurfaces();
    ASSERT_EQ(DrawnQuads().size(), 1u);
}

TEST_F(GooDraw, GooAwayFromEveryWallDrawsNothing)
{
    // The state is set directly because a flood fill would spread to the walls. This single voxel
    // has open neighbours on all six sides.
    Chamber().CellAt(IntVector3D(3, 3, 1)).gooState = 2;
    Chamber().UpdateVoxelCachedData();
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    Chamber().RenderGooSurfaces();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(GooDraw, PickingPassNamesTheTopSquaresOnlyWhileAGooItemIsDragged)
{
    FillColumn();
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    editorworld::ItemSpec spec;
    // This flag is the one difference between the two items, so it decides which drag gets the
    // squares.
    spec.canAnchorOnGoo = true;
    CEditorItemBase* gooItem = editorworld::AddItem(spec);
    CEditorItemBase* otherItem = editorworld::AddItem(editorworld::ItemSpec());

    struct Case
    {
        int interaction;
        CEditorItemBase* selected;
        bool drawn;
    };
    // Both conditions are needed: an item or copy drag in progress, and a current item that can
    // anchor on goo. The rows break one of them at a time.
    const Case cases[] = {
        {INTERACTION_IDLE, gooItem, false},
        {INTERACTION_ITEM_DRAG, gooItem, true},
        {INTERACTION_COPY_DRAG, gooItem, true},
        {INTERACTION_ITEM_DRAG, otherItem, false},
        {INTERACTION_ITEM_DRAG, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // The recording is emptied for each case, or the squares of an earlier one would be
        // counted again.
        Render().ClearRecording();
        editorworld::SetInteractionState(c.interaction);
        g_EditorItemFactory.SetCurrentItem(c.selected);
        Chamber().RenderGooSurfaces();
        SCOPED_TRACE(c.interaction);
        if (!c.drawn)
        {
            EXPECT_TRUE(Draws().empty());
            continue;
        }
        ASSERT_EQ(Draws().size(), 1u) << "one square, at the top voxel only";
        EXPECT_EQ(Draws()[0].names, (std::vector<uint32_t>{2, 0, 0, 2}));
        // The square lies at the very top of the upper voxel, 1 + 1 = 2, not at the 1.75 where the
        // walls of the normal pass end.
        for (const standin::RecordedVertex& v : Draws()[0].vertices)
            EXPECT_NEAR(v.position[2], 2.0f, 1e-5f);
        EXPECT_TRUE(Render().NameStack().empty()) << "every pushed name is popped";
    }
    // The mode was switched for the whole test, so it is put back for whatever draws next.
    ImmDraw_RenderMode(IMMDRAW_RENDER);
}

}  // namespace
