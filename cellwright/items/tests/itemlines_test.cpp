// Lines drawn from and between items, and the ray an item faces along.
#include "cellwright/items/itemlines.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "tests/support/editorworld.h"

namespace {

using drawtest::Segment;
using drawtest::SegmentsOf;
using editorworld::ItemSpec;

constexpr ColorRGBA kBlack = {0, 0, 0, 255};

using ItemLines = drawtest::LineDrawTest;

TEST_F(ItemLines, GuideLinesRunFromTheItemsMountingFace)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(0, 10, 0);
    const CEditorItemBase* item = editorworld::AddItem(spec);
    // Taken before drawing, so the comparison afterwards shows that each state push was matched by
    // a pop.
    const int pushDepth = ImmDraw_State().m_nPushDepth;

    DrawItemGuideLine(item, QVector3D(5.5f, 10.5f, 0));
    EXPECT_EQ(ImmDraw_State().m_nPushDepth, pushDepth);
    ASSERT_GE(Draws().size(), 2u);
    // The solid line is the last draw and the dashes are the first. The solid line fades along its
    // length, from alpha 188 at the item to 38 at the far end.
    const std::vector<Segment> solid = SegmentsOf(Draws().back());
    ASSERT_EQ(solid.size(), 1u);
    // The start is the centre of the bottom face of voxel (0, 10, 0), half a voxel in along x and
    // y and at height 0.
    ExpectSegment(solid[0], QVector3D(0.5f, 10.5f, 0), QVector3D(5.5f, 10.5f, 0));
    EXPECT_EQ(solid[0].colourA, (ColorRGBA{177, 190, 203, 188}));
    EXPECT_EQ(solid[0].colourB, (ColorRGBA{163, 171, 179, 38}));
    const std::vector<Segment> dashes = SegmentsOf(Draws().front());
    ASSERT_FALSE(dashes.empty());
    EXPECT_EQ(dashes[0].colourA, (ColorRGBA{85, 91, 99, 255}));

    editorworld::ItemSpec wall;
    wall.voxel = IntVector3D(4, 10, 2);
    wall.up = IntVector3D(-1, 0, 0);
    spec.localOffset = QVector3D(0.25f, 0, 0);
    Render().ClearRecording();
    DrawLineBetweenItems(editorworld::AddItem(spec), editorworld::AddItem(wall), kBlack);
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<Segment> link = SegmentsOf(Draws()[0]);
    ASSERT_EQ(link.size(), 1u);
    // The local offset moves the first end from x = 0.5 to 0.75. The wall item's up vector is -x,
    // so its mounting face is on the +x side of voxel (4, 10, 2), with its centre at (5, 10.5,
    // 2.5).
    ExpectSegment(link[0], QVector3D(0.75f, 10.5f, 0), QVector3D(5, 10.5f, 2.5f));
}


// The ghost phase lowers the alpha from 255 to 155 for selection state 2 and from 155 to 100 for
// state 0.
TEST_F(ItemLines, ExtentHandlesDimInTheGhostPhase)
{
    struct Case
    {
        int passBits, selectionState, alpha;
    };
    constexpr int kGhostPhase = PASS_BIT_GHOST | PASS_BIT_NORMAL;
    const Case cases[] = {{kGhostPhase, 2, 155}, {kGhostPhase, 0, 100}, {PASS_BIT_NORMAL, 2, 255},
                          {PASS_BIT_NORMAL, 3, 155}, {0, 0, 155}};
    for (const Case& c : cases)
    {
        editorworld::ItemSpec spec;
        spec.selectionState = c.selectionState;
        // Must come before the call, since GetExtentHandleAlpha is given only the item and the
        // phase reaches it through these bits.
        editorworld::SetRenderPassBits(c.passBits);
        EXPECT_EQ(GetExtentHandleAlpha(editorworld::AddItem(spec)), c.alpha) << c.passBits << ", " << c.selectionState;
    }
}

class FacingRay : public EditorWorldTest
{
};

// A voxel counts when it lies at or ahead of the item along its up vector and the given direction
// points back at the item. The item's own voxel counts; a zero direction or a null item gives
// false.
TEST_F(FacingRay, VoxelsOnTheRayAlongTheItemsUpVector)
{
    // A floor item at (2, 2, 0): the ray rises along +z.
    ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    spec.up = IntVector3D(0, 0, 1);
    const CEditorItemBase* item = editorworld::AddItem(spec);
    const IntVector3D down(0, 0, -1);

    EXPECT_TRUE(IsOnItemFacingRay(IntVector3D(2, 2, 0), down, item));
    EXPECT_TRUE(IsOnItemFacingRay(IntVector3D(2, 2, 3), down, item));
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(2, 2, -1), down, item)) << "behind the item";
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(2, 3, 3), down, item)) << "off the ray";
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(2, 2, 3), IntVector3D(0, 0, 1), item)) << "not facing the item";
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(2, 2, 3), IntVector3D(0, 0, 0), item));
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(2, 2, 3), down, nullptr));

    // A wall item facing -x.
    spec.voxel = IntVector3D(5, 1, 1);
    spec.up = IntVector3D(-1, 0, 0);
    const CEditorItemBase* wallItem = editorworld::AddItem(spec);
    // Voxel (1, 1, 1) is four voxels ahead of the item at x = 5, and +x leads back to it. Voxel
    // (6, 1, 1) has the same direction but lies behind.
    EXPECT_TRUE(IsOnItemFacingRay(IntVector3D(1, 1, 1), IntVector3D(1, 0, 0), wallItem));
    EXPECT_FALSE(IsOnItemFacingRay(IntVector3D(6, 1, 1), IntVector3D(1, 0, 0), wallItem));
}

}  // namespace
