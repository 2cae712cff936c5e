// Undoable item moves and item selection.
#include "cellwright/items/itemactions.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

// Builds on the world fixture with one helper, so that each test starts from small items it places
// itself. Actions made with new are handed to the manager through RecordAction, while those built
// on the stack are just queried or driven by hand.
class ItemActions : public EditorWorldTest
{
protected:
    CEditorItemBase* MakeItem(const IntVector3D& voxel, int selectionState = 0)
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        spec.selectionState = selectionState;
        // Every item made here has a property 4, which the property actions below read and write.
        spec.properties = {{4, ""}};
        spec.movementHandle = "HANDLE_CATAPULT";  // keeps whatever position it is given
        return editorworld::AddItem(spec);
    }
};

TEST_F(ItemActions, MoveIsDoneUndoneAndRedone)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    auto* move = new CMoveObject(item, true);
    EXPECT_STREQ(move->GetName().Text(), "CMoveObject: ITEM_TEST");
    // The end state counts as a change here, since voxel, offset and angles all differ from where
    // the item stood when the action was built.
    EXPECT_TRUE(move->SetEndState(IntVector3D(3, 2, 0), QVector3D(0.5f, 0, 0), IntVector3D(0, 90, 0)));
    g_VoxelTestChamber.BuildSurfacesStep();  // so that the move's geometry change is seen
    Manager().RecordAction(move);
    // Closing the batch makes the move a finished step that the next Undo takes back as a whole.
    Manager().EndBatch(true);
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(3, 2, 0));
    EXPECT_EQ(item->GetAngles(), IntVector3D(0, 90, 0));
    // The surface step run above had finished this pass. Moving the item makes the pass pending
    // again, so the surfaces get rebuilt.
    EXPECT_FALSE(g_VoxelTestChamber.IsSurfacePassDone(1));

    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));
    EXPECT_TRUE(coretest::NearlyEqual(item->GetLocalOffset(), QVector3D()));
    Manager().Redo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(3, 2, 0));
    // One entry each for doing, undoing and redoing. SetEndState and RecordAction together must
    // move the item once, or the list would be longer.
    EXPECT_EQ(editorworld::MovedTo(item),
              (std::vector<IntVector3D>{IntVector3D(3, 2, 0), IntVector3D(1, 1, 0), IntVector3D(3, 2, 0)}));
}

TEST_F(ItemActions, MoveEffectTolerance)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    struct Case
    {
        IntVector3D voxel;
        QVector3D offset;
        IntVector3D angles;
        bool effect;
    };
    // Offsets are compared with a tolerance: 0.01 on an axis still counts as no move, while 0.02
    // does, so the limit lies between the two. A change of voxel or angle on a single axis is
    // enough by itself.
    const Case cases[] = {
        {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {{1, 1, 0}, {0.01f, -0.0099f, 0}, {0, 0, 0}, false},
        {{1, 1, 0}, {0, 0, 0.02f}, {0, 0, 0}, true},
        {{1, 1, 0}, {0, 0, 0}, {0, 0, 90}, true},
        {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        // Each action lives on the stack and is not recorded. SetEndState and HasEffect must give
        // the same answer for it.
        CMoveObject move(item, false);
        EXPECT_EQ(move.SetEndState(c.voxel, c.offset, c.angles), c.effect) << testing::PrintToString(c.voxel);
        EXPECT_EQ(move.HasEffect(), c.effect);
    }
    // Without an item there is nothing to move, so both ways of setting the end report no effect,
    // even for a voxel far from the origin.
    CMoveObject nothing(nullptr, false);
    EXPECT_FALSE(nothing.SetEndState(IntVector3D(1, 2, 3), QVector3D(), IntVector3D()));
    EXPECT_FALSE(nothing.CaptureEnd());
}

// An item moved back where it started inside an open batch: the caller
// still holds the action after asking, and the batch keeps it harmlessly.
TEST_F(ItemActions, MoveWithoutEffectInABatchStaysUsable)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    // The batch is opened by hand so that the action stays in it after recording and can still be
    // given a new end state.
    Manager().BeginBatch(DEFAULT_BATCH);
    auto* move = new CMoveObject(item, false);
    ASSERT_TRUE(move->SetEndState(IntVector3D(2, 1, 0), QVector3D(), IntVector3D()));
    Manager().RecordAction(move);
    // The end is now the same as the start, (1, 1, 0), so the answer is false. The caller may go
    // on using the pointer, because the action is not dropped at this point.
    EXPECT_FALSE(move->SetEndState(IntVector3D(1, 1, 0), QVector3D(), IntVector3D()));
    EXPECT_NE(move->GetParent(), nullptr);  // still alive and in its batch
    Manager().EndBatch(true);
    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));
}

