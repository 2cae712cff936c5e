// The piston lift and its two handles over the project's item definitions,
// driven through recorded moves as the viewport drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/chamberroundtrip.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);

// The viewport's drag of a handle onto a voxel.
void DragTo(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& normal)
{
    // The move must exist before the item is placed, so that it holds the old position for undo,
    // and CaptureEnd must follow the placing to hold the new one. The manager takes over the
    // action, and the flush closes it into an undo step of its own.
    CMoveObject* move = new CMoveObject(item, true);
    item->PlaceOnSurface(voxel, normal);
    move->CaptureEnd();
    Manager().RecordAction(move);
    Manager().FlushBatches();
}

// How far each handle stands from the lift's own voxel, counted in voxels along the lift's up
// vector. The start level may lie above the end level.
struct Levels
{
    int start;
    int end;
    bool operator==(const Levels& other) const { return start == other.start && end == other.end; }
};

std::ostream& operator<<(std::ostream& out, const Levels& levels)
{
    return out << "start " << levels.start << " end " << levels.end;
}

Levels LevelsOf(const CItemPistonPlatform* lift)
{
    // The values -99 are out of reach for a handle, so a level that the call fails to fill in
    // shows up in a comparison instead of passing for 0.
    Levels levels{-99, -99};
    lift->ComputeExtentLevels(levels.start, levels.end, lift->GetVoxelPosition(), lift->GetUpVector());
    return levels;
}

class PistonPlatform : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the ids are made fresh.
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        editorworld::ResetChamber(IntVector3D(10, 10, 8));
        const std::string text = ReadSourceFile("content/editoritems.txt");
        CUtlBuffer buffer;
        buffer.WriteBytes(text.data(), int(text.size()));
        // Items are created by type name, so the definitions have to be read before a test adds
        // its first lift. The log is cleared afterwards to keep what loading wrote out of the
        // tests.
        Factory().ReadItemDefinitions(buffer);
        keeltest::ClearLog();
    }

    // A lift from the palette, its addition recorded, dropped at the voxel on
    // a surface with normal up.
    CItemPistonPlatform* AddLift(const IntVector3D& voxel, const IntVector3D& forward = kNorth,
                                 const IntVector3D& up = kUp)
    {
        return AddPlacedFromPalette<CItemPistonPlatform>("ITEM_PISTON_PLATFORM", voxel, forward, up);
    }

    // Asks for a level rather than setting it: the handle may stop short at its limit or below a
    // solid voxel. For a floor lift at (4, 4, 0), level 3 aims at (4, 4, 3).
    void DragHandle(CItemPistonPlatformExtent* handle, int level)
    {
        const CItemPistonPlatform* lift = handle->GetPlatform();
        DragTo(handle, lift->GetVoxelPosition() + lift->GetUpVector() * level, lift->GetUpVector());
    }

    struct Exported
    {
        std::string bottom, top, startUp, autoTrigger;
    };
    static Exported Export(CItemPistonPlatform* lift)
    {
        // The four properties are derived from the handles' levels and the lift's mounting at this
        // point, so they are read after it and would be stale before.
        lift->PrepareForExport();
        return {lift->GetPropertyValue(ITEM_PROPERTY_PISTON_LIFT_BOTTOM_LEVEL).Text(),
                lift->GetPropertyValue(ITEM_PROPERTY_PISTON_LIFT_TOP_LEVEL).Text(),
                lift->GetPropertyValue(ITEM_PROPERTY_PISTON_LIFT_START_UP).Text(),
                lift->GetPropertyValue(ITEM_PROPERTY_PISTON_ALLOW_AUTO_TRIGGER).Text()};
    }
};

// ---- Creation, levels and export ------------------------------------------------------------

