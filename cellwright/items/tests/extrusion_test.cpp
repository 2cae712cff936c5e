// Extrusion steps and block moves: each accepted step changes voxels, items,
// antlines, selection and camera together in one extrusion batch, and a
// refused step leaves no trace in the history.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

// These vectors serve both as an item's up direction and as a unit step or expected shift. An item
// with up kPlusX sits on the low x wall and faces into the room; kMinusX is the same on the high x
// wall.
const IntVector3D kUp(0, 0, 1);
const IntVector3D kPlusX(1, 0, 0);
const IntVector3D kMinusX(-1, 0, 0);

// The voxel is the open one the item occupies, not the solid one it stands on: an item on top of a
// block whose highest voxel is z = 1 goes at z = 2. The default up vector stands the item on a
// floor.
CEditorItemBase* AddItemAt(const IntVector3D& voxel, const IntVector3D& up = kUp)
{
    editorworld::ItemSpec spec;
    spec.voxel = voxel;
    spec.up = up;
    return editorworld::AddItem(spec);
}

// Both corners are inclusive, so (5, 2, 0) to (5, 2, 3) fills four voxels. Later checks count undo
// entries from zero, so arranging a room this way has to stay out of the history.
void SetBoxSolid(const IntVector3D& mins, const IntVector3D& maxs)
{
    ForEachVoxelInBox(mins, maxs, [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); });
}

// What a refused step must leave: no history entry and no open batch.
void ExpectNothingRecorded()
{
    // The counts are compared with zero rather than with values taken earlier, so a test may call
    // this only if its own setup recorded nothing. The open batch count catches a step that began
    // its batch and then bailed out without closing it.
    EXPECT_EQ(Manager().GetUndoCount(), 0);
    EXPECT_EQ(Manager().GetViewUndoCount(), 0);
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);
}

// The selection's corners, compared whole.
struct SelectionState
{
    // Start and end stay separate instead of being reduced to mins and maxs, so a step that
    // swapped the corners would fail the comparison although the selected box is the same.
    SelectionCorner_t start, end;

    static SelectionState Take()
    {
        return SelectionState{Chamber().GetSelection().GetStart(), Chamber().GetSelection().GetEnd()};
    }
    bool operator==(const SelectionState& o) const { return start == o.start && end == o.end; }
};

// Shared base for the tests below. Those that expect sizes without calling ResetChamber rely on
// the default chamber of 8 x 6 x 4 voxels, with indices 0..7, 0..5 and 0..3.
class Extrusion : public EditorWorldTest
{
protected:
    // Both Take calls are made for their side effect of consuming a pending request; the results
    // are dropped. Call this after the last arranging call, or a request raised by adding items
    // could satisfy the later checks without the step having raised one.
    void ClearItemRequests()
    {
        g_EditorItemFactory.TakeAnchorUpdateRequest();
        g_EditorItemFactory.TakeItemGridRebuildRequest();
    }
};

// ---- Pushing a wall -------------------------------------------------------------------------

// A 24-long room with a pillar, a marked floor wall, an item on the wall at
// the low x border, one on the floor, two connections and a camera target;
// the selection is a patch of the low x wall.
class PushAtLowBorder : public Extrusion
{
protected:
    void SetUp() override
    {
        Extrusion::SetUp();
        // A length of 24 leaves room for exactly one more layer, since 25 is the size at which
        // growth is refused. The push therefore also covers the last growth that is still allowed.
        editorworld::ResetChamber(IntVector3D(24, 5, 4));
        SetBoxSolid(IntVector3D(5, 2, 0), IntVector3D(5, 2, 3));
        Chamber().SetQuindleable(IntVector3D(6, 3, 0), 2, true);
        onWall = AddItemAt(IntVector3D(0, 2, 1), kPlusX);
        onFloor = AddItemAt(IntVector3D(4, 1, 0));
        // The two connections differ in their last argument, 0 and 2. Only the first is expected
        // to have its route offset moved by a shift of the room; the second is the control that
        // must stay at zero.
        antline = editorworld::Connect(onFloor, onWall, 0);
        plain = editorworld::Connect(onWall, onFloor, 2);
        // A target with three different, nonzero coordinates shows that the shift is added to the
        // old target along x alone, not assigned over it.
        editorworld::SetCameraTarget(QVector3D(3, 2, 1));
        Select(IntVector3D(0, 1, 1), 0, IntVector3D(0, 3, 2), 0);
        // Giving both corners the same face makes the selection a surface. MoveBlock passes faces
        // 0 and 3 instead and gets a block. The assertion stops the test early if that rule
        // changes, before the push fails for a less obvious reason.
        ASSERT_TRUE(Chamber().GetSelection().IsSurface());
        ClearItemRequests();
    }