TEST_F(ItemActions, MoveCapturedAfterTheFact)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    // The action has to be built before the item is moved, because the place it finds the item in
    // becomes the state that Undo returns to.
    auto* move = new CMoveObject(item, false);
    item->SetPosition(IntVector3D(4, 4, 1), QVector3D(0.25f, 0, 0));
    // CaptureEnd takes the end state from where the item is now, here (4, 4, 1), instead of being
    // told it.
    EXPECT_TRUE(move->CaptureEnd());
    Manager().RecordAction(move);
    Manager().EndBatch(true);
    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));

    auto* still = new CMoveObject(item, false);
    // The item has not moved since this action was built, so start and end agree and there is
    // nothing to undo.
    EXPECT_FALSE(still->CaptureEnd());
    Manager().RecordAction(still);  // dropped by the manager
    // An action without effect must not open a batch, or an empty step would appear in the
    // history.
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);
}

TEST_F(ItemActions, SelectionFollowsTheCurrentItem)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    // Selecting changes two things that have to stay in step: the item's own selection state and
    // the selected item the factory reports.
    Manager().RecordAction(new CSelectItem(item, 2));
    Manager().EndBatch(true);
    EXPECT_EQ(item->GetSelectionState(), 2);
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), item);

    Manager().RecordAction(new CSelectItem(item, 0));
    Manager().EndBatch(true);
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);
    // Undoing the deselection must bring back both the factory's selected item and the state 2
    // that the item had before.
    Manager().Undo();
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), item);
    EXPECT_EQ(item->GetSelectionState(), 2);
    Manager().Undo();
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);
    EXPECT_EQ(item->GetSelectionState(), 0);

    // Asking for the state the item already has is no change, and neither is selecting no item at
    // all. Both would be dropped if recorded.
    CSelectItem same(item, 0);
    EXPECT_FALSE(same.HasEffect());
    CSelectItem none(nullptr, 2);
    EXPECT_FALSE(none.HasEffect());
    EXPECT_TRUE(CSelectItem(item, 3).IsViewOnly());
}

TEST_F(ItemActions, RemovedItemComesBackAsTheSameObject)
{
    CEditorItemBase* item = MakeItem(IntVector3D(2, 2, 0));
    // With false as its first argument the action removes the item. The object itself is kept,
    // marked as deleted and no longer found at its voxel, so that Undo can bring back the same
    // pointer.
    Manager().RecordAction(new CAddObject(false, item));
    Manager().EndBatch(true);
    EXPECT_TRUE(item->IsDeleted());
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(2, 2, 0), IntVector3D()), nullptr);

    // Removing it again changes nothing and is not recorded.
    Manager().RecordAction(new CAddObject(false, item));
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);

    Manager().Undo();
    EXPECT_FALSE(item->IsDeleted());
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(2, 2, 0), IntVector3D()), item);
    Manager().Redo();
    EXPECT_TRUE(item->IsDeleted());

    // Discarded outside a batch, a removal destroys the removed item for good.
    CAddObject removal(false, item);
    // OnDiscard is called by hand on an action that was never done or recorded; the item was
    // already in its removed state after the Redo.
    removal.OnDiscard();
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(2, 2, 0), IntVector3D()), nullptr);
    // The history still holds the first removal, whose item has just been destroyed. Clearing it
    // here discards that entry as well.
    Manager().Clear();
}