TEST_F(PistonPlatform, ANewLiftHasBothHandlesLinkedOnItsVoxelAndExportsTheLowestTravel)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    EXPECT_TRUE(lift->IsFullyFormed());
    // The lift and its two handles are items in their own right, so one lift counts as three.
    EXPECT_EQ(Factory().GetItemCount(), 3);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    CItemPistonPlatformExtent* end = lift->GetEndExtent();
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(start->IsEndHandle());
    EXPECT_TRUE(end->IsEndHandle());
    for (CItemPistonPlatformExtent* handle : {start, end})
    {
        EXPECT_EQ(handle->GetPlatform(), lift);
        EXPECT_EQ(handle->GetVoxelPosition(), v);
        EXPECT_EQ(handle->GetAngles(), lift->GetAngles());
        EXPECT_TRUE(handle->IsFullyFormed());
    }
    ASSERT_EQ(lift->GetOutputConnections().Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lift->GetOutputConnections()[i]->GetType(), CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
    EXPECT_EQ(LevelsOf(lift), (Levels{0, 0}));
    EXPECT_FALSE(lift->IsReversed());

    const Exported values = Export(lift);
    EXPECT_EQ(values.bottom, "0");
    // Both handles stand at level 0, yet the top is 1: the travel is never exported as less than
    // one voxel.
    EXPECT_EQ(values.top, "1");
    EXPECT_EQ(values.startUp, "0");
    EXPECT_EQ(values.autoTrigger, "1");
}

TEST_F(PistonPlatform, OnAWallOrCeilingTheLiftDoesNotTriggerItself)
{
    CItemPistonPlatform* wall = AddLift(IntVector3D(0, 4, 3), kUp, kEast);
    EXPECT_EQ(Export(wall).autoTrigger, "0");
    // The chamber is 8 voxels high, so z = 7 is its top layer and the surface there faces down.
    CItemPistonPlatform* ceiling = AddLift(IntVector3D(6, 6, 7), kNorth, IntVector3D(0, 0, -1));
    EXPECT_EQ(Export(ceiling).autoTrigger, "0");
}

TEST_F(PistonPlatform, TheHandleLevelsGiveTheTravelRangeAndWhetherTheLiftStartsUp)
{
    struct Case
    {
        int start, end;
        const char *bottom, *top, *startUp;
    };
    // The bottom is the lower of the two levels. The top is the higher of start and end + 1, so 1,
    // 3 gives 1 to 4 and 2, 0 gives 0 to 2. The lift starts up when start lies above end, which is
    // why 4, 3 starts up at 4 while 1, 1 starts down at 1.
    const Case cases[] = {
        {0, 0, "0", "1", "0"},
        {2, 0, "0", "2", "1"},
        {1, 3, "1", "4", "0"},
        {1, 1, "1", "2", "0"},
        {4, 3, "3", "4", "1"},
    };
    CItemPistonPlatform* lift = AddLift(IntVector3D(4, 4, 0));
    for (const Case& c : cases)
    {
        lift->SetExtentLevels(c.start, c.end, false);
        // Makes sure the levels were taken as given, so that a wrong export below cannot be blamed
        // on a handle that was held back.
        ASSERT_EQ(LevelsOf(lift), (Levels{c.start, c.end}));
        const Exported values = Export(lift);
        EXPECT_EQ(values.bottom, c.bottom) << c.start << "," << c.end;
        EXPECT_EQ(values.top, c.top) << c.start << "," << c.end;
        EXPECT_EQ(values.startUp, c.startUp) << c.start << "," << c.end;
    }
}

