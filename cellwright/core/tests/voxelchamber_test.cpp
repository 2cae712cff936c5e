#include "cellwright/core/voxelchamber.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/signagetable.h"
#include "tests/support/editorworld.h"

namespace {

class VoxelChamber : public EditorWorldTest
{
};

TEST_F(VoxelChamber, ConstructionGivesTheDefaultSizeAndNoItemGrid)
{
    auto chamber = std::make_unique<CVoxelTestChamber>();
    EXPECT_EQ(chamber->ChamberSize(), IntVector3D(8, 6, 4));
    EXPECT_EQ(chamber->GetCompileTimeMs(), 0);
    EXPECT_EQ(chamber->AllocateExportID(), 59054);
    EXPECT_FALSE(chamber->IsModified());
    EXPECT_EQ(chamber->GetSmallGridCell(IntVector3D(0, 0, 0)), nullptr);
    EXPECT_EQ(chamber->GetSelection().GetMins(), IntVector3D(0, 0, 0));
}

// ---- The default room ---------------------------------------------------------------------

// Whether a wall of the default 8 x 6 x 4 room accepts quindle shots, by the
// room's published layout. The wall is face `face` of the open voxel v.
bool DefaultRoomWallIsQuindleable(const IntVector3D& v, int face)
{
    switch (face)
    {
    case 2:  // floor
        return !((v.x <= 2 && v.y <= 2) || (v.x >= 5 && v.y == 5));
    case 5:  // ceiling
        return false;
    case 0:  // x = 0 side
        return !(v.y <= 2 && v.z <= 2);
    case 1:  // y = 0 side
        return !(v.x <= 2 && v.z <= 2);
    case 3:  // far x side
        return !(v.y == 5 && v.z <= 1);
    case 4:  // far y side
        return !(v.x >= 5 && v.z <= 1);
    }
    return false;
}

TEST_F(VoxelChamber, DefaultRoomReproducesTheWallFlagTableUnderBothNamesOfEveryWall)
{
    Chamber().NewChamber();
    ASSERT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 4));
    int walls = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 4; ++z)
            {
                const IntVector3D v(x, y, z);
                ASSERT_FALSE(Chamber().IsSolid(v));
                for (int face = 0; face < kOrientationCount; ++face)
                {
                    const IntVector3D behind = v - g_OrientationNormals[face];
                    if (!Chamber().IsSolid(behind))
                        continue;
                    ++walls;
                    const bool expected = DefaultRoomWallIsQuindleable(v, face);
                    EXPECT_EQ(Chamber().IsQuindleable(v, face), expected)
                        << testing::PrintToString(v) << " face " << face;
                    EXPECT_EQ(Chamber().IsQuindleable(behind, OppositeOrientation(face)), expected)
                        << testing::PrintToString(behind) << " face " << OppositeOrientation(face);
                }
            }
    EXPECT_EQ(walls, 2 * (8 * 6 + 8 * 4 + 6 * 4));
}

TEST_F(VoxelChamber, NewChamberAsksForTheDoorsAndObservationRoomAndForgetsTheHistory)
{
    editorworld::SetItemDefinitions({"ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_OBSERVATION_ROOM"});
    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    Chamber().SetSelectionWithUndo(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 0), 2);
    manager->FlushBatches();
    ASSERT_EQ(manager->GetViewUndoCount(), 1);
    editorworld::AddItem(editorworld::ItemSpec());
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    g_EditorItemFactory.TakeConnectionRefreshRequest();

    Chamber().NewChamber();

    const std::vector<editorworld::CreatedItem> items = editorworld::CreatedItems();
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
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_FALSE(g_EditorItemFactory.IsItemGridRebuildRequested());
}

TEST_F(VoxelChamber, ResetGridOpensTheCellsReleasesSurfacesAndKeepsWallFlags)
{
    Chamber().SetChamberSize(IntVector3D(20, 20, 20));
    Chamber().SetSolid(IntVector3D(3, 4, 5), true);
    Chamber().SetQuindleable(IntVector3D(3, 4, 6), 2, true);
    VoxelCell_t& cell = Chamber().CellAt(IntVector3D(3, 4, 6));
    cell.gooState = 1;
    for (int face : {2, 4})
    {
        cell.surfaces[face] = new CVoxelFaceSurface();
        cell.surfaces[face]->rows.SetCount(8);
        for (int row = 0; row < 8; ++row)
            cell.surfaces[face]->rows[row].SetCount(8);
    }

    Chamber().ResetGrid();  // the balance check of the fixture sees the rows go

    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 4));
    EXPECT_FALSE(Chamber().CellAt(IntVector3D(3, 4, 5)).solid);
    EXPECT_EQ(cell.gooState, 0);
    for (CVoxelFaceSurface* surface : cell.surfaces)
        EXPECT_EQ(surface, nullptr);
    EXPECT_TRUE(Chamber().CellAt(IntVector3D(3, 4, 6)).quindleable[2]);
}

// ---- State flags ----------------------------------------------------------------------------

TEST_F(VoxelChamber, ModifiedFlagsReachTheMainWindowOnlyWhenItExists)
{
    editorworld::SetMainWindowExists(false);
    Chamber().MarkModified();  // no main window yet: the flags alone
    EXPECT_TRUE(Chamber().IsModified());
    EXPECT_TRUE(Chamber().IsPreviewDirty());
    Chamber().SetPublishPending(true);
    Chamber().ClearModifiedFlags();
    EXPECT_FALSE(Chamber().IsModified() || Chamber().IsPreviewDirty() || Chamber().IsPublishPending());

    editorworld::SetMainWindowExists(true);
    GetEditorViewServices()->SetGeometryDirty(false);
    Chamber().MarkModified();
    EXPECT_EQ(editorworld::MainWindowModifiedCount(), 1);
    Chamber().ClearModifiedFlags();
    EXPECT_TRUE(GetEditorViewServices()->IsGeometryDirty());
}

