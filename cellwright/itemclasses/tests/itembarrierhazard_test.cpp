// The hazard field item: its two far ends, the columns of its field, the
// voxels the field takes up, and how the far ends follow the item through
// drags, handle turns, copies, deletions and their undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/chamberroundtrip.h"
#include "tests/support/editorworld.h"

namespace {

CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

// The normal of the floor, pointing up into the room. Placing an item on a surface makes that
// normal the item's up vector, so a field dropped with it stands on the floor and its columns run
// along z.
const IntVector3D kFloor(0, 0, 1);

// Every console line since the log was last cleared.
std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
        lines.push_back(keeltest::LogAt(i).text);
    return lines;
}

// Runs each test in the editor world with the project's item definitions loaded, and supplies the
// edits a user can make. An editing helper records its actions and ends with one FlushBatches, so
// whatever the far ends record on the way joins the same batch and a single Undo takes the whole
// edit back. A helper that flushed halfway would split its edit into two undo steps.
class HazardBarrier : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The definitions have to be in place before a test creates its first hazard, because both
        // the palette item and its far ends are looked up by type. The flush and the cleared log
        // that follow keep anything recorded or printed during set-up out of the test's first
        // batch and out of LogLines.
        ReadContentDefinitions();
        Actions().FlushBatches();
        keeltest::ClearLog();
    }

    // The item manager reads our own item definition file.
    static void ReadContentDefinitions()
    {
        // The path is built from the source root, so the test does not depend on the directory it
        // is run from. Binary mode hands the bytes to the parser unchanged.
        std::ifstream file(std::string(CW_SOURCE_ROOT) + "/content/editoritems.txt", std::ios::binary);
        ASSERT_TRUE(file.is_open());
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        CUtlBuffer buffer;
        buffer.WriteBytes(text.data(), int(text.size()));
        Factory().ReadItemDefinitions(buffer);
    }

    // A hazard from the palette, dropped on the floor at the voxel as the
    // viewport drops it, with its creation committed to the history.
    static CItemBarrierHazard* NewHazard(const IntVector3D& voxel, int subType = 0)
    {
        const int definition = Factory().FindItemDefinitionIndex("ITEM_BARRIER_HAZARD");
        CEditorItemBase* item = Factory().CreateItemFromPalette(definition, subType, voxel);
        // True records an addition, where Delete passes false for a removal. The action is
        // recorded before the item is placed, so that the placement and the making of the far ends
        // fall into the same batch and one Undo removes all three items.
        Actions().RecordAction(new CAddObject(true, item));
        item->PlaceOnSurface(voxel, kFloor);
        item->OnPlaced();
        Actions().FlushBatches();
        return dynamic_cast<CItemBarrierHazard*>(item);
    }

    // An item drag as the viewport records it: one recorded move, notified.
    static void Drag(CEditorItemBase* item, const IntVector3D& voxel)
    {
        item->OnDragStart();
        // The move is made before the item changes place and closed by CaptureEnd after it, so
        // that it spans the whole change. Placing the item outside these two calls would leave
        // undo without the right start or end.
        auto* move = new CMoveObject(item, true);
        item->PlaceOnSurface(voxel, item->GetUpVector());
        move->CaptureEnd();
        Actions().RecordAction(move);
        item->OnPlaced();
        Actions().FlushBatches();
    }

    // A handle turn as the viewport records it: the new handle position
    // inside a move of the item.
    static void TurnHandle(CEditorItemBase* item, int index)
    {
        item->OnDragStart();
        auto* move = new CMoveObject(item, true);
        // Nothing else here sets the handle, so the action itself applies the new position. It has
        // to come between the start of the move and CaptureEnd, since turning the handle also
        // turns the item and the move must take in both.
        Actions().RecordAction(new CSetConfig(item, index));
        move->CaptureEnd();
        Actions().RecordAction(move);
        item->OnPlaced();
        Actions().FlushBatches();
    }

    // A copy dragged to the voxel and dropped, as the viewport's copy drag.
    static CItemBarrierHazard* CopyTo(CEditorItemBase* item, const IntVector3D& voxel)
    {
        // CopyItem returns null when the copy cannot be formed, for instance when no far ends can
        // be made for it. Nothing has been recorded by this helper at that point, so returning
        // early leaves no open move behind.
        CEditorItemBase* copy = Factory().CopyItem(item);
        if (!copy)
            return nullptr;
        copy->OnDragStart();
        auto* move = new CMoveObject(copy, true);
        copy->PlaceOnSurface(voxel, item->GetUpVector());
        // Set after the placement, so that the copy ends up with the source's angles whatever
        // orientation the placement gave it, and before CaptureEnd, so that the recorded move
        // contains them.
        copy->SetAngles(item->GetAngles());
        move->CaptureEnd();
        Actions().RecordAction(move);
        copy->OnPlaced();
        Actions().FlushBatches();
        return dynamic_cast<CItemBarrierHazard*>(copy);
    }

    static void Delete(CEditorItemBase* item)
    {
        // Recording the removal is also what carries it out. The item is not destroyed: the
        // history keeps it for undo, which is why tests may still call IsDeleted on the pointer
        // afterwards.
        Actions().RecordAction(new CAddObject(false, item));
        Actions().FlushBatches();
    }

    static std::vector<HazardFieldColumn_t> Columns(const CItemBarrierHazard* hazard)
    {
        // Copied into a standard vector so that tests can use size and indexing on it. The columns
        // come in order along the span, from A's end to B's.
        CUtlDynArray<HazardFieldColumn_t> columns;
        hazard->CollectFieldColumns(columns);
        return std::vector<HazardFieldColumn_t>(columns.Base(), columns.Base() + columns.Count());
    }
};

// The distinct cells of a record's surfaces.
std::set<std::tuple<int, int, int>> Cells(const ItemVoxel_t& record)
{
    // A cell appears in the record once for each of its surfaces, and the set folds these into one
    // entry. Comparing sets also makes the order in which the surfaces were built irrelevant.
    std::set<std::tuple<int, int, int>> cells;
    for (int i = 0; i < record.surfaces.Count(); ++i)
        cells.insert({record.surfaces[i].pos.x, record.surfaces[i].pos.y, record.surfaces[i].pos.z});
    return cells;
}

