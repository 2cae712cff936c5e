// The paint splat and its dropper over the project's item definitions:
// making the pair, each following the other, the launch line and the errors
// it gives, the launch, the shared properties, undo and the chamber file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "cellwright/itemclasses/tests/painttestutil.h"
#include "cellwright/items/itemactions.h"
#include "tests/support/chamberroundtrip.h"

namespace {

using namespace painttest;

// A splat from the palette dropped on that face, as one undo step: made
// standing on the floor of the voxel and turned onto the face.
CItemPaintSplat* PlaceSplat(const IntVector3D& voxel, const IntVector3D& normal)
{
    // The palette makes the item upright in the voxel, so any other face needs the recorded move
    // further down.
    CEditorItemBase* item =
        Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(CUtlText(kPaintSplatItemType)), 0, voxel);
    auto* splat = dynamic_cast<CItemPaintSplat*>(item);
    // An ASSERT cannot be used in a function that returns a value, so the failure is noted here
    // and null goes back to the caller, which has to check it.
    EXPECT_NE(splat, nullptr);
    if (!splat)
        return nullptr;
    // The add is recorded before the move, so undo takes them back in the reverse order. Both wait
    // in the same batch until the flush.
    History().RecordAction(new CAddObject(true, splat));
    if (splat->GetUpVector() != normal)
    {
        // The move is made before the item is touched and CaptureEnd is called after, so it holds
        // the placement on either side of PlaceOnSurface. Swapping these lines would lose the
        // start.
        CMoveObject* move = new CMoveObject(splat, true);
        splat->PlaceOnSurface(voxel, normal);
        move->CaptureEnd();
        History().RecordAction(move);
    }
    // The dropper is made by this call, so it must come before the flush. Flushed earlier, the
    // dropper would land in a second undo step.
    splat->OnPlaced();
    History().FlushBatches();
    return splat;
}

// The viewport's drag of an item over those faces, dropped on the last, as
// one undo step.
void Drag(CEditorItemBase* item, const std::vector<std::pair<IntVector3D, IntVector3D>>& faces)
{
    // Both halves of the pair may judge positions by where things stood when the drag began, so
    // this comes before the first move.
    item->OnDragStart();
    g_InteractionState = INTERACTION_ITEM_DRAG;
    // One move is recorded per face crossed, and the flush at the end joins them. An empty list
    // gives a drag that starts and drops on the spot.
    for (const auto& face : faces)
    {
        CMoveObject* move = new CMoveObject(item, true);
        item->PlaceOnSurface(face.first, face.second);
        move->CaptureEnd();
        History().RecordAction(move);
    }
    item->OnPlaced();
    // The state is a global that outlives the helper, so it goes back to idle here. Left as it
    // was, later calls would still see a drag going on.
    g_InteractionState = INTERACTION_IDLE;
    History().FlushBatches();
}

// The flush closes the step, so each call can be undone by itself.
void SetProperty(CEditorItemBase* item, int property, const char* value)
{
    Factory().SetItemProperty(item, property, CUtlText(value));
    History().FlushBatches();
}

// The pointer is only compared until it is found in the factory's list, so asking about an item
// that no longer exists does not read its memory.
bool IsLive(const CEditorItemBase* item)
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (Factory().GetItem(i) == item)
            return !item->IsDeleted();
    return false;
}

using PaintPair = PaintTest;

// ---- Making the pair --------------------------------------------------------------------------

TEST_F(PaintPair, AFloorSplatGetsAnEnabledDropperOnTheCeilingAboveInOneUndoStep)
{
    // Emptied so that the count of 1 checked below covers the placing and nothing before it.
    History().Clear();
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CItemPaintDropper* dropper = splat->GetDropper();
    ASSERT_NE(dropper, nullptr);
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    EXPECT_EQ(dropper->GetUpVector(), kCeiling);
    EXPECT_EQ(dropper->GetSplat(), splat);
    EXPECT_TRUE(dropper->IsEnabled());
    EXPECT_EQ(Property(splat, ITEM_PROPERTY_DROPPER_ENABLED), "1");
    // The pair is held together by one connection, which runs from the splat to the dropper.
    ASSERT_EQ(splat->GetOutputConnections().Count(), 1);
    EXPECT_EQ(splat->GetOutputConnections()[0]->GetType(), CONNECTION_PAINT_DROPPER);
    EXPECT_EQ(splat->GetOutputConnections()[0]->GetReceiver(), dropper);
    EXPECT_TRUE(splat->IsFullyFormed() && dropper->IsFullyFormed());
    RefreshItems();
    EXPECT_EQ(dropper->GetErrorFlags(), 0);
    EXPECT_EQ(splat->GetErrorFlags(), 0);

    EXPECT_EQ(History().GetUndoCount(), 1);
    History().Undo();
    EXPECT_EQ(Factory().GetItemCount(), 0);
    History().Redo();
    // The pointers from before the undo are compared again, so redo has to bring back the same
    // objects and not new ones in their place.
    EXPECT_TRUE(IsLive(splat) && IsLive(dropper));
    EXPECT_TRUE(dropper->IsEnabled());
}

