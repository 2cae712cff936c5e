// Chamber operations that involve items: traces through the room, and
// clearing a block together with the items standing on its outer faces.
#include <gtest/gtest.h>


#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemBase* AddItemAt(const IntVector3D& voxel, const IntVector3D& up = IntVector3D(0, 0, 1))
{
    editorworld::ItemSpec spec;
    spec.voxel = voxel;
    spec.up = up;
    return editorworld::AddItem(spec);
}

class ChamberItems : public EditorWorldTest
{
};

TEST_F(ChamberItems, TraceStopsBeforeSolidVoxelsAndTheBorder)
{
    // 8 x 6 x 4 chamber with one solid voxel at (5, 2, 1).
    Chamber().SetSolid(IntVector3D(5, 2, 1), true);
    struct Case
    {
        IntVector3D start, step, expected;
    } const cases[] = {
        {IntVector3D(1, 2, 1), IntVector3D(1, 0, 0), IntVector3D(4, 2, 1)},   // stops before the solid voxel
        {IntVector3D(4, 2, 1), IntVector3D(1, 0, 0), IntVector3D(4, 2, 1)},   // next to it: the start itself
        {IntVector3D(1, 2, 1), IntVector3D(-1, 0, 0), IntVector3D(0, 2, 1)},  // the border counts as solid
        {IntVector3D(3, 3, 0), IntVector3D(0, 0, 1), IntVector3D(3, 3, 3)},
        {IntVector3D(3, 3, 3), IntVector3D(0, 0, 1), IntVector3D(3, 3, 3)},
    };
    for (const Case& c : cases)
    {
        IntVector3D out(-9, -9, -9);
        EXPECT_EQ(Chamber().TraceToObstruction(nullptr, c.start, c.step, &out, 0, false), c.expected);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(ChamberItems, TraceWithZeroStepEndsAtTheStart)
{
    IntVector3D out;
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, IntVector3D(2, 2, 2), IntVector3D(0, 0, 0), &out, 1, true),
              IntVector3D(2, 2, 2));
    EXPECT_EQ(out, IntVector3D(2, 2, 2));
}

TEST_F(ChamberItems, TraceStopsAtGooOnlyWhenAsked)
{
    Chamber().SetSolid(IntVector3D(2, 2, 0), true);
    Chamber().FloodFillGoo(IntVector3D(3, 2, 0));  // fills the floor layer beside the pillar
    ASSERT_TRUE(Chamber().IsGoo(IntVector3D(3, 2, 0)));
    const IntVector3D start(3, 2, 3);
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, start, IntVector3D(0, 0, -1), nullptr, 0, false),
              IntVector3D(3, 2, 0));
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, start, IntVector3D(0, 0, -1), nullptr, 0, true),
              IntVector3D(3, 2, 1));
}

TEST_F(ChamberItems, ItemTraceFollowsItsUpVector)
{
    CEditorItemBase* wallItem = AddItemAt(IntVector3D(0, 2, 1), IntVector3D(1, 0, 0));
    IntVector3D out;
    Chamber().TraceItemToObstruction(wallItem, &out, 0, false);
    EXPECT_EQ(out, IntVector3D(7, 2, 1));
}

// An item of that type at the voxel that stops traces heeding one of its
// flags from stepping into the field voxel.
CEditorItemBase* AddTraceBlocker(const char* type, const IntVector3D& voxel, const IntVector3D& field, int flags)
{
    editorworld::ItemSpec spec;
    spec.type = type;
    spec.voxel = voxel;
    spec.blocksTraceInto = {field};
    spec.traceBlockFlags = flags;
    return editorworld::AddItem(spec);
}

TEST_F(ChamberItems, TraceHeedsBarriersAndBridgesForTheirFlags)
{
    // Along the row y 2, z 1 from x 0: a barrier field heeding bit 64 fills
    // (5, 2, 1); a light bridge heeding bit 16 fills (3, 2, 1); an item of
    // another type that would stop everything at (1, 2, 1) is never asked.
    CEditorItemBase* barrier = AddTraceBlocker("ITEM_BARRIER", IntVector3D(0, 2, 1), IntVector3D(5, 2, 1), 64);
    CEditorItemBase* bridge = AddTraceBlocker("ITEM_LIGHT_BRIDGE", IntVector3D(3, 0, 1), IntVector3D(3, 2, 1), 16);
    AddTraceBlocker("ITEM_PANEL_ANGLED", IntVector3D(1, 0, 1), IntVector3D(1, 2, 1), ~0);

    struct Case
    {
        CEditorItemBase* traced;
        int flags;
        IntVector3D expected;
    } const cases[] = {
        {nullptr, 0, IntVector3D(7, 2, 1)},        // flags 0 ignore every item
        {nullptr, 32, IntVector3D(7, 2, 1)},       // a bit neither heeds
        {nullptr, 64, IntVector3D(4, 2, 1)},       // the barrier field stops it
        {barrier, 64, IntVector3D(7, 2, 1)},       // but not its own trace
        {bridge, 64, IntVector3D(4, 2, 1)},        // another item's trace it stops
        {nullptr, 16, IntVector3D(2, 2, 1)},       // the bridge
        {barrier, 16 | 64, IntVector3D(2, 2, 1)},  // the bridge comes first
        {bridge, 16, IntVector3D(7, 2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chamber().TraceToObstruction(c.traced, IntVector3D(0, 2, 1), IntVector3D(1, 0, 0), nullptr,
                                               c.flags, false),
                  c.expected)
            << "flags " << c.flags;

    // Removed items stop nothing.
    Manager().RecordAction(new CAddObject(false, barrier));
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, IntVector3D(0, 2, 1), IntVector3D(1, 0, 0), nullptr, 64, false),
              IntVector3D(7, 2, 1));
}