// The cells of slices (x) by rows (z) over the whole width (y), each cell
// with its six faces.
std::set<std::tuple<int, int, int>> Block(const std::vector<int>& slices, const std::vector<int>& rows)
{
    // With four sub-cells to a voxel side, Block({1, 2}, {0}) is 2 x 4 x 1 = 8 cells: the bottom
    // row of the two middle slices, over the whole width.
    std::set<std::tuple<int, int, int>> cells;
    for (int x : slices)
        for (int y = 0; y < kVoxelSubCells; ++y)
            for (int z : rows)
                cells.insert({x, y, z});
    return cells;
}

// Emitter and field records can share a voxel, so the position cannot tell them apart. The collide
// type does: emitters are solid, while the field records of a fizzler have COLLIDE_FIZZLER.
bool IsEmitter(const ItemVoxel_t& record) { return record.collideType == COLLIDE_SOLID; }

// ---- A new field ---------------------------------------------------------------------------------

TEST_F(HazardBarrier, ANewFizzlerHasTwoFarEndsInItsOwnColumnAndOneFullColumn)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    ASSERT_NE(hazard, nullptr);
    ASSERT_TRUE(hazard->IsFullyFormed());
    EXPECT_NE(hazard->GetExtentA(), hazard->GetExtentB());
    // The links run from the hazard to its far ends, so they count as the hazard's outputs.
    EXPECT_EQ(hazard->CountOutputsOfType(CONNECTION_BARRIER_ANCHOR_TO_EXTENT), 2);
    EXPECT_EQ(hazard->GetHazardType(), kHazardTypeFizzler);
    // Forward +x on the floor: the width runs along y, A on its negative side.
    EXPECT_EQ(hazard->GetSpanDirection(), IntVector3D(0, 1, 0));
    for (const CItemBarrierHazardExtent* extent : {hazard->GetExtentA(), hazard->GetExtentB()})
    {
        EXPECT_STREQ(extent->GetTypeName().Text(), kHazardExtentItemType);
        EXPECT_EQ(extent->GetVoxelPosition(), IntVector3D(2, 2, 0));
        EXPECT_EQ(extent->GetHazard(), hazard);
        EXPECT_EQ(extent->GetUpVector(), hazard->GetForwardVector());
    }
    EXPECT_EQ(hazard->GetExtentA()->GetForwardVector(), IntVector3D(0, -1, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetForwardVector(), IntVector3D(0, 1, 0));
    // The far end keeps the middle of the column as its model position.
    EXPECT_NEAR(hazard->GetExtentB()->GetModelPosition().z, 1.5f, 1e-6f);

    const std::vector<HazardFieldColumn_t> columns = Columns(hazard);
    // Both far ends stand in the item's own voxel, at distance 0, so the field is a single column,
    // here from the floor at z = 0 to the top layer at z = 3.
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].low, IntVector3D(2, 2, 0));
    EXPECT_EQ(columns[0].high, IntVector3D(2, 2, 3));

    // Undoing the creation takes the item and both far ends away.
    Actions().Undo();
    EXPECT_TRUE(hazard->IsDeleted());
    // After the undo the hazard may either have let go of its far end or still point at the
    // deleted one. Both are accepted; what counts is that no live far end remains.
    EXPECT_TRUE(hazard->GetExtentA() == nullptr || hazard->GetExtentA()->IsDeleted());
    EXPECT_EQ(Factory().GetItemCount(), 0);
}

TEST_F(HazardBarrier, AFieldDoesNotCollideWithItsOwnFarEnds)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    // Distances 1 and 2 put the far ends at y = 1 and y = 4, in voxels the field itself fills. A
    // conflict check that did not leave out the partner would report them here.
    hazard->RepositionExtents(1, 2, false);
    Factory().RebuildItemGrid();
    EXPECT_EQ(hazard->GetErrorFlags(), 0);
    EXPECT_EQ(hazard->GetExtentA()->GetErrorFlags(), 0);
    EXPECT_EQ(hazard->GetExtentB()->GetErrorFlags(), 0);
    CUtlDynArray<IntVector3D> conflicts;
    hazard->GetExtentB()->CollectConflictingVoxels(conflicts);
    EXPECT_EQ(conflicts.Count(), 0);
}

TEST_F(HazardBarrier, AFloorFieldInARoomFourHighOccupiesEmittersAtBothEndsAndFieldBetween)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    const CUtlDynArray<ItemVoxel_t>& voxels = hazard->GetOccupiedVoxels();
    // The column is four voxels high and each voxel has a field record, which makes four. The
    // bottom and top voxels also have an emitter record, listed before the field record of the
    // same voxel, which makes six.
    ASSERT_EQ(voxels.Count(), 6);
    struct Expected
    {
        int z;
        bool emitter;
        std::vector<int> rows;
    };
    const Expected expected[] = {
        {0, true, {0}}, {0, false, {1, 2, 3}}, {1, false, {0, 1, 2, 3}},
        {2, false, {0, 1, 2, 3}}, {3, true, {3}}, {3, false, {0, 1, 2}},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const ItemVoxel_t& record = voxels[i];
        EXPECT_EQ(record.position, IntVector3D(2, 2, expected[i].z));
        EXPECT_EQ(IsEmitter(record), expected[i].emitter);
        EXPECT_EQ(record.collideType, expected[i].emitter ? COLLIDE_SOLID : COLLIDE_FIZZLER);
        // The conditional operator binds more loosely than |, so a field record is expected to
        // test against solid and glass together, and an emitter against everything.
        EXPECT_EQ(record.collideAgainst, expected[i].emitter ? COLLIDE_EVERYTHING : COLLIDE_SOLID | COLLIDE_GLASS);
        EXPECT_EQ(record.anchor, i == 0) << "only the emitter on the item's own voxel anchors it";
        EXPECT_FALSE(record.embedded);
        EXPECT_FALSE(record.whole);
        EXPECT_EQ(Cells(record), Block({1, 2}, expected[i].rows));
        // Cells counts each cell once, so a total of six surfaces per distinct cell shows up a
        // cell that was added twice. An emitter of 2 x 4 x 1 cells has 48 surfaces.
        EXPECT_EQ(record.surfaces.Count(), 6 * int(Cells(record).size()));
    }
}

