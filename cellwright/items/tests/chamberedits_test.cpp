// Recorded chamber edits: every edit goes through the undo manager, so undo
// and redo must restore the chamber exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "tests/support/editorworld.h"
#include "cellwright/core/tests/chambertestutil.h"

namespace {

using ChamberEdits = EditorWorldTest;

// The selection is a box 2 x 3 x 1 voxels in size, with both corners inside it. Only the second
// corner counts as the selection end.
TEST_F(ChamberEdits, SelectionTests)
{
    Select(IntVector3D(1, 1, 1), 0, IntVector3D(2, 3, 1), 3);
    EXPECT_TRUE(Chamber().IsVoxelInSelection(IntVector3D(2, 2, 1)));
    EXPECT_FALSE(Chamber().IsVoxelInSelection(IntVector3D(2, 2, 2)));
    EXPECT_TRUE(Chamber().IsSelectionEnd(IntVector3D(2, 3, 1)));
    EXPECT_FALSE(Chamber().IsSelectionEnd(IntVector3D(1, 1, 1)));

    struct Case
    {
        IntVector3D voxel;
        int face;
        bool expected;
    };
    // A face matches only when the voxel lies on that side of the box. Faces 0 and 3 are the low
    // and high x sides, 1 and 4 the same for y, 2 and 5 for z. The box is one voxel high, so (1,
    // 1, 1) lies on both its bottom and its top. Voxels outside the box and face numbers outside 0
    // to 5 give false.
    const Case cases[] = {
        {{1, 2, 1}, 0, true},  {{2, 2, 1}, 0, false}, {{2, 2, 1}, 3, true},  {{1, 3, 1}, 4, true},
        {{1, 1, 1}, 1, true},  {{1, 1, 1}, 2, true},  {{1, 1, 1}, 5, true},  {{0, 2, 1}, 0, false},
        {{1, 1, 1}, -1, false}, {{1, 1, 1}, 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chamber().IsVoxelOnSelectionFace(c.voxel, c.face), c.expected)
            << testing::PrintToString(c.voxel) << " face " << c.face;

    // Six voxels have to be solid. The check is repeated after the fifth to show that a single
    // open voxel is enough to fail it.
    EXPECT_FALSE(Chamber().IsSelectionAllSolid());
    Chamber().SetSolid(IntVector3D(1, 1, 1), true);
    Chamber().SetSolid(IntVector3D(1, 2, 1), true);
    Chamber().SetSolid(IntVector3D(1, 3, 1), true);
    Chamber().SetSolid(IntVector3D(2, 1, 1), true);
    Chamber().SetSolid(IntVector3D(2, 2, 1), true);
    EXPECT_FALSE(Chamber().IsSelectionAllSolid());
    Chamber().SetSolid(IntVector3D(2, 3, 1), true);
    EXPECT_TRUE(Chamber().IsSelectionAllSolid());
}

// The fixture's chamber is 8 x 6 x 4, so (7, 5, 3) is its far corner. Different faces at the two
// corners select a block, equal faces a flat surface. The last selection is a block too but stops
// one layer short in z.
TEST_F(ChamberEdits, WholeChamberSelectedOnlyAsBlock)
{
    Select(IntVector3D(0, 0, 0), 0, IntVector3D(7, 5, 3), 3);
    EXPECT_TRUE(Chamber().IsWholeChamberSelected());
    Select(IntVector3D(0, 0, 0), 2, IntVector3D(7, 5, 0), 2);  // the floor as a surface
    EXPECT_FALSE(Chamber().IsWholeChamberSelected());
    Select(IntVector3D(0, 0, 0), 0, IntVector3D(7, 5, 2), 3);
    EXPECT_FALSE(Chamber().IsWholeChamberSelected());
}

TEST_F(ChamberEdits, SelectWholeChamberSelectsItsItemsToo)
{
    Chamber().SetChamberSize(IntVector3D(5, 4, 3));
    editorworld::ItemSpec shape;
    shape.voxel = IntVector3D(1, 1, 0);
    CEditorItemBase* first = editorworld::AddItem(shape);
    // The second item sits in the farthest voxel of the 5 x 4 x 3 chamber, which shows that the
    // upper edge of the selection is included.
    shape.voxel = IntVector3D(4, 3, 2);
    CEditorItemBase* second = editorworld::AddItem(shape);
    Chamber().SelectWholeChamber();
    Manager().EndBatch(true);
    EXPECT_TRUE(Chamber().IsWholeChamberSelected());
    EXPECT_EQ(Chamber().GetSelection().GetEnd(), (SelectionCorner_t{IntVector3D(4, 3, 2), 3}));
    EXPECT_EQ(first->GetSelectionState(), kItemMarked);
    EXPECT_EQ(second->GetSelectionState(), kItemMarked);
}

// A voxel gets its own brush only if it is solid, has no item sunk into it and is not buried. The
// voxel at x = -3 counts as solid because it is outside, but it is too far out to touch open
// space.
TEST_F(ChamberEdits, ExportedBrushesSkipBuriedAndEmbeddedVoxels)
{
    Chamber().SetSolid(IntVector3D(2, 2, 0), true);
    Chamber().SetSolid(IntVector3D(3, 2, 0), true);
    editorworld::ItemSpec embedded;
    embedded.voxel = IntVector3D(3, 2, 0);
    embedded.embedded = true;
    editorworld::AddItem(embedded);
    EXPECT_TRUE(Chamber().ShouldExportVoxelBrush(2, 2, 0));
    EXPECT_FALSE(Chamber().ShouldExportVoxelBrush(3, 2, 0));   // an item is sunk into it
    EXPECT_FALSE(Chamber().ShouldExportVoxelBrush(1, 2, 0));   // open
    EXPECT_FALSE(Chamber().ShouldExportVoxelBrush(-3, 2, 0));  // buried outside
}

// Both corners move by the same offset and keep their faces. Undoing a single entry brings the old
// selection back.
TEST_F(ChamberEdits, MoveSelectionRecordsOneUndoableStep)
{
    Select(IntVector3D(1, 1, 1), 0, IntVector3D(2, 2, 2), 3);
    Chamber().MoveSelectionWithUndo(IntVector3D(0, 0, 1));
    Manager().EndBatch(true);
    EXPECT_EQ(Chamber().GetSelection().GetStart(), (SelectionCorner_t{IntVector3D(1, 1, 2), 0}));
    EXPECT_EQ(Chamber().GetSelection().GetEnd(), (SelectionCorner_t{IntVector3D(2, 2, 3), 3}));
    Manager().Undo();
    EXPECT_EQ(Chamber().GetSelection().GetStart(), (SelectionCorner_t{IntVector3D(1, 1, 1), 0}));
}

TEST_F(ChamberEdits, EditsWithoutEffectRecordNothing)
{
    Chamber().SetSolidWithUndo(IntVector3D(1, 1, 1), false, false);   // already open
    Chamber().SetSolidWithUndo(IntVector3D(-1, 0, 0), true, false);   // outside counts as solid
    // Faces 6 and -1 lie just beyond either end of the valid range 0 to 5, so neither copy has a
    // wall to work on.
    Chamber().CopyWallFlagsWithUndo(IntVector3D(1, 1, 1), IntVector3D(1, 1, 2), 6);
    Chamber().CopyWallFlagsWithUndo(IntVector3D(1, 1, 1), IntVector3D(1, 1, 2), -1);
    // A region moves along one axis at a time: a diagonal offset and a zero offset are both
    // ignored.
    Chamber().MoveRegionVoxelsWithUndo(IntVector3D(0, 0, 0), IntVector3D(1, 1, 1), IntVector3D(1, 1, 0));
    Chamber().MoveRegionVoxelsWithUndo(IntVector3D(0, 0, 0), IntVector3D(1, 1, 1), IntVector3D(0, 0, 0));
    // Zero open batches shows that the calls did not even start a history entry, so the user gets
    // no undo step that does nothing.
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);
}

// Growing by a layer fills it with solid voxels, so the open space stays as it was until someone
// carves into the new layer. Shrinking only changes the size.
TEST_F(ChamberEdits, ResizeFillsOnlyNewHighLayers)
{
    Chamber().ResizeWithUndo(IntVector3D(0, 0, -1));
    Manager().EndBatch(true);
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 3));

    // Already solid where the new layer comes.
    Chamber().SetChamberSize(IntVector3D(8, 7, 3));
    // The chamber is widened for a moment so that a voxel in layer y = 6 can be set, then narrowed
    // again. The cell keeps its state while it lies outside, and the recorded resize later finds
    // it already solid.
    Chamber().SetSolid(IntVector3D(2, 6, 1), true);
    Chamber().SetChamberSize(IntVector3D(8, 6, 3));
    Chamber().ResizeWithUndo(IntVector3D(0, 1, 0));
    Manager().EndBatch(true);
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 7, 3));
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 3; ++z)
            EXPECT_TRUE(Chamber().IsSolid(IntVector3D(x, 6, z)));
    // The old outermost layer, y = 5, must not be touched by the fill.
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(0, 5, 0)));

    Manager().Undo();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 3));
    // Everything outside the chamber counts as solid, so layer 6 has to be inside again before its
    // cells can be told apart. The plain size change does not fill, so it shows what the undo left
    // behind.
    Chamber().SetChamberSize(IntVector3D(8, 7, 3));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(0, 6, 0)));  // the fill was undone
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 6, 1)));   // what was solid before stays
}