// A pair made for a splat already on a wall (a copy, or a chamber's default
// items): level with the splat a dropper has no fall, so it starts disabled.
TEST_F(PaintPair, AWallSplatGetsADisabledDropperOnTheOppositeWall)
{
    // The item is created with the wall's angles from the start, without OnPlaced, so
    // RecreateLinkedItems is what gives it a dropper.
    CEditorItemBase* item =
        Factory().CreateItemByType(CUtlText(kPaintSplatItemType), IntVector3D(0, 4, 2), AnglesOn(kWestWall));
    auto* splat = dynamic_cast<CItemPaintSplat*>(item);
    ASSERT_NE(splat, nullptr);
    splat->RecreateLinkedItems();
    CItemPaintDropper* dropper = splat->GetDropper();
    ASSERT_NE(dropper, nullptr);
    // Voxel 9 is the far end of the row that starts at voxel 0. Only x changes, which puts the
    // dropper at the splat's own height.
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(9, 4, 2));
    EXPECT_EQ(dropper->GetUpVector(), kEastWall);
    EXPECT_FALSE(dropper->IsEnabled());
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    EXPECT_EQ(Property(splat, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    RefreshItems();
    EXPECT_EQ(dropper->GetErrorFlags(), 0) << "a disabled dropper shows no error";
    // While disabled the dropper takes up no space, so other items may stand where it would be.
    EXPECT_EQ(dropper->GetOccupiedVoxels().Count(), 0);
}

TEST_F(PaintPair, ASplatUnderASolidCeilingSharesItsVoxelWithItsDropperAndStaysOnItsSurface)
{
    // The block over the splat becomes the ceiling of voxel 0, so the search for a ceiling ends in
    // the splat's own voxel. It has to be there before the splat is placed, since the dropper is
    // positioned during that call.
    editorworld::SetSolid(IntVector3D(4, 4, 1), true);
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    ASSERT_NE(splat->GetDropper(), nullptr);
    EXPECT_EQ(splat->GetDropper()->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(splat->GetDropper()->GetUpVector(), kCeiling);
    // Putting the dropper in the same voxel must not make it push the splat or turn it onto
    // another face.
    EXPECT_EQ(splat->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(splat->GetUpVector(), kFloor);
}

TEST_F(PaintPair, EitherHalfAloneIsNotWhole)
{
    // The two halves stand exactly one above the other, so position alone would suggest a pair.
    // Without a connection neither counts as whole.
    auto* dropper = dynamic_cast<CItemPaintDropper*>(
        Factory().CreateItemByType(CUtlText(kPaintDropperItemType), IntVector3D(2, 2, kTopZ), AnglesOn(kCeiling)));
    auto* splat = dynamic_cast<CItemPaintSplat*>(
        Factory().CreateItemByType(CUtlText(kPaintSplatItemType), IntVector3D(2, 2, 0), AnglesOn(kFloor)));
    ASSERT_TRUE(dropper && splat);
    EXPECT_FALSE(dropper->IsFullyFormed());
    EXPECT_FALSE(splat->IsFullyFormed());
    // A link from something that is no splat makes no pair.
    Factory().CreateConnection(dropper, dropper, CONNECTION_PAINT_DROPPER, true, false);
    EXPECT_FALSE(dropper->IsFullyFormed());
}

// A copy of either half is a whole pair of its own, standing where the
// original pair stands until it is dragged away.
TEST_F(PaintPair, ACopyOfEitherHalfIsAPairLikeTheOriginal)
{
    auto* original = AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(original, nullptr);
    original->SetPropertyValue(ITEM_PROPERTY_PAINT_TYPE, CUtlText("1"), true);
    // The splat is copied first and then the dropper, since each has to bring its partner along by
    // itself.
    for (CEditorItemBase* source : {static_cast<CEditorItemBase*>(original->GetSplat()),
                                    static_cast<CEditorItemBase*>(original)})
    {
        CEditorItemBase* copy = Factory().CopyItem(source);
        ASSERT_NE(copy, nullptr);
        History().FlushBatches();
        auto* splat = dynamic_cast<CItemPaintSplat*>(copy);
        // The copy is of the same kind as its source, so one cast fails by design. The other half
        // is then reached through the link, whichever was copied.
        auto* dropper = splat ? splat->GetDropper() : dynamic_cast<CItemPaintDropper*>(copy);
        ASSERT_NE(dropper, nullptr);
        splat = dropper->GetSplat();
        ASSERT_NE(splat, nullptr);
        // The copy must have a dropper of its own. Sharing the original's would tie two splats to
        // one dropper.
        EXPECT_NE(dropper, original);
        EXPECT_EQ(splat->GetDropper(), dropper);
        EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(0, 4, 3));
        EXPECT_EQ(dropper->GetUpVector(), kWestWall);
        EXPECT_EQ(splat->GetVoxelPosition(), IntVector3D(5, 4, 0));
        EXPECT_EQ(splat->GetUpVector(), kFloor);
        EXPECT_TRUE(dropper->IsEnabled());
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_PAINT_TYPE), "1");
        EXPECT_EQ(Property(splat, ITEM_PROPERTY_PAINT_TYPE), "1");
    }
    // The original pair and two copied pairs, two items each.
    EXPECT_EQ(Factory().GetItemCount(), 6);
}