TEST_F(HazardBarrier, ThePlaneOffsetPicksTheSlicesAndAOneVoxelColumnKeepsItsEmitterAtTheItem)
{
    struct Case
    {
        float offset;  // along forward (+x)
        std::vector<int> slices;
    };
    // Slices are a quarter of a voxel thick and the offset counts from the voxel's centre. Offset
    // 0 puts the plane at 0.5, the boundary of slices 1 and 2, so both are taken; 0.25 puts it at
    // 0.75, between 2 and 3. Offset -0.375 gives 0.125, which lies inside slice 0 alone, and 0.375
    // gives 0.875, inside slice 3.
    const Case cases[] = {{0.0f, {1, 2}}, {0.25f, {2, 3}}, {-0.375f, {0}}, {0.375f, {3}}};
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        hazard->SetLocalOffset(QVector3D(c.offset, 0, 0));
        // The occupied voxels are kept between calls. Dropping them makes the next
        // GetOccupiedVoxels work from the offset just set.
        hazard->InvalidateOccupiedVoxels();
        EXPECT_EQ(Cells(hazard->GetOccupiedVoxels()[0]), Block(c.slices, {0}));
    }

    // Under a low ceiling the column is the item's voxel alone.
    editorworld::SetSolid(IntVector3D(5, 3, 1), true);
    CItemBarrierHazard* low = NewHazard(IntVector3D(5, 3, 0));
    const CUtlDynArray<ItemVoxel_t>& voxels = low->GetOccupiedVoxels();
    // A column one voxel high has a single emitter, at the item. The opposite end gets none, so
    // the field record takes all the remaining rows, 1 to 3, including the top one.
    ASSERT_EQ(voxels.Count(), 2);
    EXPECT_TRUE(IsEmitter(voxels[0]));
    EXPECT_EQ(Cells(voxels[0]), Block({1, 2}, {0}));
    EXPECT_EQ(Cells(voxels[1]), Block({1, 2}, {1, 2, 3}));
}

TEST_F(HazardBarrier, ColumnsStepAroundSolidVoxelsAndStartAtTheItemsOwnVoxel)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 1));  // on a ledge one voxel up
    editorworld::SetSolid(IntVector3D(2, 2, 0), true);
    hazard->RepositionExtents(1, 1, false);
    // The solid voxel lies under the item only. The columns at y = 1 and y = 3 are open below the
    // item's height and extend down to z = 0, while the middle one is cut off at z = 1.
    const std::vector<HazardFieldColumn_t> columns = Columns(hazard);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].low, IntVector3D(2, 1, 0)) << "a neighbouring column reaches down to the floor";
    EXPECT_EQ(columns[1].low, IntVector3D(2, 2, 1)) << "the item's own column starts at the item";
    EXPECT_EQ(columns[2].low, IntVector3D(2, 3, 0));
    for (const HazardFieldColumn_t& column : columns)
        EXPECT_EQ(column.high.z, 3);

    // Both results are written even for a solid voxel, where no open column exists: low and high
    // then equal the voxel asked for, so a caller can count on valid bounds.
    IntVector3D low, high;
    hazard->ComputeFieldColumn(IntVector3D(2, 2, 0), &low, &high);
    EXPECT_EQ(low, IntVector3D(2, 2, 0)) << "a solid voxel is its own column";
    EXPECT_EQ(high, IntVector3D(2, 2, 0));

    // As the far ends ask for the column through the item's own voxel.
    hazard->FindFieldColumn(hazard->GetVoxelPosition(), low, high);
    EXPECT_EQ(low, IntVector3D(2, 2, 1));
    EXPECT_EQ(high, IntVector3D(2, 2, 3));
}

// ---- Moving with the far ends --------------------------------------------------------------------

TEST_F(HazardBarrier, MovingAlongTheSpanKeepsTheFarEndsAtTheirDistancesUntilAWallStopsOne)
{
    // The distances are counted in voxels from the item, A's first. With 0 and 2, A stays at y =
    // 2, B goes to y = 4, and the field has 0 + 2 + 1 = 3 columns.
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    hazard->RepositionExtents(0, 2, true);
    Actions().FlushBatches();
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 4, 0));
    EXPECT_EQ(Columns(hazard).size(), 3u);

    Drag(hazard, IntVector3D(2, 3, 0));
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), IntVector3D(2, 3, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 5, 0));
    // The distances are captured for the length of a drag only. If they outlived the drop, the
    // next drag would start from old distances instead of from where the far ends now stand.
    EXPECT_FALSE(hazard->AreDistancesCaptured());

    // The chamber ends at y = 5: B stops there, A follows the item.
    Drag(hazard, IntVector3D(2, 4, 0));
    // Keeping distance 2 would put B at y = 6, outside the chamber. It stays at 5, so the distance
    // shrinks to 1 and two columns are left.
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), IntVector3D(2, 4, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 5, 0));
    EXPECT_EQ(Columns(hazard).size(), 2u);

    // Each drag is one undo step, far ends included.
    Actions().Undo();
    EXPECT_EQ(hazard->GetVoxelPosition(), IntVector3D(2, 3, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 5, 0));
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), IntVector3D(2, 3, 0));
    Actions().Undo();
    // The second undo returns the item to y = 2 and B to y = 4. The width lost at the wall has
    // come back because the positions of the far ends were recorded with the drags.
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 4, 0));
}

TEST_F(HazardBarrier, AWallBetweenStopsAFarEndInFrontOfIt)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 1, 0));
    // The wall fills the whole height of the chamber, so no open voxel is left at y = 3 for the
    // field to pass through.
    for (int z = 0; z < 4; ++z)
        editorworld::SetSolid(IntVector3D(2, 3, z), true);
    // From y = 1, distance 1 takes A to y = 0, the last row of the chamber. Distance 4 would take
    // B to y = 5, but the wall at y = 3 stops it at 2.
    hazard->RepositionExtents(1, 4, false);
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), IntVector3D(2, 0, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(2, 2, 0));
    int distanceA = 0, distanceB = 0;
    // The distances are measured from where the far ends stand, not from what was asked for, so
    // B's reads 2 - 1 = 1 and not 4.
    hazard->ComputeExtentDistances(&distanceA, &distanceB, hazard->GetVoxelPosition());
    EXPECT_EQ(distanceA, 1);
    EXPECT_EQ(distanceB, 1);
}

