// The glass and grating barrier: the anchor, its span and panels, and the
// three extents that stretch it, driven as the viewport drives them (recorded
// moves and handle turns) over the project's own item definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/chamberroundtrip.h"
#include "tests/support/editorworld.h"

namespace {

// Helpers and tests here share three global objects: the action manager with its undo history, the
// item factory that holds live and removed items, and the test chamber. An edit becomes an action
// given to RecordAction, and FlushBatches then ends the batch, so that one Undo takes back the
// whole edit. The tests then read the anchor, its extents, the occupied voxels and the log. What
// one case leaves in these objects is there for the next unless the code clears it.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kEast(1, 0, 0);

// The values index the extents in GetExtent and the numbers in Distances. They follow the order
// right, up, minus right that the first test checks against FindExtentByForward, so reordering
// them would make drags move the wrong side.
enum ExtentSlot
{
    RIGHT = 0,
    TOP = 1,
    LEFT = 2
};

void ReadDefinitions(const std::string& text)
{
    // The text goes in by its length, so the buffer holds no terminating zero.
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    Factory().ReadItemDefinitions(buffer);
}

// A recorded move to the placement, told to the item as the viewport's
// drops are.
void Place(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up)
{
    // The item stores its facing as angles, so the two axes are converted first. The item is not
    // moved here: the end state is handed to the action, and the placement comes about through
    // that action. DragTo works the other way round, moving the item first and then capturing
    // where it ended.
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    CMoveObject* move = new CMoveObject(item, true);
    move->SetEndState(voxel, QVector3D(), angles);
    Manager().RecordAction(move);
}

// A barrier from the palette, its addition recorded, dropped at the voxel
// facing forward on a surface with normal up; its extents stand on its voxel.
CItemBarrierAnchor* AddBarrier(const IntVector3D& voxel, const IntVector3D& forward = kEast,
                               const IntVector3D& up = kUp, int type = BARRIER_TYPE_GLASS)
{
    // Creation, the recorded addition and the drop share the one FlushBatches at the end, so a new
    // barrier counts as a single undo step. BarrierHistory depends on this, as it pairs one Undo
    // with one snapshot.
    CEditorItemBase* item =
        Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex("ITEM_BARRIER"), type, voxel);
    auto* anchor = dynamic_cast<CItemBarrierAnchor*>(item);
    // Google Test's ASSERT macros contain a bare return and cannot be used in a function with a
    // result, hence EXPECT_NE.
    EXPECT_NE(anchor, nullptr);
    Manager().RecordAction(new CAddObject(true, anchor));
    Place(anchor, voxel, forward, up);
    anchor->SetPlaced(true);
    Manager().FlushBatches();
    return anchor;
}

// The viewport's drag of an extent onto a voxel of the barrier's surface.
void DragTo(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& normal)
{
    // The move has to be built while the item is still in its old place, because that is the state
    // an undo goes back to. CaptureEnd then reads the state after PlaceOnSurface. Built any later,
    // both ends would be the same and undo would move nothing. PlaceOnSurface may refuse the
    // voxel, and then start and end are equal too.
    CMoveObject* move = new CMoveObject(item, true);
    item->PlaceOnSurface(voxel, normal);
    move->CaptureEnd();
    Manager().RecordAction(move);
    Manager().FlushBatches();
}

// The target is counted from the anchor, not from where the extent stands now, so the distance is
// absolute. With the anchor at (4, 4, 0) facing +x, the right extent points along (0, -1, 0):
// distance 2 puts it at (4, 2, 0), and a later drag with 1 brings it back to (4, 3, 0).
void DragExtent(CItemBarrierAnchor* anchor, int slot, int distance)
{
    const CItemBarrierExtent* extent = anchor->GetExtent(slot);
    DragTo(anchor->GetExtent(slot), anchor->GetVoxelPosition() + extent->GetForwardVector() * distance,
           anchor->GetUpVector());
}

// The viewport's handle turn: the item's placement recorded around the
// recorded handle position.
void TurnHandle(CItemBarrierAnchor* anchor, int index)
{
    // The handle change records an action of its own, and the placement before and after it is
    // wrapped around that. Both go out in one flush, so a single Undo takes back a turn together
    // with the extents that followed it.
    CMoveObject* move = new CMoveObject(anchor, false);
    g_VoxelTestChamber.SetItemConfigWithUndo(anchor, index);
    move->CaptureEnd();
    Manager().RecordAction(move);
    Manager().FlushBatches();
}

// The refresh comes first so that the span reflects where the extents are now, even after a direct
// SetVoxelPosition. It also rebuilds the list of occupied voxels, so calling this changes the
// anchor.
void Span(CItemBarrierAnchor* anchor, IntVector3D& mins, IntVector3D& maxs)
{
    anchor->RefreshOccupiedVoxels();
    anchor->GetSpan(mins, maxs);
}

// The numbers are measured along each extent's own direction, in the order right, top, left. The
// second argument of GetExtentDistances is the voxel to measure from, here the one the anchor
// stands on.
std::vector<int> Distances(const CItemBarrierAnchor* anchor)
{
    int d[CItemBarrierAnchor::kExtentCount];
    anchor->GetExtentDistances(d, anchor->GetVoxelPosition());
    return {d[0], d[1], d[2]};
}

// A 10 x 10 x 6 chamber and the project's item definitions.
void ReadContent()
{
    // A free function and not part of the fixture, because tests that run several rounds call it
    // again after clearing the world, and BarrierPickStrips has a different base class. The log is
    // cleared last, so that tests which count log lines see none from reading the definitions.
    editorworld::ResetChamber(IntVector3D(10, 10, 6));
    ReadDefinitions(ReadSourceFile("content/editoritems.txt"));
    keeltest::ClearLog();
}

class Barrier : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        ReadContent();
    }

};

// ---- Creation and the span ----------------------------------------------------------------