    CEditorItemBase* onWall = nullptr;
    CEditorItemBase* onFloor = nullptr;
    CEditorItemConnection* antline = nullptr;
    CEditorItemConnection* plain = nullptr;
};

TEST_F(PushAtLowBorder, GrowsTheChamberAndShiftsEverythingTogether)
{
    const SelectionState selection = SelectionState::Take();
    ASSERT_TRUE(Chamber().PushSelectedSurface());

    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(25, 5, 4));
    // The new layer at x = 0 is solid except behind the pushed wall.
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(0, 4, 3), [](const IntVector3D& voxel) {
        // These are the y and z ranges of the selected patch, (1..3, 1..2). Growth adds a solid
        // layer and the push opens just these six voxels of it; the other fourteen of the 5 x 4
        // layer stay solid.
        const bool behindWall = voxel.y >= 1 && voxel.y <= 3 && voxel.z >= 1 && voxel.z <= 2;
        EXPECT_EQ(Chamber().IsSolid(voxel), !behindWall) << testing::PrintToString(voxel);
    });
    // The room moved up by one along x, its wall flags with it.
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(6, 2, 2)));
    // The pillar stood at x = 5 and is now at x = 6. Its old place must have taken over the open
    // voxel from x = 4, which a copy that failed to overwrite the source would miss.
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(5, 2, 2)));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(7, 3, 0), 2));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(6, 3, 0), 2));

    // The item on the pushed wall went back with it, the floor item with the
    // room; only the wall item was told, as a moved item.
    EXPECT_EQ(onWall->GetVoxelPosition(), IntVector3D(0, 2, 1));
    EXPECT_EQ(onFloor->GetVoxelPosition(), IntVector3D(5, 1, 0));
    // Growth carries the item from x = 0 to x = 1 and the push takes it back to x = 0. One entry
    // with the final voxel means the shift of the whole room is not reported as a move, which is
    // also why the floor item's list is empty.
    EXPECT_EQ(editorworld::MovedTo(onWall), std::vector<IntVector3D>{IntVector3D(0, 2, 1)});
    EXPECT_TRUE(editorworld::MovedTo(onFloor).empty());
    // The stored route has to follow the room, so its offset becomes +1 along x even though one
    // end of the connection finishes in the voxel where it began.
    EXPECT_EQ(editorworld::AntLineRouteOffset(antline), kPlusX);
    EXPECT_EQ(editorworld::AntLineRouteOffset(plain), IntVector3D());
    EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), QVector3D(4, 2, 1)));
    // Shifted with the room, then back with the wall: the same corners.
    EXPECT_TRUE(SelectionState::Take() == selection);
    EXPECT_TRUE(g_EditorItemFactory.IsAnchorUpdateRequested());
    EXPECT_TRUE(g_EditorItemFactory.IsItemGridRebuildRequested());
}

// Growth, carving, item moves, route offset, camera and selection are recorded as one entry. If
// any of them were recorded in an entry of its own, the count would exceed 1 and a single Undo
// would leave the world half shifted.
TEST_F(PushAtLowBorder, OneUndoRestoresAllOfIt)
{
    const ChamberSnapshot before = ChamberSnapshot::Take();
    const SelectionState selection = SelectionState::Take();
    ASSERT_TRUE(Chamber().PushSelectedSurface());
    const ChamberSnapshot after = ChamberSnapshot::Take();
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);

    Manager().Undo();
    EXPECT_TRUE(ChamberSnapshot::Take() == before);
    EXPECT_EQ(onWall->GetVoxelPosition(), IntVector3D(0, 2, 1));
    EXPECT_EQ(onFloor->GetVoxelPosition(), IntVector3D(4, 1, 0));
    EXPECT_EQ(editorworld::AntLineRouteOffset(antline), IntVector3D());
    EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), QVector3D(3, 2, 1)));
    // The corners are equal before and after the push as well, because the two shifts cancel. This
    // check therefore guards against an undo that reverses only one of them and leaves the
    // selection at x = 1 or x = -1.
    EXPECT_TRUE(SelectionState::Take() == selection);

    // Redo must repeat the growth as well as the item moves. The floor item shows it best, as its
    // voxel really differs between the two states: x = 4 before and x = 5 after.
    Manager().Redo();
    EXPECT_TRUE(ChamberSnapshot::Take() == after);
    EXPECT_EQ(onFloor->GetVoxelPosition(), IntVector3D(5, 1, 0));
}