TEST_F(HazardBarrier, AFarEndSlidesAlongTheFieldUpToAWallAndOnlyAheadOfTheEmitterWhileDragged)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 1, 0));
    CItemBarrierHazardExtent* farEnd = hazard->GetExtentB();
    ASSERT_NE(farEnd, nullptr);
    EXPECT_TRUE(farEnd->IsFullyFormed());
    for (int z = 0; z < 4; ++z)
        editorworld::SetSolid(IntVector3D(2, 4, z), true);

    // Asked beyond the wall, it stops at the last cell in front of it; only
    // its place along the field changes.
    farEnd->OrientToSurface(IntVector3D(7, 5, 3), IntVector3D(0, 0, 0));
    EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 3, 0));

    // Behind the emitter: refused while the far end is dragged, taken outside
    // a drag.
    const int interaction = g_InteractionState;
    // The selection together with one of the two drag states makes this far end the one being
    // dragged. The expectations below depend on the state: the same request is refused during a
    // drag and carried out when idle.
    farEnd->SetSelectionState(kItemSelected);
    for (const int drag : {INTERACTION_ITEM_DRAG, INTERACTION_COPY_DRAG})
    {
        g_InteractionState = drag;
        farEnd->OrientToSurface(IntVector3D(2, 0, 0), IntVector3D(0, 0, 0));
        EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 3, 0)) << drag;
    }
    g_InteractionState = INTERACTION_IDLE;
    farEnd->OrientToSurface(IntVector3D(2, 0, 0), IntVector3D(0, 0, 0));
    // The emitter is at y = 1, so B now stands one voxel on A's side of it. That is allowed when
    // no drag is going on.
    EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 0, 0));
    g_InteractionState = interaction;

    // It never shows an error, wherever it stands, and a refresh carries its
    // model position to where it now is along the field.
    farEnd->RefreshErrorState();
    EXPECT_EQ(farEnd->GetErrorFlags(), 0);
    EXPECT_NEAR(farEnd->GetModelPosition().y, 0.0f, 1e-6f);
}

TEST_F(HazardBarrier, ADroppedFarEndSelectsItsFieldAndAWallBuiltLaterPullsItBackUndoably)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 1, 0));
    CItemBarrierHazardExtent* farEnd = hazard->GetExtentB();
    ASSERT_NE(farEnd, nullptr);
    Drag(farEnd, IntVector3D(2, 4, 0));
    EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 4, 0));
    // A dropped far end passes the selection on to its field, so the user goes on working with the
    // whole item. The chamber's own selection shrinks to the hazard's voxel alone, with equal mins
    // and maxs.
    EXPECT_EQ(Factory().GetSelectedItem(), hazard);
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMins(), hazard->GetVoxelPosition());
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMaxs(), hazard->GetVoxelPosition());

    for (int z = 0; z < 4; ++z)
        editorworld::SetSolid(IntVector3D(2, 3, z), true);
    // Building a wall does not move the far end by itself here; this call checks its place against
    // the chamber again. B goes from y = 4 to y = 2, the last open voxel before the wall at y = 3,
    // and the step is recorded.
    farEnd->UpdateAnchorOffset();
    Actions().FlushBatches();
    EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 2, 0));
    Actions().Undo();
    // SetSolid is not part of the history, so the wall is still there after the undo and B stands
    // behind it again. Even so, the far end reports no error.
    EXPECT_EQ(farEnd->GetVoxelPosition(), IntVector3D(2, 4, 0));
    EXPECT_EQ(farEnd->GetErrorFlags(), 0);
}

TEST_F(HazardBarrier, AHandleTurnTurnsTheFieldAndItsFarEndsWithIt)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(3, 2, 0));
    hazard->RepositionExtents(1, 2, false);
    Actions().FlushBatches();
    // Handle position 9 is a quarter turn: the span, which ran along +y, now runs along +x.
    TurnHandle(hazard, 9);
    ASSERT_EQ(hazard->GetSpanDirection(), IntVector3D(1, 0, 0));
    // The far ends keep their distances along the new width axis.
    int distanceA = 0, distanceB = 0;
    hazard->ComputeExtentDistances(&distanceA, &distanceB, hazard->GetVoxelPosition());
    // The sum checks the distances without saying which end has the 1 and which the 2. The field
    // width is the number of steps from one end to the other, so 3 here means four columns.
    EXPECT_EQ(distanceA + distanceB, 3);
    EXPECT_EQ(hazard->GetFieldWidth(), 3);
    EXPECT_EQ(hazard->GetExtentA()->GetForwardVector(), IntVector3D(-1, 0, 0));
    EXPECT_EQ(hazard->GetExtentA()->GetUpVector(), hazard->GetForwardVector());

    // Kept so that the redo can be compared with what the turn really did, rather than with
    // positions worked out by hand.
    const IntVector3D turnedA = hazard->GetExtentA()->GetVoxelPosition();
    const IntVector3D turnedB = hazard->GetExtentB()->GetVoxelPosition();

    Actions().Undo();
    EXPECT_EQ(hazard->GetSpanDirection(), IntVector3D(0, 1, 0));
    // The item is at y = 2 with distances 1 and 2 along y again, hence 2 - 1 = 1 for A and 2 + 2 =
    // 4 for B.
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), IntVector3D(3, 1, 0));
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), IntVector3D(3, 4, 0));
    // Redoing the turn brings the far ends back to where the turn put them.
    Actions().Redo();
    EXPECT_EQ(hazard->GetSpanDirection(), IntVector3D(1, 0, 0));
    EXPECT_EQ(hazard->GetExtentA()->GetVoxelPosition(), turnedA);
    EXPECT_EQ(hazard->GetExtentB()->GetVoxelPosition(), turnedB);
    EXPECT_EQ(hazard->GetFieldWidth(), 3);
}

