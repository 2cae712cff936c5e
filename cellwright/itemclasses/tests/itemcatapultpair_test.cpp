// The catapult and its target over the project's item definitions: placing
// the pair, aligning and turning it, its errors, the chamber file and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itemcatapulttarget.h"
#include "cellwright/itemclasses/tests/catapulttestutil.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "cellwright/itemclasses/tests/projectitemstest.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/strtools.h"
#include "tests/support/chamberroundtrip.h"
#include "tests/support/editorworld.h"

namespace {

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

using namespace catapulttest;
// The chamber: 8 x 8 voxels, 6 high; its floor faces are at z 0, its
// ceiling faces at z 6.
const IntVector3D kChamber(8, 8, 6);

// Sets an item's voxel and angles as a recorded move, as a drag step does.
void MoveTo(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up)
{
    CMoveObject* move = new CMoveObject(item, true);
    move->SetEndState(voxel, QVector3D(), AnglesFor(forward, up));
    Manager().RecordAction(move);
}

// A drag of the item that ends with its drop, as one undo step.
void DragAndDrop(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward,
                 const IntVector3D& up)
{
    item->OnDragStart();
    g_InteractionState = INTERACTION_ITEM_DRAG;
    MoveTo(item, voxel, forward, up);
    item->OnPlaced();
    g_InteractionState = INTERACTION_IDLE;
    Manager().FlushBatches();
}

std::string Vertical(const CEditorItemBase* item)
{
    return item->GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT).Text();
}

class CatapultPair : public ProjectItemsTest
{
protected:
    CatapultPair() : ProjectItemsTest(kChamber) {}

    // A catapult dragged in from the palette and dropped on that face, as
    // one undo step; off the ceiling its target is then in the user's hand.
    CItemCatapult* PlaceCatapult(const IntVector3D& voxel, const IntVector3D& up, const IntVector3D& forward = kEast)
    {
        CEditorItemBase* item =
            Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(CUtlText("ITEM_CATAPULT")), 0, voxel);
        auto* catapult = dynamic_cast<CItemCatapult*>(item);
        EXPECT_NE(catapult, nullptr) << "the definition's class builds a catapult";
        if (!catapult)
            return nullptr;
        Manager().RecordAction(new CAddObject(true, catapult));
        g_InteractionState = INTERACTION_COPY_DRAG;
        MoveTo(catapult, voxel, forward, up);
        catapult->OnPlaced();
        return catapult;
    }

    // The target in the user's hand dropped there, ending the placement.
    static void DropTarget(CItemCatapult* catapult, const IntVector3D& voxel, const IntVector3D& up)
    {
        CEditorItemBase* target = catapult->GetTarget();
        ASSERT_NE(target, nullptr);
        MoveTo(target, voxel, ForwardOn(up), up);
        target->OnPlaced();
        g_InteractionState = INTERACTION_IDLE;
        Manager().FlushBatches();
    }

    CItemCatapult* PlacePair(const IntVector3D& voxel, const IntVector3D& targetVoxel)
    {
        CItemCatapult* catapult = PlaceCatapult(voxel, kFloor);
        if (catapult)
            DropTarget(catapult, targetVoxel, kFloor);
        return catapult;
    }
};

TEST_F(CatapultPair, AFloorCatapultHandsOverItsTargetAndADropOnItsOwnVoxelLaunchesStraightUp)
{
    const IntVector3D voxel(2, 2, 0);
    CItemCatapult* catapult = PlaceCatapult(voxel, kFloor);
    ASSERT_NE(catapult, nullptr);
    auto* target = dynamic_cast<CItemCatapultTarget*>(catapult->GetTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Factory().GetItemCount(), 2);
    EXPECT_EQ(target->GetCatapult(), catapult);
    EXPECT_TRUE(catapult->IsFullyFormed() && target->IsFullyFormed());
    ASSERT_EQ(catapult->GetOutputConnections().Count(), 1);
    EXPECT_EQ(catapult->GetOutputConnections()[0]->GetType(), CONNECTION_CATAPULT_TARGET);
    // The target waits on the catapult's voxel, selected and following the mouse.
    EXPECT_EQ(target->GetVoxelPosition(), voxel);
    EXPECT_EQ(target->GetSelectionState(), kItemSelected);
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    EXPECT_EQ(Vertical(catapult), "0");

    DropTarget(catapult, voxel, kFloor);
    EXPECT_EQ(Vertical(catapult), "1");
    EXPECT_EQ(Vertical(target), "1");
    // Straight up onto the ceiling above, facing down.
    EXPECT_EQ(target->GetVoxelPosition(), IntVector3D(2, 2, 5));
    EXPECT_EQ(target->GetUpVector(), kCeiling);
    // Realigned, the launch speed is that of the straight-up launch.
    CUtlText speed;
    speed.AssignFormatted("%g", catapult->ComputeLaunchSpeed(kDefaultCatapultArcHeight, false));
    EXPECT_STREQ(catapult->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text(), speed.Text());
    EXPECT_FLOAT_EQ(catapult->ComputeLaunchSpeed(kDefaultCatapultArcHeight, false), 600.0f * std::sqrt(384.0f / 300.0f));
}