// ---- Following --------------------------------------------------------------------------------

TEST_F(PaintPair, ACeilingDropperDraggedAlongTheCeilingTakesItsSplatAlongBelow)
{
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CItemPaintDropper* dropper = splat->GetDropper();
    // The block goes in after the pair is made and raises the floor under the drag's last face, so
    // the splat has to find its height anew and land at z 1 instead of 0.
    editorworld::SetSolid(IntVector3D(6, 5, 0), true);
    Drag(dropper, {{IntVector3D(5, 4, kTopZ), kCeiling}, {IntVector3D(6, 5, kTopZ), kCeiling}});
    EXPECT_EQ(splat->GetVoxelPosition(), IntVector3D(6, 5, 1));
    EXPECT_EQ(splat->GetUpVector(), kFloor);
    // A single undo takes back both moves of the dropper and those of the splat that went with it.
    History().Undo();
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    EXPECT_EQ(splat->GetVoxelPosition(), IntVector3D(4, 4, 0));
}

// A dropper made from the palette is turned onto the face it is dropped on
// before its drag begins, as the viewport does; its splat then lands where
// the gel falls, as a placed dropper dragged there would have it.
TEST_F(PaintPair, ADropperFromThePaletteOnACeilingPoursOntoTheFloorBelow)
{
    const struct
    {
        const char* name;
        IntVector3D raised;  // a solid floor voxel, or none
        IntVector3D splatVoxel;
    } cases[] = {
        {"open floor", IntVector3D(-1, -1, -1), IntVector3D(4, 4, 0)},
        {"raised floor", IntVector3D(4, 4, 0), IntVector3D(4, 4, 1)},
    };
    for (const auto& c : cases)
    {
        // The chamber is reset for each case as well as the items, or a raised floor would stay
        // for the cases after it.
        Factory().Clear();
        editorworld::ResetChamber(kChamber);
        // A negative x stands for no block, since the chamber's voxels count from 0.
        if (c.raised.x >= 0)
            editorworld::SetSolid(c.raised, true);
        const IntVector3D ceiling(4, 4, kTopZ);
        auto* dropper = dynamic_cast<CItemPaintDropper*>(Factory().CreateItemFromPalette(
            Factory().FindItemDefinitionIndex(CUtlText(kPaintDropperItemType)), 0, ceiling));
        ASSERT_NE(dropper, nullptr) << c.name;
        // The turn comes before the add is recorded and has no move of its own, so the add is the
        // first thing in the history to know this item.
        dropper->PlaceOnSurface(ceiling, kCeiling);
        History().RecordAction(new CAddObject(true, dropper));
        // With no faces to cross, the drag's start and the drop are all that run, and they must be
        // enough to make the splat and put it on the floor.
        Drag(dropper, {});

        CItemPaintSplat* splat = dropper->GetSplat();
        ASSERT_NE(splat, nullptr) << c.name;
        EXPECT_EQ(dropper->GetVoxelPosition(), ceiling) << c.name;
        EXPECT_EQ(dropper->GetUpVector(), kCeiling) << c.name;
        EXPECT_EQ(splat->GetVoxelPosition(), c.splatVoxel) << c.name;
        EXPECT_EQ(splat->GetUpVector(), kFloor) << c.name;
        RefreshItems();
        // Each half works out its own errors, so both are updated before either is asked.
        dropper->UpdateErrorState();
        splat->UpdateErrorState();
        EXPECT_TRUE(dropper->HasNoBlockingErrors()) << c.name;
        EXPECT_TRUE(splat->HasNoBlockingErrors()) << c.name;
    }
}