TEST_F(HazardBarrier, ACopyOfAThreeColumnFieldIsThreeColumnsWide)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    hazard->RepositionExtents(1, 1, false);
    hazard->SetPropertyValue(ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "1", true);
    Actions().FlushBatches();

    CItemBarrierHazard* copy = CopyTo(hazard, IntVector3D(5, 2, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsFullyFormed());
    // The copy must have far ends of its own. If the two fields shared them, moving or deleting
    // one field would change the other.
    EXPECT_NE(copy->GetExtentA(), hazard->GetExtentA());
    EXPECT_EQ(copy->GetHazardType(), kHazardTypeLaserField);
    const std::vector<HazardFieldColumn_t> columns = Columns(copy);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].low, IntVector3D(5, 1, 0));
    EXPECT_EQ(columns[2].low, IntVector3D(5, 3, 0));
    EXPECT_EQ(Columns(hazard).size(), 3u) << "the source keeps its field";

    Actions().Undo();
    EXPECT_TRUE(copy->IsDeleted());
    // The source and its two far ends are left. One Undo removed the copy with its far ends, since
    // creating and moving it were flushed together.
    EXPECT_EQ(Factory().GetItemCount(), 3);
}

// ---- Far ends and links --------------------------------------------------------------------------

TEST_F(HazardBarrier, OnlyFarEndsPairAndAFurtherLinkChangesNeither)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    CItemBarrierHazardExtent* a = hazard->GetExtentA();
    CItemBarrierHazardExtent* b = hazard->GetExtentB();
    keeltest::ClearLog();

    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(5, 2, 0);
    CEditorItemBase* plain = editorworld::AddItem(spec);
    // A link of the right type to an item that is not a far end is passed over with a warning, and
    // the pair stays as it was.
    editorworld::Connect(hazard, plain, CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
    EXPECT_EQ(hazard->GetExtentA(), a);
    EXPECT_EQ(hazard->GetExtentB(), b);
    EXPECT_EQ(LogLines(), std::vector<std::string>({"[QUINDLE2 CELLWRIGHT]  Hazard barrier ignores the far-end link "
                                                    "to ITEM_TEST which is not a far end.\n"}));

    CItemBarrierHazard* other = NewHazard(IntVector3D(6, 2, 0));
    // This target is a real far end, but both places of the hazard are taken, so the link must not
    // push out either of its own.
    editorworld::Connect(hazard, other->GetExtentA(), CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
    EXPECT_EQ(hazard->GetExtentA(), a);
    EXPECT_EQ(hazard->GetExtentB(), b);

    // A far end whose link goes is forgotten, so that destroying it leaves
    // nothing pointing at it.
    Factory().DeleteItem(b, true);
    EXPECT_EQ(hazard->GetExtentB(), nullptr);
    EXPECT_FALSE(hazard->IsFullyFormed());
    // With one far end missing the field falls back to the single column through the item, even
    // though A is still linked.
    EXPECT_EQ(Columns(hazard).size(), 1u);
}

TEST_F(HazardBarrier, LoadedLinksPairTheFarEndFacingAgainstTheSpanAsA)
{
    editorworld::ItemSpec spec;
    spec.type = "ITEM_BARRIER_HAZARD";
    spec.itemClass = "ItemBarrierHazard";
    spec.voxel = IntVector3D(3, 2, 0);
    auto* hazard = dynamic_cast<CItemBarrierHazard*>(editorworld::AddItem(spec));
    ASSERT_NE(hazard, nullptr);
    EXPECT_FALSE(hazard->IsFullyFormed());
    const IntVector3D span = hazard->GetSpanDirection();
    // Builds a far end as the hazard builds its own: its up vector is the hazard's forward vector,
    // and its forward vector points along the span, or against it for A.
    auto makeExtent = [&](const IntVector3D& voxel, const IntVector3D& forward) {
        IntVector3D angles;
        IntAxesToAngles(forward, hazard->GetForwardVector(), angles);
        return Factory().CreateItemByType(kHazardExtentItemType, voxel, angles);
    };
    // B's link comes first, as a file may list it.
    CEditorItemBase* b = makeExtent(IntVector3D(3, 4, 0), span);
    CEditorItemBase* a = makeExtent(IntVector3D(3, 1, 0), -span);
    Factory().CreateConnection(hazard, b, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    Factory().CreateConnection(hazard, a, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    EXPECT_EQ(hazard->GetExtentA(), a);
    EXPECT_EQ(hazard->GetExtentB(), b);
    // The distances follow from the loaded positions: the item at y = 2 is 1 away from A at y = 1
    // and 2 away from B at y = 4. That gives 1 + 2 + 1 = 4 columns.
    EXPECT_EQ(hazard->GetExtentDistanceA(), 1);
    EXPECT_EQ(hazard->GetExtentDistanceB(), 2);
    EXPECT_EQ(Columns(hazard).size(), 4u);
}

TEST_F(HazardBarrier, WithoutAFarEndDefinitionTheItemStaysUnformedAndRecordsNothing)
{
    editorworld::ItemSpec spec;
    spec.type = "ITEM_BARRIER_HAZARD";
    spec.itemClass = "ItemBarrierHazard";
    // Only ITEM_TEST is defined from here on, so every attempt to create a far end has to fail.
    editorworld::SetItemDefinitions({"ITEM_TEST"});
    auto* hazard = dynamic_cast<CItemBarrierHazard*>(editorworld::AddItem(spec));
    ASSERT_NE(hazard, nullptr);
    const int undoEntries = Actions().GetUndoCount();
    hazard->RecreateLinkedItems();
    Actions().FlushBatches();
    EXPECT_FALSE(hazard->IsFullyFormed());
    EXPECT_EQ(Factory().GetItemCount(), 1);
    // A failed attempt must not leave an empty or partial step in the history, or the user's next
    // undo would appear to do nothing.
    EXPECT_EQ(Actions().GetUndoCount(), undoEntries);
    EXPECT_EQ(Columns(hazard).size(), 1u);

    // A copy that cannot be formed is refused and leaves nothing behind.
    EXPECT_EQ(Factory().CopyItem(hazard), nullptr);
    EXPECT_EQ(Factory().GetItemCount(), 1);
}

TEST_F(HazardBarrier, DeletingRecordsTheRemovalOfBothFarEnds)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    Delete(hazard);
    EXPECT_TRUE(hazard->IsDeleted());
    // The hazard still points at its far ends after the deletion, which the undo below relies on:
    // the same three items come back, still paired.
    EXPECT_TRUE(hazard->GetExtentA()->IsDeleted());
    EXPECT_TRUE(hazard->GetExtentB()->IsDeleted());
    EXPECT_EQ(Factory().GetItemCount(), 0);
    Actions().Undo();
    EXPECT_EQ(Factory().GetItemCount(), 3);
    EXPECT_FALSE(hazard->GetExtentA()->IsDeleted());
    Actions().Redo();
    EXPECT_EQ(Factory().GetItemCount(), 0);
}

// The palette puts a new field on the wall it is dragged over, and the
// far ends follow it as recorded moves. A redo links the far ends again
// while they still stand as they were made, the field already on the wall:
// both must still find a slot, and be ordered by the rule once they stand.
TEST_F(HazardBarrier, AFieldDraggedOntoAWallKeepsBothFarEndsThroughUndoAndRedo)
{
    // The voxel at x = 7 is the last before the chamber's wall, and the normal -x points from that
    // wall into the room.
    const IntVector3D voxel(7, 3, 2), wall(-1, 0, 0);
    auto* hazard = dynamic_cast<CItemBarrierHazard*>(g_VoxelTestChamber.AddPaletteItemOnSurface(
        Factory().FindItemDefinitionIndex("ITEM_BARRIER_HAZARD"), 0, voxel, wall));
    ASSERT_NE(hazard, nullptr);
    hazard->OnPlaced();
    Actions().FlushBatches();
    ASSERT_EQ(hazard->GetUpVector(), wall);
    ASSERT_TRUE(hazard->IsFullyFormed());

    // The second round starts from the state the first redo left behind, so links that were
    // restored only in part would show up there.
    for (int round = 0; round < 2; ++round)
    {
        Actions().Undo();
        EXPECT_EQ(Factory().GetItemCount(), 0);
        Actions().Redo();
        EXPECT_EQ(Factory().GetItemCount(), 3);
        ASSERT_TRUE(hazard->IsFullyFormed()) << "round " << round;
        EXPECT_NE(hazard->GetExtentA(), hazard->GetExtentB());
        // The ordering rule: A faces against the span and B along it, so the dot product of A's
        // forward vector with the span is negative.
        EXPECT_LT(hazard->GetExtentA()->GetForwardVector().Dot(hazard->GetSpanDirection()), 0);
    }
}

// ---- Inputs, error state and type -----------------------------------------------------------------

TEST_F(HazardBarrier, RemovingTheLastInputSwitchesTheFieldOnUndoably)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    CEditorItemBase* first = editorworld::AddItem(editorworld::ConnectableSpec(true, false));
    CEditorItemBase* second = editorworld::AddItem(editorworld::ConnectableSpec(true, false));
    CEditorItemConnection* one = editorworld::Connect(first, hazard, CONNECTION_STANDARD);
    CEditorItemConnection* two = editorworld::Connect(second, hazard, CONNECTION_STANDARD);
    hazard->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, "0", false);
    // Closes the batch with the set-up in it. Otherwise the undo below would also take back the
    // connections and the property set to 0, instead of just the removals and what they caused.
    Actions().FlushBatches();

    Factory().RemoveConnection(one);
    EXPECT_STREQ(hazard->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0") << "one input is left";
    Factory().RemoveConnection(two);
    EXPECT_STREQ(hazard->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "1");
    Actions().FlushBatches();
    // Both removals and the switch to 1 are in one batch, so this single step restores the value
    // from before either input was removed.
    Actions().Undo();
    EXPECT_STREQ(hazard->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0");
}

TEST_F(HazardBarrier, DestroyingAHazardWithInputsLeavesNoHistoryBehind)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    CEditorItemBase* sender = editorworld::AddItem(editorworld::ConnectableSpec(true, false));
    editorworld::Connect(sender, hazard, CONNECTION_STANDARD);
    hazard->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, "0", false);
    Actions().FlushBatches();
    const int undoEntries = Actions().GetUndoCount();
    // Destroying the item also takes away its last input, which in a live field switches it on as
    // a recorded change. During destruction nothing may be recorded, because the action would
    // refer to an item that no longer exists.
    Factory().DeleteItem(hazard, true);
    Actions().FlushBatches();
    EXPECT_EQ(Actions().GetUndoCount(), undoEntries);
}