TEST_F(Barrier, ANewBarrierHasThreeExtentsOnItsVoxelAimedRightUpAndLeft)
{
    const IntVector3D v(4, 4, 0);
    CItemBarrierAnchor* anchor = AddBarrier(v);
    EXPECT_TRUE(anchor->IsFullyFormed());
    // One anchor and its three extents: creating a barrier from the palette creates the extents
    // with it. The counts of 4 and 8 in later tests rest on this.
    EXPECT_EQ(Factory().GetItemCount(), 4);
    // Right is forward cross up: (1, 0, 0) x (0, 0, 1) gives (0, -1, 0). The expected voxels in
    // the other tests follow from this rule.
    const IntVector3D right = anchor->GetRightVector();
    EXPECT_EQ(right, IntVector3D(0, -1, 0));
    const IntVector3D directions[] = {right, kUp, -right};
    for (int slot = 0; slot < CItemBarrierAnchor::kExtentCount; ++slot)
    {
        const CItemBarrierExtent* extent = anchor->GetExtent(slot);
        ASSERT_NE(extent, nullptr);
        EXPECT_EQ(extent->GetAnchor(), anchor);
        EXPECT_EQ(extent->GetVoxelPosition(), v);
        EXPECT_EQ(extent->GetUpVector(), kEast) << "an extent stands on the barrier's plane";
        EXPECT_EQ(extent->GetForwardVector(), directions[slot]) << slot;
        EXPECT_EQ(anchor->FindExtentByForward(directions[slot]), slot);
        EXPECT_EQ(anchor->GetOutputConnections()[slot]->GetType(), CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
    }
    // A direction that matches no extent gives slot 0, the same answer as for the right one, so a
    // result of 0 does not by itself prove a match.
    EXPECT_EQ(anchor->FindExtentByForward(IntVector3D(0, 0, -1)), 0) << "no extent points down";

    // Two records at V: the glass face, then the resting record.
    const CUtlDynArray<ItemVoxel_t>& voxels = anchor->GetOccupiedVoxels();
    ASSERT_EQ(voxels.Count(), 2);
    EXPECT_EQ(voxels[0].position, v);
    EXPECT_FALSE(voxels[0].whole);
    EXPECT_FALSE(voxels[0].anchor);
    EXPECT_EQ(voxels[0].surfaces.Count(), 16);
    EXPECT_EQ(voxels[0].surfaces[0].normal, kEast);
    EXPECT_EQ(voxels[0].collideType, COLLIDE_GLASS);
    // The mask leaves out the panel's own kind. Glass clashes with solid and grating but not with
    // glass, which is why two glass barriers may overlap.
    EXPECT_EQ(voxels[0].collideAgainst, COLLIDE_SOLID | COLLIDE_GRATING);
    EXPECT_EQ(voxels[1].position, v);
    EXPECT_TRUE(voxels[1].whole);
    EXPECT_TRUE(voxels[1].anchor);
    // With zero in both collide fields the resting record clashes with nothing; it only marks the
    // voxel by which the barrier rests on its surface.
    EXPECT_EQ(voxels[1].collideType, 0);
    EXPECT_EQ(voxels[1].collideAgainst, 0);
    EXPECT_EQ(voxels[1].surfaces.Count(), 0);

    // A solid V keeps only the resting record.
    editorworld::SetSolid(v, true);
    // The chamber was changed behind the barrier's back, so the voxel list is rebuilt by hand
    // before it is read.
    anchor->RefreshOccupiedVoxels();
    ASSERT_EQ(anchor->GetOccupiedVoxels().Count(), 1);
    EXPECT_TRUE(anchor->GetOccupiedVoxels()[0].anchor);
}

TEST_F(Barrier, TheSpanRunsFromTheLeftExtentToTheRightAndUpToTheTopOneWithinTheChamber)
{
    struct Case
    {
        const char* name;
        IntVector3D voxel, forward, up;
        int right, top, left;
        IntVector3D mins, maxs;
    };
    // In "horizontal", forward +z and up +x give right = +y, so from (0, 3, 2) right 2 reaches y
    // 5, left 1 reaches y 2 and top 3 reaches x 3. In "clamped", right 5 would reach y -4 and
    // stops at 0, while left 12 and top 9 stop at 10 and 6. Those are the chamber's sizes, one
    // past its last voxels 9 and 5, so a clamped maximum is not itself a voxel of the chamber.
    const Case cases[] = {
        {"floor barrier facing +x", {4, 4, 0}, kEast, kUp, 3, 2, 0, {4, 1, 0}, {4, 4, 2}},
        {"left and right", {4, 4, 0}, kEast, kUp, 1, 0, 2, {4, 3, 0}, {4, 6, 0}},
        {"facing +y", {4, 4, 1}, {0, 1, 0}, kUp, 2, 1, 1, {3, 4, 1}, {6, 4, 2}},
        {"horizontal, standing on a wall", {0, 3, 2}, kUp, kEast, 2, 3, 1, {0, 2, 2}, {3, 5, 2}},
        {"clamped to the chamber", {4, 1, 0}, kEast, kUp, 5, 9, 12, {4, 0, 0}, {4, 10, 6}},
    };
    for (const Case& c : cases)
    {
        // Barriers of earlier cases stay in the chamber; a span is worked out from the barrier's
        // own extents, so they do not matter here.
        CItemBarrierAnchor* anchor = AddBarrier(c.voxel, c.forward, c.up);
        DragExtent(anchor, RIGHT, c.right);
        DragExtent(anchor, TOP, c.top);
        DragExtent(anchor, LEFT, c.left);
        IntVector3D mins, maxs;
        Span(anchor, mins, maxs);
        EXPECT_EQ(mins, c.mins) << c.name;
        EXPECT_EQ(maxs, c.maxs) << c.name;
        EXPECT_TRUE(anchor->ContainsVoxel(c.mins)) << c.name;
        // No extent points down, so the row on which the anchor stands is the lowest, and one step
        // against up leaves the span.
        EXPECT_FALSE(anchor->ContainsVoxel(c.mins - c.up)) << c.name;
    }
}

TEST_F(Barrier, PanelsCoverTheOpenVoxelsOfTheSpanAndNothingPastTheChamber)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 8, 0), kEast, kUp, BARRIER_TYPE_GRATING);
    DragExtent(anchor, LEFT, 4);  // y 8..12, past the chamber's 10
    DragExtent(anchor, TOP, 1);
    editorworld::SetSolid(IntVector3D(4, 9, 1), true);
    anchor->RefreshOccupiedVoxels();
    const CUtlDynArray<ItemVoxel_t>& voxels = anchor->GetOccupiedVoxels();
    // y 8 and 9 at z 0 and 1, less the solid one, x outermost, z innermost.
    const IntVector3D expected[] = {{4, 8, 0}, {4, 8, 1}, {4, 9, 0}, {4, 8, 0}};
    // The voxel (4, 8, 0) appears twice, first with its panel and last as the resting record, so
    // three panels make four entries. The order within the list is fixed by this test too.
    ASSERT_EQ(voxels.Count(), 4);
    for (int i = 0; i < voxels.Count(); ++i)
        EXPECT_EQ(voxels[i].position, expected[i]) << i;
    EXPECT_EQ(voxels[0].collideType, COLLIDE_GRATING);
    EXPECT_EQ(voxels[0].collideAgainst, COLLIDE_SOLID | COLLIDE_GLASS);
    EXPECT_TRUE(voxels[3].anchor);
}

TEST_F(Barrier, ExtentDistancesAreNeverNegative)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    DragExtent(anchor, TOP, 2);
    // Behind the anchor along its own axis, as no drag can put it.
    anchor->GetExtent(RIGHT)->SetVoxelPosition(IntVector3D(4, 6, 0));
    // The right extent points along -y and now stands two voxels towards +y, which would measure
    // as -2. It counts as 0, so the span stays at y 4 and does not grow to the wrong side; the top
    // distance is unaffected.
    EXPECT_EQ(Distances(anchor), (std::vector<int>{0, 2, 0}));
    IntVector3D mins, maxs;
    Span(anchor, mins, maxs);
    EXPECT_EQ(mins, IntVector3D(4, 4, 0));
    EXPECT_EQ(maxs, IntVector3D(4, 4, 2));
}