TEST_F(PaintPair, AWallDropperDraggedOverTheWallLeavesItsSplatWhereItLies)
{
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CItemPaintDropper* dropper = splat->GetDropper();
    // The first face takes the dropper from the ceiling to the wall, the second moves it along the
    // wall to another row and height. Unlike a ceiling dropper, it may not pull the splat after it
    // in either case.
    Drag(dropper, {{IntVector3D(0, 4, 3), kWestWall}, {IntVector3D(0, 2, 5), kWestWall}});
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(0, 2, 5));
    EXPECT_EQ(dropper->GetUpVector(), kWestWall);
    EXPECT_EQ(splat->GetVoxelPosition(), IntVector3D(5, 4, 0));
    EXPECT_EQ(splat->GetUpVector(), kFloor);
}

TEST_F(PaintPair, ASplatDraggedAlongItsWallDroppersLineLeavesTheDropperAndOffItOntoAFloorFetchesItOverhead)
{
    auto* dropper = AddPair(IntVector3D(0, 4, 5), kWestWall, IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    CItemPaintSplat* splat = dropper->GetSplat();
    // Both faces keep y at 4, the dropper's own row, and lie in front of its wall, so the dropper
    // can still reach the splat and has no reason to move.
    Drag(splat, {{IntVector3D(3, 4, 0), kFloor}, {IntVector3D(7, 4, 0), kFloor}});
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(0, 4, 5));
    EXPECT_EQ(dropper->GetUpVector(), kWestWall);

    // Off the line and back: the dropper comes back to the wall it left.
    Drag(splat, {{IntVector3D(7, 6, 0), kFloor}, {IntVector3D(6, 4, 0), kFloor}});
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(0, 4, 5));

    // This time the drag ends at y 6, two voxels beside the dropper's row. The wall no longer
    // serves, so the dropper is fetched to the ceiling right over the splat.
    Drag(splat, {{IntVector3D(7, 6, 0), kFloor}});
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(7, 6, kTopZ));
    EXPECT_EQ(dropper->GetUpVector(), kCeiling);
}

// ---- The launch line and the errors ------------------------------------------------------------

TEST_F(PaintPair, TheLaunchLineNeedsTheSplatBelowMoreThanAVoxelOutAndStraightAhead)
{
    // The splat on a block two voxels high, its face centre at (5.5, 4.5, 2).
    editorworld::SetSolid(IntVector3D(5, 4, 0), true);
    editorworld::SetSolid(IntVector3D(5, 4, 1), true);
    // The dropper's own place matters little here, since the loop below asks about other faces
    // while the splat stays put.
    auto* dropper = AddPair(IntVector3D(0, 4, 4), kWestWall, IntVector3D(5, 4, 2), kFloor);
    ASSERT_NE(dropper, nullptr);
    struct Case
    {
        const char* name;
        IntVector3D voxel, normal;
        bool onLine;
    };
    // Distances run from the wall face to the splat's centre at x 5.5. A west wall face in voxel 4
    // lies at x 4, 1.5 voxels away, and is accepted. In voxel 5 it is 0.5 away, too near. The east
    // wall's face is at x 10, 4.5 away. Heights are those of the voxel's centre: z 2 gives 2.5,
    // above the splat's face at 2, while z 1 gives 1.5 and falls short.
    const Case cases[] = {
        {"west wall, in line, above", {0, 4, 4}, kWestWall, true},
        {"east wall, facing back along the line", {9, 4, 2}, kEastWall, true},
        {"a voxel and a half out", {4, 4, 3}, kWestWall, true},
        {"half a voxel out", {5, 4, 3}, kWestWall, false},
        {"beyond the splat, facing away", {7, 4, 3}, kWestWall, false},
        {"a voxel to the side", {0, 5, 4}, kWestWall, false},
        {"half a voxel below the splat's face", {0, 4, 1}, kWestWall, false},
        {"on the ceiling", {5, 4, kTopZ}, kCeiling, false},
        {"on the floor", {2, 4, 0}, kFloor, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dropper->IsOnLaunchLine(c.voxel, c.normal), c.onLine) << c.name;
        // A drag treats these faces as special targets, so the two answers have to agree for every
        // case.
        EXPECT_EQ(dropper->IsSpecialDropTarget(c.voxel, c.normal), c.onLine) << c.name;
    }

    // An item sunk into the wall behind the face is in the way.
    editorworld::ItemSpec sunk;
    // Voxel -1 lies just outside the chamber, behind the wall face of voxel 0. The item blocks the
    // face at its own height, z 4, and the face one voxel lower stays usable.
    sunk.voxel = IntVector3D(-1, 4, 4);
    sunk.embedded = true;
    editorworld::AddItem(sunk);
    EXPECT_FALSE(dropper->IsOnLaunchLine(IntVector3D(0, 4, 4), kWestWall));
    EXPECT_TRUE(dropper->IsOnLaunchLine(IntVector3D(0, 4, 3), kWestWall));
}

