// The cube and its dropper over the project's item definitions, driven
// through recorded actions as the viewport and the menus drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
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

// The undo history outlives a single call and is shared by the helpers below, so the tests that
// compare GetUndoCount clear it first.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kDown(0, 0, -1);
const IntVector3D kEast(1, 0, 0);
// The chamber is 10 x 10 x 8: a dropper hangs at z 7.
constexpr int kTopZ = 7;

// Values are compared as text, so a cube type reads "3" and a switch reads "0" or "1".
std::string Property(const CEditorItemBase* item, int property)
{
    return item->GetPropertyValue(property).Text();
}

// Flushing closes the batch, so whatever is recorded next starts a new undo step. Actions that
// belong in one step go to RecordAction directly, with a single flush after the last of them. The
// action is handed over to the manager and not deleted here.
void Record(IEditorAction* action)
{
    Manager().RecordAction(action);
    Manager().FlushBatches();
}

// The viewport's drag of an item onto a face, as one undo step.
void DragTo(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& normal)
{
    // The order matters: the action is made while the item still stands at its old place, and
    // CaptureEnd is called once it stands at the new one. Made after the move, the action would
    // have no old place to return to.
    CMoveObject* move = new CMoveObject(item, true);
    item->PlaceOnSurface(voxel, normal);
    move->CaptureEnd();
    Record(move);
}

// Goes through the factory, which records the change so that Undo can take it back, and then
// closes the step. One call is therefore one undo step, including what the change does to the
// other half of a pair.
void SetProperty(CEditorItemBase* item, int property, const char* value)
{
    Factory().SetItemProperty(item, property, CUtlText(value));
    Manager().FlushBatches();
}

// The pointer is compared with the listed items before anything is read from it, so an item that
// has left the list counts as not live without being touched.
bool IsLive(const CEditorItemBase* item)
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (Factory().GetItem(i) == item)
            return !item->IsDeleted();
    return false;
}

// Gives each test a 10 x 10 x 8 chamber and the project's real item definitions, with helpers that
// record their edits the way the editor does. The tests thus check the pairing through undo steps
// and not just through direct calls.
class CubeDropper : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the ids are made fresh.
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        // The base fixture comes before the chamber and the definitions, which are set up on the
        // world it provides.
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        editorworld::ResetChamber(IntVector3D(10, 10, 8));
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        Factory().InitEditorSounds();
        // Cleared last, so that messages logged while the definitions were read do not carry over
        // into the test.
        keeltest::ClearLog();
    }

    // An item of that type from the palette, its addition recorded, dropped
    // where it was made: one undo step.
    static CEditorItemBase* AddFromPalette(const char* type, const IntVector3D& voxel, const IntVector3D& normal,
                                           int subType = 0)
    {
        CEditorItemBase* item =
            Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(CUtlText(type)), subType, voxel);
        // An EXPECT with an explicit return, because gtest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_NE(item, nullptr) << type;
        if (!item)
            return nullptr;
        // The flag true records an addition; the deletion tests pass false to the same action.
        // There is no flush yet, so the turn below joins this step.
        Manager().RecordAction(new CAddObject(true, item));
        // Made standing on the floor: turned onto the face it is dropped on.
        if (item->GetUpVector() != normal)
        {
            CMoveObject* move = new CMoveObject(item, true);
            item->PlaceOnSurface(voxel, normal);
            move->CaptureEnd();
            Manager().RecordAction(move);
        }
        // OnPlaced runs before the flush, so anything it records still belongs to the step of the
        // addition. One undo must take away the item together with its partner.
        item->OnPlaced();
        Manager().FlushBatches();
        return item;
    }

    // The sub type picks the cube type: kCubeTypeSphere reads back as property value "3". A
    // palette cube must come with a dropper, and this is checked here because the tests go on to
    // use GetDropper() directly.
    static CItemCube* AddCube(const IntVector3D& voxel, int cubeType = kCubeTypeWeighted)
    {
        auto* cube = dynamic_cast<CItemCube*>(AddFromPalette("ITEM_CUBE", voxel, kUp, cubeType));
        EXPECT_NE(cube, nullptr);
        EXPECT_NE(cube ? cube->GetDropper() : nullptr, nullptr);
        return cube;
    }

    // A floor button wired into the dropper, as a standard connection made in
    // the editor.
    static CEditorItemConnection* WireButtonTo(CItemCubeDropper* dropper)
    {
        CEditorItemBase* button =
            Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(1, 1, 0), IntVector3D());
        EXPECT_NE(button, nullptr);
        // Recorded without a flush, so the button and the link placed below form one undo step.
        // The scripted edit at the end counts on that.
        Manager().RecordAction(new CAddObject(true, button));
        CEditorItemConnection* link = Factory().CreateConnection(button, dropper, CONNECTION_STANDARD, false, true);
        Record(new CPlaceConnection(link, true));
        return link;
    }

    // The dropper's map text as the export driver brackets it.
    static std::string ExportDropper(CItemCubeDropper* dropper)
    {
        // The map wants some options inverted, so the properties differ between PrepareForExport
        // and FinishExport. Leaving out the second call would leave the dropper with its export
        // values.
        dropper->PrepareForExport();
        const std::string text =
            ExportBothWays([&](CExportCounts& c, CUtlText* out) { dropper->ExportInstance(&c, out); });
        dropper->FinishExport();
        return text;
    }

    // Needs no bracket around a single cube. A cube that waits in its dropper gives an empty text,
    // because the dropper writes it.
    static std::string ExportCube(CItemCube* cube)
    {
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { cube->ExportInstance(&c, out); });
    }
};

// ---- Pairing --------------------------------------------------------------------------------