TEST_F(CatapultPair, ACeilingCatapultsTargetIsAlignedBelowAtOnceAndMisplacedOffThatLine)
{
    CItemCatapult* catapult = PlaceCatapult(IntVector3D(3, 3, 5), kCeiling);
    ASSERT_NE(catapult, nullptr);
    Manager().FlushBatches();
    CEditorItemBase* target = catapult->GetTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetVoxelPosition(), IntVector3D(3, 3, 0));
    EXPECT_EQ(target->GetUpVector(), kFloor);
    EXPECT_EQ(Vertical(catapult), "1");
    EXPECT_EQ(Vertical(target), "1");
    EXPECT_NE(target->GetSelectionState(), kItemSelected) << "nothing is handed over";
    // The ceiling is 6 voxels above the floor: the arc reaches down at least that far.
    EXPECT_FLOAT_EQ(catapult->GetArcHeight(), 6.0f);
    catapult->RefreshErrorState();
    target->RefreshErrorState();
    EXPECT_FALSE(catapult->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    EXPECT_FALSE(target->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));

    DragAndDrop(target, IntVector3D(5, 3, 0), kEast, kFloor);
    catapult->UpdateErrorState();
    target->UpdateErrorState();
    EXPECT_TRUE(catapult->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    EXPECT_TRUE(target->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    EXPECT_FALSE(catapult->HasNoBlockingErrors());
}

TEST_F(CatapultPair, DroppingTheTargetDecidesTheAlignment)
{
    struct Case
    {
        const char* name;
        IntVector3D voxel, up;
        const char* vertical;
    };
    const Case cases[] = {
        {"elsewhere on the floor", {6, 2, 0}, kFloor, "0"},
        {"on a wall", {7, 2, 2}, IntVector3D(-1, 0, 0), "0"},
        {"on the ceiling straight above", {2, 2, 5}, kCeiling, "1"},
        {"on the ceiling off the line", {3, 2, 5}, kCeiling, "0"},
        {"back on the catapult's voxel", {2, 2, 0}, kFloor, "1"},
    };
    CItemCatapult* catapult = PlacePair(IntVector3D(2, 2, 0), IntVector3D(5, 5, 0));
    ASSERT_NE(catapult, nullptr);
    for (const Case& c : cases)
    {
        // From a parabolic launch each time.
        Factory().SetItemProperty(catapult, ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText("0"));
        DragAndDrop(catapult->GetTarget(), c.voxel, ForwardOn(c.up), c.up);
        EXPECT_EQ(Vertical(catapult), c.vertical) << c.name;
        EXPECT_EQ(Vertical(catapult->GetTarget()), c.vertical) << c.name;
    }
}

TEST_F(CatapultPair, DroppingTheCatapultDecidesTheAlignment)
{
    struct Case
    {
        const char* name;
        IntVector3D voxel, up, forward;
        IntVector3D targetVoxel, targetUp;
        int state;
        const char* vertical;
    };
    const Case cases[] = {
        {"on the target's voxel", {2, 2, 0}, kFloor, kEast, {2, 2, 0}, kFloor, INTERACTION_ITEM_DRAG, "1"},
        {"on the target's voxel while handing it over", {2, 2, 0}, kFloor, kEast, {2, 2, 0}, kFloor,
         INTERACTION_COPY_DRAG, "0"},
        {"under the target on the ceiling", {2, 2, 0}, kFloor, kEast, {2, 2, 5}, kCeiling, INTERACTION_COPY_DRAG,
         "1"},
        {"away from the target", {2, 2, 0}, kFloor, kEast, {5, 2, 0}, kFloor, INTERACTION_ITEM_DRAG, "0"},
        {"on a wall facing the target", {0, 2, 2}, kEast, kNorth, {7, 2, 2}, IntVector3D(-1, 0, 0),
         INTERACTION_ITEM_DRAG, "0"},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        auto* catapult = dynamic_cast<CItemCatapult*>(
            Factory().CreateItemByType(CUtlText("ITEM_CATAPULT"), c.voxel, AnglesFor(c.forward, c.up)));
        CEditorItemBase* target = Factory().CreateItemByType(CUtlText("ITEM_CATAPULT_TARGET"), c.targetVoxel,
                                                             AnglesFor(ForwardOn(c.targetUp), c.targetUp));
        ASSERT_TRUE(catapult && target) << c.name;
        Factory().CreateConnection(catapult, target, CONNECTION_CATAPULT_TARGET, true, false);
        g_InteractionState = c.state;
        catapult->OnPlaced();
        EXPECT_EQ(Vertical(catapult), c.vertical) << c.name;
        EXPECT_EQ(Vertical(target), c.vertical) << c.name;
        Manager().Clear();
    }
}

TEST_F(CatapultPair, AWallCatapultWithItsTargetFacingTheSameWayIsMisplaced)
{
    CItemCatapult* catapult = PlaceCatapult(IntVector3D(0, 3, 2), kEast, kNorth);
    ASSERT_NE(catapult, nullptr);
    DropTarget(catapult, IntVector3D(0, 5, 2), kEast);
    EXPECT_EQ(Vertical(catapult), "0");
    catapult->UpdateErrorState();
    catapult->GetTarget()->UpdateErrorState();
    EXPECT_TRUE(catapult->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    EXPECT_TRUE(catapult->GetTarget()->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    DragAndDrop(catapult->GetTarget(), IntVector3D(5, 3, 0), kEast, kFloor);
    catapult->UpdateErrorState();
    EXPECT_FALSE(catapult->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
}

TEST_F(CatapultPair, ATargetInGooShowsNoGooError)
{
    CItemCatapult* catapult = PlacePair(IntVector3D(1, 1, 0), IntVector3D(5, 5, 0));
    ASSERT_NE(catapult, nullptr);
    g_VoxelTestChamber.CellAt(IntVector3D(5, 5, 0)).gooState = kGooFilled;
    g_VoxelTestChamber.CellAt(IntVector3D(1, 1, 0)).gooState = kGooFilled;
    catapult->UpdateErrorState();
    catapult->GetTarget()->UpdateErrorState();
    EXPECT_FALSE(catapult->GetTarget()->HasErrorFlag(ITEM_ERROR_IN_GOO));
    EXPECT_TRUE(catapult->HasErrorFlag(ITEM_ERROR_IN_GOO));
}

// The catapult turns its back to the launch along the axis nearest to it:
// for a target ahead, beside or diagonally off to a side.
TEST_F(CatapultPair, TheCatapultTurnsItsBackToTheLaunchInOneStep)
{
    struct Case
    {
        const char* name;
        IntVector3D targetVoxel;
        IntVector3D forward;
    };
    // The catapult at (3, 3) faces north at first; its right is east.
    const Case cases[] = {
        {"behind", {3, 0, 0}, kNorth},
        {"ahead", {3, 6, 0}, IntVector3D(0, -1, 0)},
        {"to the right", {6, 3, 0}, IntVector3D(-1, 0, 0)},
        {"to the left", {0, 3, 0}, kEast},
        {"right and a little ahead", {6, 4, 0}, IntVector3D(-1, 0, 0)},
        {"left and a little ahead", {0, 4, 0}, kEast},
        {"ahead and a little right", {4, 6, 0}, IntVector3D(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        CItemCatapult* catapult = PlaceCatapult(IntVector3D(3, 3, 0), kFloor, kNorth);
        ASSERT_NE(catapult, nullptr);
        DropTarget(catapult, c.targetVoxel, kFloor);
        catapult->RefreshErrorState();
        EXPECT_EQ(catapult->GetForwardVector(), c.forward) << c.name;
        // Once turned, a second look changes nothing.
        catapult->RefreshErrorState();
        EXPECT_EQ(catapult->GetForwardVector(), c.forward) << c.name;
    }
}

TEST_F(CatapultPair, ACatapultWithoutItsTargetIsNotWhole)
{
    CEditorItemBase* item =
        Factory().CreateItemByType(CUtlText("ITEM_CATAPULT"), IntVector3D(2, 2, 0), AnglesFor(kEast, kFloor));
    auto* catapult = dynamic_cast<CItemCatapult*>(item);
    ASSERT_NE(catapult, nullptr);
    EXPECT_FALSE(catapult->IsFullyFormed());
    EXPECT_EQ(catapult->GetLinkedItem(), nullptr);
    auto* target = dynamic_cast<CItemCatapultTarget*>(
        Factory().CreateItemByType(CUtlText("ITEM_CATAPULT_TARGET"), IntVector3D(4, 2, 0), AnglesFor(kEast, kFloor)));
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->IsFullyFormed());
    // Without a partner the operations do nothing.
    target->OnMoved(IntVector3D(), QVector3D(), IntVector3D(), IntVector3D(), QVector3D(), IntVector3D());
    target->UpdateErrorState();
    catapult->DrawTrajectory();
    catapult->AlignTargetWithFacing();
    EXPECT_EQ(catapult->GetArcHeight(), kDefaultCatapultArcHeight);
}

TEST_F(CatapultPair, ATargetKeepsItsCatapultWhenAPairLinkComesFromAnotherItem)
{
    CItemCatapult* catapult = PlacePair(IntVector3D(2, 2, 0), IntVector3D(5, 2, 0));
    ASSERT_NE(catapult, nullptr);
    auto* target = dynamic_cast<CItemCatapultTarget*>(catapult->GetTarget());
    ASSERT_NE(target, nullptr);
    CEditorItemBase* button =
        Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(4, 4, 0), IntVector3D());
    ASSERT_NE(button, nullptr);
    keeltest::ClearLog();
    ASSERT_NE(Factory().CreateConnection(button, target, CONNECTION_CATAPULT_TARGET, true, false), nullptr);
    EXPECT_EQ(target->GetCatapult(), catapult);
    EXPECT_EQ(target->GetLinkedItem(), catapult);
    EXPECT_EQ(LogCountContaining(" Catapult target ignores its connection from ITEM_BUTTON_FLOOR : that is not a catapult"),
              1u);
}

// ---- Undo, redo and the chamber file ---------------------------------------------------------

std::vector<std::string> Snapshot()
{
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        items.push_back(catapulttest::DescribeItem(Factory().GetItem(i)));
    // Undone deletions bring items back at the end of the list.
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(CatapultPair, UndoAndRedoOfAScriptedEditRestoreThePairs)
{
    CItemCatapult* catapult = nullptr;
    CItemCatapult* copy = nullptr;
    const std::vector<std::function<void()>> steps = {
        [&] { catapult = PlacePair(IntVector3D(1, 1, 0), IntVector3D(5, 1, 0)); },
        [&] {
            // The arc handle dragged up, one height action on release.
            catapult->OnDragStart();
            g_InteractionState = INTERACTION_HANDLE_DRAG;
            for (float height : {3.5f, 4.0f, 4.75f})
                catapult->UpdateLaunchSpeed(&height);
            catapult->OnPlaced();
            g_InteractionState = INTERACTION_IDLE;
            Manager().FlushBatches();
        },
        [&] { DragAndDrop(catapult->GetTarget(), IntVector3D(5, 4, 0), kEast, kFloor); },
        [&] { DragAndDrop(catapult->GetTarget(), IntVector3D(1, 1, 0), kEast, kFloor); },
        [&] { DragAndDrop(catapult, IntVector3D(3, 3, 0), kEast, kFloor); },
        [&] {
            copy = dynamic_cast<CItemCatapult*>(Factory().CopyItem(catapult));
            ASSERT_NE(copy, nullptr);
            g_InteractionState = INTERACTION_COPY_DRAG;
            MoveTo(copy, IntVector3D(6, 6, 0), kEast, kFloor);
            copy->OnPlaced();
            DropTarget(copy, IntVector3D(6, 1, 0), kFloor);
        },
        [&] {
            Manager().RecordAction(new CAddObject(false, copy->GetTarget()));
            Manager().FlushBatches();
        },
        [&] {
            Manager().RecordAction(new CAddObject(false, catapult));
            Manager().FlushBatches();
        },
    };
    const std::vector<std::vector<std::string>> history = ExpectScriptUndoesAndRedoes(
        steps, std::function<std::vector<std::string>()>(Snapshot));
    // The copy and its own target were live before the deletions; each
    // deletion took a whole pair.
    EXPECT_EQ(history[history.size() - 3].size(), 4u);
    EXPECT_EQ(history[history.size() - 2].size(), 2u);
    EXPECT_EQ(history.back().size(), 0u);
}

// A target copied on its own cannot stand without a catapult: the copy makes
// its own at its voxel, with the original's arc, and hands it to the user to
// place; one undo takes the copy and its catapult away.
TEST_F(CatapultPair, ACopiedTargetMakesItsOwnCatapultForTheUserToPlace)
{
    CItemCatapult* catapult = PlacePair(IntVector3D(1, 1, 0), IntVector3D(5, 3, 0));
    ASSERT_NE(catapult, nullptr);
    const float height = 4.25f;
    catapult->UpdateLaunchSpeed(&height);
    Manager().FlushBatches();
    ASSERT_NE(catapult->GetArcHeight(), kDefaultCatapultArcHeight);
    auto* target = dynamic_cast<CItemCatapultTarget*>(catapult->GetTarget());
    ASSERT_NE(target, nullptr);
    const std::vector<std::string> before = Snapshot();
    const int undoSteps = Manager().GetUndoCount();

    auto* copy = dynamic_cast<CItemCatapultTarget*>(Factory().CopyItem(target));
    ASSERT_NE(copy, nullptr);
    CItemCatapult* made = copy->GetCatapult();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, catapult);
    EXPECT_EQ(target->GetCatapult(), catapult) << "the original pair stays as it was";
    EXPECT_EQ(made->GetTarget(), copy);
    EXPECT_TRUE(copy->IsFullyFormed());
    EXPECT_EQ(copy->GetVoxelPosition(), target->GetVoxelPosition());
    EXPECT_EQ(made->GetVoxelPosition(), copy->GetVoxelPosition());
    EXPECT_EQ(made->GetAngles(), copy->GetAngles());
    EXPECT_EQ(made->GetArcHeight(), catapult->GetArcHeight());
    ASSERT_EQ(made->GetOutputConnections().Count(), 1);
    const CEditorItemConnection* link = made->GetOutputConnections()[0];
    EXPECT_EQ(link->GetType(), CONNECTION_CATAPULT_TARGET);
    EXPECT_EQ(link->GetReceiver(), copy);
    EXPECT_EQ(Factory().GetSelectedItem(), made);
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    EXPECT_EQ(Snapshot().size(), before.size() + 2);

    g_InteractionState = INTERACTION_IDLE;
    Manager().FlushBatches();
    EXPECT_EQ(Manager().GetUndoCount(), undoSteps + 1) << "the copy and its catapult are one step";
    const std::vector<std::string> copied = Snapshot();
    Manager().Undo();
    EXPECT_EQ(Snapshot(), before);
    Manager().Redo();
    EXPECT_EQ(Snapshot(), copied);
}

// Each catapult and its target show the same alignment; the snapshot of a
// pair that does not agree fails where it is taken.
std::vector<std::string> SnapshotOfAgreeingPairs()
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const auto* catapult = dynamic_cast<const CItemCatapult*>(Factory().GetItem(i));
        if (!catapult || !catapult->GetTarget())
            continue;
        EXPECT_EQ(Vertical(catapult), Vertical(catapult->GetTarget()))
            << catapulttest::DescribeItem(Factory().GetItem(i)) << " and its target disagree";
    }
    return Snapshot();
}

// A target copied from a pair, and then either its new catapult, which the
// copy hands the user, or the copy itself dropped there; one undo step.
enum class Dropped
{
    NewCatapult,
    CopiedTarget
};
CItemCatapult* CopyTargetAndDrop(CItemCatapult* catapult, Dropped dropped, const IntVector3D& voxel,
                                 const IntVector3D& forward, const IntVector3D& up)
{
    auto* copy = dynamic_cast<CItemCatapultTarget*>(Factory().CopyItem(catapult->GetTarget()));
    CItemCatapult* made = copy ? copy->GetCatapult() : nullptr;
    EXPECT_NE(made, nullptr);
    if (made)
    {
        CEditorItemBase* item = dropped == Dropped::NewCatapult ? static_cast<CEditorItemBase*>(made) : copy;
        MoveTo(item, voxel, forward, up);
        item->OnPlaced();
    }
    g_InteractionState = INTERACTION_IDLE;
    Manager().FlushBatches();
    return made;
}

// A catapult copied and dropped there, and the target it hands over, if it
// does, dropped on targetVoxel; one undo step.
CItemCatapult* CopyCatapultAndPlace(CItemCatapult* catapult, const IntVector3D& voxel, const IntVector3D& up,
                                    const IntVector3D& targetVoxel, const IntVector3D& targetUp)
{
    auto* copy = dynamic_cast<CItemCatapult*>(Factory().CopyItem(catapult));
    EXPECT_NE(copy, nullptr);
    if (!copy)
        return nullptr;
    g_InteractionState = INTERACTION_COPY_DRAG;
    MoveTo(copy, voxel, ForwardOn(up), up);
    copy->OnPlaced();
    if (g_InteractionState == INTERACTION_COPY_DRAG && copy->GetTarget()->GetSelectionState() == kItemSelected)
    {
        MoveTo(copy->GetTarget(), targetVoxel, ForwardOn(targetUp), targetUp);
        copy->GetTarget()->OnPlaced();
    }
    g_InteractionState = INTERACTION_IDLE;
    Manager().FlushBatches();
    return copy;
}

// Every step's undo gives back the launch speed and the arc the chamber had
// before it, both ends agreeing on the alignment, and its redo those after
// it: the speed is worked out for where the items stood when the step was
// made, never for where the history has put them so far.
TEST_F(CatapultPair, UndoAndRedoGiveBackTheLaunchAndTheAlignmentOfEveryStep)
{
    const IntVector3D kWest(-1, 0, 0);
    CItemCatapult* floor = nullptr;
    CItemCatapult* ceiling = nullptr;
    CItemCatapult* copy = nullptr;
    std::string speedBeforeTheDrop;
    const std::vector<std::function<void()>> steps = {
        [&] {
            floor = PlaceCatapult(IntVector3D(3, 1, 0), kFloor);
            Manager().FlushBatches();
            ASSERT_NE(floor, nullptr);
            speedBeforeTheDrop = floor->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text();
        },
        [&] { DropTarget(floor, IntVector3D(6, 1, 0), kFloor); },
        [&] {
            ceiling = PlaceCatapult(IntVector3D(3, 4, 5), kCeiling);
            g_InteractionState = INTERACTION_IDLE;
            Manager().FlushBatches();
            ASSERT_NE(ceiling, nullptr);
        },
        // The ceiling pair's target copied; the copy dropped on a wall, or
        // its new catapult dropped where the copy stands, on a wall and on
        // the floor.
        [&] { CopyTargetAndDrop(ceiling, Dropped::CopiedTarget, IntVector3D(0, 4, 3), kNorth, kEast); },
        [&] { CopyTargetAndDrop(ceiling, Dropped::NewCatapult, IntVector3D(3, 4, 0), kEast, kFloor); },
        [&] { CopyTargetAndDrop(ceiling, Dropped::NewCatapult, IntVector3D(7, 4, 2), kNorth, kWest); },
        [&] { CopyTargetAndDrop(ceiling, Dropped::NewCatapult, IntVector3D(1, 6, 0), kEast, kFloor); },
        // The ceiling catapult copied onto the floor, where it keeps its
        // target straight above, and onto the ceiling elsewhere.
        [&] { copy = CopyCatapultAndPlace(ceiling, IntVector3D(6, 3, 0), kFloor, IntVector3D(2, 2, 5), kCeiling); },
        [&] { CopyCatapultAndPlace(ceiling, IntVector3D(5, 6, 5), kCeiling, IntVector3D(), kFloor); },
        [&] { DragAndDrop(copy->GetTarget(), IntVector3D(1, 3, 0), kEast, kFloor); },
    };
    const std::vector<std::vector<std::string>> history =
        ExpectScriptUndoesAndRedoes(steps, std::function<std::vector<std::string>()>(SnapshotOfAgreeingPairs));
    // Undone, the target's drop leaves the catapult as the palette gave it.
    EXPECT_EQ(speedBeforeTheDrop, "500");
    EXPECT_NE(history[2], history[1]) << "the drop changes the launch";
}

// The speed the catapult's instance carries is its triggers' whichever way
// a drop sets the alignment: a straight launch's speed must not stay on once
// the target is dropped off its line, nor the other way round.
TEST_F(CatapultPair, TheStoredSpeedFollowsTheAlignmentADropDecides)
{
    const struct
    {
        const char* what;
        IntVector3D from, to, toUp;
        const char* vertical;
    } cases[] = {
        {"off the straight line onto the floor", {2, 2, 5}, {6, 5, 0}, kFloor, "0"},
        {"off the straight line onto a wall", {2, 2, 5}, {7, 3, 2}, IntVector3D(-1, 0, 0), "0"},
        {"onto the straight line", {6, 5, 0}, {2, 2, 5}, kCeiling, "1"},
    };
    for (const auto& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        CItemCatapult* catapult = PlaceCatapult(IntVector3D(2, 2, 0), kFloor);
        ASSERT_NE(catapult, nullptr);
        const IntVector3D fromUp = c.from.z == 5 ? kCeiling : kFloor;
        DropTarget(catapult, c.from, fromUp);
        ASSERT_NE(Vertical(catapult), c.vertical) << c.what;
        DragAndDrop(catapult->GetTarget(), c.to, ForwardOn(c.toUp), c.toUp);
        ASSERT_EQ(Vertical(catapult), c.vertical) << c.what;
        EXPECT_STREQ(catapult->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text(),
                     KMXFloatText(catapult->ComputeLaunchSpeed(catapult->GetArcHeight(), false)).Text())
            << c.what;
        Manager().Clear();
    }
}

// A plain click on either end of a pair, whatever placed it, changes
// nothing and so files no undo step.
TEST_F(CatapultPair, APlainClickOnEitherEndFilesNoUndoStep)
{
    CItemCatapult* ceiling = PlaceCatapult(IntVector3D(2, 2, 5), kCeiling);
    ASSERT_NE(ceiling, nullptr);
    g_InteractionState = INTERACTION_IDLE;
    Manager().FlushBatches();
    const struct
    {
        const char* what;
        CItemCatapult* catapult;
    } pairs[] = {
        {"a ceiling pair", ceiling},
        {"a ceiling catapult copied onto the floor",
         CopyCatapultAndPlace(ceiling, IntVector3D(6, 3, 0), kFloor, IntVector3D(3, 2, 5), kCeiling)},
        {"a target copied, its catapult dropped on the floor",
         CopyTargetAndDrop(ceiling, Dropped::NewCatapult, IntVector3D(5, 6, 0), kEast, kFloor)},
        {"a target copied onto a wall",
         CopyTargetAndDrop(ceiling, Dropped::CopiedTarget, IntVector3D(0, 4, 3), kNorth, kEast)},
        {"a floor pair", PlacePair(IntVector3D(1, 6, 0), IntVector3D(4, 4, 0))},
    };
    for (const auto& pair : pairs)
    {
        ASSERT_NE(pair.catapult, nullptr) << pair.what;
        for (CEditorItemBase* end : {static_cast<CEditorItemBase*>(pair.catapult), pair.catapult->GetTarget()})
        {
            const std::vector<std::string> before = Snapshot();
            const int steps = Manager().GetUndoCount();
            DragAndDrop(end, end->GetVoxelPosition(), end->GetForwardVector(), end->GetUpVector());
            EXPECT_EQ(Manager().GetUndoCount(), steps) << pair.what << ", " << end->GetTypeName().Text();
            EXPECT_EQ(Snapshot(), before) << pair.what << ", " << end->GetTypeName().Text();
        }
    }
}

using CatapultChamberFile = ChamberRoundTripTest<CatapultPair>;

TEST_F(CatapultChamberFile, ThePairReadsBackLinkedWithItsArcHeight)
{
    CItemCatapult* catapult = PlacePair(IntVector3D(1, 1, 0), IntVector3D(5, 3, 0));
    ASSERT_NE(catapult, nullptr);
    const float height = 4.25f;
    catapult->UpdateLaunchSpeed(&height);
    const std::vector<std::string> before = Snapshot();
    RoundTrip();
    EXPECT_EQ(Snapshot(), before);
    CUtlDynArray<CEditorItemBase*> catapults;
    Factory().CollectItemsOfType(CUtlText("ITEM_CATAPULT"), catapults);
    ASSERT_EQ(catapults.Count(), 1);
    auto* loaded = dynamic_cast<CItemCatapult*>(catapults[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetTarget(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetArcHeight(), 4.25f);
}

// A file may hold a target whose alignment is not its catapult's: the pair
// opens showing the catapult's, which its launch was worked out for.
TEST_F(CatapultChamberFile, AnOpenedTargetShowsItsCatapultsAlignment)
{
    for (const char* vertical : {"0", "1"})
    {
        Factory().Clear();
        Manager().Clear();
        CItemCatapult* catapult = PlacePair(IntVector3D(1, 1, 0), IntVector3D(1, 1, 0));
        ASSERT_NE(catapult, nullptr);
        Factory().SetItemProperty(catapult, ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(vertical));
        Manager().FlushBatches();
        const std::string other = std::string(vertical) == "1" ? "0" : "1";
        catapult->GetTarget()->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(other.c_str()), false);
        RoundTrip();
        CUtlDynArray<CEditorItemBase*> catapults;
        Factory().CollectItemsOfType(CUtlText("ITEM_CATAPULT"), catapults);
        ASSERT_EQ(catapults.Count(), 1);
        auto* loaded = dynamic_cast<CItemCatapult*>(catapults[0]);
        ASSERT_TRUE(loaded && loaded->GetTarget());
        EXPECT_EQ(Vertical(loaded), vertical);
        EXPECT_EQ(Vertical(loaded->GetTarget()), vertical);
    }
}

// ---- Saving what was opened ---------------------------------------------------------------

// A chamber file's text without its two time stamps, which are the clock's
// and not the chamber's.
std::string WithoutTimeStamps(const std::string& text)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find("\"Timestamp_") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

// A chamber built in the editor, saved, and perhaps edited after each open.
struct SavedChamberCase
{
    const char* name;
    std::function<void()> build;
    std::function<void()> afterOpen;
    // The first save that the later ones must equal: 1 when the first open
    // changes the chamber (it drops a damaged link, the edit after it).
    size_t firstCompared;
};

class CatapultSaves : public CatapultChamberFile
{
protected:
    // Writes the chamber and gives the file's text.
    std::string Save()
    {
        EXPECT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText(Path().c_str())));
        return WithoutTimeStamps(m_Folder.ReadFile(kFileName));
    }

    // Reads the file into an empty editor and lets a tick do what it asks
    // after an open.
    void Open()
    {
        Factory().Clear();
        Manager().Clear();
        EXPECT_TRUE(g_VoxelTestChamber.ReadFile(CUtlText(Path().c_str())));
        Tick();
    }

    // What the editor's frame does between the user's edits.
    static void Tick()
    {
        Factory().Update();
        Manager().FlushBatches();
    }

    std::string Path() const { return m_Folder.Root() + "/" + kFileName; }

    static constexpr const char* kFileName = "saved.jqc";
};

CItemCatapult* CatapultAt(const IntVector3D& voxel)
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (auto* catapult = dynamic_cast<CItemCatapult*>(Factory().GetItem(i)))
            if (catapult->GetVoxelPosition() == voxel)
                return catapult;
    return nullptr;
}