TEST_F(PistonPlatform, TheLiftReservesItsColumnUpToItsTop)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    lift->SetExtentLevels(1, 2, false);  // travels 1..3
    lift->RefreshOccupiedVoxels();
    std::vector<std::pair<IntVector3D, int>> column;
    bool coversItsFace = false;
    for (int i = 0; i < lift->GetOccupiedVoxels().Count(); ++i)
    {
        const ItemVoxel_t& voxel = lift->GetOccupiedVoxels()[i];
        if (voxel.collideAgainst == COLLIDE_ANTLINES && voxel.surfaces.Count() == 16)
            coversItsFace = true;
        // Leaves out anchor voxels, partial ones and the entry that covers the face, so that what
        // remains is the column the platform moves through.
        if (voxel.whole && !voxel.anchor && voxel.collideType == COLLIDE_SOLID)
            column.push_back({voxel.position, voxel.collideAgainst});
    }
    EXPECT_TRUE(coversItsFace);
    const int open = COLLIDE_SOLID | COLLIDE_GLASS | COLLIDE_GRATING;
    // The column runs from the lift's voxel up to, but not including, its top at level 3: levels
    // 0, 1 and 2, in that order. The lowest voxel alone also collides with physics objects.
    const std::vector<std::pair<IntVector3D, int>> expected = {
        {v, open | COLLIDE_PHYSICS}, {v + kUp, open}, {v + kUp * 2, open}};
    EXPECT_EQ(column, expected);
}

// ---- The handles ----------------------------------------------------------------------------

TEST_F(PistonPlatform, AHandleSlidesOnlyAlongTheAxisUpToItsLimitOrBelowSolid)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    CItemPistonPlatformExtent* end = lift->GetEndExtent();

    // Both handles are dragged to 6 and stop early, the start at 4 and the end at 3. The end
    // handle stands for a top one voxel higher, so both limits mean the same highest top of 4.
    DragHandle(start, 6);
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 4);
    DragHandle(end, 6);
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp * 3);

    DragTo(end, v + kUp * 2 + kEast, kUp);
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp * 3) << "sideways targets are ignored";

    // A solid voxel at level 3: the end handle needs the voxel above it free.
    editorworld::SetSolid(v + kUp * 3, true);
    // Each handle is brought down to 0 first, so that it meets the solid voxel from below. The
    // start may stand right under it, at level 2. The end also needs level 2 free above itself, so
    // it stops at 1.
    DragHandle(end, 0);
    DragHandle(end, 3);
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp);
    DragHandle(start, 0);
    DragHandle(start, 4);
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 2);
}

TEST_F(PistonPlatform, AHandleWhoseColumnTurnsSolidFallsBackAsOneUndoableMove)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    DragHandle(start, 4);
    // Empties the history, so that the undo count below is that of the fallback and not of the
    // drag that set the handle up.
    Manager().Clear();

    editorworld::SetSolid(v + kUp * 2, true);
    start->UpdateAnchorOffset();
    Manager().FlushBatches();
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp);
    EXPECT_EQ(Manager().GetUndoCount(), 1);

    Manager().Undo();
    // The voxel at level 2 is still solid here, yet the handle goes back to 4: undo restores the
    // recorded position without holding it to the column. The empty history after it shows that no
    // new fallback was recorded on the way.
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 4);
    EXPECT_EQ(Manager().GetUndoCount(), 0);
    Manager().Redo();
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp);
}

TEST_F(PistonPlatform, NoHandleFallsBackWhileUndoReplays)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    DragHandle(start, 4);
    Manager().RecordAction(new CReanchorOnReplay(start));
    Manager().FlushBatches();
    // The column turns solid after the drag, so a fallback during the undo would put the handle at
    // level 1, as in the test before.
    editorworld::SetSolid(v + kUp * 2, true);
    Manager().Undo();
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 4) << "its own recorded moves restore it";
}

TEST_F(PistonPlatform, TheEndHandleFlagNotTheLinkOrderDecidesWhichEndAHandleSets)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(4, 4, 0));
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    CItemPistonPlatformExtent* end = lift->GetEndExtent();
    lift->SetExtentLevels(1, 3, false);

    // Relink as a chamber file with the end handle listed first would.
    auto* relinked = dynamic_cast<CItemPistonPlatform*>(
        Factory().CreateItemByType(CUtlText("ITEM_PISTON_PLATFORM"), lift->GetVoxelPosition(), lift->GetAngles()));
    ASSERT_NE(relinked, nullptr);
    for (CItemPistonPlatformExtent* handle : {end, start})
        Factory().CreateConnection(relinked, handle, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, true);
    EXPECT_EQ(relinked->GetStartExtent(), start);
    EXPECT_EQ(relinked->GetEndExtent(), end);
    // Going by link order would give 3 and 1 here, because the end handle was linked first.
    EXPECT_EQ(LevelsOf(relinked), (Levels{1, 3}));
}