TEST_F(Barrier, GlassAndGratingOverOneVoxelClashButTwoGlassPanelsDoNot)
{
    for (const int secondType : {BARRIER_TYPE_GLASS, BARRIER_TYPE_GRATING})
    {
        // SetUp runs once for the whole test, so each round empties the world and reads the
        // content again. Otherwise the barriers of the first round would clash with those of the
        // second.
        editorworld::Clear();
        ReadContent();
        CItemBarrierAnchor* first = AddBarrier(IntVector3D(4, 4, 0));
        DragExtent(first, TOP, 2);
        CItemBarrierAnchor* second = AddBarrier(IntVector3D(4, 4, 0), kEast, kUp, secondType);
        // The flags below are read after the grid is rebuilt, when both barriers are known to it.
        // The second barrier covers just (4, 4, 0), one voxel of the first one's column, and that
        // is enough to mark both.
        Factory().RebuildItemGrid();
        const bool clash = secondType == BARRIER_TYPE_GRATING;
        EXPECT_EQ(first->CollidesWithItem(second), clash) << secondType;
        EXPECT_EQ(second->HasErrorFlag(ITEM_ERROR_INVALID_POSITION), clash) << secondType;
        EXPECT_EQ(first->HasErrorFlag(ITEM_ERROR_INVALID_POSITION), clash) << secondType;
    }
}

TEST_F(Barrier, TheContentGivesTwoTypesAndNineInstancesWhoseMapsMatchTheirCounts)
{
    const EditorItemDef_t* barrier = Factory().FindItemDefinition("ITEM_BARRIER");
    ASSERT_EQ(barrier->subTypes.Count(), 2);
    EXPECT_EQ(barrier->subTypeProperty, ITEM_PROPERTY_BARRIER_TYPE);
    EXPECT_EQ(barrier->movementHandle, HANDLE_4_DIRECTIONS);
    // At least nine instances are asked for. Any further ones in the content pass this line and
    // are checked by the loop as well.
    ASSERT_GE(barrier->instances.Count(), 9);

    // The maps folder one step up from the search path.
    GameFolder folder;
    // This file serves to bring the game folder into being, so that it can be added as a search
    // path. The maps are written beside that folder, not in it.
    folder.WriteFile("game/readme.txt", "search path");
    folder.Files().AddSearchPath(folder.Root() + "/game", "GAME");
    for (int i = 0; i < barrier->instances.Count(); ++i)
    {
        const std::string name = barrier->instances[i].name.Text();
        const std::string map = ReadSourceFile("content/sdk_content/maps/" + name);
        // ReadSourceFile answers "(missing)" for a file it cannot find. Stopping here keeps that
        // text from being written out as if it were a map.
        ASSERT_NE(map, "(missing)") << name;
        folder.WriteFile("sdk_content/maps/" + name, map);
        Factory().CheckInstanceCounts(barrier->instances[i], "ITEM_BARRIER");
    }
    // CheckInstanceCounts reports a mismatch through the log, which ReadContent left empty, so no
    // lines at all means that each map agreed with its definition.
    EXPECT_EQ(LogLines(), Lines({}));
}

// ---- Resting on a barrier -------------------------------------------------------------------

TEST_F(Barrier, OnlyTheBarriersOwnTypeAndThePanelSideOfferASurface)
{
    // A horizontal glass barrier at height 2 over x 0..2, y 3..4.
    CItemBarrierAnchor* floor = AddBarrier(IntVector3D(0, 3, 2), kUp, kEast);
    DragExtent(floor, TOP, 2);
    DragExtent(floor, RIGHT, 1);
    // A standing grating barrier facing +x at x 6.
    CItemBarrierAnchor* wall = AddBarrier(IntVector3D(6, 3, 0), kEast, kUp, BARRIER_TYPE_GRATING);
    floor->RefreshOccupiedVoxels();
    wall->RefreshOccupiedVoxels();

    struct Case
    {
        const char* name;
        CItemBarrierAnchor* barrier;
        IntVector3D voxel, behind;
        int flags;
        bool rests;
        float distance;
    };
    // The second voxel is the neighbour on the side away from the barrier's facing: (1, 4, 2) and
    // (1, 4, 1) for a barrier facing up, (6, 3, 0) and (5, 3, 0) for one facing +x. A panel
    // carries what shares its own voxel, so (1, 4, 3) gets no surface from the panel at height 2.
    // The distance is 0.08 on the horizontal barrier and -0.08 on the standing one.
    const Case cases[] = {
        {"on the panel", floor, {1, 4, 2}, {1, 4, 1}, COLLIDE_GLASS, true, 0.08f},
        {"all resting flags", floor, {2, 3, 2}, {2, 3, 1}, 1 | 16 | 32 | 64, true, 0.08f},
        {"without the glass bit", floor, {1, 4, 2}, {1, 4, 1}, COLLIDE_GRATING | COLLIDE_SOLID, false, 0},
        {"under the panel", floor, {1, 4, 3}, {1, 4, 2}, COLLIDE_GLASS, false, 0},
        {"beside the span", floor, {3, 4, 2}, {3, 4, 1}, COLLIDE_GLASS, false, 0},
        {"another layer", floor, {1, 4, 1}, {1, 4, 0}, COLLIDE_GLASS, false, 0},
        {"level barrier", wall, {6, 3, 0}, {5, 3, 0}, COLLIDE_GRATING, true, -0.08f},
        {"level barrier, glass asked", wall, {6, 3, 0}, {5, 3, 0}, COLLIDE_GLASS, false, 0},
    };
    for (const Case& c : cases)
    {
        // Set to zero for each case, because a refused query is expected to leave zero here.
        float distance = 0.0f;
        EXPECT_EQ(c.barrier->GetAnchorSurface(c.voxel, c.behind, &distance, c.flags), c.rests) << c.name;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
    }

    // An incomplete barrier offers nothing.
    Manager().RecordAction(new CAddObject(false, floor->GetExtent(TOP)));
    float distance = 0.0f;
    EXPECT_FALSE(floor->GetAnchorSurface(IntVector3D(0, 3, 2), IntVector3D(0, 3, 1), &distance, COLLIDE_GLASS));
    EXPECT_FALSE(floor->ContainsVoxel(IntVector3D(0, 3, 2)));
}

TEST_F(Barrier, ACubeRestsOnTheGlassOverAnOpenVoxel)
{
    CEditorItemBase* cube = Factory().CreateItemByType("ITEM_CUBE", IntVector3D(2, 3, 2), IntVector3D());
    Factory().RebuildItemGrid();
    // A cube needs no surface under it (it falls in the game): only clashes
    // mark it misplaced.
    EXPECT_FALSE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    CItemBarrierAnchor* barrier = AddBarrier(IntVector3D(0, 3, 2), kUp, kEast);
    DragExtent(barrier, TOP, 2);
    Factory().RebuildItemGrid();
    // Elsewhere an offset update is merely requested from the factory, as the moving test shows.
    // Here it is done at once so that the result can be read: the cube in voxel (2, 3, 2) rises by
    // the same 0.08 that GetAnchorSurface reports for a horizontal panel.
    cube->UpdateAnchorOffsetNow();
    EXPECT_NEAR(cube->GetLocalOffset().z, 0.08f, 1e-6f);
    cube->UpdateErrorState();
    EXPECT_FALSE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    EXPECT_FALSE(barrier->HasErrorFlag(ITEM_ERROR_INVALID_POSITION)) << "the cube does not clash with the glass";
}

// ---- Turning, extents, copies and deletion ------------------------------------------------