// Size 25 is the limit along an axis whichever side would grow, and the cases try a low side, a
// high side and the ceiling. Faces 0, 3 and 5 belong to the low x wall, the high x wall and the
// ceiling. The last case has a chamber with room to grow but no selected voxels.
TEST_F(Extrusion, PushIsRefusedWhenTheChamberCannotGrow)
{
    struct Case
    {
        const char* name;
        IntVector3D size, start, end;
        int face;
    } const cases[] = {
        {"low x border at 25", IntVector3D(25, 4, 4), IntVector3D(0, 1, 1), IntVector3D(0, 2, 2), 0},
        {"high x border at 25", IntVector3D(25, 4, 4), IntVector3D(24, 1, 1), IntVector3D(24, 2, 2), 3},
        {"ceiling at 25", IntVector3D(4, 4, 25), IntVector3D(1, 1, 24), IntVector3D(2, 2, 24), 5},
        {"cleared selection", IntVector3D(8, 6, 4), kUnsetSelectionVoxel, kUnsetSelectionVoxel, 0},
    };
    for (const Case& c : cases)
    {
        editorworld::ResetChamber(c.size);
        Select(c.start, c.face, c.end, c.face);
        const ChamberSnapshot before = ChamberSnapshot::Take();
        EXPECT_FALSE(Chamber().PushSelectedSurface()) << c.name;
        // A refusal has to come before the first change. Growing first and finding the limit later
        // would show up here as a different snapshot, even if the return value were right.
        EXPECT_TRUE(ChamberSnapshot::Take() == before) << c.name;
        ExpectNothingRecorded();
    }
}

// Growth at the high side appends layer x = 8 and leaves existing indices valid. Only the wall's
// own item and the selection advance, from x = 7 to x = 8; the floor item, the route and the
// camera keep their coordinates, unlike in a push at the low border.
TEST_F(Extrusion, PushAtTheHighSideGrowsWithoutShifting)
{
    CEditorItemBase* onWall = AddItemAt(IntVector3D(7, 1, 1), kMinusX);
    CEditorItemBase* onFloor = AddItemAt(IntVector3D(2, 2, 0));
    CEditorItemConnection* antline = editorworld::Connect(onFloor, onWall, 0);
    Select(IntVector3D(7, 1, 1), 3, IntVector3D(7, 2, 2), 3);

    ASSERT_TRUE(Chamber().PushSelectedSurface());
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(9, 6, 4));
    ForEachVoxelInBox(IntVector3D(8, 0, 0), IntVector3D(8, 5, 3), [](const IntVector3D& voxel) {
        const bool behindWall = voxel.y >= 1 && voxel.y <= 2 && voxel.z >= 1 && voxel.z <= 2;
        EXPECT_EQ(Chamber().IsSolid(voxel), !behindWall) << testing::PrintToString(voxel);
    });
    EXPECT_EQ(onWall->GetVoxelPosition(), IntVector3D(8, 1, 1));
    EXPECT_EQ(onFloor->GetVoxelPosition(), IntVector3D(2, 2, 0));
    EXPECT_EQ(Chamber().GetSelection().GetMins(), IntVector3D(8, 1, 1));
    EXPECT_EQ(editorworld::AntLineRouteOffset(antline), IntVector3D());
    EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), QVector3D()));
}

// The voxels behind the selected patch already exist, so opening them is enough and the size stays
// as it was. The chamber grows only when the layer behind the wall lies outside it.
TEST_F(Extrusion, PushIntoSolidInsideTheChamberCarvesWithoutGrowing)
{
    SetBoxSolid(IntVector3D(5, 0, 0), IntVector3D(7, 5, 3));
    Select(IntVector3D(4, 1, 1), 3, IntVector3D(4, 2, 1), 3);
    ASSERT_TRUE(Chamber().PushSelectedSurface());
    EXPECT_EQ(Chamber().ChamberSize(), kDefaultChamberSize);
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(5, 1, 1)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(5, 2, 1)));
    // The last two checks bound the carving: (5, 3, 1) lies beside the patch, whose y range is
    // 1..2, and (6, 1, 1) lies one layer deeper. Both must stay solid, so one push opens one layer
    // under the patch and no more.
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(5, 3, 1)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(6, 1, 1)));
}

// ---- Pulling a wall -------------------------------------------------------------------------

TEST_F(Extrusion, PullFillsTheWallsVoxelsAndMovesItsItems)
{
    CEditorItemBase* onWall = AddItemAt(IntVector3D(0, 1, 1), kPlusX);
    // This item stands outside the patch and must not move. As only part of the x = 0 layer is
    // filled, the layer is not trimmed and no shift of the room can move the item either.
    CEditorItemBase* elsewhere = AddItemAt(IntVector3D(3, 3, 0));
    Select(IntVector3D(0, 1, 1), 0, IntVector3D(0, 2, 2), 0);
    ClearItemRequests();

    ASSERT_TRUE(Chamber().PullSelectedSurface());
    EXPECT_EQ(Chamber().ChamberSize(), kDefaultChamberSize);
    ForEachVoxelInBox(IntVector3D(0, 1, 1), IntVector3D(0, 2, 2),
                      [](const IntVector3D& voxel) { EXPECT_TRUE(Chamber().IsSolid(voxel)); });
    // The voxel next to the patch in the same layer stays open, so the fill follows the selection
    // and does not take the whole border.
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(0, 0, 1)));
    EXPECT_EQ(onWall->GetVoxelPosition(), IntVector3D(1, 1, 1));
    EXPECT_EQ(elsewhere->GetVoxelPosition(), IntVector3D(3, 3, 0));
    EXPECT_EQ(Chamber().GetSelection().GetMins(), IntVector3D(1, 1, 1));
    EXPECT_TRUE(g_EditorItemFactory.IsAnchorUpdateRequested());
    EXPECT_TRUE(g_EditorItemFactory.IsItemGridRebuildRequested());
}