TEST_F(PistonPlatform, HandlesDroppedOnTheLiftSelectItAndPutTheCaratOnItsFace)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    CItemPistonPlatformExtent* end = lift->GetEndExtent();
    DragHandle(end, 2);
    end->OnDragStart();
    // Held by reference, so the checks after OnPlaced read the selection as it is by then.
    // Starting the drag puts it on the handle's voxel, and dropping the handle moves it down to
    // the lift's.
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    EXPECT_EQ(selection.GetStart().voxel, v + kUp * 2);
    EXPECT_EQ(selection.GetStart().face, OrientationFromNormal(kUp));
    end->OnPlaced();
    EXPECT_EQ(Factory().GetSelectedItem(), lift);
    EXPECT_EQ(selection.GetStart().voxel, v);
    EXPECT_EQ(selection.GetEnd().voxel, v);
    EXPECT_EQ(selection.GetEnd().face, OrientationFromNormal(kUp));
    EXPECT_TRUE(lift->IsAnyPartSelected());
    EXPECT_TRUE(lift->AlwaysDrawModel());
}

TEST_F(PistonPlatform, HandlesNeverShowErrorsWhileTheLiftShowsBlockedAndGooErrors)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    // Even at levels 0, 0 the lift travels one voxel, so a solid voxel right above it leaves it
    // blocked.
    editorworld::SetSolid(v + kUp, true);
    lift->UpdateErrorState();
    EXPECT_TRUE(lift->HasErrorFlag(ITEM_ERROR_INVALID_POSITION)) << "no room to rise";
    editorworld::SetSolid(v + kUp, false);
    lift->UpdateErrorState();
    EXPECT_FALSE(lift->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    EXPECT_FALSE(lift->HasErrorFlag(ITEM_ERROR_IN_GOO));

    // Drowned: goo over every voxel the lift holds, which a raised lift
    // holds further up.
    g_VoxelTestChamber.CellAt(v + kUp).gooState = kGooFilled;
    lift->UpdateErrorState();
    EXPECT_TRUE(lift->HasErrorFlag(ITEM_ERROR_IN_GOO));
    // Levels 1, 1 raise the top from 1 to 2, so goo at level 1 no longer covers the whole column.
    // Filling levels 2 and 3 as well drowns it again.
    lift->SetExtentLevels(1, 1, false);
    lift->UpdateErrorState();
    EXPECT_FALSE(lift->HasErrorFlag(ITEM_ERROR_IN_GOO)) << "the column reaches out of the goo";
    g_VoxelTestChamber.CellAt(v + kUp * 2).gooState = kGooFilled;
    g_VoxelTestChamber.CellAt(v + kUp * 3).gooState = kGooFilled;
    lift->UpdateErrorState();
    EXPECT_TRUE(lift->HasErrorFlag(ITEM_ERROR_IN_GOO));

    for (CItemPistonPlatformExtent* handle : {lift->GetStartExtent(), lift->GetEndExtent()})
    {
        // The flags are set by hand, and the goo is still in place, so the checks show that the
        // handle's own update clears them rather than that nothing had raised them.
        handle->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
        handle->SetErrorFlag(ITEM_ERROR_IN_GOO, true);
        handle->UpdateErrorState();
        EXPECT_FALSE(handle->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
        EXPECT_FALSE(handle->HasErrorFlag(ITEM_ERROR_IN_GOO));
    }
}

// ---- Moving, copying, deleting --------------------------------------------------------------

TEST_F(PistonPlatform, MovingTheLiftCarriesItsHandlesAndUndoPutsThemBack)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(4, 4, 0));
    DragHandle(lift->GetStartExtent(), 1);
    DragHandle(lift->GetEndExtent(), 3);
    // Turns the lift as well as moving it, so the handles have to take over its new angles along
    // with the new column. The end handle lands at z = 0 + 3.
    Place(lift, IntVector3D(6, 2, 0), kEast, kUp);
    EXPECT_EQ(LevelsOf(lift), (Levels{1, 3}));
    EXPECT_EQ(lift->GetEndExtent()->GetVoxelPosition(), IntVector3D(6, 2, 3));
    EXPECT_EQ(lift->GetEndExtent()->GetAngles(), lift->GetAngles());

    // A single undo brings back the lift and both handles, so the carried handles belong to the
    // lift's own step and must not be recorded as separate ones.
    Manager().Undo();
    EXPECT_EQ(lift->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(lift->GetStartExtent()->GetVoxelPosition(), IntVector3D(4, 4, 1));
    EXPECT_EQ(lift->GetEndExtent()->GetVoxelPosition(), IntVector3D(4, 4, 3));
}