TEST_F(CubeDropper, APaletteCubeGetsAnEnabledDropperOnTheCeilingInTheSameUndoStep)
{
    // Drops whatever the set-up may have recorded, so that the undo count below covers the
    // addition alone.
    Manager().Clear();
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0), kCubeTypeSphere);
    CItemCubeDropper* dropper = cube->GetDropper();
    // The dropper takes the cube's x and y and the top layer: a cube at 4, 4, 0 gets a dropper at
    // 4, 4, 7.
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    EXPECT_EQ(dropper->GetUpVector(), kDown);
    EXPECT_EQ(dropper->GetCube(), cube);
    EXPECT_TRUE(cube->IsFullyFormed());
    EXPECT_TRUE(dropper->IsFullyFormed());
    EXPECT_TRUE(dropper->IsEnabled());
    EXPECT_TRUE(cube->IsInDropper());
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_CUBE_TYPE), "3");
    // The pair is held together by one connection that runs from the cube to the dropper, so the
    // cube is the sender and the dropper the receiver.
    ASSERT_EQ(cube->GetOutputConnections().Count(), 1);
    EXPECT_EQ(cube->GetOutputConnections()[0]->GetType(), CONNECTION_BOX_DROPPER);
    EXPECT_EQ(cube->GetOutputConnections()[0]->GetReceiver(), dropper);
    EXPECT_EQ(cube->GetHandleType(), HANDLE_NONE) << "a waiting cube cannot be turned";

    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    // Undoing an addition takes the items off the list but keeps the objects: the redo below
    // brings back the very same pointers.
    EXPECT_EQ(Factory().GetItemCount(), 0);
    Manager().Redo();
    EXPECT_EQ(Factory().GetItemCount(), 2);
    EXPECT_TRUE(IsLive(cube));
    EXPECT_TRUE(IsLive(dropper));
    EXPECT_TRUE(dropper->IsEnabled());
    EXPECT_TRUE(cube->IsInDropper());
}

// The dropper needs the voxel the cube was dropped on, z 7. With z 0 and 1 solid, the first free
// voxel above the ground is z 2, and the cube has to move there.
TEST_F(CubeDropper, ACubeDirectlyUnderTheCeilingMovesDownOntoTheSurfaceBelowTheDropper)
{
    editorworld::SetSolid(IntVector3D(4, 4, 0), true);
    editorworld::SetSolid(IntVector3D(4, 4, 1), true);
    CItemCube* cube = AddCube(IntVector3D(4, 4, kTopZ));
    EXPECT_EQ(cube->GetDropper()->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(4, 4, 2));
}

// A palette item is made standing on the floor and turned onto its face
// afterwards: the new dropper finds no room along its up vector at first,
// and its cube drops to the floor once the dropper follows the pointer.
TEST_F(CubeDropper, APaletteDropperGetsItsCubeOnTheFloorBelow)
{
    auto* dropper =
        dynamic_cast<CItemCubeDropper*>(AddFromPalette("ITEM_DROPPER_CUBE", IntVector3D(2, 3, kTopZ), kDown));
    ASSERT_NE(dropper, nullptr);
    CItemCube* cube = dropper->GetCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDropper(), dropper);
    // The drag shifts x from 2 to 5, and the cube must turn up at the new x on the floor. The item
    // count below shows that the cube was moved and no second one was made.
    DragTo(dropper, IntVector3D(5, 3, kTopZ), kDown);
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(5, 3, 0));
    EXPECT_TRUE(cube->IsInDropper());
    EXPECT_EQ(Factory().GetItemCount(), 2);
}

// Copies the cube once and the dropper once. Each copy must make a partner of its own instead of
// linking to the source's partner, and the state must reach both halves.
TEST_F(CubeDropper, CopiesOfEitherHalfBringTheirOwnPartnerWithTheSourcesState)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0), kCubeTypeReflector);
    // Switched off because a new pair respawns on its own: a copy that merely took the default
    // would not pass.
    SetProperty(cube->GetDropper(), ITEM_PROPERTY_AUTO_RESPAWN_CUBE, "0");

    auto* cubeCopy = dynamic_cast<CItemCube*>(Factory().CopyItem(cube));
    ASSERT_NE(cubeCopy, nullptr);
    ASSERT_NE(cubeCopy->GetDropper(), nullptr);
    // Two cubes must not share a dropper, so the copy's partner has to be a different object.
    EXPECT_NE(cubeCopy->GetDropper(), cube->GetDropper());
    EXPECT_EQ(Property(cubeCopy->GetDropper(), ITEM_PROPERTY_AUTO_RESPAWN_CUBE), "0");
    EXPECT_EQ(Property(cubeCopy, ITEM_PROPERTY_CUBE_TYPE), "2");
    EXPECT_TRUE(cubeCopy->IsInDropper());

    auto* dropperCopy = dynamic_cast<CItemCubeDropper*>(Factory().CopyItem(cube->GetDropper()));
    ASSERT_NE(dropperCopy, nullptr);
    ASSERT_NE(dropperCopy->GetCube(), nullptr);
    EXPECT_EQ(Property(dropperCopy->GetCube(), ITEM_PROPERTY_CUBE_TYPE), "2");
    // Three pairs of two: the source, the copy made from its cube and the copy made from its
    // dropper.
    EXPECT_EQ(Factory().GetItemCount(), 6);
}