// The two voxels are neighbours along x, so face 0 of (3, 2, 0) is the wall between them. It
// belongs to both voxels and toggling must leave it unchanged, while the outer walls flip from off
// to on.
TEST_F(ChamberEdits, ToggleAllFacesLeavesSharedWallsAsTheyWere)
{
    Select(IntVector3D(2, 2, 0), 0, IntVector3D(3, 2, 0), 3);
    Chamber().ToggleSelectionAllFacesQuindleable();
    Manager().EndBatch(true);
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(3, 2, 0), 0));  // the wall between the two
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(2, 2, 0), 1));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(2, 2, 0), 0));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(3, 2, 0), 3));

    // Setting a value, unlike toggling, gives the same result however often a wall is visited, so
    // here the shared wall is switched on as well.
    Chamber().SetSelectionAllFacesQuindleable(true);
    Manager().EndBatch(true);
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(3, 2, 0), 0));
    // The first undo takes back the set and the second the toggle, after which the walls are off
    // as in the beginning.
    Manager().Undo();
    Manager().Undo();
    for (int face = 0; face < kOrientationCount; ++face)
        EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(2, 2, 0), face)) << face;
}

// Both corners name face 2, so this is a patch of floor, and the flag goes to the floor walls of
// its voxels but not to their sides. Toggling afterwards switches them off again.
TEST_F(ChamberEdits, SelectionQuindleableUsesEndFace)
{
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 1, 0), 2);
    Chamber().SetSelectionQuindleable(true);
    Manager().EndBatch(true);
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(1, 1, 0), 2));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(2, 1, 0), 2));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(1, 1, 0), 0));
    Chamber().ToggleSelectionQuindleable();
    Manager().EndBatch(true);
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(2, 1, 0), 2));
}