// The user deletes the catapult there, its target going with it, as one step.
void DeleteCatapultAt(const IntVector3D& voxel)
{
    CItemCatapult* catapult = CatapultAt(voxel);
    ASSERT_NE(catapult, nullptr);
    RecordItemRemovalWithPartners(catapult);
    Manager().FlushBatches();
}

// Open, save, open, save: every save after the editor's first writes the
// same bytes, the catapult's speed among them in the one form it is stored in.
TEST_F(CatapultSaves, EverySaveFromTheFirstWritesTheSameFile)
{
    const IntVector3D launch(1, 1, 0);
    const IntVector3D other(6, 6, 0);
    const auto twoPairs = [&] {
        PlacePair(launch, IntVector3D(5, 3, 0));
        PlacePair(other, IntVector3D(6, 2, 0));
    };
    const SavedChamberCase cases[] = {
        {"a parabolic pair", [&] { PlacePair(launch, IntVector3D(5, 3, 0)); }, nullptr, 0},
        {"a straight-up pair", [&] { PlacePair(launch, launch); }, nullptr, 0},
        {"a pair with another deleted before the save",
         [&] {
             twoPairs();
             DeleteCatapultAt(other);
         },
         nullptr, 0},
        {"a pair with another deleted after the open", twoPairs, [&] {
             if (CatapultAt(other))
                 DeleteCatapultAt(other);
         },
         1},
        // As a file written by hand or by an older editor may hold it: the
        // open's tick turns it, which works the speed out again.
        {"a catapult that faces its launch",
         [&] {
             PlacePair(launch, IntVector3D(5, 3, 0));
             Tick();
             CatapultAt(launch)->SetAngles(IntVector3D(0, 0, 0));
         },
         nullptr, 1},
        {"a pair whose catapult also links the other pair's target",
         [&] {
             twoPairs();
             Factory().CreateConnection(CatapultAt(launch), CatapultAt(other)->GetTarget(),
                                        CONNECTION_CATAPULT_TARGET, false, true);
         },
         nullptr, 1},
    };
    for (const SavedChamberCase& saved : cases)
    {
        SCOPED_TRACE(saved.name);
        Factory().Clear();
        Manager().Clear();
        saved.build();
        Tick();
        const CItemCatapult* built = CatapultAt(launch);
        ASSERT_NE(built, nullptr);
        const std::string speed = built->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text();
        std::vector<std::string> files = {Save()};
        for (int open = 0; open < 2; ++open)
        {
            Open();
            if (saved.afterOpen)
                saved.afterOpen();
            files.push_back(Save());
        }
        const CItemCatapult* reopened = CatapultAt(launch);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text(), speed);
        for (size_t later = saved.firstCompared + 1; later < files.size(); ++later)
            EXPECT_EQ(files[later], files[saved.firstCompared]) << "save " << later << " of the file";
    }
}

}  // namespace