// Whichever half is copied, the new cube waits in its dropper exactly when
// the copied dropper is switched on, so that the pair comes back from an
// undo and a redo of a later copy as it was.
TEST_F(CubeDropper, ACopiedPairWithItsDropperSwitchedOffStaysSoThroughCopiesUndoAndRedo)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    SetProperty(cube->GetDropper(), ITEM_PROPERTY_DROPPER_ENABLED, "0");
    ASSERT_FALSE(cube->IsInDropper());

    auto* dropperCopy = dynamic_cast<CItemCubeDropper*>(Factory().CopyItem(cube->GetDropper()));
    ASSERT_NE(dropperCopy, nullptr);
    // Closes the step of the first copy, so that the undo in the loop takes back the second copy
    // alone.
    Manager().FlushBatches();
    CItemCube* madeCube = dropperCopy->GetCube();
    ASSERT_NE(madeCube, nullptr);
    EXPECT_FALSE(dropperCopy->IsEnabled());
    EXPECT_EQ(Property(madeCube, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    EXPECT_FALSE(madeCube->IsInDropper()) << "the cube made for the copied dropper stands free";

    // Copies the cube that was itself made for a copied dropper, so a wrong state in the first
    // copy would be passed on here.
    auto* cubeCopy = dynamic_cast<CItemCube*>(Factory().CopyItem(madeCube));
    ASSERT_NE(cubeCopy, nullptr);
    Manager().FlushBatches();
    CItemCubeDropper* copiedDropper = cubeCopy->GetDropper();
    ASSERT_NE(copiedDropper, nullptr);
    // The second round starts from the state a redo left behind, which shows that redoing does not
    // change what the next undo and redo work on.
    for (int round = 0; round < 2; ++round)
    {
        Manager().Undo();
        EXPECT_FALSE(IsLive(cubeCopy));
        EXPECT_FALSE(IsLive(copiedDropper));
        Manager().Redo();
        EXPECT_TRUE(IsLive(cubeCopy));
        EXPECT_FALSE(cubeCopy->IsInDropper());
        EXPECT_FALSE(copiedDropper->IsEnabled()) << "round " << round;
        EXPECT_EQ(Property(copiedDropper, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    }
}

// Sets the same properties now on the cube and now on the dropper and reads the other half each
// time. A change that is passed on in just one direction fails.
TEST_F(CubeDropper, TheSharedPropertiesFollowFromEitherHalf)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    SetProperty(cube, ITEM_PROPERTY_CUBE_TYPE, "1");
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_CUBE_TYPE), "1");
    SetProperty(dropper, ITEM_PROPERTY_CUBE_TYPE, "2");
    EXPECT_EQ(Property(cube, ITEM_PROPERTY_CUBE_TYPE), "2");
    // The sub type follows the property, even though the change was made on the dropper.
    EXPECT_EQ(cube->GetSubType(), 2);
    SetProperty(dropper, ITEM_PROPERTY_AUTO_DROP_CUBE, "0");
    EXPECT_EQ(Property(cube, ITEM_PROPERTY_AUTO_DROP_CUBE), "0");
    // Switching off from the cube's side has the full effect: the dropper is disabled and the cube
    // stops waiting, as if the dropper had been changed.
    SetProperty(cube, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    EXPECT_FALSE(dropper->IsEnabled());
    EXPECT_FALSE(cube->IsInDropper());
    // The handle depends on two things, the type and the state. The cube is a free reflector by
    // now, type 2; back at type 0 it loses the handle although it is still free.
    EXPECT_EQ(cube->GetHandleType(), HANDLE_36_DIRECTIONS) << "a free reflector turns";
    SetProperty(cube, ITEM_PROPERTY_CUBE_TYPE, "0");
    EXPECT_EQ(cube->GetHandleType(), HANDLE_NONE);
}

TEST_F(CubeDropper, TheWaitingCubeMapsItsIdleAndMenuAnimationsToItsFallingPose)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    // The idle and the two menu animations change with the state, while falling to the ground and
    // disappearing stay as they are in both columns.
    const std::vector<std::tuple<int, int, int>> cases = {
        // animation, in the dropper, standing free
        {ANIM_IDLE, ANIM_FALLING_IDLE, ANIM_IDLE},
        {ANIM_EDITING_ACTIVATE, ANIM_FALLING_EDITING_ACTIVATE, ANIM_EDITING_ACTIVATE},
        {ANIM_EDITING_DEACTIVATE, ANIM_FALLING_EDITING_DEACTIVATE, ANIM_EDITING_DEACTIVATE},
        {ANIM_FALLING_TO_GROUND, ANIM_FALLING_TO_GROUND, ANIM_FALLING_TO_GROUND},
        {ANIM_DISAPPEAR, ANIM_DISAPPEAR, ANIM_DISAPPEAR},
    };
    for (const auto& [animation, inDropper, free] : cases)
        EXPECT_EQ(cube->MapAnimation(animation), inDropper) << animation;
    // The same table is run again on the same cube, so the mapping must depend on the current
    // state and not on how the cube was made.
    SetProperty(cube, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    for (const auto& [animation, inDropper, free] : cases)
        EXPECT_EQ(cube->MapAnimation(animation), free) << animation;
}

TEST_F(CubeDropper, LeavingAndEnteringTheDropperQueueTheFallAndTheRise)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    // Gives a sequence only when exactly one animation is queued and -1 otherwise, so an extra
    // entry fails the comparison as well as a wrong one.
    const auto queued = [&] {
        const CUtlDynArray<AnimationEntry_t>& queue = cube->GetAnimationQueue();
        return queue.Count() == 1 ? queue[0].sequence : -1;
    };
    cube->PlayAnimation(ANIM_IDLE);
    // From the idle pose the cube leaves the dropper with the plain fall. Entering it again from
    // the menu pose below takes the editing version of the rise.
    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    EXPECT_EQ(queued(), cube->GetAnimationSequence(ANIM_FALLING_TO_GROUND));
    // With the item menu open the cube keeps its menu pose.
    cube->PlayAnimation(ANIM_EDITING_ACTIVATE);
    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "1");
    EXPECT_EQ(queued(), cube->GetAnimationSequence(ANIM_GROUND_TO_FALLING_EDITING));
}