// A solid block (2..3, 2..3, 0..1) in the open room; the selection covers it.
class ClearBlock : public ChamberItems
{
protected:
    void SetUp() override
    {
        ChamberItems::SetUp();
        Chamber().SetRegionSolid(mins, maxs, true, false, false);
        Manager().EndBatch(true);
        Select(mins, 0, maxs, 3);
        ASSERT_FALSE(Chamber().GetSelection().IsSurface());
    }

    const IntVector3D mins = IntVector3D(2, 2, 0);
    const IntVector3D maxs = IntVector3D(3, 3, 1);
};

TEST_F(ClearBlock, RemovesItemsOnItsFacesAndKeepsThoseBesideIt)
{
    CEditorItemBase* onTop = AddItemAt(IntVector3D(3, 2, 2));                         // on the top face
    CEditorItemBase* onSide = AddItemAt(IntVector3D(4, 3, 1), IntVector3D(1, 0, 0));  // on the +x face
    CEditorItemBase* beside = AddItemAt(IntVector3D(4, 3, 0));                        // on the floor next to it
    CEditorItemBase* facingIn = AddItemAt(IntVector3D(2, 2, 2), IntVector3D(0, 0, -1));  // above, facing down
    CEditorItemBase* sender = AddItemAt(IntVector3D(6, 5, 0));
    editorworld::Connect(sender, onTop, 0);

    Chamber().ClearSelectedRegion(false);
    Manager().EndBatch(true);

    EXPECT_TRUE(onTop->IsDeleted());
    EXPECT_TRUE(onSide->IsDeleted());
    EXPECT_FALSE(beside->IsDeleted());
    EXPECT_FALSE(facingIn->IsDeleted());
    EXPECT_TRUE(sender->GetOutputConnections().IsEmpty());
    EXPECT_FALSE(Chamber().IsSolid(mins));
    EXPECT_FALSE(Chamber().IsSolid(maxs));
    EXPECT_TRUE(g_EditorItemFactory.IsItemGridRebuildRequested());

    // One step undoes the carve, the removals and the connection.
    Manager().Undo();
    EXPECT_FALSE(onTop->IsDeleted());
    EXPECT_FALSE(onSide->IsDeleted());
    EXPECT_EQ(sender->GetOutputConnections().Count(), 1);
    EXPECT_TRUE(Chamber().IsSolid(mins));
}

TEST_F(ClearBlock, KeepVoxelsRemovesOnlyItems)
{
    CEditorItemBase* onTop = AddItemAt(IntVector3D(2, 3, 2));
    Chamber().ClearSelectedRegion(true);
    Manager().EndBatch(true);
    EXPECT_TRUE(onTop->IsDeleted());
    EXPECT_TRUE(Chamber().IsSolid(mins));
    EXPECT_TRUE(Chamber().IsSolid(maxs));
}

TEST_F(ClearBlock, UndeletableItemsStay)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 2);
    spec.deletable = false;
    CEditorItemBase* fixed = editorworld::AddItem(spec);
    Chamber().ClearSelectedRegion(false);
    Manager().EndBatch(true);
    EXPECT_FALSE(fixed->IsDeleted());
}

TEST_F(ChamberItems, SurfaceSelectionSkipsTheOuterFaces)
{
    // The floor patch (2..3, 2..3) at z 0, selected as a surface: an item
    // standing on the floor there belongs to the selection; one a layer up
    // is not on an outer face of anything.
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
    ASSERT_TRUE(Chamber().GetSelection().IsSurface());
    CEditorItemBase* above = AddItemAt(IntVector3D(2, 2, 1));
    Chamber().ClearSelectedRegion(true);
    Manager().EndBatch(true);
    EXPECT_FALSE(above->IsDeleted());
}

}  // namespace