// While the dropper is dragged the splat is judged where it lay at the
// start; a splat on a ceiling counts where its gel would land, on the floor.
TEST_F(PaintPair, WhileTheDropperIsDraggedACeilingSplatCountsOnTheFloorBelow)
{
    auto* dropper = AddPair(IntVector3D(0, 4, 5), kWestWall, IntVector3D(5, 4, kTopZ), kCeiling);
    ASSERT_NE(dropper, nullptr);
    EXPECT_FALSE(dropper->IsOnLaunchLine(IntVector3D(0, 4, 5), kWestWall)) << "the splat is above";
    // Nothing has moved between the two checks. Starting the drag is what changes the answer,
    // because the splat is now taken to lie on the floor under its ceiling voxel.
    dropper->OnDragStart();
    g_InteractionState = INTERACTION_ITEM_DRAG;
    EXPECT_TRUE(dropper->IsOnLaunchLine(IntVector3D(0, 4, 5), kWestWall));
    IntVector3D voxel, normal;
    // The target must name the same floor voxel that the line was judged by, or the dropper would
    // accept a wall and then send the splat elsewhere.
    dropper->ComputeSplatTarget(voxel, normal, true);
    EXPECT_EQ(voxel, IntVector3D(5, 4, 0));
    EXPECT_EQ(normal, kFloor);
}

TEST_F(PaintPair, ErrorBitsZeroAndThreeMarkMisplacedPairs)
{
    struct Case
    {
        const char* name;
        IntVector3D dropperVoxel, dropperUp, splatVoxel, splatUp;
        bool enabled;
        int dropperErrors, splatErrors;
    };
    // The error constants are bit numbers, so each is shifted into a mask before it is compared
    // with the flags.
    constexpr int kPlacement = 1 << ITEM_ERROR_INVALID_POSITION;
    constexpr int kAlignment = 1 << ITEM_ERROR_NOT_ALIGNED;
    // A floor splat is not blamed when a wall dropper stands off its line, but a wall splat shares
    // the alignment error with its dropper. A placement error belongs to the half that is badly
    // placed, and a disabled dropper clears the alignment error on both.
    const Case cases[] = {
        {"ceiling over floor", {4, 4, kTopZ}, kCeiling, {4, 4, 0}, kFloor, true, 0, 0},
        {"wall on its line", {0, 4, 5}, kWestWall, {5, 4, 0}, kFloor, true, 0, 0},
        {"wall off its line", {0, 2, 5}, kWestWall, {5, 4, 0}, kFloor, true, kAlignment, 0},
        {"ceiling over a wall splat", {4, 4, kTopZ}, kCeiling, {0, 4, 2}, kWestWall, true, kAlignment, kAlignment},
        {"wall over a wall splat in line", {9, 4, 5}, kEastWall, {0, 4, 2}, kWestWall, true, 0, 0},
        {"wall level with a wall splat", {9, 4, 2}, kEastWall, {0, 4, 2}, kWestWall, true, kAlignment, kAlignment},
        {"disabled, level with a wall splat", {9, 4, 2}, kEastWall, {0, 4, 2}, kWestWall, false, 0, 0},
        {"standing on the floor", {4, 4, 0}, kFloor, {4, 4, kTopZ}, kCeiling, true, kPlacement, 0},
        {"splat in a solid voxel", {4, 4, kTopZ}, kCeiling, {4, 4, -1}, kFloor, true, 0, kPlacement},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty world, and the definitions are read again before the pair
        // is made.
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        CItemPaintDropper* dropper = AddPair(c.dropperVoxel, c.dropperUp, c.splatVoxel, c.splatUp, c.enabled);
        ASSERT_NE(dropper, nullptr) << c.name;
        RefreshItems();
        // Only the two bits under test are compared, so any other error on the pair does not
        // disturb the result.
        EXPECT_EQ(dropper->GetErrorFlags() & (kPlacement | kAlignment), c.dropperErrors) << c.name;
        EXPECT_EQ(dropper->GetSplat()->GetErrorFlags() & (kPlacement | kAlignment), c.splatErrors) << c.name;
    }
}