// CanPullSelection and PullSelectedSurface are asked about the same state and must agree, so a
// caller may use the first to decide whether to offer the step. Checking the question before the
// snapshot comparison also shows that asking changes nothing.
TEST_F(Extrusion, PullIsRefused)
{
    struct Case
    {
        const char* name;
        IntVector3D size, start, end;
        int face;
        // Places whatever blocks the pull. It runs after the chamber has its size and before the
        // selection is made, so a case can rely on the size but its selection comes from the
        // table.
        std::function<void()> arrange;
    } const cases[] = {
        {"floor of a one-high chamber spans it", IntVector3D(8, 6, 1), IntVector3D(0, 0, 0), IntVector3D(7, 5, 0), 2,
         [] {}},
        {"selection beyond the chamber", IntVector3D(8, 6, 4), IntVector3D(8, 1, 1), IntVector3D(8, 2, 2), 3, [] {}},
        {"an anchor would land in solid", IntVector3D(8, 6, 4), IntVector3D(0, 1, 1), IntVector3D(0, 2, 2), 0,
         [] {
             // The pull would carry this item one voxel along +x, from (0, 2, 2) to (1, 2, 2),
             // which the next line makes solid.
             AddItemAt(IntVector3D(0, 2, 2), kPlusX);
             editorworld::SetSolid(IntVector3D(1, 2, 2), true);
         }},
        {"an anchor voxel outside the item's voxel would land in solid", IntVector3D(8, 6, 4), IntVector3D(0, 1, 1),
         IntVector3D(0, 2, 2), 0,
         [] {
             editorworld::ItemSpec spec;
             spec.voxel = IntVector3D(0, 1, 1);
             spec.up = kPlusX;
             // Extra voxels are given relative to the item. The offset (0, 1, 1) from (0, 1, 1) is
             // voxel (0, 2, 2), which the pull would carry to the solid (1, 2, 2). The item's own
             // voxel would land in the open (1, 1, 1), so only the extra anchor can cause the
             // refusal.
             spec.extraVoxels.push_back({IntVector3D(0, 1, 1), true});
             editorworld::AddItem(spec);
             editorworld::SetSolid(IntVector3D(1, 2, 2), true);
         }},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(c.size);
        c.arrange();
        Select(c.start, c.face, c.end, c.face);
        const ChamberSnapshot before = ChamberSnapshot::Take();
        EXPECT_FALSE(Chamber().CanPullSelection()) << c.name;
        EXPECT_FALSE(Chamber().PullSelectedSurface()) << c.name;
        EXPECT_TRUE(ChamberSnapshot::Take() == before) << c.name;
        ExpectNothingRecorded();
    }
}

// Counterpart of the refused anchor case: the flag of the extra voxel is false here. The offset
// (0, 1, 0) puts it at (0, 2, 1), and the pull takes it into the solid (1, 2, 1), yet the step is
// accepted because only anchors need open space.
TEST_F(Extrusion, PullIgnoresOccupiedVoxelsThatAreNoAnchors)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(0, 1, 1);
    spec.up = kPlusX;
    spec.extraVoxels.push_back({IntVector3D(0, 1, 0), false});
    CEditorItemBase* item = editorworld::AddItem(spec);
    editorworld::SetSolid(IntVector3D(1, 2, 1), true);
    Select(IntVector3D(0, 1, 1), 0, IntVector3D(0, 2, 2), 0);

    ASSERT_TRUE(Chamber().PullSelectedSurface());
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 1));
}