TEST_F(Barrier, HandlePositionNineTurnsTheBarrierAQuarterAboutUpAndTheExtentsFollow)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    DragExtent(anchor, RIGHT, 2);
    DragExtent(anchor, TOP, 1);
    DragExtent(anchor, LEFT, 3);
    const int storedIndex = anchor->GetHandlePosition();

    TurnHandle(anchor, 9);
    const IntVector3D forward = anchor->GetForwardVector();
    // A zero dot product, unit length and an unchanged up vector leave +y and -y both possible.
    // The sense of the turn is left open, and the expected extents below are worked out from
    // whichever right vector results.
    EXPECT_EQ(forward.Dot(kEast), 0) << "a quarter turn";
    EXPECT_EQ(forward.LengthSquared(), 1);
    EXPECT_EQ(anchor->GetUpVector(), kUp);
    // The handle position acts as a relative turn and is not stored. If it were kept, asking for 9
    // a second time would be no change, and the second turn below would do nothing.
    EXPECT_EQ(anchor->GetHandlePosition(), storedIndex) << "the index is not kept";
    EXPECT_EQ(Distances(anchor), (std::vector<int>{2, 1, 3}));
    const IntVector3D right = anchor->GetRightVector();
    const IntVector3D v = anchor->GetVoxelPosition();
    EXPECT_EQ(anchor->GetExtent(RIGHT)->GetVoxelPosition(), v + right * 2);
    EXPECT_EQ(anchor->GetExtent(TOP)->GetVoxelPosition(), v + kUp);
    EXPECT_EQ(anchor->GetExtent(LEFT)->GetVoxelPosition(), v - right * 3);
    for (int slot = 0; slot < CItemBarrierAnchor::kExtentCount; ++slot)
        EXPECT_EQ(anchor->GetExtent(slot)->GetUpVector(), forward);

    // A second turn is a change again; undo takes both back.
    TurnHandle(anchor, 9);
    // Two quarter turns the same way end opposite to the start, whichever way they go, so this can
    // be checked exactly.
    EXPECT_EQ(anchor->GetForwardVector(), -kEast);
    Manager().Undo();
    Manager().Undo();
    EXPECT_EQ(anchor->GetForwardVector(), kEast);
    EXPECT_EQ(anchor->GetExtent(RIGHT)->GetVoxelPosition(), v + IntVector3D(0, -2, 0));
    EXPECT_EQ(anchor->GetExtent(LEFT)->GetVoxelPosition(), v + IntVector3D(0, 3, 0));

    // Positions between the quarter turns would leave the grid: ignored.
    anchor->ApplyHandlePosition(5);
    EXPECT_EQ(anchor->GetForwardVector(), kEast);
    EXPECT_EQ(anchor->GetExtent(RIGHT)->GetVoxelPosition(), v + IntVector3D(0, -2, 0));
}

TEST_F(Barrier, AnExtentSlidesOnlyAlongItsOwnAxisAndNeverBehindTheAnchor)
{
    const IntVector3D v(4, 4, 1);
    CItemBarrierAnchor* anchor = AddBarrier(v);
    CItemBarrierExtent* right = anchor->GetExtent(RIGHT);  // along -y, up +x
    DragExtent(anchor, RIGHT, 2);
    const IntVector3D start = v + IntVector3D(0, -2, 0);
    struct Case
    {
        const char* name;
        IntVector3D target;
        bool accepted;
    };
    // The extent starts at (4, 2, 1) and may move along y alone. "In front of the plane" is (5, 2,
    // 1), off the axis by one in x; "behind the anchor" is (4, 5, 1), a distance of -1. Distance
    // 0, on the anchor itself, is allowed.
    const Case cases[] = {
        {"one to the side", v + IntVector3D(0, -2, 1), false},
        {"in front of the plane", v + IntVector3D(1, -2, 0), false},
        {"behind the anchor", v + IntVector3D(0, 1, 0), false},
        {"further out", v + IntVector3D(0, -3, 0), true},
        {"back to the anchor", v, true},
    };
    for (const Case& c : cases)
    {
        // Put back before each case, so that a refused target has to leave the extent at the start
        // and not at the target accepted before it.
        right->SetVoxelPosition(start);
        // The surface normal is passed as in a real drag, but the extent does not turn to it: its
        // forward and up stay those given by the anchor.
        right->OrientToSurface(c.target, kUp);
        EXPECT_EQ(right->GetVoxelPosition(), c.accepted ? c.target : start) << c.name;
        EXPECT_EQ(right->GetForwardVector(), IntVector3D(0, -1, 0)) << c.name;
        EXPECT_EQ(right->GetUpVector(), kEast) << c.name;
    }
}

TEST_F(Barrier, AnExtentNeverShowsAnErrorEvenInGoo)
{
    const IntVector3D v(4, 4, 0);
    CItemBarrierAnchor* anchor = AddBarrier(v);
    CItemBarrierExtent* extent = anchor->GetExtent(TOP);
    DragExtent(anchor, TOP, 1);
    g_VoxelTestChamber.CellAt(v + kUp).gooState = kGooFilled;
    // The flags are set by hand and the grid rebuild may work them out anew. With goo in the
    // extent's own voxel (4, 4, 1), neither route may leave a flag or show the icon.
    extent->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    extent->SetErrorFlag(ITEM_ERROR_IN_GOO, true);
    Factory().RebuildItemGrid();
    EXPECT_EQ(extent->GetErrorFlags(), 0);
    EXPECT_FALSE(extent->GetErrorIcon().IsVisible());
    // The search text leaves out the first letter so that it finds both "Error" and "error".
    EXPECT_EQ(LogCountContaining("rror"), 0u);
}

TEST_F(Barrier, DraggingAnExtentSelectsItsFaceAndDroppingItSelectsTheAnchor)
{
    const IntVector3D v(4, 4, 0);
    CItemBarrierAnchor* anchor = AddBarrier(v);
    CItemBarrierExtent* extent = anchor->GetExtent(RIGHT);
    DragExtent(anchor, RIGHT, 2);
    extent->OnDragStart();
    // A reference, so the checks after OnPlaced read the new selection through the same name.
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    EXPECT_EQ(selection.GetStart().voxel, v + IntVector3D(0, -2, 0));
    // While it is dragged, the face selected is the one towards the barrier's facing, because an
    // extent's up is the anchor's forward. After the drop it is the face on which the barrier
    // itself stands.
    EXPECT_EQ(selection.GetStart().face, OrientationFromNormal(kEast));
    EXPECT_EQ(selection.GetEnd().voxel, v + IntVector3D(0, -2, 0));

    extent->OnPlaced();
    EXPECT_EQ(anchor->GetSelectionState(), kItemSelected);
    EXPECT_EQ(Factory().GetSelectedItem(), anchor);
    EXPECT_EQ(selection.GetStart().voxel, v);
    EXPECT_EQ(selection.GetStart().face, OrientationFromNormal(kUp));
    EXPECT_EQ(selection.GetEnd().voxel, v);
    EXPECT_EQ(selection.GetEnd().face, OrientationFromNormal(kUp));
    EXPECT_TRUE(anchor->IsAnyPartSelected());
    EXPECT_TRUE(anchor->AlwaysDrawModel());
}