// Undo moves the dropper back without telling its splat.
TEST_F(PaintPair, AfterAnUndoAWallSplatJudgesItsLineFromWhereTheDropperStands)
{
    // Both stand at y 4, with the dropper three voxels higher than the splat, so the pair starts
    // in line.
    auto* dropper = AddPair(IntVector3D(9, 4, 5), kEastWall, IntVector3D(0, 4, 2), kWestWall);
    ASSERT_NE(dropper, nullptr);
    CItemPaintSplat* splat = dropper->GetSplat();
    RefreshItems();
    ASSERT_FALSE(splat->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    // The undo below must take back the drag, so nothing older may be left in the history.
    History().Clear();
    // Two voxels to the side in y, which puts the splat out of the dropper's line.
    Drag(dropper, {{IntVector3D(9, 2, 5), kEastWall}});
    RefreshItems();
    EXPECT_TRUE(splat->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    History().Undo();
    // The refresh makes the splat look again at where the dropper is. If it kept a remembered
    // position from the drag, the error would still be set here.
    RefreshItems();
    EXPECT_FALSE(splat->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    EXPECT_FALSE(dropper->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
}

// ---- The launch -------------------------------------------------------------------------------

// From 48 units out of the wall at (0, 576, 448) the blob falls 448 units
// in sqrt(2 * 448 / 600) = 1.2220 s and must cover 656 units across.
TEST_F(PaintPair, AWallDropperLaunchesLevelJustFastEnoughToLandOnItsSplat)
{
    auto* dropper = AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    RefreshItems();
    // The splat's centre is at x 5.5 * 128 = 704, less 48 for the launch point gives 656, and 656
    // / 1.2220 is about 536.8 units a second.
    EXPECT_NEAR(dropper->GetLaunchSpeed(), 536.82f, 0.01f);
    EXPECT_NEAR(dropper->GetFlightTime(), 1.22202f, 0.0001f);

    // Moving the splat recomputes at once; moving the dropper on the next ask.
    CMoveObject* move = new CMoveObject(dropper->GetSplat(), true);
    move->SetEndState(IntVector3D(3, 4, 0), QVector3D(), AnglesOn(kFloor));
    History().RecordAction(move);
    // The height has not changed, so the fall takes as long as before. Across, it is now 3.5 * 128
    // - 48 = 400 units, and 400 / 1.2220 is about 327.3.
    EXPECT_NEAR(dropper->GetFlightTime(), 1.22202f, 0.0001f);
    EXPECT_NEAR(dropper->GetLaunchSpeed(), 327.33f, 0.01f);
    move = new CMoveObject(dropper, true);
    move->SetEndState(IntVector3D(0, 4, 1), QVector3D(), dropper->GetAngles());
    History().RecordAction(move);
    // 400 units across while falling 192 units in 0.8 s.
    EXPECT_NEAR(dropper->GetLaunchSpeed(), 500.0f, 0.01f);
}

TEST_F(PaintPair, ACeilingDropperPoursStraightDown)
{
    auto* dropper = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    EXPECT_EQ(dropper->GetLaunchSpeed(), 0.0f);
    // The ceiling is 8 voxels of 128 units up and the launch starts 48 below it. That leaves a
    // fall of 976 units, which takes about 1.80 s.
    EXPECT_NEAR(dropper->GetFlightTime(), std::sqrt(2.0f * (8 * 128 - 48) / 600.0f), 0.0001f);
}

// With blocking errors, or with the splat not below the launch point, there
// is no flight: the launch keeps the values it had, and a bomb's catapult
// speed is 0, never infinite or no number.
TEST_F(PaintPair, WithoutAFallTheLaunchKeepsItsLastValues)
{
    auto* dropper = AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    // The refresh brings the errors up to date while the pair is well placed, so the two values
    // read next come from a real launch and can serve as the ones to keep.
    RefreshItems();
    const float speed = dropper->GetLaunchSpeed();
    const float flightTime = dropper->GetFlightTime();

    // Level: the splat moved onto the opposite wall at the launch height.
    CItemPaintSplat* splat = dropper->GetSplat();
    // The splat's centre is now at 3.5 * 128 = 448, the launch height, so there is no drop to take
    // a time from. The launch is computed by hand after each change to see what it does with such
    // a pair.
    splat->OrientToSurface(IntVector3D(9, 4, 3), kEastWall);
    dropper->ComputeLaunchParameters();
    EXPECT_EQ(dropper->GetLaunchSpeed(), speed);
    EXPECT_EQ(dropper->GetFlightTime(), flightTime);
    EXPECT_EQ(dropper->ComputeBombCatapultSpeed(), 0.0f);

    // Above.
    splat->OrientToSurface(IntVector3D(9, 4, 6), kEastWall);
    dropper->ComputeLaunchParameters();
    EXPECT_EQ(dropper->GetLaunchSpeed(), speed);
    EXPECT_EQ(dropper->ComputeBombCatapultSpeed(), 0.0f);

    // A blocking error: the flight time falls back to a second.
    splat->OrientToSurface(IntVector3D(5, 4, 0), kFloor);
    dropper->SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, true);
    dropper->ComputeLaunchParameters();
    EXPECT_EQ(dropper->GetLaunchSpeed(), speed);
    EXPECT_EQ(dropper->GetFlightTime(), 1.0f);
}

// ---- Shared properties --------------------------------------------------------------------------

TEST_F(PaintPair, PaintSettingsPassBetweenThePairEitherWay)
{
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CItemPaintDropper* dropper = splat->GetDropper();
    struct Case
    {
        int property;
        const char* value;
        bool fromSplat;
    };
    // Each property is set from the dropper first and then from the splat with another value, so a
    // value left over from the first pass cannot satisfy the second. The last row disables the
    // dropper from the splat's side, and the checks after the loop rely on that.
    const Case cases[] = {
        {ITEM_PROPERTY_PAINT_TYPE, "1", false},           {ITEM_PROPERTY_PAINT_TYPE, "2", true},
        {ITEM_PROPERTY_PAINT_FLOW_TYPE, "4", false},      {ITEM_PROPERTY_PAINT_FLOW_TYPE, "3", true},
        {ITEM_PROPERTY_ALLOW_STREAK_PAINT, "0", false},   {ITEM_PROPERTY_ALLOW_STREAK_PAINT, "1", true},
        {ITEM_PROPERTY_START_ENABLED, "0", false},        {ITEM_PROPERTY_START_ENABLED, "1", true},
        {ITEM_PROPERTY_DROPPER_ENABLED, "0", false},      {ITEM_PROPERTY_DROPPER_ENABLED, "1", true},
        {ITEM_PROPERTY_DROPPER_ENABLED, "0", true},
    };
    for (const Case& c : cases)
    {
        // The cast gives both branches one pointer type, since a splat and a dropper pointer have
        // no common type by themselves.
        SetProperty(c.fromSplat ? static_cast<CEditorItemBase*>(splat) : dropper, c.property, c.value);
        EXPECT_EQ(Property(dropper, c.property), c.value) << c.property;
        EXPECT_EQ(Property(splat, c.property), c.value) << c.property;
    }
    EXPECT_FALSE(dropper->IsEnabled());
    EXPECT_EQ(dropper->GetOccupiedVoxels().Count(), 0);
}

TEST_F(PaintPair, ButtonsDecideWhetherTheGelFlowsFromTheStartAndGoWhenTheDropperIsDisabled)
{
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CItemPaintDropper* dropper = splat->GetDropper();
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_START_ENABLED), "1") << "the pair's own link changes nothing";

    CEditorItemConnection* links[2] = {};
    // Both links are kept because they are removed one at a time further down.
    for (int i = 0; i < 2; ++i)
    {
        CEditorItemBase* button =
            Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(1 + i, 1, 0), IntVector3D());
        ASSERT_NE(button, nullptr);
        links[i] = Factory().CreateConnection(button, dropper, CONNECTION_STANDARD, false, true);
        // The connection is created first and then recorded as placed. The same action with false
        // records its removal.
        History().RecordAction(new CPlaceConnection(links[i], true));
        History().FlushBatches();
        // The first button turns the start setting off and the second must leave it off. The
        // splat's copy has to follow each time.
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_START_ENABLED), "0") << i;
        EXPECT_EQ(Property(splat, ITEM_PROPERTY_START_ENABLED), "0") << i;
    }
    History().RecordAction(new CPlaceConnection(links[0], false));
    History().FlushBatches();
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_START_ENABLED), "0") << "one button is left";
    History().RecordAction(new CPlaceConnection(links[1], false));
    History().FlushBatches();
    // With the last button gone the gel flows from the start again. The change belongs to the same
    // step as the removal, so one undo and one redo move the link and the setting together.
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_START_ENABLED), "1");
    History().Undo();
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_START_ENABLED), "0");
    History().Redo();

    // Disabling takes the buttons' links; undo brings them back, and redo
    // takes them again.
    History().Undo();
    // A precondition for the rest: one button is linked again, so there is a link for the
    // disabling to take.
    ASSERT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 1);
    // The setting is changed on the splat although the button is linked to the dropper, so the
    // links must go whichever half is edited.
    SetProperty(splat, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 0);
    History().Undo();
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 1);
    EXPECT_TRUE(dropper->IsEnabled());
    History().Redo();
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 0);
    EXPECT_FALSE(dropper->IsEnabled());
}