// Pulling the last open layer of a border closes it, and the same step trims
// it away; on a low side everything shifts down into its place.
TEST_F(Extrusion, PullingTheLastLayerOfABorderTrimsIt)
{
    struct Case
    {
        const char* name;
        IntVector3D start, end;
        int face;
        IntVector3D shift;  // of the contents, antlines and camera
    } const cases[] = {
        {"floor", IntVector3D(0, 0, 0), IntVector3D(7, 5, 0), 2, IntVector3D(0, 0, -1)},
        {"ceiling", IntVector3D(0, 0, 3), IntVector3D(7, 5, 3), 5, IntVector3D()},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        // The pillar spans z = 1..2 and so touches neither the floor layer nor the ceiling layer.
        // Whichever of the two is trimmed, both its voxels survive and show how far the contents
        // moved.
        SetBoxSolid(IntVector3D(3, 3, 1), IntVector3D(3, 3, 2));
        CEditorItemBase* onSide = AddItemAt(IntVector3D(0, 4, 1), kPlusX);
        // The sender sits on the opposite wall only to give the antline a second end. Neither item
        // belongs to the pulled surface, so any movement comes from the trim alone.
        CEditorItemBase* sender = AddItemAt(IntVector3D(7, 4, 1), kMinusX);
        CEditorItemConnection* antline = editorworld::Connect(sender, onSide, 0);
        Select(c.start, c.face, c.end, c.face);
        const ChamberSnapshot before = ChamberSnapshot::Take();

        ASSERT_TRUE(Chamber().PullSelectedSurface()) << c.name;
        EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 3)) << c.name;
        EXPECT_TRUE(Chamber().IsSolid(IntVector3D(3, 3, 1) + c.shift)) << c.name;
        EXPECT_TRUE(Chamber().IsSolid(IntVector3D(3, 3, 2) + c.shift)) << c.name;
        // For the floor case this is (2, 2, 0). It would be solid if the layer filled by the pull
        // were still there, so it tells a real trim from a mere change of size.
        EXPECT_FALSE(Chamber().IsSolid(IntVector3D(2, 2, 1) + c.shift)) << c.name;
        EXPECT_EQ(onSide->GetVoxelPosition(), IntVector3D(0, 4, 1) + c.shift) << c.name;
        EXPECT_EQ(editorworld::AntLineRouteOffset(antline), c.shift) << c.name;
        EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), ToQVector3D(c.shift))) << c.name;

        // Fill and trim share one entry, so a single Undo has to put the removed layer back, open
        // it again and shift items and route back up by one in the floor case.
        EXPECT_EQ(Manager().GetUndoCount(), 1) << c.name;
        Manager().Undo();
        EXPECT_TRUE(ChamberSnapshot::Take() == before) << c.name;
        EXPECT_EQ(onSide->GetVoxelPosition(), IntVector3D(0, 4, 1)) << c.name;
        EXPECT_EQ(editorworld::AntLineRouteOffset(antline), IntVector3D()) << c.name;
    }
}

// ---- Moving a block -------------------------------------------------------------------------

// A solid block (2..3, 2..3, 0..1) standing on the floor, selected as a block.
class MoveBlock : public Extrusion
{
protected:
    void SetUp() override
    {
        Extrusion::SetUp();
        SetBoxSolid(mins, maxs);
        // Different faces at the two corners, 0 and 3, make this a block rather than a surface.
        // MoveSelectedVoxels takes the contents of the box along, solid voxels here.
        Select(mins, 0, maxs, 3);
        ASSERT_FALSE(Chamber().GetSelection().IsSurface());
    }

    const IntVector3D mins = IntVector3D(2, 2, 0);
    const IntVector3D maxs = IntVector3D(3, 3, 1);
};

TEST_F(MoveBlock, MovesItsVoxelsAndTheItemsStandingOnIt)
{
    // The four items cover the cases that matter for a step along +x: standing on top, on the face
    // that leads, on the face that trails, and not on the block. The first three each sit in an
    // open voxel next to the block with their up vector pointing away from it.
    CEditorItemBase* onTop = AddItemAt(IntVector3D(2, 2, 2));
    CEditorItemBase* onLeadingFace = AddItemAt(IntVector3D(4, 3, 1), kPlusX);
    CEditorItemBase* onTrailingFace = AddItemAt(IntVector3D(1, 2, 0), kMinusX);
    CEditorItemBase* apart = AddItemAt(IntVector3D(6, 0, 0));
    const ChamberSnapshot before = ChamberSnapshot::Take();

    ASSERT_TRUE(Chamber().MoveSelectedVoxels(kPlusX));
    ForEachVoxelInBox(IntVector3D(2, 2, 0), IntVector3D(4, 3, 1), [](const IntVector3D& voxel) {
        // The box covers the old and the new place together, x = 2..4. After the step the block
        // fills x = 3..4 and the column it left at x = 2 is open.
        EXPECT_EQ(Chamber().IsSolid(voxel), voxel.x >= 3) << testing::PrintToString(voxel);
    });
    EXPECT_EQ(onTop->GetVoxelPosition(), IntVector3D(3, 2, 2));
    EXPECT_EQ(onLeadingFace->GetVoxelPosition(), IntVector3D(5, 3, 1));
    // The trailing item ends at x = 2, a voxel that was solid before the step. A check for room
    // made against the old voxels would refuse it, so the space the block vacates has to count as
    // free.
    EXPECT_EQ(onTrailingFace->GetVoxelPosition(), IntVector3D(2, 2, 0));
    EXPECT_EQ(apart->GetVoxelPosition(), IntVector3D(6, 0, 0));
    EXPECT_EQ(editorworld::MovedTo(onTop), std::vector<IntVector3D>{IntVector3D(3, 2, 2)});
    EXPECT_EQ(Chamber().GetSelection().GetMins(), mins + kPlusX);
    EXPECT_EQ(Chamber().ChamberSize(), kDefaultChamberSize);

    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    EXPECT_TRUE(ChamberSnapshot::Take() == before);
    EXPECT_EQ(onTop->GetVoxelPosition(), IntVector3D(2, 2, 2));
    EXPECT_EQ(Chamber().GetSelection().GetMins(), mins);
}