TEST_F(PistonPlatform, ALiftDraggedUnderALowCeilingKeepsItsLevelsOnceClear)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(2, 2, 0));
    DragHandle(lift->GetStartExtent(), 2);
    DragHandle(lift->GetEndExtent(), 3);
    editorworld::SetSolid(IntVector3D(5, 5, 2), true);

    lift->OnDragStart();
    Place(lift, IntVector3D(5, 5, 0), kNorth, kUp);
    // The ceiling is at level 2. The start handle fits right under it at 1, and the end handle,
    // which needs a free voxel above it, goes down to 0.
    EXPECT_EQ(LevelsOf(lift), (Levels{1, 0})) << "squeezed under the ceiling";
    Place(lift, IntVector3D(7, 7, 0), kNorth, kUp);
    // The drag began at levels 2, 3 and was squeezed on the way. Had the squeezed levels replaced
    // them, the lift would come out at 1, 0 in the open.
    lift->OnPlaced();
    EXPECT_EQ(LevelsOf(lift), (Levels{2, 3}));
}

TEST_F(PistonPlatform, ACopyGetsHandlesOfItsOwnAtTheSourcesLevels)
{
    CItemPistonPlatform* source = AddLift(IntVector3D(4, 4, 0));
    DragHandle(source->GetStartExtent(), 2);
    auto* copy = dynamic_cast<CItemPistonPlatform*>(Factory().CopyItem(source));
    ASSERT_NE(copy, nullptr);
    // Two lifts with two handles each. Handles shared with the source would leave the count at 4,
    // and moving the copy below would then disturb the source's levels.
    EXPECT_EQ(Factory().GetItemCount(), 6);
    EXPECT_NE(copy->GetStartExtent(), source->GetStartExtent());
    EXPECT_EQ(copy->GetStartExtent()->GetPlatform(), copy);
    EXPECT_EQ(LevelsOf(copy), (Levels{2, 0}));
    Place(copy, IntVector3D(1, 6, 0), kEast, kUp);
    EXPECT_EQ(LevelsOf(copy), (Levels{2, 0}));
    EXPECT_EQ(LevelsOf(source), (Levels{2, 0}));
}

TEST_F(PistonPlatform, DeletingTheLiftTakesItsHandlesAlongInOneUndoStep)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(4, 4, 0));
    DragHandle(lift->GetEndExtent(), 2);
    // Passing false makes this a deletion, and by the time the history is flushed the lift and
    // both handles have left the factory.
    Manager().RecordAction(new CAddObject(false, lift));
    Manager().FlushBatches();
    EXPECT_EQ(Factory().GetItemCount(), 0);

    Manager().Undo();
    EXPECT_EQ(Factory().GetItemCount(), 3);
    // Read through the pointer from before the deletion, so undo has to bring back the same object
    // and not a new one in its place.
    EXPECT_EQ(LevelsOf(lift), (Levels{0, 2}));
}