// ---- Enabled and disabled -------------------------------------------------------------------

TEST_F(CubeDropper, DisablingTheDropperFreesTheCubeAndHidesTheDropperOnceItHasVanished)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0), kCubeTypeReflector);
    CItemCubeDropper* dropper = cube->GetDropper();
    // The link is there to be lost: disabling removes the dropper's standard inputs, and the undo
    // at the end must bring this one back.
    WireButtonTo(dropper);
    // The occupied voxels are worked out again on request, so both looks at them, here and after
    // the change, follow a refresh.
    cube->RefreshOccupiedVoxels();
    ASSERT_GT(cube->GetOccupiedVoxels().Count(), 0);
    // A waiting cube still lists its voxels but collides with nothing. Once it is free, the same
    // voxel collides as physics.
    EXPECT_EQ(cube->GetOccupiedVoxels()[0].collideType, COLLIDE_NOTHING);
    EXPECT_EQ(ExportCube(cube), "") << "the dropper writes a waiting cube";

    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    // Asserted, because back() on an empty vector is undefined.
    ASSERT_FALSE(editorworld::SoundsPlayed().empty());
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.DropperDisabled");
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 0);
    EXPECT_FALSE(cube->IsInDropper());
    EXPECT_TRUE(dropper->IsVisible()) << "until the disappear animation ends";
    EXPECT_EQ(ExportDropper(dropper), "");
    EXPECT_EQ(ValueOf(ExportCube(cube), "file"), "instances/cellwright/cube_reflector.kmx");
    cube->RefreshOccupiedVoxels();
    EXPECT_EQ(cube->GetOccupiedVoxels()[0].collideType, COLLIDE_PHYSICS);
    EXPECT_EQ(cube->GetOccupiedVoxels()[0].collideAgainst, COLLIDE_PHYSICS);

    // Twelve frames of 0.1 add up to 1.2, enough for the disappear animation to end. The dropper
    // is hidden at that end and not when the property changes.
    g_flEditorFrameDelta = 0.1;
    for (int frame = 0; frame < 12; ++frame)
        dropper->AdvanceAnimations();
    EXPECT_FALSE(dropper->IsVisible());

    // A single undo reverses the property, the lost link, the waiting state and the visibility, so
    // all of these belong to the one step that disabled the dropper.
    Manager().Undo();
    EXPECT_TRUE(dropper->IsEnabled());
    EXPECT_TRUE(dropper->IsVisible());
    EXPECT_TRUE(cube->IsInDropper());
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 1);
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.DropperEnabled");
}

// Switches the dropper on again while its disappear animation is still running. The end of that
// animation hides the dropper, so it must not be reached any more.
TEST_F(CubeDropper, EnablingAgainWhileTheDropperVanishesKeepsItVisible)
{
    CItemCubeDropper* dropper = AddCube(IntVector3D(4, 4, 0))->GetDropper();
    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    g_flEditorFrameDelta = 0.1;
    // One frame of 0.1 starts the animation without ending it.
    dropper->AdvanceAnimations();
    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "1");
    // The handler of the running animation must be gone and the queue empty; either one left over
    // could still hide the dropper later.
    EXPECT_EQ(dropper->GetCurrentAnimationEntry().handler, nullptr);
    EXPECT_TRUE(dropper->GetAnimationQueue().IsEmpty());
    // The same twelve frames that hide a disabled dropper in the test above.
    for (int frame = 0; frame < 12; ++frame)
        dropper->AdvanceAnimations();
    EXPECT_TRUE(dropper->IsVisible());
}

TEST_F(CubeDropper, ADisabledDropperTakesNoRoomShowsNoErrorAndOffersNoPoints)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    // Both counts start above zero, so the zeros after disabling come from the change and not from
    // an item that had none.
    ASSERT_GT(dropper->GetConnectionPointCount(), 0);
    ASSERT_GT(dropper->GetOccupiedVoxels().Count(), 0);
    // A second pair hangs at the same place: the two droppers clash.
    CItemCube* other = AddCube(IntVector3D(4, 4, 0));
    // The factory is updated before the errors are worked out, here and after the change below, so
    // that the collision check sees the items as they now stand.
    Factory().Update();
    other->GetDropper()->UpdateErrorState();
    EXPECT_TRUE(other->GetDropper()->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    SetProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    dropper->BuildConnectionPoints();
    EXPECT_EQ(dropper->GetConnectionPoints().Count(), 0);
    EXPECT_EQ(dropper->GetConnectionPointCount(), 0);
    EXPECT_EQ(dropper->GetOccupiedVoxels().Count(), 0);
    // The other dropper has not moved. Its error goes away because the disabled one no longer
    // takes up the voxel they share.
    Factory().Update();
    other->GetDropper()->UpdateErrorState();
    EXPECT_FALSE(other->GetDropper()->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    EXPECT_FALSE(Factory().TestItemCollision(dropper));
    // Both flags are set by hand to show that the update clears errors already present on a
    // disabled dropper, instead of merely not adding new ones.
    dropper->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    dropper->SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
    dropper->UpdateErrorState();
    EXPECT_EQ(dropper->GetErrorFlags(), 0);
}

// The warning depends on three things: an input is enough by itself, and without one the dropper
// must both drop and respawn on its own.
TEST_F(CubeDropper, ADropperWithoutInputThatDoesNotDropAndRespawnOnItsOwnWarnsUnpowered)
{
    struct Case
    {
        const char* autoDrop;
        const char* autoRespawn;
        bool wired;
        bool warned;
    };
    // The first row needs no input because both options are on. The next three lack at least one
    // option and warn. The last has both off but is wired, so it does not.
    const Case cases[] = {
        {"1", "1", false, false}, {"0", "1", false, true}, {"1", "0", false, true},
        {"0", "0", false, true},  {"0", "0", true, false},
    };
    for (const Case& c : cases)
    {
        CItemCubeDropper* dropper = AddCube(IntVector3D(5, 5, 0))->GetDropper();
        dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, CUtlText(c.autoDrop), false);
        dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, CUtlText(c.autoRespawn), false);
        if (c.wired)
            WireButtonTo(dropper);
        dropper->UpdateUnpoweredError();
        EXPECT_EQ(dropper->HasErrorFlag(ITEM_ERROR_UNPOWERED), c.warned) << c.autoDrop << c.autoRespawn << c.wired;
        // Holds in the rows that warn too: being unpowered is a warning and does not block.
        EXPECT_TRUE(dropper->HasNoBlockingErrors());
    }
}