// An item destroyed outside the history (a cleared voxel, a failed check)
// leaves entries that name it; replaying them must not reach the freed item
// or whichever item took its place.
TEST_F(ItemActions, EntriesOfADestroyedItemDoNothing)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each call builds
        // a new action for the item it is given.
        IEditorAction* (*make)(CEditorItemBase* item);
    };
    const Case cases[] = {
        {"move",
         [](CEditorItemBase* item) -> IEditorAction* {
             auto* move = new CMoveObject(item, true);
             move->SetEndState(IntVector3D(4, 4, 0), QVector3D(), IntVector3D(0, 90, 0));
             return move;
         }},
        {"select", [](CEditorItemBase* item) -> IEditorAction* { return new CSelectItem(item, 2); }},
        {"property", [](CEditorItemBase* item) -> IEditorAction* { return new CSetItemProperty(item, 4, "7"); }},
        {"handle", [](CEditorItemBase* item) -> IEditorAction* { return new CSetConfig(item, 1); }},
        {"visibility",
         [](CEditorItemBase* item) -> IEditorAction* { return new CSetConnectionVisibility(item, 1); }},
        {"remove", [](CEditorItemBase* item) -> IEditorAction* { return new CAddObject(false, item); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEditorItemBase* doomed = MakeItem(IntVector3D(2, 2, 0));
        // The entry goes into the history while its item is still alive, so that it has a real
        // change to replay later.
        Manager().RecordAction(c.make(doomed));
        Manager().EndBatch(true);
        // This deletion bypasses the history. The item is gone for good, while the entry that
        // names it stays.
        ASSERT_TRUE(g_EditorItemFactory.DeleteItem(doomed, true));
        // The second item stands on the same voxel as the first, so an entry that found its item
        // by place or by a reused address would hit this one.
        CEditorItemBase* other = MakeItem(IntVector3D(2, 2, 0));
        // The starting handle position is read from the item, not assumed, and compared after the
        // replay.
        const int handle = other->GetHandlePosition();

        Manager().Undo();
        Manager().Redo();
        // Undo, Redo and a second Undo run the entry in both directions, the second time from the
        // state the first replay left.
        Manager().Undo();
        // Each check answers one kind of entry. A stray move would show as voxel (4, 4, 0) or a 90
        // degree angle, a stray selection as state 2, a stray property as "7".
        EXPECT_EQ(other->GetVoxelPosition(), IntVector3D(2, 2, 0));
        EXPECT_EQ(other->GetAngles(), IntVector3D());
        EXPECT_EQ(other->GetSelectionState(), 0);
        EXPECT_STREQ(other->GetPropertyValue(4).Text(), "");
        EXPECT_EQ(other->GetHandlePosition(), handle);
        EXPECT_EQ(other->GetConnectionVisibility(), kConnectionShowAntline);
        EXPECT_FALSE(other->IsDeleted());
        // One item left means that undoing did not bring the destroyed one back, which matters
        // most for the removal entry.
        EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 1);
        // History and item are both removed so that the next case starts with an empty voxel and
        // can expect a count of one again.
        Manager().Clear();
        g_EditorItemFactory.DeleteItem(other, true);
    }
}