TEST_F(PistonPlatform, TheVoxelUnderTheStartHandleAnswersForSolidTracesAndTheDistanceIsAlwaysWritten)
{
    const IntVector3D v(4, 4, 0);
    CItemPistonPlatform* lift = AddLift(v);
    DragHandle(lift->GetStartExtent(), 2);
    // Created by type and not from the palette, so it has no handles, and the trace has to cope
    // with that.
    auto* bare = dynamic_cast<CItemPistonPlatform*>(
        Factory().CreateItemByType(CUtlText("ITEM_PISTON_PLATFORM"), IntVector3D(7, 7, 0), IntVector3D()));
    ASSERT_NE(bare, nullptr);
    // The start handle stands at level 2, so the voxel under it is level 1. The lift answers there
    // when the flags include the solid bit, whatever else they hold.
    struct Case
    {
        const char* name;
        CItemPistonPlatform* lift;
        IntVector3D voxel;
        int flags;
        bool answers;
    };
    const Case cases[] = {
        {"under the start handle", lift, v + kUp, COLLIDE_SOLID, true},
        {"among other flags", lift, v + kUp, COLLIDE_SOLID | COLLIDE_GRATING, true},
        {"no solid bit", lift, v + kUp, COLLIDE_GLASS, false},
        {"the start handle's own voxel", lift, v + kUp * 2, COLLIDE_SOLID, false},
        {"a lift without handles", bare, IntVector3D(7, 7, 0), COLLIDE_SOLID, false},
    };
    for (const Case& c : cases)
    {
        // Begins at -1, so the 0 expected afterwards proves that the distance was written, in the
        // cases that answer false too.
        float distance = -1.0f;
        EXPECT_EQ(c.lift->TestChamberEdit(c.voxel, c.voxel - kUp, &distance, c.flags), c.answers) << c.name;
        EXPECT_EQ(distance, 0.0f) << c.name;
    }

    // The anchor search reads a defined distance for a cube over the lift.
    CEditorItemBase* cube = Factory().CreateItemByType(CUtlText("ITEM_CUBE"), v + kUp, IntVector3D());
    ASSERT_NE(cube, nullptr);
    float distance = -1.0f;
    EXPECT_TRUE(cube->FindAnchorItem(&distance));
    EXPECT_EQ(distance, 0.0f);
    // With the start handle back at level 0, level 1 no longer lies under it, and the cube loses
    // its anchor.
    DragHandle(lift->GetStartExtent(), 0);
    EXPECT_FALSE(cube->FindAnchorItem(&distance));
}

// Checked once by hand, then pinned: the func_instance of a floor lift whose
// handles stand at levels 1 and 3, its travel 1 .. 4 in the replace lines.
TEST_F(PistonPlatform, ALiftAtLevelsOneAndThreeMatchesItsPinnedMapText)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(2, 3, 0));
    lift->SetExtentLevels(1, 3, false);
    lift->PrepareForExport();
    CExportCounts counts{};
    const std::string text = ExportBothWays([&](CExportCounts& c, CUtlText* out) { lift->ExportInstance(&c, out); }, &counts);
    EXPECT_EQ(text, ReadFixtureFile("items/piston_platform_export.kmx"));
    // The two levels are also read on their own, so a wrong one is reported by name and not just
    // as a difference in the whole text. The top comes from the end handle, 3 + 1 = 4.
    EXPECT_EQ(ValueOf(text, "replace02"), "$bottom_level 1");
    EXPECT_EQ(ValueOf(text, "replace03"), "$top_level 4");
}