TEST_F(Barrier, MovingTheAnchorKeepsTheDistancesAndUndoPutsEverythingBack)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    DragExtent(anchor, RIGHT, 2);
    DragExtent(anchor, TOP, 3);
    // The new forward +y turns right into +x, so the right extent at distance 2 belongs at (6 + 2,
    // 7, 0). The test moves only the anchor; the extents have to follow by themselves, and the one
    // Undo below must bring them back as well.
    Place(anchor, IntVector3D(6, 7, 0), IntVector3D(0, 1, 0), kUp);
    Manager().FlushBatches();
    EXPECT_EQ(Distances(anchor), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(anchor->GetExtent(RIGHT)->GetVoxelPosition(), IntVector3D(8, 7, 0));
    EXPECT_TRUE(Factory().IsAnchorUpdateRequested());

    Manager().Undo();
    EXPECT_EQ(anchor->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(anchor->GetExtent(RIGHT)->GetVoxelPosition(), IntVector3D(4, 2, 0));
    EXPECT_EQ(anchor->GetExtent(TOP)->GetVoxelPosition(), IntVector3D(4, 4, 3));
    EXPECT_EQ(Distances(anchor), (std::vector<int>{2, 3, 0}));
}

TEST_F(Barrier, ACopyGetsExtentsOfItsOwnAtTheSourcesDistances)
{
    CItemBarrierAnchor* source = AddBarrier(IntVector3D(4, 4, 0), kEast, kUp, BARRIER_TYPE_GRATING);
    DragExtent(source, RIGHT, 1);
    DragExtent(source, TOP, 2);
    DragExtent(source, LEFT, 3);
    auto* copy = dynamic_cast<CItemBarrierAnchor*>(Factory().CopyItem(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Factory().GetItemCount(), 8);
    EXPECT_EQ(copy->GetBarrierType(), BARRIER_TYPE_GRATING);
    for (int slot = 0; slot < CItemBarrierAnchor::kExtentCount; ++slot)
    {
        // If the copy shared an extent with its source, a move of either would change both. The
        // distances of the source are checked again after the copy has moved for the same reason.
        EXPECT_NE(copy->GetExtent(slot), source->GetExtent(slot));
        EXPECT_EQ(copy->GetExtent(slot)->GetAnchor(), copy);
    }
    EXPECT_EQ(Distances(copy), (std::vector<int>{1, 2, 3}));
    Place(copy, IntVector3D(1, 5, 0), kEast, kUp);
    Manager().FlushBatches();
    EXPECT_EQ(Distances(copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Distances(source), (std::vector<int>{1, 2, 3}));
}

TEST_F(Barrier, DeletingTheAnchorTakesItsExtentsAlongInOneUndoStep)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    DragExtent(anchor, TOP, 2);
    Manager().RecordAction(new CAddObject(false, anchor));
    Manager().FlushBatches();
    EXPECT_EQ(Factory().GetItemCount(), 0);
    // Deleted items are kept by the factory as removed ones. That is why the anchor pointer can
    // still be used after the deletion, and why Undo brings back the same objects.
    EXPECT_EQ(Factory().GetRemovedItemCount(), 4);
    EXPECT_FALSE(anchor->ContainsVoxel(IntVector3D(4, 4, 0)));

    Manager().Undo();
    EXPECT_EQ(Factory().GetItemCount(), 4);
    // Undo is followed by a refresh so that the span is up to date before the voxel at the top
    // extent is asked for.
    anchor->RefreshOccupiedVoxels();
    EXPECT_TRUE(anchor->ContainsVoxel(IntVector3D(4, 4, 2)));
}

TEST_F(Barrier, AFacingDownBarrierIsInGooOnlyWhereGooFillsItsVoxels)
{
    struct Case
    {
        const char* name;
        IntVector3D forward, up;
        int gooState;
        bool inGoo;
    };
    // A panel lies on the side of its voxel away from its facing, so a barrier facing down has it
    // at the upper side. Goo whose top lies in that voxel does not reach it, but goo that fills
    // the voxel does. A standing panel runs the full height and is in goo either way.
    const Case cases[] = {
        {"facing down over the goo's top", {0, 0, -1}, kEast, kGooTop, false},
        {"facing down in goo", {0, 0, -1}, kEast, kGooFilled, true},
        {"standing in the goo's top", kEast, kUp, kGooTop, true},
        {"no goo", {0, 0, -1}, kEast, kGooNone, false},
    };
    for (const Case& c : cases)
    {
        const IntVector3D v(1, 4, 0);
        g_VoxelTestChamber.CellAt(v).gooState = c.gooState;
        CItemBarrierAnchor* anchor = AddBarrier(v, c.forward, c.up);
        anchor->UpdateErrorState();
        EXPECT_EQ(anchor->HasErrorFlag(ITEM_ERROR_IN_GOO), c.inGoo) << c.name;
        // The cases share one voxel, so each barrier is deleted before the next is made.
        Manager().RecordAction(new CAddObject(false, anchor));
    }
}

TEST_F(Barrier, CoversVoxelByFacingTypeAndErrorState)
{
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(4, 4, 0));
    DragExtent(glass, TOP, 1);
    CEditorItemBase* cube = Factory().CreateItemByType("ITEM_CUBE", IntVector3D(2, 2, 0), IntVector3D());
    glass->RefreshOccupiedVoxels();
    CUtlDynArray<CEditorItemBase*> list;
    // The cube stands first in the list, so the search has to pass over items that are not
    // barriers.
    list.AddToTail(cube);
    list.AddToTail(glass);
    struct Case
    {
        const char* name;
        IntVector3D voxel, facing;
        int type;
        bool covered;
    };
    // The facing must equal the barrier's forward: the opposite side of the same voxel does not
    // count as covered. The span here is z 0..1, which makes z 2 the first voxel above it.
    const Case cases[] = {
        {"any type", {4, 4, 1}, kEast, BARRIER_TYPE_ANY, true},
        {"glass", {4, 4, 0}, kEast, BARRIER_TYPE_GLASS, true},
        {"grating", {4, 4, 0}, kEast, BARRIER_TYPE_GRATING, false},
        {"other facing", {4, 4, 0}, -kEast, BARRIER_TYPE_ANY, false},
        {"outside the span", {4, 4, 2}, kEast, BARRIER_TYPE_ANY, false},
        {"outside the chamber", {4, 4, -1}, kEast, BARRIER_TYPE_ANY, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarrierCoversVoxel(list, c.voxel, c.facing, c.type), c.covered) << c.name;
    editorworld::SetSolid(IntVector3D(4, 4, 1), true);
    EXPECT_FALSE(BarrierCoversVoxel(list, IntVector3D(4, 4, 1), kEast, BARRIER_TYPE_ANY)) << "solid";
    // This asks about (4, 4, 0), which is still open and was covered before, so only the error
    // flag can make the difference.
    glass->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    EXPECT_FALSE(BarrierCoversVoxel(list, IntVector3D(4, 4, 0), kEast, BARRIER_TYPE_ANY)) << "blocking error";
}

// ---- Pairing faults -------------------------------------------------------------------------

TEST_F(Barrier, BarrierConnectionsPairOnlyAnAnchorWithAnExtent)
{
    // Unlike the palette route, CreateItemByType gives the barrier no extents, so its slots are
    // empty and the connections can be made by hand.
    CEditorItemBase* anchor = Factory().CreateItemByType("ITEM_BARRIER", IntVector3D(4, 4, 0), IntVector3D());
    CEditorItemBase* cube = Factory().CreateItemByType("ITEM_CUBE", IntVector3D(2, 2, 0), IntVector3D());
    CEditorItemBase* extent = Factory().CreateItemByType("ITEM_BARRIER_EXTENT", IntVector3D(4, 4, 0), IntVector3D());
    auto* barrier = dynamic_cast<CItemBarrierAnchor*>(anchor);
    auto* handle = dynamic_cast<CItemBarrierExtent*>(extent);
    ASSERT_NE(barrier, nullptr);
    ASSERT_NE(handle, nullptr);

    Factory().CreateConnection(anchor, cube, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    EXPECT_EQ(barrier->GetExtent(0), nullptr) << "a cube is no extent";
    EXPECT_EQ(LogCountContaining("not a barrier extent"), 1u);
    Factory().CreateConnection(cube, extent, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    EXPECT_EQ(handle->GetAnchor(), nullptr) << "a cube is no anchor";
    EXPECT_FALSE(handle->IsFullyFormed());
    // The search is for part of a line, and "not a barrier" is also contained in the earlier "not
    // a barrier extent". The two are that first message and one new one.
    EXPECT_EQ(LogCountContaining("not a barrier"), 2u);

    // The same pair is connected twice on purpose. The repeat must not fill a second slot, or one
    // extent would stretch two sides of the barrier.
    Factory().CreateConnection(anchor, extent, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    Factory().CreateConnection(anchor, extent, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, true, false);
    EXPECT_EQ(barrier->GetExtent(0), handle);
    EXPECT_EQ(barrier->GetExtent(1), nullptr) << "one extent takes one slot";
    EXPECT_EQ(handle->GetAnchor(), barrier);
    // One extent out of three is not enough for a barrier to be complete.
    EXPECT_FALSE(barrier->IsFullyFormed());
}

TEST_F(Barrier, WithoutAnExtentDefinitionABarrierStaysIncompleteAndIsNotCopied)
{
    // The first text has no extent type at all. The second has one, but of another class, so an
    // item can be created that is no extent; it must not be left behind, as the item count of 1
    // shows.
    const char* const definitions[] = {
        "ItemData { Item { Type ITEM_BARRIER ItemClass ItemBarrier } }",
        "ItemData { Item { Type ITEM_BARRIER ItemClass ItemBarrier } "
        "Item { Type ITEM_BARRIER_EXTENT ItemClass ItemBase } }",
    };
    for (const char* text : definitions)
    {
        editorworld::Clear();
        ReadDefinitions(text);
        keeltest::ClearLog();
        const int definition = Factory().FindItemDefinitionIndex("ITEM_BARRIER");
        CEditorItemBase* anchor = Factory().CreateItemFromPalette(definition, 0, IntVector3D(2, 2, 0));
        ASSERT_NE(anchor, nullptr) << text;
        Manager().FlushBatches();
        EXPECT_FALSE(anchor->IsFullyFormed()) << text;
        EXPECT_EQ(Factory().GetItemCount(), 1) << text;
        // A failed creation must leave nothing to undo, even after the pending batch is flushed.
        EXPECT_EQ(Manager().GetUndoCount(), 0) << text;
        EXPECT_EQ(LogCountContaining("Barrier cannot create its extent"), 1u) << text;
        // Without its extents the barrier still has the panel and the resting record on its own
        // voxel.
        EXPECT_EQ(anchor->GetOccupiedVoxels().Count(), 2) << text;

        EXPECT_EQ(Factory().CopyItem(anchor), nullptr) << text;
        EXPECT_EQ(Factory().GetItemCount(), 1) << text;
    }
}

// ---- The chamber file --------------------------------------------------------------------

// Every live barrier: its placement and type, each extent by slot with the
// anchor it names, and its span; sorted.
std::vector<std::string> DescribeBarriers()
{
    std::vector<std::string> barriers;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        auto* anchor = dynamic_cast<CItemBarrierAnchor*>(Factory().GetItem(i));
        if (!anchor)
            continue;
        std::string text = std::string(IntVector3DToText(anchor->GetVoxelPosition()).Text()) + " type " +
                           std::to_string(anchor->GetBarrierType());
        for (int slot = 0; slot < CItemBarrierAnchor::kExtentCount; ++slot)
        {
            const CItemBarrierExtent* extent = anchor->GetExtent(slot);
            // An empty slot is written as "none" and an extent that names another anchor as
            // "foreign", so a bad read shows up as a readable difference in the text and not as a
            // crash.
            text += extent ? std::string(" ") + IntVector3DToText(extent->GetVoxelPosition()).Text() +
                                 (extent->GetAnchor() == anchor ? " own" : " foreign")
                           : std::string(" none");
        }
        IntVector3D mins, maxs;
        Span(anchor, mins, maxs);
        text += std::string(" span ") + IntVector3DToText(mins).Text() + IntVector3DToText(maxs).Text();
        barriers.push_back(text);
    }
    // Sorting makes the comparison independent of the order in which the items come back from the
    // file.
    std::sort(barriers.begin(), barriers.end());
    return barriers;
}

using BarrierChamberFile = ChamberRoundTripTest<Barrier>;

TEST_F(BarrierChamberFile, TwoBarriersReadBackEachWithItsOwnExtents)
{
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 4, 0));
    DragExtent(glass, RIGHT, 2);
    DragExtent(glass, TOP, 1);
    DragExtent(glass, LEFT, 1);
    // Across the first one's line, so that its extents lie among the first's.
    CItemBarrierAnchor* grating = AddBarrier(IntVector3D(1, 3, 0), IntVector3D(0, 1, 0), kUp, BARRIER_TYPE_GRATING);
    DragExtent(grating, RIGHT, 3);
    DragExtent(grating, TOP, 2);
    const std::vector<std::string> written = DescribeBarriers();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "IntVector3D( 1, 3, 0 ) type 1 IntVector3D( 4, 3, 0 ) own IntVector3D( 1, 3, 2 ) own "
                          "IntVector3D( 1, 3, 0 ) own span IntVector3D( 1, 3, 0 )IntVector3D( 4, 3, 2 )");

    // From here on the items are looked up through the factory, since reading the chamber back
    // makes the earlier pointers unfit for use.
    RoundTrip();
    EXPECT_EQ(DescribeBarriers(), written);
    EXPECT_EQ(Factory().GetItemCount(), 8);
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        EXPECT_TRUE(Factory().GetItem(i)->IsFullyFormed()) << i;
    EXPECT_EQ(LogCountContaining("ignores"), 0u);
}

// ---- Drawing the extent -------------------------------------------------------------------

TEST_F(Barrier, TheHandleIsDrawnWhileTheAnchorOrTheExtentIsSelected)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    CItemBarrierExtent* extent = anchor->GetExtent(TOP);
    DragExtent(anchor, TOP, 2);
    struct Case
    {
        int anchorState, extentState;
        bool drawn;
    };
    // Being selected counts for either item, but a marked anchor does not bring up the handle.
    const Case cases[] = {
        {kItemSelected, kItemNotSelected, true},
        {kItemNotSelected, kItemSelected, true},
        {kItemNotSelected, kItemNotSelected, false},
        {kItemMarked, kItemNotSelected, false},
    };
    editorworld::SetRenderPassBits(PASS_BIT_TRANSLUCENT | PASS_BIT_NORMAL);
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the count below is of this case's draws alone.
        editorworld::ClearItemDrawing();
        anchor->SetSelectionState(c.anchorState);
        extent->SetSelectionState(c.extentState);
        extent->DrawSecondPass();
        ASSERT_EQ(editorworld::ItemMeshDraws().size(), c.drawn ? 1u : 0u) << c.anchorState << c.extentState;
        if (!c.drawn)
            continue;
        const editorworld::ItemMeshDraw& draw = editorworld::ItemMeshDraws()[0];
        EXPECT_EQ(draw.renderName, RENDER_NAME_GHOST_MODEL);
        EXPECT_EQ(draw.itemId, extent->GetID());
        EXPECT_EQ(draw.colour, (ColorRGBA{255, 255, 255, uint8_t(GetExtentHandleAlpha(extent))}));
        // A quarter voxel back along the extent's forward (+z) and up (+x).
        EXPECT_FLOAT_EQ(draw.position.x, 3.75f);
        // The extent stands at (4, 4, 2). Its forward and up take a quarter off z and x, giving
        // 1.75 and 3.75; neither has a part along y, which stays at 4.
        EXPECT_FLOAT_EQ(draw.position.y, 4.0f);
        EXPECT_FLOAT_EQ(draw.position.z, 1.75f);
        IntVector3D angles;
        // The mesh looks back along the extent's axis: its forward is the reverse of the extent's
        // +z.
        IntAxesToAngles(IntVector3D(0, 0, -1), kEast, angles);
        EXPECT_EQ(draw.angles, angles);
    }

    // The model slot draws it only for picking.
    anchor->SetSelectionState(kItemSelected);
    editorworld::ClearItemDrawing();
    extent->DrawModel();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());
    editorworld::SetRenderPassBits(PASS_BIT_PICKING | PASS_BIT_OPAQUE);
    extent->DrawModel();
    EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);
}