TEST_F(HazardBarrier, OnlyAnUprightFieldTakesGooUnderItsFarEnds)
{
    struct Case
    {
        IntVector3D forward;
        bool inGoo;
    };
    // On a wall facing +x: forward +y stands the plane upright, forward +z
    // lays it flat.
    const Case cases[] = {{IntVector3D(0, 1, 0), true}, {IntVector3D(0, 0, 1), false}};
    // Neither orientation reaches this voxel: the upright field stays at y = 2, and the flat one
    // at z = 1. An error can therefore only come from the far end placed here.
    const IntVector3D gooVoxel(6, 4, 0);
    g_VoxelTestChamber.CellAt(gooVoxel).gooState = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.forward.z);
        CItemBarrierHazard* hazard = NewHazard(IntVector3D(0, 2, 1));
        IntVector3D angles;
        // The up vector is the wall's normal, +x. With forward +y the span runs along z and the
        // plane is vertical; with forward +z the span runs along y and the plane is horizontal.
        IntAxesToAngles(c.forward, IntVector3D(1, 0, 0), angles);
        hazard->SetAngles(angles);
        hazard->RepositionExtents(1, 1, false);
        hazard->UpdateErrorState();
        EXPECT_FALSE(hazard->HasErrorFlag(ITEM_ERROR_IN_GOO));
        // Only the far end stands in goo; the field's voxels stay clear of it.
        hazard->GetExtentB()->SetVoxelPosition(gooVoxel);
        hazard->UpdateErrorState();
        EXPECT_EQ(hazard->HasErrorFlag(ITEM_ERROR_IN_GOO), c.inGoo);
        // Clears the voxels for the next case, whose hazard is dropped in the same place.
        Factory().DeleteItem(hazard, true);
    }
}