// ---- Export ---------------------------------------------------------------------------------

TEST_F(CubeDropper, TheDropperWritesTheCubeTypeAndTheInvertedDropOptions)
{
    struct Case
    {
        const char* cubeType;
        const char* exported;
        const char* fallStraightDown;
    };
    // Types 0 and 3 are written as they are. Type 4 becomes 6 and is the one that does not fall
    // straight down. 7 and -2 lie outside the known types 0 to 4 and are written as 0.
    const Case cases[] = {
        {"0", "0", "1"}, {"3", "3", "1"}, {"4", "6", "0"}, {"7", "0", "1"}, {"-2", "0", "1"},
    };
    CItemCubeDropper* dropper = AddCube(IntVector3D(4, 4, 0))->GetDropper();
    // The two options get opposite values, so an export that mixes them up fails: drop on gives
    // disable_autodrop 0, and respawn off gives disable_autorespawn 1.
    dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, CUtlText("1"), false);
    dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, CUtlText("0"), false);
    for (const Case& c : cases)
    {
        dropper->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, CUtlText(c.cubeType), false);
        const std::string text = ExportDropper(dropper);
        // The closing quote is part of the search, so a longer number that begins with the same
        // digit does not match.
        EXPECT_NE(text.find("\"$cube_type " + std::string(c.exported) + "\""), std::string::npos) << c.cubeType;
        EXPECT_NE(text.find("\"$item_fall_straight_down " + std::string(c.fallStraightDown) + "\""),
                  std::string::npos)
            << c.cubeType;
        EXPECT_NE(text.find("\"$disable_autodrop 0\""), std::string::npos);
        EXPECT_NE(text.find("\"$disable_autorespawn 1\""), std::string::npos);
        // After the export the property holds its own text again, even "7" or "-2", which were
        // written as 0. The mapped value must not find its way back into the item.
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_CUBE_TYPE), c.cubeType);
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_AUTO_DROP_CUBE), "1");
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_AUTO_RESPAWN_CUBE), "0");
    }
    // A drop option that is neither "0" nor "1" reads "0" after an export.
    dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, CUtlText("2"), false);
    ExportDropper(dropper);
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_AUTO_DROP_CUBE), "0");
}

TEST_F(CubeDropper, AFreeCubeWritesTheInstanceOfItsType)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    SetProperty(cube, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    // The index is the cube type, so the order of the names matters. Type 4 picks the turret
    // variant here, while a dropper writes the same type as 6.
    const char* const files[] = {"cube.kmx", "cube_companion.kmx", "cube_reflector.kmx", "cube_sphere.kmx",
                                 "cube_turret_variant.kmx"};
    for (int type = 0; type < 5; ++type)
    {
        cube->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, CUtlText(std::to_string(type).c_str()), true);
        EXPECT_EQ(ValueOf(ExportCube(cube), "file"), std::string("instances/cellwright/") + files[type]);
    }
}

// Checked once by hand, then pinned: a free companion cube (its own instance
// 1, the link to its hidden dropper writing no output) and an enabled dropper
// dropping a turret-variant cube (cube type 6 in the map, falling sideways,
// drop and respawn on their own: both "disable" switches 0).
TEST_F(CubeDropper, AFreeCubeAndAnEnabledDropperMatchTheirPinnedText)
{
    CItemCube* free = AddCube(IntVector3D(2, 3, 0), kCubeTypeCompanion);
    SetProperty(free, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    CItemCube* waiting = AddCube(IntVector3D(6, 5, 0));
    // Set on the cube, yet it is the dropper that writes it, so the pinned text also depends on
    // the property reaching the other half.
    SetProperty(waiting, ITEM_PROPERTY_CUBE_TYPE, "4");
    // The items share one set of export counts and are written in this order. Swapping them would
    // change the text that the fixture pins.
    std::vector<CEditorItemBase*> items = {free, free->GetDropper(), waiting, waiting->GetDropper()};
    // Each item is prepared before the first is written and finished after the last, so no item is
    // written while another still holds its editing values.
    for (CEditorItemBase* item : items)
        item->PrepareForExport();
    const std::string text = ExportBothWays([&](CExportCounts& c, CUtlText* out) {
        for (CEditorItemBase* item : items)
            item->ExportInstance(&c, out);
    });
    for (CEditorItemBase* item : items)
        item->FinishExport();
    EXPECT_EQ(text, ReadFixtureFile("items/cube_dropper_export.kmx"));
}

// ---- Deleting -------------------------------------------------------------------------------

TEST_F(CubeDropper, DeletingAnEnabledDropperOnlyDisablesItAndUndoBringsBackItsConnections)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    WireButtonTo(dropper);
    // Leaves the deletion as the one step in the history, which the undo count below relies on.
    Manager().Clear();

    // Recorded exactly like a real deletion. The action itself turns it into a disabling because
    // the dropper is still enabled.
    Record(new CAddObject(false, dropper));
    EXPECT_TRUE(IsLive(dropper));
    EXPECT_EQ(Property(dropper, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    EXPECT_FALSE(dropper->IsEnabled());
    EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 0);
    EXPECT_FALSE(cube->IsInDropper());
    EXPECT_EQ(Manager().GetUndoCount(), 1);

    // Undo must switch the dropper on and bring back the button's link; redo must disable it again
    // rather than delete it. The second round repeats this on the state the first one left.
    for (int round = 0; round < 2; ++round)
    {
        Manager().Undo();
        EXPECT_TRUE(IsLive(dropper));
        EXPECT_TRUE(dropper->IsEnabled());
        EXPECT_EQ(Property(dropper, ITEM_PROPERTY_DROPPER_ENABLED), "1");
        EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 1);
        EXPECT_TRUE(cube->IsInDropper());
        Manager().Redo();
        EXPECT_TRUE(IsLive(dropper)) << "a redo disables the dropper again and keeps it";
        EXPECT_FALSE(dropper->IsEnabled());
        EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 0);
    }

    // Disabled, the dropper goes for real.
    Record(new CAddObject(false, dropper));
    // The last redo left the dropper disabled, so the same action now takes it out of the chamber,
    // and undo brings it back.
    EXPECT_FALSE(IsLive(dropper));
    Manager().Undo();
    EXPECT_TRUE(IsLive(dropper));
}