class BarrierPickStrips : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ReadContent();
        editorworld::RenderCameraSpec camera;
        // The camera looks straight down over the middle of voxel (4, 4). The strips are widened
        // across the view direction, so the expected corners depend on this view.
        camera.eye = QVector3D(4.5f, 4.5f, 20.0f);
        camera.forward = QVector3D(0, 0, -1);
        camera.up = QVector3D(0, 1, 0);
        editorworld::SetRenderCamera(camera);
    }
};

TEST_F(BarrierPickStrips, ADraggedExtentOffersStripsAlongItsAxis)
{
    CItemBarrierAnchor* anchor = AddBarrier(IntVector3D(4, 4, 0));
    CItemBarrierExtent* extent = anchor->GetExtent(RIGHT);  // along -y
    DragExtent(anchor, RIGHT, 2);
    Render().ClearRecording();

    // Each of the two refusals breaks one condition while the other holds: first the extent is
    // selected but a handle is being dragged, then an item is being dragged but the anchor is
    // selected. Drawing needs both.
    extent->SetSelectionState(kItemSelected);
    editorworld::SetInteractionState(INTERACTION_HANDLE_DRAG);
    extent->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "only while an item is dragged";
    anchor->SetSelectionState(kItemSelected);
    extent->SetSelectionState(kItemNotSelected);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    extent->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "only for the selected extent";

    extent->SetSelectionState(kItemSelected);
    extent->DrawWhileEditing();
    ASSERT_EQ(Draws().size(), 3u);
    // Across the axis: view (0, 0, -1) x forward (0, -1, 0) is -x, 100 voxels.
    const QVector3D centre(4.5f, 2.5f, 0.5f);
    const QVector3D forward(0, -1, 0);
    const QVector3D side(-100, 0, 0);
    struct Strip
    {
        float nearEnd, farEnd;
        ColorRGBA colour;
    };
    // Distances run from the voxel's centre along the extent's forward, -y. The black strip goes
    // from -0.5 to 1.0, that is from y 3.0 to y 1.5, and the other two continue from its ends for
    // 100.25 voxels each way. The strips meet without a gap, so the pointer finds the axis far
    // beyond the extent.
    const Strip strips[] = {
        {-0.5f, 1.0f, {0, 0, 0, 255}},
        {1.0f, 101.25f, {255, 0, 255, 255}},
        {-0.5f, -100.75f, {255, 0, 255, 255}},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const std::vector<QVector3D> positions = drawtest::Positions(Draws()[i]);
        ASSERT_EQ(positions.size(), 8u) << i;
        const QVector3D farEnd = centre + forward * strips[i].farEnd;
        const QVector3D nearEnd = centre + forward * strips[i].nearEnd;
        // The second four corners are the first four in reverse order, so each strip is a quad
        // with both windings and can be hit from either side.
        const QVector3D corners[] = {farEnd + side, nearEnd + side, nearEnd - side, farEnd - side,
                                     farEnd + side, farEnd - side,  nearEnd - side, nearEnd + side};
        for (size_t k = 0; k < 8; ++k)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(positions[k][axis], corners[k][axis], 1e-4f) << i << " " << k;
        EXPECT_EQ(drawtest::UnpackColor(Draws()[i].vertices[0].color), strips[i].colour) << i;
        EXPECT_FALSE(Draws()[i].depthTest) << "drawn over everything";
    }
}