TEST_F(HazardBarrier, TheHazardTypeFollowsItsProperty)
{
    CItemBarrierHazard* laser = NewHazard(IntVector3D(2, 2, 0), 1);
    EXPECT_EQ(laser->GetHazardType(), kHazardTypeLaserField) << "the palette's subtype sets the property";
    laser->SetPropertyValue(ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "0", true);
    EXPECT_EQ(laser->GetHazardType(), kHazardTypeFizzler);
    laser->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, "1", true);
    EXPECT_EQ(laser->GetHazardType(), kHazardTypeFizzler);
    // The text is 2^32 + 1. Cut to 32 bits it leaves 1, and since the type was 0 just before, the
    // change can be seen.
    laser->SetHazardTypeFromText("4294967297");
    EXPECT_EQ(laser->GetHazardType(), 1) << "the low 32 bits count";

    // Without the property the type is a fizzler's.
    editorworld::ItemSpec spec;
    spec.type = "ITEM_BARRIER_HAZARD_PLAIN";
    spec.itemClass = "ItemBarrierHazard";
    auto* plain = dynamic_cast<CItemBarrierHazard*>(editorworld::AddItem(spec));
    ASSERT_NE(plain, nullptr);
    plain->SetHazardTypeFromText("1");
    // The type was set to 1 by hand and this definition has no property to back it, so creation
    // puts it back to the fizzler's.
    plain->OnCreated();
    EXPECT_EQ(plain->GetHazardType(), kHazardTypeFizzler);
}

TEST_F(HazardBarrier, SelectingAnyPartSelectsTheField)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    EXPECT_FALSE(hazard->IsAnyPartSelected());
    EXPECT_FALSE(hazard->IsGroupSelected());
    EXPECT_FALSE(hazard->AlwaysDrawModel());
    // Only a far end is selected, not the hazard itself, yet the selection queries and the drawing
    // of the model must answer as if the whole field were selected.
    hazard->GetExtentB()->SetSelectionState(kItemSelected);
    EXPECT_TRUE(hazard->IsAnyPartSelected());
    EXPECT_TRUE(hazard->IsSelectedWithExtents());
    EXPECT_TRUE(hazard->IsGroupSelected());
    EXPECT_TRUE(hazard->AlwaysDrawModel());
    hazard->GetExtentB()->SetSelectionState(kItemMarked);
    EXPECT_FALSE(hazard->IsAnyPartSelected()) << "marked is not selected";
}

// ---- Far ends read from a file -----------------------------------------------------------------

TEST_F(HazardBarrier, AFarEndFarOutsideTheChamberGivesAFieldNoWiderThanTheChamber)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    hazard->GetExtentB()->SetVoxelPosition(IntVector3D(2, 52, 0));
    hazard->GetExtentA()->SetVoxelPosition(IntVector3D(2, -2000000000, 0));
    // The far ends were placed directly, without the checks a drag makes, as a file could do it.
    // The width is cut to one less than the chamber's size along the span, which gives 6 - 1 = 5
    // steps and six columns. Walking the unclamped distance would take two thousand million steps.
    EXPECT_EQ(hazard->GetFieldWidth(), g_VoxelTestChamber.ChamberSize().y - 1);
    EXPECT_EQ(int(Columns(hazard).size()), g_VoxelTestChamber.ChamberSize().y);
    // The far ends were moved behind the field's back, so the kept voxels are dropped before their
    // number is checked against six records for each of the six columns.
    hazard->InvalidateOccupiedVoxels();
    EXPECT_LE(hazard->GetOccupiedVoxels().Count(), 6 * g_VoxelTestChamber.ChamberSize().y);
}

// ---- Chamber files ---------------------------------------------------------------------------------

// Each field's placement, its far ends as A then B, and its columns.
std::vector<std::string> DescribeFields()
{
    // The lines hold positions and settings but no item ids or pointers, and they are sorted at
    // the end, so a chamber can be compared with its reloaded copy even if its items come back in
    // another order.
    std::vector<std::string> fields;
    auto text = [](const IntVector3D& v) {
        return "(" + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + ")";
    };
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const auto* hazard = dynamic_cast<const CItemBarrierHazard*>(Factory().GetItem(i));
        if (!hazard)
            continue;
        std::string field = text(hazard->GetVoxelPosition()) + " A " +
                            (hazard->GetExtentA() ? text(hazard->GetExtentA()->GetVoxelPosition()) : "none") + " B " +
                            (hazard->GetExtentB() ? text(hazard->GetExtentB()->GetVoxelPosition()) : "none");
        CUtlDynArray<HazardFieldColumn_t> columns;
        hazard->CollectFieldColumns(columns);
        field += " columns " + std::to_string(columns.Count()) + " type " + std::to_string(hazard->GetHazardType());
        fields.push_back(field);
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

using HazardChamberFile = ChamberRoundTripTest<HazardBarrier>;

TEST_F(HazardChamberFile, ARoundTripPairsEachFieldWithItsTwoFarEnds)
{
    CItemBarrierHazard* fizzler = NewHazard(IntVector3D(2, 2, 0));
    fizzler->RepositionExtents(1, 2, false);
    CItemBarrierHazard* laser = NewHazard(IntVector3D(5, 1, 0), 1);
    // The turn comes first, so that the distances set on the next line are taken along the new
    // span.
    TurnHandle(laser, 27);
    laser->RepositionExtents(0, 2, false);
    const std::vector<std::string> written = DescribeFields();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "(2 2 0) A (2 1 0) B (2 4 0) columns 4 type 0");

    RoundTrip();
    EXPECT_EQ(DescribeFields(), written);
    // Two fields with two far ends each. The loop below finds the hazards through the factory
    // again and does not use the pointers from before the round trip.
    EXPECT_EQ(Factory().GetItemCount(), 6);
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (const auto* hazard = dynamic_cast<const CItemBarrierHazard*>(Factory().GetItem(i)))
        {
            EXPECT_LT(hazard->GetExtentA()->GetForwardVector().Dot(hazard->GetSpanDirection()), 0);
            // The pairing is checked from both sides: each far end the hazard points at must point
            // back to that hazard.
            EXPECT_EQ(hazard->GetExtentA()->GetHazard(), hazard);
            EXPECT_EQ(hazard->GetExtentB()->GetHazard(), hazard);
        }
}