// The arrangement runs after the default block and selection are in place, so a case can replace
// either. The whole chamber case uses this to change the selection, and the growth case to change
// the size too.
TEST_F(MoveBlock, IsRefused)
{
    struct Case
    {
        const char* name;
        IntVector3D delta;
        std::function<void()> arrange;
    } const cases[] = {
        {"an item in the way that does not stand on the block", kPlusX,
         [] { AddItemAt(IntVector3D(4, 2, 0)); }},
        {"an item on the top face would move into solid", kPlusX,
         [] {
             // Standing on the block at (3, 2, 2), this item would be carried to (4, 2, 2). The
             // block's own target voxels are free, so the refusal must come from checking the
             // carried items as well.
             AddItemAt(IntVector3D(3, 2, 2));
             editorworld::SetSolid(IntVector3D(4, 2, 2), true);
         }},
        {"an item on a side face would move into solid", IntVector3D(0, 0, 1),
         [] {
             // The item hangs on the low y side of the block, as its up vector is -y, and rides
             // along when the block goes up. Its target is (2, 1, 2), which is made solid.
             AddItemAt(IntVector3D(2, 1, 1), IntVector3D(0, -1, 0));
             editorworld::SetSolid(IntVector3D(2, 1, 2), true);
         }},
        {"the whole chamber is selected", kPlusX, [] { Select(IntVector3D(0, 0, 0), 0, IntVector3D(7, 5, 3), 3); }},
        {"the chamber cannot grow", kPlusX,
         [] {
             // The block reaches x = 24, the last index of a chamber 25 long. A step along +x
             // would need index 25, and the axis is already at its limit.
             editorworld::ResetChamber(IntVector3D(25, 6, 4));
             Select(IntVector3D(23, 2, 0), 0, IntVector3D(24, 3, 1), 3);
         }},
        {"not a unit step", IntVector3D(1, 1, 0), [] {}},
        {"no step", IntVector3D(), [] {}},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        SetBoxSolid(mins, maxs);
        Select(mins, 0, maxs, 3);
        c.arrange();
        const ChamberSnapshot before = ChamberSnapshot::Take();
        EXPECT_FALSE(Chamber().MoveSelectedVoxels(c.delta)) << c.name;
        EXPECT_TRUE(ChamberSnapshot::Take() == before) << c.name;
        ExpectNothingRecorded();
    }
}

// An open block at the low x border moving out of the room: the chamber grows
// at its low side and everything else shifts along.
TEST_F(Extrusion, MovingABlockOverTheLowBorderGrowsTheChamber)
{
    // A pillar away from the block makes the shift of the room visible: it goes from x = 5 to x =
    // 6.
    SetBoxSolid(IntVector3D(5, 0, 0), IntVector3D(5, 0, 3));
    CEditorItemBase* inBlock = AddItemAt(IntVector3D(1, 2, 0));
    CEditorItemBase* outside = AddItemAt(IntVector3D(4, 4, 0));
    Select(IntVector3D(0, 2, 0), 0, IntVector3D(1, 3, 1), 3);
    const SelectionState selection = SelectionState::Take();

    ASSERT_TRUE(Chamber().MoveSelectedVoxels(kMinusX));
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(9, 6, 4));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(6, 0, 2)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(0, 2, 0)));
    // The new border layer is solid apart from the part the open block moves into. Voxel (0, 1, 0)
    // lies just outside the block's y range 2..3 and so stays closed.
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(0, 1, 0)));
    // Two shifts cancel for what belongs to the block: growth takes the item from x = 1 to x = 2
    // and the step brings it back to 1. The item outside gets only the growth and ends at x = 5.
    EXPECT_EQ(inBlock->GetVoxelPosition(), IntVector3D(1, 2, 0));
    EXPECT_EQ(outside->GetVoxelPosition(), IntVector3D(5, 4, 0));
    EXPECT_TRUE(SelectionState::Take() == selection);
    EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), QVector3D(1, 0, 0)));
}

// ---- Moving items ---------------------------------------------------------------------------

