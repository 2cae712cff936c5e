// The chamber together with the items standing in it: the default items a
// new chamber asks for, the item manager's hold on rebuilds during an export,
// the fine grid of item voxels and the item side of a geometry change.
#include "cellwright/core/voxelchamber.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/signagetable.h"
#include "tests/support/editorworld.h"

namespace {

// The class adds nothing to the fixture; it gives these tests a suite name of their own.
class VoxelChamber : public EditorWorldTest
{
};

TEST_F(VoxelChamber, NewChamberAsksForTheDoorsAndObservationRoomAndForgetsTheHistory)
{
    editorworld::SetItemDefinitions({"ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_OBSERVATION_ROOM"});
    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    // A selection change leaves one entry in the view history. Without it the zero count at the
    // end would hold even if NewChamber forgot nothing.
    Chamber().SetSelectionWithUndo(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 0), 2);
    manager->FlushBatches();
    ASSERT_EQ(manager->GetViewUndoCount(), 1);
    editorworld::AddItem(editorworld::ItemSpec());
    // Both requests are taken and their results dropped, so that the checks at the end see only
    // what NewChamber itself asked for.
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    g_EditorItemFactory.TakeConnectionRefreshRequest();

    Chamber().NewChamber();

    const std::vector<editorworld::CreatedItem> items = editorworld::CreatedItems();
    // An assertion rather than an expectation, because the lines below index three items and would
    // read past the end of a shorter list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].type, "ITEM_ENTRY_DOOR");
    EXPECT_EQ(items[0].voxel, IntVector3D(1, 0, 0));
    EXPECT_EQ(items[0].angles, IntVector3D(-90, -90, 0));
    EXPECT_EQ(items[1].type, "ITEM_EXIT_DOOR");
    EXPECT_EQ(items[1].voxel, IntVector3D(6, 5, 0));
    EXPECT_EQ(items[1].angles, IntVector3D(-90, 90, 0));
    EXPECT_EQ(items[2].type, "ITEM_OBSERVATION_ROOM");
    EXPECT_EQ(items[2].voxel, IntVector3D(7, 2, 3));
    EXPECT_EQ(items[2].angles, IntVector3D(-90, 0, 0));
    for (const auto& item : items)
        EXPECT_TRUE(item.linkedItemsRecreated) << item.type;
    // The item added before was cleared: only the three new items stand.
    EXPECT_NE(g_EditorItemFactory.FindItemAt(IntVector3D(7, 2, 3), IntVector3D()), nullptr);
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(0, 0, 0), IntVector3D()), nullptr);

    // None of the three counts can be negative, so a sum of 0 shows at once that both histories
    // are empty and no batch is still open.
    EXPECT_EQ(manager->GetViewUndoCount() + manager->GetUndoCount() + manager->GetOpenBatchCount(), 0);
    EXPECT_EQ(Chamber().GetCompileTimeMs(), 15000);
    EXPECT_FALSE(Chamber().IsModified());
    EXPECT_TRUE(g_EditorItemFactory.IsItemGridRebuildRequested());
    EXPECT_TRUE(g_EditorItemFactory.IsConnectionRefreshRequested());
}

TEST_F(VoxelChamber, DefaultRoomRespectsTheItemManagersExportHold)
{
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    g_EditorItemFactory.SetExportRunning(true);
    Chamber().NewChamber();
    // The hold is lifted before the check, so the test shows that a rebuild asked for during an
    // export is dropped and not kept back until the export ends.
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_FALSE(g_EditorItemFactory.IsItemGridRebuildRequested());
}

TEST_F(VoxelChamber, ItemGridKeepsEntriesPerVoxelAndClearsEachListOnce)
{
    // The grid entries take the addresses of these two local records, so the records must outlive
    // them. The test clears the grid before they go out of scope.
    ItemVoxel_t embedded, open;
    embedded.embedded = true;
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    CEditorItemBase* other = editorworld::AddItem(editorworld::ItemSpec());
    const IntVector3D voxel(2, 3, 1);
    Chamber().AddSmallGridEntry(voxel, {item, &open});
    Chamber().AddSmallGridEntry(voxel, {other, &embedded});
    // Item voxels may have negative coordinates. An x of -35 is the lowest the grid takes, as the
    // next test has -36 refused.
    Chamber().AddSmallGridEntry(IntVector3D(-35, 0, 59), {item, &embedded});

    const CUtlDynArray<SmallGridEntry_t>* cell = Chamber().GetSmallGridCell(voxel);
    ASSERT_NE(cell, nullptr);
    // The count must be certain before the second entry is read. Entries keep the order they were
    // added in, so index 1 is the item added last.
    ASSERT_EQ(cell->Count(), 2);
    EXPECT_EQ((*cell)[1].item, other);
    // A voxel counts as occupied by an item only if its list has an entry for that very item and
    // the entry's record is embedded. The first item is in the same list with an open record,
    // which is not enough.
    EXPECT_TRUE(Chamber().IsVoxelOccupiedByItem(voxel, other));
    EXPECT_FALSE(Chamber().IsVoxelOccupiedByItem(voxel, item));  // there, but not embedded
    EXPECT_FALSE(Chamber().IsVoxelOccupiedByItem(IntVector3D(0, 0, 0), item));
    // The far corners of the grid hold entries too.
    EXPECT_TRUE(Chamber().IsVoxelOccupiedByItem(IntVector3D(-35, 0, 59), item));

    Chamber().ClearSmallGrid();
    // A cleared cell gives null and not an empty list, so code that reads a cell has to check the
    // pointer first.
    EXPECT_EQ(Chamber().GetSmallGridCell(voxel), nullptr);
    EXPECT_EQ(Chamber().GetSmallGridCell(IntVector3D(-35, 0, 59)), nullptr);
}

TEST_F(VoxelChamber, ItemVoxelsBeyondTheGridAreIgnoredWithAWarning)
{
    ItemVoxel_t record;
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    for (const IntVector3D& voxel : {IntVector3D(-36, 0, 0), IntVector3D(0, 60, 0), IntVector3D(0, 0, 1000)})
    {
        Chamber().AddSmallGridEntry(voxel, {item, &record});
        EXPECT_EQ(Chamber().GetSmallGridCell(voxel), nullptr);
    }
    // Three voxels give three warnings although six calls named a voxel beyond the grid: only
    // adding warns, while looking one up quietly returns null.
    EXPECT_EQ(LogCountContaining("outside the item grid"), 3u);
}

TEST_F(VoxelChamber, GeometryChangeRestartsSurfacePassesAndSignageShapes)
{
    // This moves the shape sequence off 0, so that the 0 expected after the change shows a restart
    // and not an untouched sequence.
    GetSignageTable().NextShapeIndex();
    g_EditorItemFactory.TakeConnectionRefreshRequest();
    Chamber().MarkGeometryChanged();
    EXPECT_FALSE(Chamber().IsSurfacePassDone(1));
    EXPECT_FALSE(Chamber().IsSurfacePassDone(2));
    EXPECT_EQ(GetSignageTable().NextShapeIndex(), 0);
    EXPECT_TRUE(g_EditorItemFactory.IsConnectionRefreshRequested());
}

}  // namespace