TEST_F(CubeDropper, DeletingTheCubeRemovesBothAndUndoRestoresBoth)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    WireButtonTo(dropper);
    Manager().Clear();

    // The enabled dropper goes along with its cube, unlike in the test above, where deleting the
    // dropper itself just disabled it.
    Record(new CAddObject(false, cube));
    EXPECT_FALSE(IsLive(cube));
    EXPECT_FALSE(IsLive(dropper));
    for (int round = 0; round < 2; ++round)
    {
        Manager().Undo();
        EXPECT_TRUE(IsLive(cube));
        EXPECT_TRUE(IsLive(dropper));
        EXPECT_TRUE(dropper->IsEnabled());
        EXPECT_TRUE(cube->IsInDropper());
        // The link from the button belonged to the dropper and not to the deleted cube, yet it has
        // to come back in the same undo.
        EXPECT_EQ(dropper->CountInputsOfType(CONNECTION_STANDARD), 1);
        Manager().Redo();
        EXPECT_FALSE(IsLive(cube));
        EXPECT_FALSE(IsLive(dropper));
    }
    // The loop ends on a redo, with both halves deleted; this undo makes them live again for the
    // next part.
    Manager().Undo();
    // A cube restored from a free stand leaves its dropper disabled.
    SetProperty(cube, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    Record(new CAddObject(false, cube));
    Manager().Undo();
    EXPECT_TRUE(IsLive(dropper));
    // Restoring the cube must bring back the state from before the deletion and not switch the
    // dropper on.
    EXPECT_FALSE(dropper->IsEnabled());
}

// ---- Moving ---------------------------------------------------------------------------------

TEST_F(CubeDropper, EitherHalfCarriesTheOtherAlongItsLineAndUndoPutsBothBack)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    CItemCubeDropper* dropper = cube->GetDropper();
    // The three drags below are then the whole history, one undo step each.
    Manager().Clear();

    // The dropper follows in x and y and stays in the top layer: the cube at 2, 6, 0 puts it at 2,
    // 6, 7. Dragging the dropper below works the other way and leaves the cube upright on the
    // floor.
    DragTo(cube, IntVector3D(2, 6, 0), kUp);
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(2, 6, kTopZ));
    DragTo(dropper, IntVector3D(7, 1, kTopZ), kDown);
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(7, 1, 0));
    EXPECT_EQ(cube->GetUpVector(), kUp);
    // The cube lands on goo's surface under a dropper: the fall stops above it.
    g_VoxelTestChamber.CellAt(IntVector3D(5, 5, 0)).gooState = kGooFilled;
    DragTo(dropper, IntVector3D(5, 5, kTopZ), kDown);
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(5, 5, 1));

    // Takes back the drag over the goo, so both halves return to x 7, y 1. The two undos after it
    // take back the other drags and end at 4, 4, where the pair was added.
    Manager().Undo();
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(7, 1, kTopZ));
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(7, 1, 0));
    Manager().Undo();
    Manager().Undo();
    EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    // Redoes the first drag, the cube's own, and the dropper must come along again.
    Manager().Redo();
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(2, 6, kTopZ));
}

TEST_F(CubeDropper, ADroppersDragMakesCeilingsPickableFromBehindUntilItIsDropped)
{
    CItemCubeDropper* dropper = AddCube(IntVector3D(4, 4, 0))->GetDropper();
    IEditorViewServices* view = GetEditorViewServices();
    ASSERT_NE(view, nullptr);
    // A bit is set beforehand to show that starting a drag adds bit 5 to the mask instead of
    // replacing what is there.
    view->SetBackfacePickMask(1 << 2);
    dropper->OnDragStart();
    EXPECT_EQ(view->GetBackfacePickMask(), (1 << 2) | (1 << 5));
    EXPECT_TRUE(view->AreDragGuidesAllowed());
    dropper->SetPlaced(false);
    dropper->OnPlaced();
    // Dropping the item clears the whole mask, including bit 2 from before the drag; the earlier
    // value is not restored.
    EXPECT_EQ(view->GetBackfacePickMask(), 0);
}