TEST_F(VoxelChamber, CompileTimeInWholeMilliseconds)
{
    Chamber().SetCompileTime(15.0f);
    EXPECT_EQ(Chamber().GetCompileTimeMs(), 15000);
    Chamber().SetCompileTime(0.0015f);
    EXPECT_EQ(Chamber().GetCompileTimeMs(), 1);
    Chamber().SetCompileTime(0.0f);
}

TEST_F(VoxelChamber, LogLinePrintsOnlyText)
{
    {
        CEditorLogLine empty;
        CEditorLogLine line("hello");
    }
    ASSERT_EQ(keeltest::LogCount(), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT] hello\n"), 1u);
}

TEST_F(VoxelChamber, LogLinePiecesFollowOneBlankEach)
{
    {
        CEditorLogLine timing;
        timing.AppendText("Compilation time (after export):").AppendInt64(1234).AppendText("(ms)");
        CEditorLogLine blanks;
        blanks.AppendText("").AppendText(nullptr);
        CEditorLogLine extremes;
        extremes.AppendInt64(INT64_MIN).AppendInt64(0);
        CEditorLogLine joined;
        joined.AppendText("path:").AppendText(CUtlText("/no/blank"));
    }
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Compilation time (after export): 1234 (ms)\n"), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]   \n"), 1u) << "empty pieces still print their blanks";
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  -9223372036854775808 0\n"), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  path:/no/blank\n"), 1u) << "a text is appended as it is";
}

// ---- Fine item grid ---------------------------------------------------------------------------

TEST_F(VoxelChamber, ItemGridKeepsEntriesPerVoxelAndClearsEachListOnce)
{
    ItemVoxel_t embedded, open;
    embedded.embedded = true;
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    CEditorItemBase* other = editorworld::AddItem(editorworld::ItemSpec());
    const IntVector3D voxel(2, 3, 1);
    Chamber().AddSmallGridEntry(voxel, {item, &open});
    Chamber().AddSmallGridEntry(voxel, {other, &embedded});
    Chamber().AddSmallGridEntry(IntVector3D(-35, 0, 59), {item, &embedded});

    const CUtlDynArray<SmallGridEntry_t>* cell = Chamber().GetSmallGridCell(voxel);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->Count(), 2);
    EXPECT_EQ((*cell)[1].item, other);
    EXPECT_TRUE(Chamber().IsVoxelOccupiedByItem(voxel, other));
    EXPECT_FALSE(Chamber().IsVoxelOccupiedByItem(voxel, item));  // there, but not embedded
    EXPECT_FALSE(Chamber().IsVoxelOccupiedByItem(IntVector3D(0, 0, 0), item));
    // The far corners of the grid hold entries too.
    EXPECT_TRUE(Chamber().IsVoxelOccupiedByItem(IntVector3D(-35, 0, 59), item));

    Chamber().ClearSmallGrid();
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
    EXPECT_EQ(LogCountContaining("outside the item grid"), 3u);
}

// ---- Update, budget and geometry changes ---------------------------------------------------------

TEST_F(VoxelChamber, BudgetTotalsCountTheShellOfTheOpenVoxels)
{
    g_ExportStats.world = {100, 200, 300, 400};
    editorworld::ResetChamber(IntVector3D(1, 1, 1));
    Chamber().Update();
    EXPECT_EQ(Chamber().GetBudgetEntities(), 0);
    EXPECT_EQ(Chamber().GetBudgetBrushes(), 6);
    EXPECT_EQ(Chamber().GetBudgetBrushSides(), 36);
    EXPECT_EQ(Chamber().GetBudgetOverlays(), 0);
    g_ExportStats.itemTypes.Purge();
    g_ExportStats.unknownTypes.Purge();
    g_ExportStats.world = g_ExportStats.connections = {0, 0, 0, 0};
}

TEST_F(VoxelChamber, GeometryChangeRestartsSurfacePassesAndSignageShapes)
{
    GetSignageTable().NextShapeIndex();
    g_EditorItemFactory.TakeConnectionRefreshRequest();
    Chamber().MarkGeometryChanged();
    EXPECT_FALSE(Chamber().IsSurfacePassDone(1));
    EXPECT_FALSE(Chamber().IsSurfacePassDone(2));
    EXPECT_EQ(GetSignageTable().NextShapeIndex(), 0);
    EXPECT_TRUE(g_EditorItemFactory.IsConnectionRefreshRequested());
}

// ---- Developer fixtures -------------------------------------------------------------------------

TEST_F(VoxelChamber, AxisPatternShowsInTheSliceDump)
{
    Chamber().SetChamberSize(IntVector3D(3, 4, 4));
    Chamber().FillAxisTestPattern();
    EXPECT_STREQ(Chamber().DumpSliceText().Text(), "\n ***\n*   \n*   \n");
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(1, 0, 3)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(1, 0, 2)));
}

TEST_F(VoxelChamber, InitializeBoxLogsTheSizeAndBuildsItsBlocks)
{
    Chamber().SetChamberSize(IntVector3D(10, 12, 8));
    Chamber().InitializeBox();
    EXPECT_EQ(LogCountContaining(" CVoxelTestChamber::InitializeBox() 10 12 8\n"), 1u);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(3, 3, 1)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(0, 0, 2)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 7, 4)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 11, 5)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 3, 6)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(4, 4, 0)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(9, 3, 7)));
}

}  // namespace