TEST_F(ItemActions, AHandleAnswersNullOnceItsItemIsDestroyed)
{
    CEditorItemBase* item = MakeItem(IntVector3D(2, 2, 0));
    CItemHandle first(item);
    // The handles are made in three ways, by construction, by copy and by assignment, since each
    // of them has to notice the deletion.
    CItemHandle copy = first;
    CItemHandle assigned;
    assigned = copy;
    EXPECT_EQ(first.Get(), item);
    EXPECT_EQ(assigned.Get(), item);
    EXPECT_EQ(CItemHandle().Get(), nullptr);
    EXPECT_EQ(CItemHandle(nullptr).Get(), nullptr);
    // WasSet tells a handle that never had an item from one whose item is gone. Get answers null
    // for both.
    EXPECT_FALSE(CItemHandle().WasSet());

    g_EditorItemFactory.DeleteItem(item, true);
    // One deletion must empty all three handles, although the factory is given just the item and
    // none of the handles.
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(assigned.Get(), nullptr);
    EXPECT_TRUE(first.WasSet()) << "a destroyed item is not a missing one";
    // Assigning drops this handle's share in the old record, while the other two still hold
    // theirs. The handle then follows the new item.
    assigned = CItemHandle(MakeItem(IntVector3D(3, 3, 0)));
    EXPECT_NE(assigned.Get(), nullptr);
    // The fixture checks that the shared records are freed with the last handle.
}

TEST_F(ItemActions, RemovedConnectionIsRestoredOnBothItems)
{
    CEditorItemBase* sender = MakeItem(IntVector3D(1, 1, 0));
    CEditorItemBase* receiver = MakeItem(IntVector3D(3, 1, 0));
    CEditorItemConnection* connection = editorworld::Connect(sender, receiver, 0);
    // With false the connection is removed, not deleted. It leaves the lists of both items but
    // stays in memory for Undo.
    Manager().RecordAction(new CPlaceConnection(connection, false));
    Manager().EndBatch(true);
    EXPECT_TRUE(connection->IsRemoved());
    EXPECT_EQ(sender->GetOutputConnections().Count(), 0);
    EXPECT_EQ(receiver->GetInputConnections().Count(), 0);
    Manager().Undo();
    EXPECT_FALSE(connection->IsRemoved());
    EXPECT_EQ(sender->GetOutputConnections().Count(), 1);
    // The pointer itself is compared, since a new connection between the same items would also
    // bring the counts back to one.
    EXPECT_EQ(receiver->GetInputConnections()[0], connection);
    EXPECT_EQ(g_EditorItemFactory.FindConnection(sender, receiver), connection);
}

// Entries name connections by handle, as they name items: a connection
// deleted for good while an entry still names it, and another made between
// the same items in its place, are told apart. An entry once kept the old
// connection's address and restored or removed freed memory.
TEST_F(ItemActions, EntriesOfADeletedConnectionLeaveTheOneMadeInItsPlaceAlone)
{
    CEditorItemBase* sender = MakeItem(IntVector3D(1, 1, 0));
    CEditorItemBase* receiver = MakeItem(IntVector3D(3, 1, 0));
    CEditorItemConnection* first = editorworld::Connect(sender, receiver, 0);
    // This handle watches the first connection from outside the history and shows when it is
    // really deleted.
    const CConnectionHandle handle(first);
    Manager().RecordAction(new CPlaceConnection(first, false));
    Manager().EndBatch(true);
    ASSERT_TRUE(first->IsRemoved());

    // Deleted outside the history, and the items joined again.
    g_EditorItemFactory.DeleteConnection(first);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_TRUE(handle.WasSet());
    CEditorItemConnection* second = editorworld::Connect(sender, receiver, 0);
    // Undoing the recorded removal would restore the first connection and redoing would remove it.
    // As that one is gone, both must leave the second alone, on the second round as on the first.
    for (int pass = 0; pass < 2; ++pass)
    {
        Manager().Undo();
        Manager().Redo();
    }
    EXPECT_FALSE(second->IsRemoved());
    EXPECT_EQ(g_EditorItemFactory.FindConnection(sender, receiver), second);
    // A count of two here would mean that the deleted connection had been put back beside the new
    // one.
    EXPECT_EQ(sender->GetOutputConnections().Count(), 1);

    // Removed, restored and removed again; the last two undone and cut off
    // by a new edit: discarding both entries deletes the connection once.
    for (const bool add : {false, true, false})
    {
        Manager().RecordAction(new CPlaceConnection(second, add));
        Manager().EndBatch(true);
    }
    // The first Undo takes back the last removal and the second takes back the restoring, so the
    // connection is removed again, now by the one entry of the three still done.
    Manager().Undo();
    Manager().Undo();
    ASSERT_TRUE(second->IsRemoved());
    // Any new edit would do here; a selection is used because it does not touch the connection
    // itself.
    Manager().RecordAction(new CSelectItem(sender, 2));
    Manager().EndBatch(true);
    EXPECT_EQ(sender->GetOutputConnections().Count(), 0);
    EXPECT_EQ(g_EditorItemFactory.FindConnection(sender, receiver), nullptr);
}

