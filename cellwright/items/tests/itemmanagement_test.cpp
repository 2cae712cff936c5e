/*
 * Checks how the item factory creates, copies, removes, restores and deletes items and the
 * connections between them, and how those edits behave under undo and redo. The tests share global
 * state: the factory, the action manager and the voxel chamber, which the fixture sets up again
 * from one definition text before each test. Items and connections sit in a live list or a removed
 * list, and recorded actions move them between the two, while deleting destroys them. Recorded
 * actions are closed into undo entries by FlushBatches, so tests that count entries flush before
 * and after the edit they look at. The last test runs random edits and compares snapshots of the
 * chamber at both ends of the history.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

// An item with a partner it makes for itself, recorded as the item classes
// record theirs; fully formed only with the partner. It notes whether its
// inputs came from a chamber file.
class PairedItem : public CEditorItemBase
{
public:
    // The partner has to exist before the link, since CreateConnection needs both ends. Both are
    // recorded here, so they belong to the same history as the item; the item itself is left for
    // its creator to record.
    void CreateLinkedItems() override
    {
        CEditorItemBase* partner =
            g_EditorItemFactory.CreateItemByType("ITEM_PARTNER", GetVoxelPosition(), IntVector3D());
        Manager().RecordAction(new CAddObject(true, partner));
        CEditorItemConnection* link =
            g_EditorItemFactory.CreateConnection(this, partner, CONNECTION_CATAPULT_TARGET, false, false);
        Manager().RecordAction(new CPlaceConnection(link, true));
    }
    // The item counts as formed through the link that CreateLinkedItems adds, so one made with
    // plain CreateItemByType is not formed yet.
    bool IsFullyFormed() override { return CountOutputsOfType(CONNECTION_CATAPULT_TARGET) > 0; }
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override
    {
        // Noted in the order the inputs arrive, so the last element belongs to the newest
        // connection.
        fromFileInputs.push_back(fromFile);
        CEditorItemBase::AddInputConnection(connection, fromFile);
    }

    std::vector<bool> fromFileInputs;
};

// A copy of it comes out half made: a partner linked but nothing recorded,
// and not fully formed.
class BrokenItem : public CEditorItemBase
{
public:
    // The link runs from the partner to the copy, the reverse of PairedItem. As neither is
    // recorded, undo could not remove them; CopyItem has to clean up the partner itself when it
    // rejects the copy.
    void CopyFrom(CEditorItemBase* source) override
    {
        CEditorItemBase::CopyFrom(source);
        m_bCopy = true;
        CEditorItemBase* partner =
            g_EditorItemFactory.CreateItemByType("ITEM_PARTNER", GetVoxelPosition(), IntVector3D());
        g_EditorItemFactory.CreateConnection(partner, this, CONNECTION_BOX_DROPPER, false, false);
    }
    bool IsFullyFormed() override { return !m_bCopy; }

private:
    // Stays false for an item created directly, so an ITEM_BROKEN can be placed and then used as
    // the source of a copy that fails.
    bool m_bCopy = false;
};

// The inputs and outputs decide who can connect: ITEM_BUTTON and ITEM_BROKEN only send, ITEM_DOOR
// only receives and ITEM_PAIRED does both. So a button can drive a door or a paired item but not
// another button. The animation numbers are sequences that the icon tests check, such as 4 for
// ANIM_ICON_IDLE.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BUTTON
        ItemClass TestItem
        Exporting
        {
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
            @POINTS@
            Outputs { CONNECTION_STANDARD { Activate OnPressed } }
        }
    }
    Item
    {
        Type ITEM_DOOR
        ItemClass TestItem
        Properties { StartOpen { DefaultValue 1 } }
        Exporting
        {
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
            @POINTS@
            Inputs { CONNECTION_STANDARD { Activate Open } }
        }
    }
    Item
    {
        Type ITEM_PAIRED
        ItemClass PairedItem
        Editor { SubTypeProperty ButtonType SubType { Name first } SubType { Name second } }
        Properties { ButtonType { DefaultValue 0 } }
        Exporting
        {
            @POINTS@
            Inputs { CONNECTION_STANDARD { Activate Enable } }
            Outputs { CONNECTION_STANDARD { Activate OnDone } }
        }
    }
    Item { Type ITEM_PARTNER ItemClass TestItem }
    Item
    {
        Type ITEM_BROKEN
        ItemClass BrokenItem
        Exporting { @POINTS@ Outputs { CONNECTION_STANDARD { Activate OnBroken } } }
    }
    Item { Type ITEM_FIXED ItemClass TestItem Editor { Deletable 0 } }
    Item { Type ITEM_POINT_LIGHT ItemClass TestItem }
    Renderables
    {
        Item
        {
            Type ErrorState
            Model error.mdl
            Animations { ANIM_IDLE 1 ANIM_ICON_SHOW 3 ANIM_ICON_IDLE 4 ANIM_ICON_HIDE 5 }
        }
        Item { Type ConnectionHeartSolid Model heart.mdl Animations { ANIM_IDLE 1 ANIM_ICON_HEART_SUCCESS 7 } }
    }
})";

// The definitions, each connectable item with eight connection points.
std::string DefinitionText()
{
    // Builds one block with points at "0 0 0" to "7 0 0", each in a group of its own, numbered 0
    // to 7.
    std::string points = "ConnectionPoints {";
    for (int i = 0; i < 8; ++i)
        points += " Point { Dir \"1 0 0\" Pos \"" + std::to_string(i) + " 0 0\" GroupID " + std::to_string(i) + " }";
    points += " }";
    std::string text = kDefinitions;
    // Each pass replaces one placeholder, whose length is the 8 given to replace, and searches
    // again from the start. The loop ends because the inserted block does not contain the
    // placeholder itself.
    for (size_t at = text.find("@POINTS@"); at != std::string::npos; at = text.find("@POINTS@"))
        text.replace(at, 8, points);
    return text;
}

void ReadTheDefinitions()
{
    const std::string text = DefinitionText();
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    Factory().ReadItemDefinitions(buffer);
}

class ItemManagement : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // The classes are registered before the definitions that name them are read. The keys are
        // in lower case, while the definitions write PairedItem and BrokenItem.
        Factory().RegisterItemClass("paireditem", &CEditorItemFactory::CreateItemOfClass<PairedItem>);
        Factory().RegisterItemClass("brokenitem", &CEditorItemFactory::CreateItemOfClass<BrokenItem>);
        EditorWorldTest::SetUp();
        // Valid voxels run from 0 to 11 in x and y and from 0 to 3 in z. The random edits pick
        // their voxels from this range, and the point light test steps outside it with z 20.
        editorworld::ResetChamber(IntVector3D(12, 12, 4));
        ReadTheDefinitions();
        // Comes last, so that a test comparing LogLines does not see messages from the setup.
        keeltest::ClearLog();
    }

    // Records nothing in the history, which lets a test place items that undo must leave alone.
    // Items created without a voxel share (2, 2, 0).
    static CEditorItemBase* Create(const char* type, const IntVector3D& voxel = IntVector3D(2, 2, 0))
    {
        return Factory().CreateItemByType(type, voxel, IntVector3D());
    }
    static int Definition(const char* type) { return Factory().FindItemDefinitionIndex(type); }
};

// ---- Items ------------------------------------------------------------------------------------

TEST_F(ItemManagement, PaletteItemsStartUnplacedWithTheirPartnersAndSubtype)
{
    Manager().FlushBatches();
    CEditorItemBase* paired = Factory().CreateItemFromPalette(Definition("ITEM_PAIRED"), 1, IntVector3D(3, 4, 1));
    ASSERT_NE(paired, nullptr);
    EXPECT_FALSE(paired->IsPlaced());
    EXPECT_EQ(paired->GetAngles(), IntVector3D(0, 0, 0));
    EXPECT_EQ(paired->GetVoxelPosition(), IntVector3D(3, 4, 1));
    // The definition names ButtonType as its subtype property, so the chosen subtype 1 is stored
    // as that property's text instead of the default 0.
    EXPECT_STREQ(paired->GetPropertyValue(ITEM_PROPERTY_BUTTON_TYPE).Text(), "1");
    EXPECT_EQ(paired->GetSubType(), 1);
    ASSERT_EQ(paired->CountOutputsOfType(CONNECTION_CATAPULT_TARGET), 1);
    EXPECT_STREQ(paired->GetOutputConnections()[0]->GetReceiver()->GetTypeName().Text(), "ITEM_PARTNER");
    // The paired item and the partner it made for itself during the palette call.
    EXPECT_EQ(Factory().GetItemCount(), 2);

    // A single-subtype definition has no subtype to set.
    CEditorItemBase* door = Factory().CreateItemFromPalette(Definition("ITEM_DOOR"), 3, IntVector3D(1, 1, 0));
    EXPECT_EQ(door->GetSubType(), 0);
    EXPECT_FALSE(door->IsPlaced());
    // An index without a definition gives no item here, whereas GetItemDefinition falls back to
    // the first definition for -1.
    EXPECT_EQ(Factory().CreateItemFromPalette(-1, 0, IntVector3D()), nullptr);
}

TEST_F(ItemManagement, CopiesAreRecordedUnplacedAndBrokenOnesLeaveNothing)
{
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(5, 2, 0));
    // The definition's default is 1, so a "0" on the copy can only have come from the source item.
    door->SetPropertyValue(ITEM_PROPERTY_START_OPEN, "0", false);
    Manager().FlushBatches();

    CEditorItemBase* copy = Factory().CopyItem(door);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetID(), door->GetID());
    EXPECT_EQ(copy->GetVoxelPosition(), door->GetVoxelPosition());
    EXPECT_STREQ(copy->GetPropertyValue(ITEM_PROPERTY_START_OPEN).Text(), "0");
    EXPECT_FALSE(copy->IsPlaced());
    Manager().FlushBatches();
    // A count of 1 shows that CopyItem records the copy itself and that neither Create nor the
    // property change above left an entry.
    ASSERT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    // Undo moves the copy to the removed list without destroying it, so the pointer can still be
    // read. It is the one removed item counted further down.
    EXPECT_TRUE(copy->IsDeleted());

    // A broken copy is reported and deleted with its partner, and nothing
    // of it reaches the history.
    CEditorItemBase* broken = Create("ITEM_BROKEN", IntVector3D(7, 2, 0));
    Manager().FlushBatches();
    // Two live items at this point, the door and the new ITEM_BROKEN. A failed copy must leave
    // that number as it is, which also proves that the partner made in CopyFrom is gone.
    const int items = Factory().GetItemCount();
    const int undoEntries = Manager().GetUndoCount();
    keeltest::ClearLog();
    EXPECT_EQ(Factory().CopyItem(broken), nullptr);
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Copied item, ITEM_BROKEN , is not fully formed!  DELETING!"}));
    EXPECT_EQ(Factory().GetItemCount(), items);
    EXPECT_EQ(Factory().GetRemovedItemCount(), 1) << "only the undone copy waits for redo";
    EXPECT_EQ(Factory().GetConnectionCount(), 0);
    Manager().FlushBatches();
    EXPECT_EQ(Manager().GetUndoCount(), undoEntries);
    EXPECT_EQ(Factory().CopyItem(nullptr), nullptr);
}

TEST_F(ItemManagement, IdsAreNeverReusedUntilClear)
{
    CEditorItemBase* first = Create("ITEM_BUTTON");
    CEditorItemBase* second = Create("ITEM_BUTTON");
    EXPECT_EQ(first->GetID(), 0);
    EXPECT_EQ(second->GetID(), 1);
    // Id 1 is destroyed and id 0 goes to the removed list, yet the next item gets 2: neither way
    // of leaving the chamber frees an id. An undone item can therefore come back without meeting a
    // newer item under its id.
    EXPECT_TRUE(Factory().DeleteItem(second, false));
    Factory().RemoveItem(first);
    EXPECT_EQ(Create("ITEM_BUTTON")->GetID(), 2);
    // The current item is in the removed list here, and Clear must drop it too, or the selection
    // would point to a destroyed item.
    Factory().SetCurrentItem(first);
    Factory().Clear();
    EXPECT_EQ(Factory().GetItemCount(), 0);
    EXPECT_EQ(Factory().GetRemovedItemCount(), 0);
    EXPECT_EQ(Factory().GetSelectedItem(), nullptr);
    EXPECT_EQ(Create("ITEM_BUTTON")->GetID(), 0);
}

TEST_F(ItemManagement, PointLightsOnlyOnTheFourVoxelGridInTheOpen)
{
    CUtlDynArray<CEditorItemBase*> lights;
    // The one position that passes: 4, 8 and 0 are multiples of 4 and the voxel is open. The next
    // two calls fail on z 2 and x 6.
    Factory().AddPointLightAt(4, 8, 0, lights);
    Factory().AddPointLightAt(4, 8, 2, lights);
    Factory().AddPointLightAt(6, 8, 0, lights);
    // Voxel (8, 4, 0) lies on the grid, so without this the light would be accepted and the count
    // would be 2.
    g_VoxelTestChamber.SetSolid(IntVector3D(8, 4, 0), true);
    Factory().AddPointLightAt(8, 4, 0, lights);
    Factory().AddPointLightAt(4, 4, 20, lights);  // outside counts as solid
    ASSERT_EQ(lights.Count(), 1);
    EXPECT_STREQ(lights[0]->GetTypeName().Text(), "ITEM_POINT_LIGHT");
    EXPECT_EQ(lights[0]->GetVoxelPosition(), IntVector3D(4, 8, 0));
    EXPECT_EQ(Factory().GetItemCount(), 1);
}

TEST_F(ItemManagement, RemovingAndRestoringItemsMovesThemToTheEndOfTheOtherList)
{
    CEditorItemBase* a = Create("ITEM_BUTTON");
    CEditorItemBase* b = Create("ITEM_DOOR");
    CEditorItemBase* c = Create("ITEM_DOOR");
    Factory().RemoveItem(a);
    // The second call must do nothing: a second entry in the removed list would make the count
    // below 2.
    Factory().RemoveItem(a);
    EXPECT_TRUE(a->IsDeleted());
    EXPECT_EQ(Factory().GetItemCount(), 2);
    EXPECT_EQ(Factory().GetRemovedItemCount(), 1);
    Factory().RestoreItem(b);  // live already: nothing
    // The live list is b, c after the removal, and restoring appends, so it becomes b, c, a and
    // not the original order. The snapshots further down sort their lists for this reason.
    Factory().RestoreItem(a);
    Factory().RestoreItem(a);
    EXPECT_FALSE(a->IsDeleted());
    ASSERT_EQ(Factory().GetItemCount(), 3);
    EXPECT_EQ(Factory().GetItem(0), b);
    EXPECT_EQ(Factory().GetItem(1), c);
    EXPECT_EQ(Factory().GetItem(2), a);
    EXPECT_EQ(Factory().IndexOfItem(a), 2);
}

TEST_F(ItemManagement, DeletingAnItemTakesItsConnectionsAndTheSelectionWithIt)
{
    CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 1, 0));
    CEditorItemBase* paired = Create("ITEM_PAIRED", IntVector3D(3, 1, 0));
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(5, 1, 0));
    // The paired item sits in the middle of a chain, so deleting it has to clean up one input and
    // one output, each at a different neighbour.
    Factory().CreateConnection(button, paired, CONNECTION_STANDARD, false, false);
    Factory().CreateConnection(paired, door, CONNECTION_STANDARD, false, false);
    Factory().SetCurrentItem(paired);
    paired->SetSelectionState(kItemSelected);

    EXPECT_TRUE(Factory().DeleteItem(paired, false));
    EXPECT_EQ(Factory().GetConnectionCount(), 0);
    EXPECT_EQ(button->GetOutputConnections().Count(), 0);
    EXPECT_EQ(door->GetInputCount(), 0);
    EXPECT_EQ(Factory().GetSelectedItem(), nullptr);

    CEditorItemBase* fixed = Create("ITEM_FIXED", IntVector3D(7, 1, 0));
    // ITEM_FIXED is defined with Deletable 0, which both DeleteItemAt and DeleteItem respect.
    // Passing true as the second argument overrides that, but a null item is refused even then.
    EXPECT_FALSE(Factory().DeleteItemAt(IntVector3D(7, 1, 0)));
    EXPECT_FALSE(Factory().DeleteItem(fixed, false));
    EXPECT_FALSE(Factory().DeleteItem(nullptr, true));
    EXPECT_TRUE(Factory().DeleteItem(fixed, true));
    EXPECT_TRUE(Factory().DeleteItemAt(IntVector3D(1, 1, 0)));
    // The button went with the previous call, so the voxel has nothing left to delete.
    EXPECT_FALSE(Factory().DeleteItemAt(IntVector3D(1, 1, 0)));

    // A removed item is found in the removed list.
    Factory().RemoveItem(door);
    EXPECT_TRUE(Factory().DeleteItem(door, false));
    // Button, paired item, door and fixed item are all gone. No partner is left over, because
    // Create does not call for linked items.
    EXPECT_EQ(Factory().GetItemCount() + Factory().GetRemovedItemCount(), 0);
}

TEST_F(ItemManagement, HistoryOfAnItemDeletedOutsideItFindsNothingToDo)
{
    CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 1, 0));
    Manager().RecordAction(new CAddObject(true, button));
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(4, 1, 0));
    g_VoxelTestChamber.ConnectItems(button, door, CONNECTION_STANDARD);
    Manager().FlushBatches();
    ASSERT_EQ(Factory().GetConnectionCount(), 1);

    // Deleted at its voxel without a record: the history still names the
    // item and its connection, and undo and redo pass over them.
    EXPECT_TRUE(Factory().DeleteItemAt(IntVector3D(1, 1, 0)));
    Manager().Undo();
    // The door is the one item left. Undo must not bring the button into either list, since the
    // factory has already deleted it.
    EXPECT_EQ(Factory().GetItemCount(), 1);
    EXPECT_EQ(Factory().GetRemovedItemCount() + Factory().GetRemovedConnectionCount(), 0);
    Manager().Redo();
    // Redo must not rebuild the connection either: its sender is gone, and the door would hold an
    // input from nowhere.
    EXPECT_EQ(Factory().GetConnectionCount(), 0);
    EXPECT_EQ(door->GetInputCount(), 0);
}

TEST_F(ItemManagement, DeletingAnItemLeavesNoEntryOfItInTheItemGrid)
{
    CEditorItemBase* doomed = Create("ITEM_BUTTON", IntVector3D(2, 2, 0));
    CEditorItemBase* stays = Create("ITEM_DOOR", IntVector3D(4, 2, 0));
    // Puts the items into the grid; without this step the first cell would be empty before the
    // delete and the check would prove nothing.
    doomed->RefreshAndAddToVoxelGrid();
    stays->RefreshAndAddToVoxelGrid();
    Factory().DeleteItem(doomed, true);
    const CUtlDynArray<SmallGridEntry_t>* there = g_VoxelTestChamber.GetSmallGridCell(IntVector3D(2, 2, 0));
    // The chamber may answer with no cell or with an empty one, and both mean that no entry is
    // left.
    EXPECT_TRUE(!there || there->IsEmpty());
    const CUtlDynArray<SmallGridEntry_t>* kept = g_VoxelTestChamber.GetSmallGridCell(IntVector3D(4, 2, 0));
    // The neighbour keeps its single entry, so the delete takes out the entries of its own item
    // and not those of others.
    ASSERT_TRUE(kept && kept->Count() == 1);
    EXPECT_EQ((*kept)[0].item, stays);
}

// ---- Connections ------------------------------------------------------------------------------

TEST_F(ItemManagement, ConnectionsOfTheAntlineTypesSearchForARoute)
{
    CEditorItemBase* button = Create("ITEM_BUTTON");
    // The cast holds because ITEM_PAIRED is defined with the class registered for PairedItem. It
    // gives access to fromFileInputs.
    PairedItem* paired = static_cast<PairedItem*>(Create("ITEM_PAIRED", IntVector3D(4, 2, 0)));
    struct Case
    {
        int type;
        bool fromFile;
        bool refresh;
        bool antline;
        // A refresh is requested when the type is an antline and refresh is true. The third row is
        // an antline without refresh and the fourth has refresh without an antline, and neither
        // raises a request.
        bool geometryChanged;
    } const cases[] = {
        {CONNECTION_STANDARD, false, true, true, true},    {CONNECTION_TBEAM_POLARITY, true, true, true, true},
        {CONNECTION_STANDARD, false, false, true, false},  {CONNECTION_CATAPULT_TARGET, false, true, false, false},
        {CONNECTION_HAZARD, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Taking a request also clears it, so the check at the end of the pass sees what this
        // connection alone caused.
        Factory().TakeConnectionRefreshRequest();
        CEditorItemConnection* connection = Factory().CreateConnection(button, paired, c.type, c.fromFile, c.refresh);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->GetType(), c.type);
        EXPECT_EQ(connection->GetSender(), button);
        EXPECT_EQ(connection->GetReceiver(), paired);
        EXPECT_EQ(button->GetOutputConnections()[button->GetOutputConnections().Count() - 1], connection);
        EXPECT_EQ(paired->GetInputConnections()[paired->GetInputCount() - 1], connection);
        EXPECT_EQ(paired->fromFileInputs.back(), c.fromFile);
        EXPECT_EQ(Factory().GetConnection(Factory().GetConnectionCount() - 1), connection);
        EXPECT_EQ(dynamic_cast<CEditorItemConnectionAntLine*>(connection) != nullptr, c.antline) << c.type;
        EXPECT_EQ(connection->NeedsUpdate(), c.antline) << "a new antline searches for its route";
        EXPECT_EQ(Factory().TakeConnectionRefreshRequest(), c.geometryChanged) << c.type;
    }
    // Five connections now join the same pair, and the search returns the earliest in the list.
    // Direction matters: asking from receiver to sender finds none.
    EXPECT_EQ(Factory().FindConnection(button, paired), Factory().GetConnection(0));
    EXPECT_EQ(Factory().FindConnection(paired, button), nullptr);
    EXPECT_EQ(Factory().IndexOfConnection(Factory().GetConnection(3)), 3);
    EXPECT_EQ(Factory().IndexOfConnection(nullptr), -1);
    // The five connections have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(Factory().GetConnection(5), nullptr);
    EXPECT_EQ(Factory().CreateConnection(nullptr, paired, CONNECTION_STANDARD, false, false), nullptr);
}

TEST_F(ItemManagement, ConnectionsMoveBetweenTheListsAndAreDestroyedOnce)
{
    CEditorItemBase* button = Create("ITEM_BUTTON");
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(4, 2, 0));
    CEditorItemConnection* first = Factory().CreateConnection(button, door, CONNECTION_STANDARD, false, false);
    CEditorItemConnection* second = Factory().CreateConnection(button, door, CONNECTION_STANDARD, false, false);

    EXPECT_TRUE(Factory().RemoveConnection(first));
    EXPECT_FALSE(Factory().RemoveConnection(first)) << "removed already";
    EXPECT_FALSE(Factory().RemoveConnection(nullptr));
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_EQ(door->GetInputCount(), 1);
    EXPECT_EQ(Factory().GetRemovedConnectionCount(), 1);
    EXPECT_EQ(Factory().IndexOfConnection(first), -1);

    EXPECT_FALSE(Factory().RestoreConnection(second)) << "live already";
    EXPECT_TRUE(Factory().RestoreConnection(first));
    EXPECT_FALSE(first->IsRemoved());
    // The list was first, second; after the removal and the restore it is second, first. The
    // door's inputs change order in the same way.
    EXPECT_EQ(Factory().GetConnection(1), first) << "back at the end";
    EXPECT_EQ(door->GetInputConnections()[1], first);

    // A removed connection is destroyed as it is; a live one is taken off
    // its items first; one in neither list is left alone.
    Factory().RemoveConnection(second);
    Factory().DeleteConnection(second);
    EXPECT_EQ(Factory().GetRemovedConnectionCount(), 0);
    Factory().DeleteConnection(first);
    EXPECT_EQ(Factory().GetConnectionCount(), 0);
    EXPECT_EQ(button->GetOutputConnections().Count(), 0);
    EXPECT_EQ(door->GetInputCount(), 0);
    // A local object that the factory never created. Deleting it would free stack memory, so
    // DeleteConnection must look for it in the lists and not rely on its sender being set.
    CEditorItemConnection stray;
    stray.SetSender(button);
    Factory().DeleteConnection(&stray);
    Factory().DeleteConnection(nullptr);
}

TEST_F(ItemManagement, AntLinesMoveByRecordedStepsAndOthersStay)
{
    CEditorItemBase* button = Create("ITEM_BUTTON");
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(4, 2, 0));
    CEditorItemConnection* standard = Factory().CreateConnection(button, door, CONNECTION_STANDARD, false, false);
    CEditorItemConnection* polarity = Factory().CreateConnection(button, door, CONNECTION_TBEAM_POLARITY, false, false);
    CEditorItemConnection* partner = Factory().CreateConnection(button, door, CONNECTION_BOX_DROPPER, false, false);
    // Closes the history before the move, so that the Undo below takes back the translation and
    // nothing older.
    Manager().FlushBatches();
    Factory().TranslateAntLines(IntVector3D(0, 2, 0));
    Manager().FlushBatches();
    EXPECT_EQ(editorworld::AntLineRouteOffset(standard), IntVector3D(0, 2, 0));
    EXPECT_EQ(editorworld::AntLineRouteOffset(polarity), IntVector3D(0, 2, 0));
    // CONNECTION_BOX_DROPPER is not an antline type, so it has no route to shift and its offset
    // stays zero.
    EXPECT_EQ(editorworld::AntLineRouteOffset(partner), IntVector3D());
    Manager().Undo();
    EXPECT_EQ(editorworld::AntLineRouteOffset(standard), IntVector3D());
}

TEST_F(ItemManagement, HeartOnlyForATargetTheSourceCanConnectTo)
{
    CEditorItemBase* button = Create("ITEM_BUTTON");
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(4, 2, 0));
    CEditorItemBase* otherButton = Create("ITEM_BUTTON", IntVector3D(6, 2, 0));
    // A button has no inputs, so it cannot be a target. The refused cases run before the door,
    // while no heart has been shown yet.
    Factory().ShowHeartIfConnectable(button, otherButton);
    Factory().ShowHeartIfConnectable(button, nullptr);
    EXPECT_FALSE(otherButton->GetConnectionHeart().IsVisible());
    Factory().ShowHeartIfConnectable(button, door);
    EXPECT_TRUE(door->GetConnectionHeart().IsVisible());
    EXPECT_EQ(door->GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_HEART_SUCCESS);
}

TEST_F(ItemManagement, ItemsSortFarthestFromTheCameraFirst)
{
    editorworld::RenderCameraSpec camera;
    camera.eye = QVector3D(0.0f, 0.0f, 0.0f);
    editorworld::SetRenderCamera(camera);
    CEditorItemBase* near = Create("ITEM_BUTTON", IntVector3D(1, 0, 0));
    CEditorItemBase* far = Create("ITEM_BUTTON", IntVector3D(5, 5, 0));
    CEditorItemBase* middle = Create("ITEM_BUTTON", IntVector3D(3, 0, 0));
    CUtlDynArray<CEditorItemBase*> sorted;
    // The list already holds an item when it is passed in. A count of 3 and not 4 shows that it is
    // refilled and not appended to.
    sorted.AddToTail(near);
    Factory().GetItemsSortedByDistance(sorted);
    ASSERT_EQ(sorted.Count(), 3);
    // Measured in voxels from the origin, the items lie about 7.1, 3 and 1 away, so the order is
    // far, middle, near.
    EXPECT_EQ(sorted[0], far);
    EXPECT_EQ(sorted[1], middle);
    EXPECT_EQ(sorted[2], near);
    // A negative result puts the first argument ahead, which here means that it is farther from
    // the camera position given last.
    EXPECT_LT(CompareItemDistanceFromCamera(far, near, QVector3D()), 0);
    EXPECT_EQ(CompareItemDistanceFromCamera(near, near, QVector3D(0.0f, 0.0f, 0.04f)), 0);
}

// ---- Error icon -------------------------------------------------------------------------------

TEST_F(ItemManagement, ErrorIconShowsAfterTheDragAndHidesWithACorrection)
{
    CEditorItemBase* item = Create("ITEM_BUTTON", IntVector3D(2, 2, 2));  // floating
    CBaseRenderable& icon = item->GetErrorIcon();
    // Drops a request left from earlier, so the checks below see what this item raises.
    Factory().TakeErrorSoundRequest();

    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    item->RefreshErrorState();
    // The error is noted during the drag already; what waits for the drag to end is the icon and
    // its sound.
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    EXPECT_FALSE(icon.IsVisible()) << "not while the item is dragged";
    EXPECT_FALSE(Factory().TakeErrorSoundRequest());

    editorworld::SetInteractionState(INTERACTION_IDLE);
    item->RefreshErrorState();
    EXPECT_TRUE(icon.IsVisible());
    EXPECT_EQ(icon.GetCurrentAnimation(), ANIM_ICON_SHOW);
    ASSERT_EQ(icon.GetQueue().Count(), 1);
    // The show animation plays first and the idle one waits behind it: 4 is the sequence that the
    // definitions give ANIM_ICON_IDLE.
    EXPECT_EQ(icon.GetQueue()[0].sequence, 4);
    EXPECT_TRUE(Factory().TakeErrorSoundRequest());
    item->RefreshErrorState();
    EXPECT_FALSE(Factory().TakeErrorSoundRequest()) << "shown already";

    // On the floor the position is valid again, so the next refresh clears the error and starts
    // the hide animation.
    item->SetPosition(IntVector3D(2, 2, 0), QVector3D());
    item->RefreshErrorState();
    EXPECT_EQ(icon.GetCurrentAnimation(), ANIM_ICON_HIDE);
    EXPECT_NE(icon.GetCurrentEntry().handler, nullptr) << "hides when done";
    EXPECT_TRUE(Factory().TakeCorrectionSoundRequest());
    item->RefreshErrorState();
    EXPECT_FALSE(Factory().TakeCorrectionSoundRequest()) << "hiding already";
}

// ---- Recorded edits, undone and redone ------------------------------------------------------------

// What the chamber's items and connections look like, independent of list order.
struct WorldSnapshot
{
    using Link = std::tuple<int, int, int>;  // sender id, receiver id, type
    std::vector<int> items;
    std::vector<Link> connections;
    // The links as each item's own lists show them, so a snapshot also differs when a connection
    // is in the factory's list but missing from an item.
    std::map<int, std::pair<std::vector<Link>, std::vector<Link>>> itemLinks;  // inputs, outputs

    bool operator==(const WorldSnapshot& other) const
    {
        return items == other.items && connections == other.connections && itemLinks == other.itemLinks;
    }
};

// Reads through both ends, so the connection must still have its sender and receiver.
WorldSnapshot::Link LinkOf(const CEditorItemConnection* connection)
{
    return WorldSnapshot::Link(connection->GetSender()->GetID(), connection->GetReceiver()->GetID(),
                               connection->GetType());
}

std::vector<WorldSnapshot::Link> LinksOf(const CUtlDynArray<CEditorItemConnection*>& connections)
{
    std::vector<WorldSnapshot::Link> links;
    for (int i = 0; i < connections.Count(); ++i)
        links.push_back(LinkOf(connections[i]));
    // Restored connections go to the end of a list, so without sorting equal chambers could
    // compare as different. Parallel links of the same type stay as repeated entries and still
    // count.
    std::sort(links.begin(), links.end());
    return links;
}

WorldSnapshot TakeSnapshot()
{
    WorldSnapshot snapshot;
    // Covers the live lists alone. What waits in the removed lists may differ between two equal
    // snapshots.
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        snapshot.items.push_back(item->GetID());
        snapshot.itemLinks[item->GetID()] = {LinksOf(item->GetInputConnections()),
                                             LinksOf(item->GetOutputConnections())};
    }
    std::sort(snapshot.items.begin(), snapshot.items.end());
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        snapshot.connections.push_back(LinkOf(Factory().GetConnection(i)));
    std::sort(snapshot.connections.begin(), snapshot.connections.end());
    return snapshot;
}

// Live connections join live items and sit in both items' lists; items hold
// only live connections.
void ExpectConsistent(const char* when)
{
    // A failing ASSERT leaves this function but not the test that called it, so later steps still
    // run after a failure.
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        CEditorItemConnection* connection = Factory().GetConnection(i);
        ASSERT_FALSE(connection->IsRemoved()) << when;
        // IndexOfItem covers the live list, so a connection whose end was removed or destroyed
        // gives a negative index and fails here.
        ASSERT_GE(Factory().IndexOfItem(connection->GetSender()), 0) << when;
        ASSERT_GE(Factory().IndexOfItem(connection->GetReceiver()), 0) << when;
        ASSERT_GE(connection->GetSender()->GetOutputConnections().Find(connection), 0) << when;
        ASSERT_GE(connection->GetReceiver()->GetInputConnections().Find(connection), 0) << when;
    }
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        ASSERT_FALSE(item->IsDeleted()) << when;
        // The opposite direction: an item must not keep a connection that the factory has removed
        // or destroyed.
        for (const auto* list : {&item->GetInputConnections(), &item->GetOutputConnections()})
            for (int j = 0; j < list->Count(); ++j)
                ASSERT_GE(Factory().IndexOfConnection((*list)[j]), 0) << when;
    }
}

// Makes random edits through recorded actions, so that the whole run can be undone. The seed alone
// drives the choices, which makes the seed printed with a failure enough to repeat the run in the
// same build.
class RandomEdits
{
public:
    explicit RandomEdits(unsigned seed) : m_Random(seed) {}

    void Step()
    {
        switch (Pick(6))
        {
        case 0: CreateFromPalette(); break;
        case 1: Copy(); break;
        case 2: ConnectTwo(); break;
        case 3: Disconnect(); break;
        case 4: Delete(); break;
        default: UndoOne(); break;
        }
        // Flushing after each step keeps separate edits from joining into one undo entry.
        Manager().FlushBatches();
    }

private:
    // Gives 0 to count - 1. The count must not be 0, which would divide by zero, so callers
    // picking from a list check it first.
    int Pick(int count) { return int(m_Random() % unsigned(count)); }
    CEditorItemBase* AnyItem()
    {
        const int count = Factory().GetItemCount();
        // Null when the chamber has no live items, which repeated undo and delete steps might lead
        // to; the callers cope with that.
        return count ? Factory().GetItem(Pick(count)) : nullptr;
    }

    void CreateFromPalette()
    {
        static const char* const kTypes[] = {"ITEM_BUTTON", "ITEM_DOOR", "ITEM_PAIRED", "ITEM_BROKEN"};
        const IntVector3D voxel(Pick(12), Pick(12), 0);
        CEditorItemBase* item =
            Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(kTypes[Pick(4)]), Pick(2), voxel);
        // The item is recorded here because the palette call does not do it. For ITEM_PAIRED the
        // partner and its link were recorded during that call, so they stand before their owner in
        // the history.
        Manager().RecordAction(new CAddObject(true, item));
        item->OnPlaced();
    }
    void Copy()
    {
        // CopyItem records the copy itself, so no action is added here. It returns null for an
        // empty chamber and for an ITEM_BROKEN, and the step then changes nothing.
        if (CEditorItemBase* copy = Factory().CopyItem(AnyItem()))
            copy->OnPlaced();
    }
    void ConnectTwo()
    {
        CEditorItemBase* a = AnyItem();
        CEditorItemBase* b = AnyItem();
        // Both picks may give the same item, and many pairs do not fit, such as two doors.
        // CanConnectWith decides, so some steps end without an edit.
        if (a && b && a->CanConnectWith(b, false))
            g_VoxelTestChamber.ConnectItems(a, b, CONNECTION_STANDARD);
    }
    void Disconnect()
    {
        const int count = Factory().GetConnectionCount();
        // The action is built with false for a removal, where PairedItem uses true for a
        // placement. No direct RemoveConnection goes with it, which would bypass the history.
        if (count)
            Manager().RecordAction(new CPlaceConnection(Factory().GetConnection(Pick(count)), false));
    }
    void Delete()
    {
        CEditorItemBase* item = AnyItem();
        if (!item || !item->IsDeletable())
            return;
        // The connections go first: with the item gone, one still live would name an item outside
        // the live list, which ExpectConsistent rejects.
        item->DisconnectAllOfType(CONNECTION_ANY);
        Manager().RecordAction(new CAddObject(false, item));
    }
    // Brings back what the last entry removed; the next edit drops the redo.
    void UndoOne()
    {
        if (Manager().GetUndoCount() > 0)
            Manager().Undo();
    }

    std::mt19937 m_Random;
};

TEST_F(ItemManagement, RecordedEditsUndoToTheStartAndRedoToTheEnd)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        // Each seed starts from a cleared world, so a failure does not depend on what earlier
        // seeds left behind.
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(12, 12, 4));
        ReadTheDefinitions();
        // Items from before the history began.
        CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 1, 0));
        CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(3, 1, 0));
        // These two items and their link are not recorded as added. Undoing the whole history must
        // keep them, and must bring them back if a random step deleted them.
        Factory().CreateConnection(button, door, CONNECTION_STANDARD, false, false);
        Manager().FlushBatches();
        const WorldSnapshot start = TakeSnapshot();

        RandomEdits edits(seed);
        for (int step = 0; step < 60; ++step)
        {
            edits.Step();
            ExpectConsistent("after an edit");
        }
        // The end is what redo brings back, steps undone at the close included.
        while (Manager().GetRedoCount() > 0)
            Manager().Redo();
        // If the last steps were undos, entries are still waiting for redo. Replaying them first
        // makes this the state that the full redo below has to reach again.
        const WorldSnapshot end = TakeSnapshot();

        while (Manager().GetUndoCount() > 0)
            Manager().Undo();
        ExpectConsistent("undone");
        EXPECT_EQ(TakeSnapshot(), start) << "seed " << seed;
        while (Manager().GetRedoCount() > 0)
            Manager().Redo();
        ExpectConsistent("redone");
        EXPECT_EQ(TakeSnapshot(), end) << "seed " << seed;

        // With the history gone, the item manager lets go of everything.
        Manager().Clear();
        // The history is cleared first because its actions were built from pointers to the items
        // and connections that this call destroys.
        Factory().Clear();
        EXPECT_EQ(Factory().GetRemovedItemCount() + Factory().GetRemovedConnectionCount(), 0);
    }
}

}  // namespace