TEST_F(ChamberEdits, MoveRegionMovesFarLayerFirst)
{
    // A solid column of two voxels moved up by one: walking the near layer
    // first would copy the moved top over itself and lose the bottom.
    Chamber().SetSolid(IntVector3D(2, 2, 0), true);
    Chamber().SetSolid(IntVector3D(2, 2, 1), true);
    // Voxel z = 2 takes the state of z = 1, and z = 1 that of z = 0, so the column now fills z = 0
    // to 2 and z = 3 stays open.
    Chamber().MoveRegionVoxelsWithUndo(IntVector3D(2, 2, 0), IntVector3D(2, 2, 2), IntVector3D(0, 0, 1));
    Manager().EndBatch(true);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 1)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 2)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(2, 2, 3)));
    // The source bottom keeps its state; moving is copying layer by layer.
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 0)));

    // Moving down reverses the order of the walk, because the far layer is now the lowest. Voxel z
    // = 2 takes the open state of z = 3. Starting at the top instead would carry one state down
    // through the whole column.
    Chamber().MoveRegionVoxelsWithUndo(IntVector3D(2, 2, 0), IntVector3D(2, 2, 3), IntVector3D(0, 0, -1));
    Manager().EndBatch(true);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 0)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 1)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(2, 2, 2)));
}