// ---- Undo and redo of random edits ---------------------------------------------------------

struct PartState
{
    int id;
    // Kept in the state because removed items can still be read, and undo has to restore whether
    // an item is live as well as where it is.
    bool deleted;
    IntVector3D voxel, angles;
    bool operator==(const PartState& o) const
    {
        return id == o.id && deleted == o.deleted && voxel == o.voxel && angles == o.angles;
    }
};

struct BarrierState
{
    PartState anchor;
    PartState extents[CItemBarrierAnchor::kExtentCount];
    IntVector3D mins, maxs;
    bool operator==(const BarrierState& o) const
    {
        return anchor == o.anchor && extents[0] == o.extents[0] && extents[1] == o.extents[1] &&
               extents[2] == o.extents[2] && mins == o.mins && maxs == o.maxs;
    }
};

// The barriers are in the order of m_Anchors, deleted ones included, so the same index means the
// same barrier in two snapshots.
struct Snapshot
{
    int liveItems;
    int liveConnections;
    std::vector<BarrierState> barriers;
    bool operator==(const Snapshot& o) const
    {
        return liveItems == o.liveItems && liveConnections == o.liveConnections && barriers == o.barriers;
    }
};

// The barriers made after the earlier snapshot are gone again.
bool MatchesEarlier(const Snapshot& now, const Snapshot& earlier)
{
    // The list of barriers only grows, so a snapshot taken later has at least as many. Suppose the
    // earlier one has two and this one three: the third must be deleted along with its three
    // extents, and the first two must match exactly. The live counts are compared as well, which
    // catches items left over outside the listed barriers.
    if (now.barriers.size() < earlier.barriers.size())
        return false;
    Snapshot head = now;
    head.barriers.resize(earlier.barriers.size());
    for (size_t i = earlier.barriers.size(); i < now.barriers.size(); ++i)
    {
        const BarrierState& later = now.barriers[i];
        if (!later.anchor.deleted || !later.extents[0].deleted || !later.extents[1].deleted ||
            !later.extents[2].deleted)
            return false;
    }
    return head == earlier;
}