// Destroying items for good (a chamber being cleared, a half pair dropped
// after loading) takes their links along without a step for the history.
TEST_F(PaintPair, AButtonDestroyedForGoodLeavesNothingToUndo)
{
    CItemPaintSplat* splat = PlaceSplat(IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(splat, nullptr);
    CEditorItemBase* button =
        Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(1, 1, 0), IntVector3D());
    ASSERT_NE(button, nullptr);
    // The link is made without a recorded action, and the history is then emptied, so any step
    // counted at the end can only come from the deletion.
    Factory().CreateConnection(button, splat->GetDropper(), CONNECTION_STANDARD, false, true);
    History().FlushBatches();
    History().Clear();
    EXPECT_TRUE(Factory().DeleteItem(button, true));
    History().FlushBatches();
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// ---- Undo, redo and the chamber file ----------------------------------------------------------

std::string DescribeItem(CEditorItemBase* item)
{
    // Two snapshots are compared as text, so all that an edit can change about an item goes in
    // here. No id or address is included, which lets items read back from a chamber file match the
    // ones that were written.
    std::string text = std::string(item->GetTypeName().Text()) + " at " +
                       IntVector3DToText(item->GetVoxelPosition()).Text() + " " +
                       IntVector3DToText(item->GetAngles()).Text();
    // A property that the item has no value for is left out, so gaining or losing one shows as a
    // difference too.
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
        if (const CUtlText* value = item->GetPropertyMap().Find(property))
            text += " p" + std::to_string(property) + "=" + value->Text();
    for (int i = 0; i < item->GetOutputConnections().Count(); ++i)
    {
        const CEditorItemConnection* link = item->GetOutputConnections()[i];
        // The receiver is named by its voxel, because a pointer would not compare across a round
        // trip.
        text += " link" + std::to_string(link->GetType()) + " to " +
                IntVector3DToText(link->GetReceiver()->GetVoxelPosition()).Text();
    }
    text += " errors " + std::to_string(item->GetErrorFlags());
    if (const auto* dropper = dynamic_cast<const CItemPaintDropper*>(item))
        text += dropper->IsEnabled() ? " enabled" : " disabled";
    return text;
}

std::vector<std::string> Snapshot()
{
    // The error flags are part of the text, so they are brought up to date before any item is
    // described.
    RefreshItems();
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        items.push_back(DescribeItem(Factory().GetItem(i)));
    // Undone deletions bring items back at the end of the list.
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(PaintPair, UndoAndRedoOfAScriptedEditRestoreThePair)
{
    // The steps share this variable by reference: the first one sets it and the others need it, so
    // they can only run in this order. The dropper is fetched from the splat within each step.
    CItemPaintSplat* splat = nullptr;
    const std::vector<std::function<void()>> steps = {
        [&] { splat = PlaceSplat(IntVector3D(5, 4, 0), kFloor); },
        [&] { Drag(splat->GetDropper(), {{IntVector3D(2, 4, kTopZ), kCeiling}, {IntVector3D(0, 4, 3), kWestWall}}); },
        [&] { Drag(splat->GetDropper(), {{IntVector3D(0, 4, 4), kWestWall}, {IntVector3D(0, 4, 2), kWestWall}}); },
        [&] { Drag(splat->GetDropper(), {{IntVector3D(0, 2, 2), kWestWall}}); },
        [&] { SetProperty(splat, ITEM_PROPERTY_DROPPER_ENABLED, "0"); },
        [&] { SetProperty(splat, ITEM_PROPERTY_DROPPER_ENABLED, "1"); },
        [&] { SetProperty(splat->GetDropper(), ITEM_PROPERTY_PAINT_TYPE, "1"); },
        [&] {
            // With false the action records a deletion. Only the splat is named, and the dropper
            // has to go with it in the same step.
            History().RecordAction(new CAddObject(false, splat));
            History().FlushBatches();
        },
    };
    const std::vector<std::vector<std::string>> history =
        ExpectScriptUndoesAndRedoes(steps, std::function<std::vector<std::string>()>(Snapshot));
    // The list starts with the state before any step, so entry n is the state after step n. Entry
    // 3 has the dropper in line at y 4 and entry 4 has it moved to y 2.
    ASSERT_EQ(history.size(), steps.size() + 1);
    EXPECT_EQ(history[1].size(), 2u);
    EXPECT_NE(history[4], history[3]) << "off its line the dropper is in error";
    EXPECT_EQ(history.back().size(), 0u) << "deleting the splat took the dropper";
}

using PaintChamberFile = ChamberRoundTripTest<PaintPair>;

TEST_F(PaintChamberFile, PairsReadBackLinkedWithTheirEnabledState)
{
    ASSERT_NE(AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor), nullptr);
    // The second pair is level and disabled, so the enabled state has to survive the file: read
    // back as enabled, it would show an error.
    ASSERT_NE(AddPair(IntVector3D(9, 2, 2), kEastWall, IntVector3D(0, 2, 2), kWestWall, false), nullptr);
    const std::vector<std::string> before = Snapshot();
    RoundTrip();
    EXPECT_EQ(Snapshot(), before);
    // The droppers are looked up by type after the round trip, not kept from before it.
    CUtlDynArray<CEditorItemBase*> droppers;
    Factory().CollectItemsOfType(CUtlText(kPaintDropperItemType), droppers);
    ASSERT_EQ(droppers.Count(), 2);
    for (int i = 0; i < droppers.Count(); ++i)
        EXPECT_NE(static_cast<CItemPaintDropper*>(droppers[i])->GetSplat(), nullptr);
}

}  // namespace