TEST_F(CubeDropper, SeenFromAboveASelectedDropperOnlyMovesOntoCeilings)
{
    CItemCubeDropper* dropper = AddCube(IntVector3D(4, 4, 0))->GetDropper();
    editorworld::RenderCameraSpec camera;
    // The eye is at height 20, well above the chamber's 8 layers, and looks straight down.
    camera.eye = QVector3D(5, 5, 20);
    camera.forward = QVector3D(0, 0, -1);
    camera.up = QVector3D(0, 1, 0);
    editorworld::SetRenderCamera(camera);
    dropper->SetSelectionState(kItemSelected);
    // The floor face is refused and the dropper stays where it was. The ceiling face over the same
    // column is accepted below.
    dropper->OrientToSurface(IntVector3D(2, 2, 0), kUp);
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
    dropper->OrientToSurface(IntVector3D(2, 2, kTopZ), kDown);
    EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(2, 2, kTopZ));
}

// ---- Landing --------------------------------------------------------------------------------

TEST_F(CubeDropper, TheFallStopsAtTheTopOfTheFirstItemInTheWay)
{
    CItemCube* falling = AddCube(IntVector3D(4, 4, 0));
    // Refreshing the errors also works out where the cube lands, so each look at HasLanded follows
    // such a call. Landing means being stopped on the way from the dropper: a cube that reaches
    // its own place on the floor has not landed.
    falling->RefreshErrorState();
    EXPECT_FALSE(falling->HasLanded()) << "nothing in the way";

    // A free cube floating in the dropper's path fills its voxel.
    CItemCube* blocker = AddCube(IntVector3D(4, 4, 3));
    // The cube has to be free, since a waiting cube collides with nothing. This also disables the
    // blocker's own dropper, which hangs at the same place as the first one.
    SetProperty(blocker, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    Factory().Update();
    falling->RefreshErrorState();
    EXPECT_TRUE(falling->HasLanded());
    // The landing voxel is the blocker's own voxel, z 3, and not the free one above it. The level
    // is a separate value that goes with that voxel.
    EXPECT_EQ(falling->GetLandingVoxel(), IntVector3D(4, 4, 3));
    EXPECT_FLOAT_EQ(falling->GetLandingLevel(), 0.75f);
}

TEST_F(CubeDropper, APairOutOfLineFromAChamberFileNeverLands)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    // Apart by 3, 1 and 7: unit steps from the dropper never reach the cube.
    cube->GetDropper()->SetVoxelPosition(IntVector3D(1, 3, kTopZ));
    cube->RefreshErrorState();
    EXPECT_FALSE(cube->HasLanded());

    // A true diagonal is walked.
    CItemCube* blocker = AddCube(IntVector3D(2, 2, 5));
    SetProperty(blocker, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    Factory().Update();
    // The cube will be 4, 4 and -4 away, equal on each axis, so unit steps of 1, 1, -1 reach it.
    // They pass 1, 1, 6 and then 2, 2, 5, where the blocker stands.
    cube->GetDropper()->SetVoxelPosition(IntVector3D(0, 0, kTopZ));
    cube->SetVoxelPosition(IntVector3D(4, 4, 3));
    cube->RefreshErrorState();
    EXPECT_TRUE(cube->HasLanded());
    EXPECT_EQ(cube->GetLandingVoxel(), IntVector3D(2, 2, 5));
}

TEST_F(CubeDropper, ACubeSunkIntoSolidOrClashingWithAnotherItemIsMisplaced)
{
    CItemCube* cube = AddCube(IntVector3D(4, 4, 0));
    // Freed first, because a waiting cube collides with nothing and could not clash with the
    // second cube further down.
    SetProperty(cube, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    cube->UpdateErrorState();
    EXPECT_FALSE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    editorworld::SetSolid(IntVector3D(4, 4, 0), true);
    cube->UpdateErrorState();
    EXPECT_TRUE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    // Opened up again, so that the next position error can only come from the clash with the
    // second cube.
    editorworld::SetSolid(IntVector3D(4, 4, 0), false);

    CItemCube* other = AddCube(IntVector3D(4, 4, 0));
    SetProperty(other, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    // Lets the factory take in the second cube before the clash is checked.
    Factory().Update();
    cube->UpdateErrorState();
    EXPECT_TRUE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    g_VoxelTestChamber.CellAt(IntVector3D(6, 6, 0)).gooState = kGooFilled;
    DragTo(cube, IntVector3D(6, 6, 0), kUp);
    cube->UpdateErrorState();
    EXPECT_FALSE(cube->HasErrorFlag(ITEM_ERROR_IN_GOO)) << "cubes may stand in goo";
}

// ---- Chamber files and history --------------------------------------------------------------

using CubeDropperFile = ChamberRoundTripTest<CubeDropper>;

TEST_F(CubeDropperFile, ThePairAndWhetherTheCubeWaitsSurviveAChamberFile)
{
    CItemCube* waiting = AddCube(IntVector3D(4, 4, 0), kCubeTypeSphere);
    WireButtonTo(waiting->GetDropper());
    CItemCube* free = AddCube(IntVector3D(2, 2, 0));
    SetProperty(free, ITEM_PROPERTY_DROPPER_ENABLED, "0");
    // The chamber is written out and read back. From here on the cubes are fetched from the
    // factory again, and the two pointers from before are not used.
    RoundTrip();

    CUtlDynArray<CEditorItemBase*> cubes;
    Factory().CollectItemsOfType(CUtlText("ITEM_CUBE"), cubes);
    ASSERT_EQ(cubes.Count(), 2);
    int waitingCubes = 0;
    for (int i = 0; i < cubes.Count(); ++i)
    {
        auto* cube = dynamic_cast<CItemCube*>(cubes[i]);
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(cube->GetDropper(), nullptr);
        // The link is checked from both ends: the cube finds its dropper, and that dropper finds
        // the same cube.
        EXPECT_EQ(cube->GetDropper()->GetCube(), cube);
        // The three signs of the state must agree for each pair after loading: the dropper is
        // enabled, it is visible, and the cube waits.
        EXPECT_EQ(cube->GetDropper()->IsEnabled(), cube->IsInDropper());
        EXPECT_EQ(cube->GetDropper()->IsVisible(), cube->IsInDropper());
        if (!cube->IsInDropper())
            continue;
        ++waitingCubes;
        EXPECT_EQ(Property(cube, ITEM_PROPERTY_CUBE_TYPE), "3");
        // A loaded waiting cube is already in its falling pose; it does not play the rise that
        // switching a dropper on queues.
        EXPECT_EQ(cube->GetCurrentAnimationEntry().sequence, cube->GetAnimationSequence(ANIM_FALLING_IDLE));
        EXPECT_EQ(cube->GetDropper()->CountInputsOfType(CONNECTION_STANDARD), 1);
    }
    // Without this count the loop would also pass if both cubes had come back free, since the
    // checks on a waiting cube would be skipped.
    EXPECT_EQ(waitingCubes, 1);
}

// Prints a snapshot for the failure messages, one item a line: the row ("ITEM_CUBE", 4, 4, 0, "1",
// "0", 0) becomes "ITEM_CUBE 4,4,0 e1 t0 in0". It is a template because the row type is local to
// the test below.
template <class Rows>
std::string Describe(const Rows& rows)
{
    std::string s = "\n";
    for (const auto& r : rows)
        s += std::get<0>(r) + " " + std::to_string(std::get<1>(r)) + "," + std::to_string(std::get<2>(r)) + "," +
             std::to_string(std::get<3>(r)) + " e" + std::get<4>(r) + " t" + std::get<5>(r) + " in" +
             std::to_string(std::get<6>(r)) + "\n";
    return s;
}

// A scripted edit, each step its own undo step: every undo and redo gives
// back every item where it was, with its shared properties and links.
TEST_F(CubeDropper, UndoAndRedoOfAScriptedEditRestoreEveryCubeAndDropper)
{
    using Row = std::tuple<std::string, int, int, int, std::string, std::string, int>;
    // Takes a snapshot by value and not by pointer, so later edits cannot change it and two
    // moments can be compared with ==.
    const auto take = [] {
        std::vector<Row> rows;
        for (int i = 0; i < Factory().GetItemCount(); ++i)
        {
            CEditorItemBase* item = Factory().GetItem(i);
            const IntVector3D& v = item->GetVoxelPosition();
            rows.emplace_back(item->GetTypeName().Text(), v.x, v.y, v.z,
                              Property(item, ITEM_PROPERTY_DROPPER_ENABLED), Property(item, ITEM_PROPERTY_CUBE_TYPE),
                              item->CountInputsOfType(CONNECTION_STANDARD));
        }
        // Undone deletions bring items back at the end of the list.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Declared outside the steps because they capture by reference: the first step sets the cube
    // and the fifth the copy, and later steps use them. The steps therefore work in this order
    // alone.
    CItemCube* cube = nullptr;
    CItemCube* copy = nullptr;
    const std::vector<std::function<void()>> steps = {
        [&] { cube = AddCube(IntVector3D(4, 4, 0)); },
        [&] { WireButtonTo(cube->GetDropper()); },
        [&] { DragTo(cube, IntVector3D(3, 6, 0), kUp); },
        [&] { DragTo(cube->GetDropper(), IntVector3D(6, 2, kTopZ), kDown); },
        [&] {
            copy = dynamic_cast<CItemCube*>(Factory().CopyItem(cube));
            // Inside a lambda an ASSERT returns from the lambda and not from the test; it keeps
            // the drag below from running on a null copy.
            ASSERT_NE(copy, nullptr);
            // The copy has not been flushed yet, so the flush in this drag makes the copy and its
            // move one undo step.
            DragTo(copy, IntVector3D(1, 1, 0), kUp);
        },
        [&] { SetProperty(cube->GetDropper(), ITEM_PROPERTY_DROPPER_ENABLED, "0"); },
        [&] { SetProperty(cube->GetDropper(), ITEM_PROPERTY_DROPPER_ENABLED, "1"); },
        [&] { SetProperty(copy, ITEM_PROPERTY_CUBE_TYPE, "2"); },
        [&] { Record(new CAddObject(false, cube->GetDropper())); },
        [&] { Record(new CAddObject(false, copy)); },
    };
    // The history must hold just the scripted steps, as the loops below undo once for each of
    // them.
    Manager().Clear();
    // Entry 0 is the chamber before the first step and entry i the state after step i: ten steps
    // give eleven snapshots.
    std::vector<std::vector<Row>> history{take()};
    for (const auto& step : steps)
    {
        step();
        history.push_back(take());
    }
    // The second pair is gone, as deleting a cube takes its dropper along. The first dropper was
    // enabled when it was deleted, so it was merely switched off and still counts.
    EXPECT_EQ(history.back().size(), 3u) << "the button, the cube and its disabled dropper";
    // Runs from 10 down to 1 and compares with the entry before. Stopping at 0 matters, since the
    // unsigned index would wrap below it.
    for (size_t i = history.size() - 1; i > 0; --i)
    {
        Manager().Undo();
        EXPECT_TRUE(take() == history[i - 1])
            << "undo to step " << i - 1 << Describe(take()) << Describe(history[i - 1]);
    }
    // Goes forward again from the empty start, so each redo works on a state that was itself
    // reached by undoing.
    for (size_t i = 1; i < history.size(); ++i)
    {
        Manager().Redo();
        EXPECT_TRUE(take() == history[i]) << "redo to step " << i << Describe(take()) << Describe(history[i]);
    }
}

}  // namespace