PartState StateOf(const CEditorItemBase* item)
{
    return PartState{item->GetID(), item->IsDeleted(), item->GetVoxelPosition(), item->GetAngles()};
}

std::string Describe(const Snapshot& s)
{
    std::string text = std::to_string(s.liveItems) + " items;";
    for (const BarrierState& b : s.barriers)
    {
        text += " #" + std::to_string(b.anchor.id) + (b.anchor.deleted ? "(deleted)" : "") + " at " +
                IntVector3DToText(b.anchor.voxel).Text() + " span " + IntVector3DToText(b.mins).Text() + ".." +
                IntVector3DToText(b.maxs).Text();
        for (const PartState& e : b.extents)
            text += " e" + std::to_string(e.id) + IntVector3DToText(e.voxel).Text();
        text += ";";
    }
    return text;
}

std::string Difference(const Snapshot& got, const Snapshot& want)
{
    return "\n  got  " + Describe(got) + "\n  want " + Describe(want);
}

class BarrierHistory : public Barrier
{
protected:
    Snapshot Take()
    {
        Snapshot snapshot{Factory().GetItemCount(), Factory().GetConnectionCount(), {}};
        // Deleted anchors are read too and must still give their three extents, because StateOf
        // follows the pointer it is handed. Span refreshes each anchor on the way.
        for (CItemBarrierAnchor* anchor : m_Anchors)
        {
            BarrierState state;
            state.anchor = StateOf(anchor);
            for (int slot = 0; slot < CItemBarrierAnchor::kExtentCount; ++slot)
                state.extents[slot] = StateOf(anchor->GetExtent(slot));
            Span(anchor, state.mins, state.maxs);
            snapshot.barriers.push_back(state);
        }
        return snapshot;
    }

    CItemBarrierAnchor* RandomLiveAnchor()
    {
        std::vector<CItemBarrierAnchor*> live;
        for (CItemBarrierAnchor* anchor : m_Anchors)
            if (!anchor->IsDeleted())
                live.push_back(anchor);
        // With no live barrier the result is null, and RandomEdit then adds a new one whatever the
        // dice say.
        if (live.empty())
            return nullptr;
        return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(m_Random)];
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }

    // One recorded edit, its own undo step.
    void RandomEdit()
    {
        CItemBarrierAnchor* anchor = RandomLiveAnchor();
        // Weights: new barrier, anchor drag, extent drag, turn, copy, deletion.
        std::discrete_distribution<int> kinds{1, 2, 5, 2, 1, 1};
        const int kind = anchor ? kinds(m_Random) : 0;
        if (kind == 0)
        {
            m_Anchors.push_back(AddBarrier(IntVector3D(Pick(0, 9), Pick(0, 9), 0), kEast, kUp, Pick(0, 1)));
        }
        else if (kind == 1)
        {
            // Onto the floor or a wall, which may turn it.
            const bool wall = Pick(0, 1) == 1;
            const IntVector3D voxel =
                wall ? IntVector3D(0, Pick(0, 9), Pick(0, 5)) : IntVector3D(Pick(0, 9), Pick(0, 9), 0);
            DragTo(anchor, voxel, wall ? kEast : kUp);
        }
        else if (kind == 2)
        {
            // Along the axis, or off it where the extent refuses to go.
            CItemBarrierExtent* extent = anchor->GetExtent(Pick(0, 2));
            // Distances from -2 to 6 include places behind the anchor, which the extent refuses,
            // and places beyond the chamber, where the span is clamped. One time in four the
            // target is also moved off the axis.
            IntVector3D target = anchor->GetVoxelPosition() + extent->GetForwardVector() * Pick(-2, 6);
            if (Pick(0, 3) == 0)
                target += extent->GetRightVector();
            DragTo(extent, target, anchor->GetUpVector());
        }
        else if (kind == 3)
        {
            // Multiples of nine are whole quarter turns; other positions would be ignored and test
            // nothing.
            TurnHandle(anchor, 9 * Pick(0, 3));
        }
        else if (kind == 4)
        {
            auto* copy = dynamic_cast<CItemBarrierAnchor*>(Factory().CopyItem(anchor));
            // Leaves RandomEdit alone, not the test that called it.
            ASSERT_NE(copy, nullptr);
            DragTo(copy, IntVector3D(Pick(0, 9), Pick(0, 9), 0), kUp);
            // The copy, its drag and OnPlaced have to make up a single undo step, since the test
            // takes back each recorded edit with one Undo.
            copy->OnPlaced();
            Manager().FlushBatches();
            m_Anchors.push_back(copy);
        }
        else
        {
            Manager().RecordAction(new CAddObject(false, anchor));
            Manager().FlushBatches();
        }
    }

    // Seeded for each round so that a failure can be repeated from the seed it names. The standard
    // fixes the engine's numbers but not those of the distributions, nor the order in which Pick
    // calls in one argument list run, so another compiler or library may give other edits.
    std::mt19937 m_Random;
    // In order of creation, and deleted barriers stay in it because an undo may bring them back.
    // MatchesEarlier relies on both.
    std::vector<CItemBarrierAnchor*> m_Anchors;
};

TEST_F(BarrierHistory, RandomEditsUndoToTheStartAndRedoToTheEnd)
{
    for (const unsigned seed : {1u, 7u, 35u})
    {
        editorworld::Clear();
        ReadContent();
        // The pointers of the previous round belong to a world that has just been cleared, so they
        // go before anything can follow them.
        m_Anchors.clear();
        m_Random.seed(seed);
        m_Anchors.push_back(AddBarrier(IntVector3D(4, 4, 0)));
        // Drops the steps that made the first barrier, so that history[0] holds one barrier and
        // matches an undo count of zero.
        Manager().Clear();

        std::vector<Snapshot> history{Take()};
        for (int step = 0; step < 40; ++step)
        {
            const int undoCount = Manager().GetUndoCount();
            RandomEdit();
            // A refused drag or a turn by zero may leave no undo step. It then gets no snapshot
            // either, which keeps one snapshot to each step, and the check below requires that
            // such an edit changed nothing.
            if (Manager().GetUndoCount() != undoCount)
                history.push_back(Take());
            ASSERT_TRUE(Take() == history.back()) << "seed " << seed << " step " << step;
        }
        // Undo steps end with the extents' recorded places, not re-placed ones.
        for (size_t i = history.size() - 1; i > 0; --i)
        {
            Manager().Undo();
            const Snapshot now = Take();
            ASSERT_TRUE(MatchesEarlier(now, history[i - 1]))
                << "seed " << seed << " undo to " << i - 1 << Difference(now, history[i - 1]);
        }
        // No step may be left over: each one belonged to a snapshot.
        EXPECT_EQ(Manager().GetUndoCount(), 0);
        // Redo starts from the first snapshot, where the undo loop ended, and must reach each
        // later one in turn with the same item objects.
        for (size_t i = 1; i < history.size(); ++i)
        {
            Manager().Redo();
            const Snapshot now = Take();
            ASSERT_TRUE(MatchesEarlier(now, history[i]))
                << "seed " << seed << " redo to " << i << Difference(now, history[i]);
        }
    }
}

}  // namespace