TEST_F(Extrusion, MovingItemsInARegionHeedsAllAndHandles)
{
    const IntVector3D mins(2, 2, 0), maxs(3, 3, 1);
    struct Case
    {
        const char* name;
        bool all;
        // A null pointer means no filter on the up vector. With a filter, an item of the region
        // moves only if its up vector matches: plain, facing +x, passes, while onTop, facing +z,
        // stays.
        const IntVector3D* facing;
        bool plainMoves, handleMoves, farMoves, onTopMoves, notified;
    } const cases[] = {
        {"items of the region", false, nullptr, true, false, false, true, true},
        {"every item", true, nullptr, true, true, true, true, false},
        {"items of the region facing +x", false, &kPlusX, true, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        Select(mins, 0, maxs, 3);
        CEditorItemBase* plain = AddItemAt(IntVector3D(2, 3, 0), kPlusX);
        editorworld::ItemSpec handleSpec;
        handleSpec.voxel = IntVector3D(3, 3, 1);
        handleSpec.up = kPlusX;
        // A pseudo handle stays behind when only the region's items are moved, though it lies
        // inside the region and its up vector passes the +x filter. It moves only when every item
        // does, as when the room shifts.
        handleSpec.pseudoHandle = true;
        CEditorItemBase* handle = editorworld::AddItem(handleSpec);
        CEditorItemBase* far = AddItemAt(IntVector3D(7, 5, 3));
        CEditorItemBase* onTop = AddItemAt(IntVector3D(2, 2, 2));

        Chamber().MoveItemsInRegionWithUndo(mins, maxs, IntVector3D(0, 1, 0), c.all, c.facing);
        auto moved = [](CEditorItemBase* item, const IntVector3D& from) {
            return item->GetVoxelPosition() == from + IntVector3D(0, 1, 0);
        };
        EXPECT_EQ(moved(plain, IntVector3D(2, 3, 0)), c.plainMoves) << c.name;
        EXPECT_EQ(moved(handle, IntVector3D(3, 3, 1)), c.handleMoves) << c.name;
        EXPECT_EQ(moved(far, IntVector3D(7, 5, 3)), c.farMoves) << c.name;
        EXPECT_EQ(moved(onTop, IntVector3D(2, 2, 2)), c.onTopMoves) << c.name;
        // Moving every item is silent, while moving a region's items notifies each of them. This
        // is what lets a push at the low border shift the whole room and still tell just the item
        // on the wall.
        EXPECT_EQ(editorworld::MovedTo(plain).size(), c.notified ? 1u : 0u) << c.name;
    }
}

// With a block selected, an item on the face at x = 4 would ride along, as onLeadingFace does. The
// same position is left alone when the selection is a surface, so the result depends on the
// current selection as well as on the arguments.
TEST_F(Extrusion, UnderASurfaceSelectionItemsBesideTheRegionStay)
{
    const IntVector3D mins(2, 2, 0), maxs(3, 3, 0);
    Select(mins, 2, maxs, 2);
    ASSERT_TRUE(Chamber().GetSelection().IsSurface());
    CEditorItemBase* beside = AddItemAt(IntVector3D(4, 2, 0), kPlusX);
    Chamber().MoveItemsInRegionWithUndo(mins, maxs, kUp, false, nullptr);
    EXPECT_EQ(beside->GetVoxelPosition(), IntVector3D(4, 2, 0));
}

// ---- Room for a move ------------------------------------------------------------------------

TEST_F(Extrusion, MakeRoomOnlyAtTheMatchingBorder)
{
    struct Case
    {
        // The direction is the way the contents would shift, so +x goes with growth at the low
        // border, x = 0, and -x with growth at the high one. Growth needs both the matching border
        // and a size below 25.
        IntVector3D size, voxel, direction;
    } const cases[] = {
        {IntVector3D(8, 6, 4), IntVector3D(1, 2, 2), kPlusX},   // not on the low border
        {IntVector3D(8, 6, 4), IntVector3D(6, 2, 2), kMinusX},  // not on the high border
        {IntVector3D(8, 6, 4), IntVector3D(7, 2, 2), kPlusX},   // the high border for a low-side growth
        {IntVector3D(25, 6, 4), IntVector3D(0, 2, 2), kPlusX},  // on the border, already at 25
        {IntVector3D(25, 6, 4), IntVector3D(24, 2, 2), kMinusX},
    };
    for (const Case& c : cases)
    {
        editorworld::ResetChamber(c.size);
        EXPECT_FALSE(Chamber().MakeRoomForMove(c.voxel, c.direction))
            << testing::PrintToString(c.voxel) << " " << testing::PrintToString(c.direction);
        EXPECT_EQ(Chamber().ChamberSize(), c.size);
        ExpectNothingRecorded();
    }
}

// ---- One extrusion batch per step -------------------------------------------------------------

// Two steps inside the open default batch of a drag: taking back the last
// extrusion undoes exactly the second step, then exactly the first.
TEST_F(Extrusion, EachStepIsOneExtrusionBatch)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        // Each step runs twice without selecting again, so it depends on the selection following
        // the first step. The pull, for example, fills its patch at x = 7, then continues from x =
        // 6.
        std::function<bool()> step;
    } const cases[] = {
        {"push", [] { Select(IntVector3D(0, 1, 1), 0, IntVector3D(0, 2, 2), 0); },
         [] { return Chamber().PushSelectedSurface(); }},
        {"pull", [] { Select(IntVector3D(7, 1, 1), 3, IntVector3D(7, 2, 2), 3); },
         [] { return Chamber().PullSelectedSurface(); }},
        {"move",
         [] {
             SetBoxSolid(IntVector3D(2, 2, 0), IntVector3D(3, 3, 1));
             // Moving twice along +y takes the block from y = 2..3 to y = 4..5, the last rows of
             // the default chamber, so neither step needs growth.
             Select(IntVector3D(2, 2, 0), 0, IntVector3D(3, 3, 1), 3);
         },
         [] { return Chamber().MoveSelectedVoxels(IntVector3D(0, 1, 0)); }},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        c.arrange();
        AddItemAt(IntVector3D(4, 0, 0));
        // The outer batch stays open throughout, as during a drag. Undoing whole history entries
        // could not separate the two steps, so each must be found as an extrusion batch nested
        // inside this one.
        Manager().BeginBatch(DEFAULT_BATCH);
        const ChamberSnapshot start = ChamberSnapshot::Take();
        const SelectionState startSelection = SelectionState::Take();
        ASSERT_TRUE(c.step()) << c.name;
        const ChamberSnapshot afterFirst = ChamberSnapshot::Take();
        const SelectionState firstSelection = SelectionState::Take();
        ASSERT_TRUE(c.step()) << c.name;
        EXPECT_EQ(Manager().GetOpenBatchCount(), 1) << c.name;
        // Without this check the comparison after the first UndoToLastExtrusion would prove
        // nothing if the second step had returned true but changed no voxel.
        EXPECT_FALSE(ChamberSnapshot::Take() == afterFirst) << c.name;

        Manager().UndoToLastExtrusion();
        EXPECT_TRUE(ChamberSnapshot::Take() == afterFirst) << c.name;
        EXPECT_TRUE(SelectionState::Take() == firstSelection) << c.name;
        Manager().UndoToLastExtrusion();
        EXPECT_TRUE(ChamberSnapshot::Take() == start) << c.name;
        EXPECT_TRUE(SelectionState::Take() == startSelection) << c.name;
    }
}