TEST_F(HazardChamberFile, AFarEndFiftyVoxelsAwayLoadsWithTheFieldClampedToTheChamber)
{
    CItemBarrierHazard* hazard = NewHazard(IntVector3D(2, 2, 0));
    hazard->GetExtentB()->SetVoxelPosition(IntVector3D(2, 52, 0));
    RoundTrip();
    ASSERT_EQ(Factory().GetItemCount(), 3);
    std::vector<std::string> fields = DescribeFields();
    ASSERT_EQ(fields.size(), 1u);
    // The far end keeps the position from the file, y = 52. Only the field is limited: its width
    // of 50 is cut to 5, which makes six columns.
    EXPECT_EQ(fields[0], "(2 2 0) A (2 2 0) B (2 52 0) columns 6 type 0");
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        auto* loaded = dynamic_cast<CItemBarrierHazard*>(Factory().GetItem(i));
        if (loaded)
        {
            // Each column has four field records and two emitters, the same six records as a field
            // in an empty room.
            EXPECT_EQ(loaded->GetOccupiedVoxels().Count(), 6 * 6) << "six columns of six records";
        }
    }
}

// ---- The history -------------------------------------------------------------------------------

// Everything live, by id: placement, the far ends, and each field's voxels.
std::string Snapshot()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        std::ostringstream out;
        auto vec = [&](const IntVector3D& v) { out << "(" << v.x << " " << v.y << " " << v.z << ")"; };
        // The id stands first in the line because undo and redo must bring back the very same
        // items, not equal ones under new ids. The far ends are likewise given by id, with -1 for
        // a missing one.
        out << item->GetID() << " " << item->GetTypeName().Text() << " at ";
        vec(item->GetVoxelPosition());
        vec(item->GetAngles());
        if (auto* hazard = dynamic_cast<CItemBarrierHazard*>(item))
        {
            out << " ends " << (hazard->GetExtentA() ? hazard->GetExtentA()->GetID() : -1) << ","
                << (hazard->GetExtentB() ? hazard->GetExtentB()->GetID() : -1) << " voxels";
            const CUtlDynArray<ItemVoxel_t>& voxels = hazard->GetOccupiedVoxels();
            for (int v = 0; v < voxels.Count(); ++v)
            {
                vec(voxels[v].position);
                // The number of surfaces stands in for the exact cells and keeps the text short.
                // With four sub-cells to a side, an emitter on the floor at (2 2 0) reads (2 2
                // 0)e48, from 8 cells with six surfaces each.
                out << (IsEmitter(voxels[v]) ? "e" : "f") << voxels[v].surfaces.Count();
            }
        }
        lines.push_back(out.str());
    }
    // Undo puts items back at the end of the live list.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

TEST_F(HazardBarrier, UndoAndRedoReplayEveryEditOfFieldsAndTheirFarEnds)
{
    // The seed is fixed, so a failing step can be reached again by running the same build once
    // more.
    std::mt19937 random(37);
    // Gives 0 to count - 1, so count must be at least 1. The check that hazards is not empty
    // protects the one call whose count varies.
    auto pick = [&](int count) { return int(random() % unsigned(count)); };
    auto floorVoxel = [&]() { return IntVector3D(pick(8), pick(6), 0); };
    NewHazard(IntVector3D(3, 2, 0));
    // The first snapshot already contains the first field. From here on snapshots[i] is the state
    // after i further undo entries, and both replay loops depend on that match.
    std::vector<std::string> snapshots = {Snapshot()};
    int turns = 0;
    for (int step = 0; step < 60; ++step)
    {
        // Collected anew in every step, because copies and deletions change which hazards are
        // live.
        std::vector<CItemBarrierHazard*> hazards;
        for (int i = 0; i < Factory().GetItemCount(); ++i)
            if (auto* hazard = dynamic_cast<CItemBarrierHazard*>(Factory().GetItem(i)))
                hazards.push_back(hazard);
        ASSERT_FALSE(hazards.empty());
        CItemBarrierHazard* hazard = hazards[size_t(pick(int(hazards.size())))];
        const int undoEntries = Actions().GetUndoCount();
        switch (pick(5))
        {
        case 0:
            Drag(hazard, floorVoxel());
            break;
        case 1:
            // Distances from 0 to 3 often run past the chamber's edge, so far ends stopped short
            // are replayed as well.
            hazard->RepositionExtents(pick(4), pick(4), true);
            Actions().FlushBatches();
            break;
        case 2:
            // Undo sets the handle back, and setting a turned position turns
            // the item once more: only turns from the unturned position undo
            // to where they began.
            if (hazard->GetHandlePosition() == 0)
            {
                // Gives positions 9, 18 or 27 and never 0, so the handle really changes. The count
                // of turns shows at the end that this case was reached.
                TurnHandle(hazard, 9 * (1 + pick(3)));
                ++turns;
            }
            break;
        case 3:
            CopyTo(hazard, floorVoxel());
            break;
        default:
            // The last field is never deleted, since the next step needs one to edit.
            if (hazards.size() > 1)
                Delete(hazard);
            break;
        }
        // Some steps record nothing, such as a turn that was skipped or a deletion of the last
        // field. A snapshot for these would shift all later ones against the history.
        if (Actions().GetUndoCount() > undoEntries)
            snapshots.push_back(Snapshot());
        // An edit must add exactly one entry or none. With two entries a single Undo would stop
        // halfway, in a state no snapshot describes.
        ASSERT_EQ(Actions().GetUndoCount() - undoEntries, Actions().GetUndoCount() > undoEntries ? 1 : 0);
    }
    ASSERT_GT(snapshots.size(), 20u);
    ASSERT_GT(turns, 0);
    // Goes down to snapshot 0 and no further, so the creation of the first field, recorded before
    // it, is not undone.
    for (size_t i = snapshots.size() - 1; i > 0; --i)
    {
        Actions().Undo();
        ASSERT_EQ(Snapshot(), snapshots[i - 1]) << "undoing step " << i;
    }
    // Starts from the state of snapshot 0, where the undo loop ended, and checks that each redo
    // gives the state its edit first produced.
    for (size_t i = 1; i < snapshots.size(); ++i)
    {
        Actions().Redo();
        ASSERT_EQ(Snapshot(), snapshots[i]) << "redoing step " << i;
    }
}

}  // namespace