// A scripted edit, each step its own undo step: every undo and redo gives
// back the lift and both handles at the levels they had.
TEST_F(PistonPlatform, UndoAndRedoOfAScriptedEditRestoreTheLiftsAndTheirLevels)
{
    // What undo must restore, held by value so that snapshots stay valid while items come and go.
    // The item count includes the handles, so a handle lost or left behind shows even where the
    // lifts agree.
    struct State
    {
        int items;
        std::vector<std::pair<IntVector3D, Levels>> lifts;
        bool operator==(const State& other) const { return items == other.items && lifts == other.lifts; }
    };
    const std::function<State()> take = [] {
        State state{Factory().GetItemCount(), {}};
        CUtlDynArray<CEditorItemBase*> lifts;
        Factory().CollectItemsOfType(CUtlText("ITEM_PISTON_PLATFORM"), lifts);
        for (int i = 0; i < lifts.Count(); ++i)
        {
            const auto* lift = dynamic_cast<const CItemPistonPlatform*>(lifts[i]);
            state.lifts.push_back({lift->GetVoxelPosition(), LevelsOf(lift)});
        }
        // Undone deletions bring items back at the end of the list.
        std::sort(state.lifts.begin(), state.lifts.end(), [](const auto& a, const auto& b) {
            return std::make_tuple(a.first.x, a.first.y, a.first.z) < std::make_tuple(b.first.x, b.first.y, b.first.z);
        });
        return state;
    };
    // Declared outside the steps, which capture them by reference: the first step sets the lift
    // that later ones drag, copy and delete, so the steps depend on running in this order.
    CItemPistonPlatform* lift = nullptr;
    CItemPistonPlatform* copy = nullptr;
    const std::vector<std::function<void()>> steps = {
        [&] { lift = AddLift(IntVector3D(4, 4, 0)); },
        [&] { DragHandle(lift->GetStartExtent(), 2); },
        [&] { DragHandle(lift->GetEndExtent(), 3); },
        [&] { Place(lift, IntVector3D(6, 3, 0), kEast, kUp); },
        [&] {
            copy = dynamic_cast<CItemPistonPlatform*>(Factory().CopyItem(lift));
            // A failed assertion leaves this step alone and not the whole test, since it returns
            // from the lambda.
            ASSERT_NE(copy, nullptr);
            Place(copy, IntVector3D(2, 2, 0), kNorth, kUp);
            copy->OnPlaced();
            Manager().FlushBatches();
        },
        [&] {
            Manager().RecordAction(new CAddObject(false, lift));
            Manager().FlushBatches();
        },
    };
    const std::vector<State> history = ExpectScriptUndoesAndRedoes(steps, take);
    // The last step deleted the source, so the copy and its two handles remain, with the levels 2
    // and 3 it took from the source.
    EXPECT_EQ(history.back().items, 3);
    ASSERT_EQ(history.back().lifts.size(), 1u);
    EXPECT_EQ(history.back().lifts[0].second, (Levels{2, 3}));
}

using PistonPlatformFile = ChamberRoundTripTest<PistonPlatform>;

TEST_F(PistonPlatformFile, TheLevelsAndWhichHandleIsTheEndSurviveAChamberFile)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(4, 4, 0));
    // The start is put above the end on purpose: if the file lost which handle is the end, the
    // levels would come back as 1, 2 and the lift would no longer be reversed.
    DragHandle(lift->GetStartExtent(), 2);
    DragHandle(lift->GetEndExtent(), 1);
    RoundTrip();
    // The lift is looked up afresh by its type, because the pointer from before the round trip
    // need not name an item in the chamber that was read.
    CUtlDynArray<CEditorItemBase*> lifts;
    Factory().CollectItemsOfType(CUtlText("ITEM_PISTON_PLATFORM"), lifts);
    ASSERT_EQ(lifts.Count(), 1);
    auto* read = dynamic_cast<CItemPistonPlatform*>(lifts[0]);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->IsFullyFormed());
    EXPECT_TRUE(read->GetEndExtent()->IsEndHandle());
    EXPECT_EQ(LevelsOf(read), (Levels{2, 1}));
    EXPECT_TRUE(read->IsReversed());
}

}  // namespace