// ---- Trimming solid borders -------------------------------------------------------------------

TEST_F(Extrusion, TrimmingAChamberSolidThroughoutStopsAtOneVoxel)
{
    editorworld::ResetChamber(IntVector3D(4, 3, 2));
    Chamber().SetRegionSolid(IntVector3D(0, 0, 0), IntVector3D(3, 2, 1), true, false, false);
    Chamber().TrimSolidBorders();
    // Every layer qualifies for removal here, so trimming needs a lower bound of one voxel per
    // axis; without it the chamber would shrink to nothing. The voxel that remains is still solid.
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(1, 1, 1));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(0, 0, 0)));

    // After the batch is closed, one Undo has to take back the trim and the fill together: the
    // size returns to 4 x 3 x 2 and (1, 1, 1) is open again.
    Manager().EndBatch(true);
    Manager().Undo();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(4, 3, 2));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(1, 1, 1)));
}

TEST_F(Extrusion, TrimmingRemovesSolidBorderLayersAndKeepsTheRoom)
{
    // Solid layers at x = 0, 1 and 7 and at y = 5 around an open room.
    SetBoxSolid(IntVector3D(0, 0, 0), IntVector3D(1, 5, 3));
    SetBoxSolid(IntVector3D(7, 0, 0), IntVector3D(7, 5, 3));
    SetBoxSolid(IntVector3D(0, 5, 0), IntVector3D(7, 5, 3));
    // One solid voxel in the floor does not make its layer solid, so z = 0 must survive. The voxel
    // also marks the shift, going from x = 4 to x = 2.
    editorworld::SetSolid(IntVector3D(4, 2, 0), true);
    CEditorItemBase* item = AddItemAt(IntVector3D(3, 1, 0));

    Chamber().TrimSolidBorders();
    // Three x layers and one y layer go: 8 - 3 = 5 and 6 - 1 = 5, with the height still 4.
    // Trimming repeats on a side until it meets a layer with an open voxel, as the two layers at
    // low x show.
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(5, 5, 4));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 0)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(0, 0, 0)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(4, 4, 3)));
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));
    // Only layers removed at a low side shift the contents. The two at low x give -2, while those
    // at x = 7 and y = 5 add nothing.
    EXPECT_TRUE(coretest::NearlyEqual(editorworld::CameraTarget(), QVector3D(-2, 0, 0)));
}

}  // namespace