TEST_F(ItemActions, ClearingAVoxelRemovesItsDeletableItemsAndTheirConnections)
{
    CEditorItemBase* floorItem = MakeItem(IntVector3D(2, 2, 0));
    editorworld::ItemSpec wallSpec;
    wallSpec.voxel = IntVector3D(2, 2, 0);
    // This item shares the voxel with the floor item but faces along x, which makes it a wall item
    // for the surface selection below.
    wallSpec.up = IntVector3D(1, 0, 0);
    CEditorItemBase* wallItem = editorworld::AddItem(wallSpec);
    editorworld::ItemSpec fixedSpec;
    fixedSpec.voxel = IntVector3D(2, 2, 0);
    // An item that may not be deleted has to survive both kinds of clearing, although it stands on
    // the floor like the first one.
    fixedSpec.deletable = false;
    CEditorItemBase* fixedItem = editorworld::AddItem(fixedSpec);
    CEditorItemBase* elsewhere = MakeItem(IntVector3D(5, 2, 0));
    // The sender stands on another voxel, so clearing this one must also reach an item outside it
    // to take the link from its list.
    CEditorItemConnection* link = editorworld::Connect(elsewhere, floorItem, 0);

    // A surface selection of the floor: only the items on the floor go.
    g_VoxelTestChamber.GetSelection().SetStart(SelectionCorner_t{IntVector3D(2, 2, 0), 2});
    g_VoxelTestChamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(2, 2, 0), 2});
    g_VoxelTestChamber.SetSolidWithUndo(IntVector3D(2, 2, 0), true, true);
    Manager().EndBatch(true);
    EXPECT_TRUE(floorItem->IsDeleted());
    EXPECT_FALSE(wallItem->IsDeleted());
    EXPECT_FALSE(fixedItem->IsDeleted());
    EXPECT_TRUE(link->IsRemoved());
    EXPECT_EQ(elsewhere->GetOutputConnections().Count(), 0);
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 2, 0)));

    // A single Undo restores the item, the link and the open voxel, because all these changes went
    // into the same batch.
    Manager().Undo();
    EXPECT_FALSE(floorItem->IsDeleted());
    EXPECT_FALSE(link->IsRemoved());
    EXPECT_EQ(elsewhere->GetOutputConnections()[0], link);
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 2, 0)));

    // A block selection takes every deletable item, whatever it faces.
    g_VoxelTestChamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(3, 2, 1), 3});
    g_VoxelTestChamber.SetRegionSolid(IntVector3D(2, 2, 0), IntVector3D(2, 2, 0), false, true, true);
    Manager().EndBatch(true);
    EXPECT_TRUE(floorItem->IsDeleted());
    EXPECT_TRUE(wallItem->IsDeleted());
    EXPECT_FALSE(fixedItem->IsDeleted());
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 2, 0)));  // kept as it was
}