TEST_F(ChamberEdits, CopyWallFlagsAlongAnExtrusion)
{
    // Pulling the floor patch at (3, 3, 0) down by one: the new floor below
    // and the new side walls take the old floor's flag.
    Chamber().SetQuindleable(IntVector3D(3, 3, 1), 2, true);
    // Set directly, outside the history, so that the recorded edits are only the opening of the
    // voxel and the copying of the flag.
    Chamber().SetSolid(IntVector3D(3, 3, 0), true);
    Chamber().SetSolidWithUndo(IntVector3D(3, 3, 0), false, false);
    Chamber().CopyWallFlagsWithUndo(IntVector3D(3, 3, 1), IntVector3D(3, 3, 0), 2);
    Manager().EndBatch(true);
    // Both edits were closed into one batch, so one undo and one redo cover them. The checks then
    // look at what the redo rebuilt, not at the result of the first run.
    Manager().Undo();
    Manager().Redo();
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(3, 3, 0)));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(3, 3, 0), 2));
}

TEST_F(ChamberEdits, CanGooFillAndClearGoo)
{
    const IntVector3D start(3, 3, 2);
    // The goo states are written straight into the cells: 2 marks a voxel holding the goo surface,
    // 1 a voxel filled below it.
    Chamber().CellAt(IntVector3D(3, 3, 1)).gooState = 2;
    Chamber().CellAt(IntVector3D(4, 3, 1)).gooState = 1;
    Chamber().CellAt(IntVector3D(5, 3, 2)).gooState = 2;
    Chamber().SetSolid(IntVector3D(6, 3, 2), true);
    struct Case
    {
        IntVector3D voxel;
        bool expected;
    };
    // Goo may spread to an open voxel at or below the start's level. On the start's own level the
    // voxel must be free of goo, while further down an existing surface may be covered. A voxel
    // outside the chamber counts as solid and is refused.
    const Case cases[] = {
        {{2, 3, 2}, true},  // on the start's level without goo
        {{2, 3, 3}, false}, // above the start
        {{3, 3, 1}, true},  // goo surface below the start
        {{4, 3, 1}, false}, // filled below the surface
        {{5, 3, 2}, false}, // goo on the start's level
        {{6, 3, 2}, false}, // solid
        {{-1, 3, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chamber().CanGooFill(c.voxel, start), c.expected) << testing::PrintToString(c.voxel);
    Chamber().ClearGoo();
    EXPECT_FALSE(Chamber().IsGoo(IntVector3D(3, 3, 1)));
    EXPECT_FALSE(Chamber().IsGoo(IntVector3D(5, 3, 2)));
}

// A solid voxel is exposed if it touches an open one. That holds for (-1, 0, 0), which borders the
// open corner voxel, but not for (-5, 0, 0).
TEST_F(ChamberEdits, ExposedAndNearSurface)
{
    Chamber().SetSolid(IntVector3D(3, 3, 2), true);
    EXPECT_TRUE(Chamber().IsExposedSolid(IntVector3D(3, 3, 2)));
    EXPECT_FALSE(Chamber().IsExposedSolid(IntVector3D(3, 3, 1)));  // open
    EXPECT_FALSE(Chamber().IsExposedSolid(IntVector3D(-5, 0, 0)));  // buried outside
    EXPECT_TRUE(Chamber().IsExposedSolid(IntVector3D(-1, 0, 0)));
    EXPECT_TRUE(Chamber().IsNearSurface(IntVector3D(3, 3, 1)));
    // This voxel meets the solid one at (3, 3, 2) only corner to corner, which does not count as
    // near, and it is not next to the chamber's outer walls either.
    EXPECT_FALSE(Chamber().IsNearSurface(IntVector3D(4, 2, 1)));
}

// Random recorded edits, each its own history entry, undone entry by entry
// to the initial chamber and redone to the final one.
TEST_F(ChamberEdits, RandomEditsUndoAndRedoExactly)
{
    // A fixed seed makes a failing run repeatable with the same build. Another compiler or library
    // may draw other edits, since the order of evaluating arguments and the distribution's
    // algorithm are left to them.
    std::mt19937 random(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Coordinates run from -1 to the size itself, one layer beyond the chamber on each side, so
    // edits also hit the border. The size is read on each call and follows the resizes made during
    // the round.
    auto voxel = [&]() {
        const IntVector3D& size = Chamber().ChamberSize();
        return IntVector3D(pick(-1, size.x), pick(-1, size.y), pick(-1, size.z));
    };
    auto axis = [&]() { return g_OrientationNormals[pick(0, kOrientationCount - 1)]; };

    for (int round = 0; round < 4; ++round)
    {
        editorworld::ResetChamber(IntVector3D(6, 5, 4));
        // The starting pattern is set without recording, so undoing the whole history must stop at
        // this state and not at an empty chamber.
        for (int i = 0; i < 30; ++i)
            Chamber().SetSolid(voxel(), true);
        for (int i = 0; i < 40; ++i)
            Chamber().SetQuindleable(voxel(), pick(0, 5), true);
        const ChamberSnapshot initial = ChamberSnapshot::Take();

        const int editCount = 60;
        for (int i = 0; i < editCount; ++i)
        {
            const IntVector3D a = voxel();
            const IntVector3D b = voxel();
            // Sorts the two random corners per axis, because the region edits take a lowest and a
            // highest corner. For example, (4, 1, 3) and (2, 5, 0) become (2, 1, 0) and (4, 5, 3).
            const IntVector3D mins(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
            const IntVector3D maxs(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
            switch (pick(0, 6))
            {
            case 0: Chamber().FillRegionWithUndo(mins, maxs, axis()); break;
            case 1: Chamber().CarveRegionWithUndo(mins, maxs, axis(), pick(0, 1) == 1); break;
            case 2: Chamber().ResizeWithUndo(axis()); break;
            case 3: Chamber().MoveRegionVoxelsWithUndo(mins, maxs, axis()); break;
            case 4: Chamber().SetRegionSolid(mins, maxs, pick(0, 1) == 1, false, false); break;
            case 5:
                Select(mins, pick(0, 5), maxs, pick(0, 5));
                Chamber().ToggleSelectionAllFacesQuindleable();
                break;
            default:
                Select(mins, pick(0, 5), maxs, pick(0, 5));
                Chamber().ToggleSelectionQuindleable();
                break;
            }
            // Closes the batch after each edit, so that each undo takes back one edit. An edit
            // without effect adds no entry.
            Manager().EndBatch(true);
        }
        const ChamberSnapshot final = ChamberSnapshot::Take();

        // The count is read from the manager, since it can be lower than the number of edits
        // tried. The lower limit guards against a run in which hardly anything was recorded and
        // the comparisons would prove little.
        const int entries = Manager().GetUndoCount();
        ASSERT_GT(entries, 10);
        for (int i = 0; i < entries; ++i)
            Manager().Undo();
        EXPECT_EQ(Manager().GetUndoCount(), 0);
        EXPECT_TRUE(ChamberSnapshot::Take() == initial) << "round " << round;
        // As many redos as undos must lead back to the final state, which also shows that undoing
        // kept the entries for reuse.
        for (int i = 0; i < entries; ++i)
            Manager().Redo();
        EXPECT_TRUE(ChamberSnapshot::Take() == final) << "round " << round;
        // Empties the history before the next round resets the chamber; old entries would
        // otherwise be counted and undone against a different starting state.
        Manager().Clear();
    }
    // The fixture checks that nothing of the history is left allocated.
}

}  // namespace