TEST_F(ItemActions, SettingsAreRecordedOnlyWhenTheyChange)
{
    // The type that the item is changed to further down has to be defined first.
    editorworld::SetItemDefinitions({"ITEM_OTHER"});
    CEditorItemBase* item = MakeItem(IntVector3D(2, 2, 0));
    // The property is set directly, outside the history, so the test starts from a known value
    // with no batch open.
    item->SetPropertyValue(4, "1", false);
    const int handlePosition = item->GetHandlePosition();

    // Unchanged values are dropped by the manager.
    Manager().RecordAction(new CSetItemProperty(item, 4, "1"));
    Manager().RecordAction(new CSetConfig(item, handlePosition));
    Manager().RecordAction(new CSetConnectionVisibility(item, 0));
    Manager().RecordAction(new CTransmuteItem(item, "ITEM_TEST"));
    // Four actions were recorded and none had an effect, so not even an empty batch was opened.
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);
    EXPECT_FALSE(CSetItemProperty(item, 9, "").HasEffect());  // a missing property reads empty

    Manager().RecordAction(new CSetItemProperty(item, 4, "12"));
    // The new position is counted from the one read above, so it differs whatever position the
    // item starts with.
    Manager().RecordAction(new CSetConfig(item, handlePosition + 2));
    Manager().RecordAction(new CSetConnectionVisibility(item, 1));
    Manager().RecordAction(new CTransmuteItem(item, "ITEM_OTHER"));
    Manager().EndBatch(true);
    EXPECT_STREQ(item->GetPropertyValue(4).Text(), "12");
    EXPECT_EQ(item->GetHandlePosition(), handlePosition + 2);
    EXPECT_EQ(item->GetConnectionVisibility(), 1);
    EXPECT_STREQ(item->GetTypeName().Text(), "ITEM_OTHER");

    // The four changes are of different kinds but share one batch, so one Undo has to return each
    // of them to its old value.
    Manager().Undo();
    EXPECT_STREQ(item->GetPropertyValue(4).Text(), "1");
    EXPECT_EQ(item->GetHandlePosition(), handlePosition);
    EXPECT_EQ(item->GetConnectionVisibility(), 0);
    EXPECT_STREQ(item->GetTypeName().Text(), "ITEM_TEST");
}

TEST_F(ItemActions, AntLineMovesAlwaysCount)
{
    CEditorItemConnectionAntLine antline;
    Manager().RecordAction(new CMoveAntLine(&antline, IntVector3D()));
    EXPECT_EQ(Manager().GetOpenBatchCount(), 1);  // even a zero move is kept
    Manager().RecordAction(new CMoveAntLine(&antline, IntVector3D(0, 2, 0)));
    Manager().EndBatch(true);
    // The two moves add up: the zero move leaves the route where it was and the second shifts it
    // by 2 along y.
    EXPECT_EQ(editorworld::AntLineRouteOffset(&antline), IntVector3D(0, 2, 0));
    Manager().Undo();
    EXPECT_EQ(editorworld::AntLineRouteOffset(&antline), IntVector3D());
    // The recorded moves were given the address of a local variable, so the history is emptied
    // before that variable goes out of scope.
    Manager().Clear();
}

TEST_F(ItemActions, AddByTypeNameCreatesAtTheVoxelOrTheCentre)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_BUTTON"});
    g_VoxelTestChamber.SetChamberSize(IntVector3D(7, 5, 3));
    // The voxel (-1, -1, -1) asks for the centre of the chamber. Halving 7, 5 and 3 in whole
    // numbers gives (3, 2, 1).
    CAddObject atCentre(true, "ITEM_CUBE", IntVector3D(-1, -1, -1), IntVector3D(0, 90, 0));
    // The actions are run directly, without the manager, so the test leaves no entries in the
    // history.
    atCentre.Do();
    CAddObject atVoxel(true, "ITEM_BUTTON", IntVector3D(1, 2, 0), IntVector3D());
    atVoxel.Do();
    // With a width of 7 the x values run from 0 to 6. A voxel at x = 9 creates nothing and is not
    // moved to the centre instead.
    CAddObject outside(true, "ITEM_BUTTON", IntVector3D(9, 2, 0), IntVector3D());
    outside.Do();
    const auto created = editorworld::CreatedItems();
    // The count must be right before the entries are read by index, so a mismatch ends the test
    // here.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].type, "ITEM_CUBE");
    EXPECT_EQ(created[0].voxel, IntVector3D(3, 2, 1));
    EXPECT_EQ(created[0].angles, IntVector3D(0, 90, 0));
    EXPECT_EQ(created[1].voxel, IntVector3D(1, 2, 0));
}

}  // namespace
