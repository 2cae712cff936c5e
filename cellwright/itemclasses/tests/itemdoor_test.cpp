// The door pairs: pairing, the style choice, the coop switch handing the
// connections over, what a disabled door does not do, the chamber-file
// keys and refused definitions (undo of an edit through the File menu's
// coop entry is tested with the widgets).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/itemclasses/tests/doortestutil.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "foundation/keyvalues.h"
#include "tests/support/chamberroundtrip.h"

namespace {

using namespace doortest;

// Sets the property with notification, which is what triggers the swap. Each call therefore
// changes over the pair, even if the value is the one already stored.
void SetCoop(CEditorItemBase* door, const char* value)
{
    door->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText(value), true);
}

using DoorPair = DoorTest;

TEST_F(DoorPair, ANewDoorCreatesItsDisabledPartnerAndRecordsOnlyTheLink)
{
    struct Case
    {
        const char* type;
        const char* partnerType;
        IntVector3D voxel, angles;
    } const cases[] = {
        {"ITEM_ENTRY_DOOR", "ITEM_COOP_ENTRY_DOOR", kEntryVoxel, kEntryAngles},
        {"ITEM_EXIT_DOOR", "ITEM_COOP_EXIT_DOOR", kExitVoxel, kExitAngles},
    };
    for (const Case& c : cases)
    {
        // The history is emptied for each pair, so that the undo count checked below covers this
        // pair's creation and nothing from the pair before.
        History().Clear();
        CItemBaseDoor* door = AddPair(c.type, c.voxel, c.angles);
        ASSERT_NE(door, nullptr);
        CItemBaseDoor* partner = door->GetPartnerDoor();
        ASSERT_NE(partner, nullptr) << c.type;
        EXPECT_STREQ(partner->GetTypeName().Text(), c.partnerType);
        // The partners must point at each other, and both must stand on the same voxel with the
        // same angles. Enabled is the state that differs: the single-player door starts enabled,
        // the coop door disabled.
        EXPECT_EQ(partner->GetPartnerDoor(), door);
        EXPECT_TRUE(door->IsEnabled());
        EXPECT_FALSE(partner->IsEnabled());
        EXPECT_EQ(partner->GetVoxelPosition(), c.voxel);
        EXPECT_EQ(partner->GetAngles(), c.angles);
        EXPECT_TRUE(door->IsFullyFormed() && partner->IsFullyFormed());

        // The link runs from the single-player door to its coop partner, so it is an output of the
        // former and an input of the latter. Code that indexes the coop door's inputs has to count
        // it.
        ASSERT_EQ(door->GetOutputConnections().Count(), 1);
        const CEditorItemConnection* link = door->GetOutputConnections()[0];
        EXPECT_EQ(link->GetType(), CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
        EXPECT_EQ(link->GetReceiver(), partner);
        EXPECT_EQ(History().GetUndoCount(), 1) << "one step: the link";

        // A second call finds the partner and does nothing.
        const int items = Factory().GetItemCount();
        // Calling this again on a linked door must be harmless, so the item count is compared
        // before and after.
        door->CreateLinkedItems();
        EXPECT_EQ(Factory().GetItemCount(), items);

        // Undoing the step takes the link; the pair stays a pair.
        History().Undo();
        EXPECT_EQ(door->GetOutputConnections().Count(), 0);
        // The partner is still found with the connection gone, so GetPartnerDoor cannot depend on
        // the link being there.
        EXPECT_EQ(door->GetPartnerDoor(), partner);
        History().Redo();
        EXPECT_EQ(door->GetOutputConnections().Count(), 1);
    }
    // Checked once after the loop, so a line logged while either pair was made, undone or redone
    // fails the test.
    EXPECT_EQ(LogLines(), Lines({}));
}

TEST_F(DoorPair, ANewChamberHasBothPairsWithTheSinglePlayerDoorsEnabled)
{
    g_VoxelTestChamber.NewChamber();
    // The single-player types are looked up, and the coop doors are then reached through their
    // partners, which checks the pairing along with the count.
    for (const char* type : {"ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR"})
    {
        CUtlDynArray<CEditorItemBase*> doors;
        Factory().CollectItemsOfType(CUtlText(type), doors);
        ASSERT_EQ(doors.Count(), 1) << type;
        auto* door = dynamic_cast<CItemBaseDoor*>(doors[0]);
        ASSERT_NE(door, nullptr) << type;
        ASSERT_NE(door->GetPartnerDoor(), nullptr) << type;
        EXPECT_TRUE(door->IsEnabled());
        EXPECT_FALSE(door->GetPartnerDoor()->IsEnabled());
        EXPECT_EQ(door->GetPartnerDoor()->GetVoxelPosition(), door->GetVoxelPosition());
    }
    // Two pairs make four items, and the observation room is the fifth.
    EXPECT_EQ(Factory().GetItemCount(), 5) << "with the observation room";
    EXPECT_EQ(LogLines(), Lines({}));
}

// The doors and the observation room sink their frames into the wall behind
// them: a new chamber can be exported as it stands.
TEST_F(DoorPair, ANewChambersItemsSitInTheirWallsAndLetItExport)
{
    g_VoxelTestChamber.NewChamber();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        // The error state is brought up to date first, so that the check below judges the item as
        // it now stands in the new chamber.
        item->UpdateErrorState();
        EXPECT_TRUE(item->HasNoBlockingErrors()) << item->GetTypeName().Text();
        const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
        for (int v = 0; v < voxels.Count(); ++v)
        {
            const ItemVoxel_t& voxel = voxels[v];
            // The equality works both ways: a voxel marked embedded must lie in solid wall, and
            // one not marked must lie in open space.
            EXPECT_EQ(g_VoxelTestChamber.IsSolid(voxel.position), voxel.embedded)
                << item->GetTypeName().Text() << " at " << voxel.position.x << " " << voxel.position.y << " "
                << voxel.position.z;
        }
    }
    EXPECT_TRUE(Factory().ValidateItems());
    EXPECT_EQ(LogLines(), Lines({}));
}

TEST_F(DoorPair, ADoorWithoutPartnerIsNotWhole)
{
    // The door is made directly by the factory, without the step that creates linked items, so it
    // has no partner and must not count as fully formed.
    CEditorItemBase* door = Factory().CreateItemByType(CUtlText("ITEM_COOP_EXIT_DOOR"), kExitVoxel, kExitAngles);
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->IsFullyFormed());
}

TEST_F(DoorPair, EachStyleComesFromTheRuntimesRandomNumbersAcrossTheDefinitionsStyles)
{
    // Five instances: three styles and the two centre instances.
    std::string text = ReadSourceFile("content/editoritems.txt");
    // This text marks the place in the definitions file and is matched character for character,
    // tab included. If the entry is written differently there, the assertion on the search result
    // stops the test.
    const std::string first = "\"Name\"\t\"instances/cellwright/door_exit.kmx\"";
    const size_t at = text.find(first);
    ASSERT_NE(at, std::string::npos);
    const std::string extra = "\t\t\t\t\"7\" { \"Name\" \"instances/cellwright/door_exit_b.kmx\" }\n"
                              "\t\t\t\t\"8\" { \"Name\" \"instances/cellwright/door_exit_c.kmx\" }\n";
    // Starting 200 characters before the door's name, this finds the Instances key and inserts
    // right behind its opening brace. The offset is the length of the key, the newline, three
    // tabs, the brace and another newline, so it depends on that exact layout.
    text.insert(text.find("\"Instances\"", at - 200) + std::string("\"Instances\"\n\t\t\t{\n").size(), extra);
    // The old definitions are dropped before the edited text is read, so that the exit door is
    // made from the extended list.
    Factory().ClearItemDefinitions();
    ReadDefinitionText(Factory(), text);
    const EditorItemDef_t* definition =
        Factory().GetItemDefinition(Factory().FindItemDefinitionIndex(CUtlText("ITEM_EXIT_DOOR")));
    // The two inserted instances and the three already listed make five. Taking off the two centre
    // instances leaves three styles.
    ASSERT_EQ(definition->instances.Count(), 5);

    struct Case
    {
        float random;
        int style;
    } const cases[] = {{0.0f, 0}, {0.4f, 1}, {0.99f, 2}};
    for (const Case& c : cases)
    {
        // A sequence of one number is set anew before each creation, so that the door's choice of
        // style is made from this case's value.
        keeltest::SetRandomSequence(&c.random, 1);
        auto* door = dynamic_cast<CItemExitDoor*>(
            Factory().CreateItemByType(CUtlText("ITEM_EXIT_DOOR"), kExitVoxel, kExitAngles));
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->GetDoorStyleCount(), 3);
        EXPECT_EQ(door->GetDoorInstanceID(), c.style) << c.random;
    }
}

TEST_F(DoorPair, ADefinitionWithTooFewInstancesIsRefusedWithItsTypeNamed)
{
    // The limits are tested from both sides: the single-player entrance is refused with 5
    // instances and accepted with 6, and the coop entrance is refused with 2 where 3 are needed. A
    // null message marks a case in which the door must be created without a log line.
    struct Case
    {
        const char* type;
        const char* itemClass;
        int instances;
        const char* message;
    } const cases[] = {
        {"ITEM_ENTRY_DOOR", "ItemEntranceDoor", 2,
         "[QUINDLE2 CELLWRIGHT]  Door type ITEM_ENTRY_DOOR lists 2 instances; a door needs 6. It is not created."},
        {"ITEM_ENTRY_DOOR", "ItemEntranceDoor", 5,
         "[QUINDLE2 CELLWRIGHT]  Door type ITEM_ENTRY_DOOR lists 5 instances; a door needs 6. It is not created."},
        {"ITEM_COOP_ENTRY_DOOR", "ItemCoopEntranceDoor", 2,
         "[QUINDLE2 CELLWRIGHT]  Door type ITEM_COOP_ENTRY_DOOR lists 2 instances; a door needs 3. It is not "
         "created."},
        {"ITEM_EXIT_DOOR", "ItemExitDoor", 0,
         "[QUINDLE2 CELLWRIGHT]  Door type ITEM_EXIT_DOOR lists 0 instances; a door needs 3. It is not created."},
        {"ITEM_COOP_EXIT_DOOR", "ItemCoopExitDoor", 3, nullptr},
        {"ITEM_ENTRY_DOOR", "ItemEntranceDoor", 6, nullptr},
    };
    for (const Case& c : cases)
    {
        // Builds a minimal definition with one door type and the wanted number of instances. With
        // 0 the loop adds nothing and the Instances block stays empty, which must be refused like
        // any list that is too short.
        std::string text = "ItemData { Item { Type " + std::string(c.type) + " ItemClass " + c.itemClass +
                           " Exporting { TargetName door Instances {";
        for (int i = 0; i < c.instances; ++i)
            text += " \"" + std::to_string(i) + "\" { Name door" + std::to_string(i) + ".kmx }";
        text += " } } } }";
        // Items are removed before their definitions are replaced, and the log is cleared after
        // reading. The item count and the log lines checked below then belong to this one
        // creation.
        editorworld::Clear();
        Factory().ClearItemDefinitions();
        ReadDefinitionText(Factory(), text);
        keeltest::ClearLog();

        CEditorItemBase* door = Factory().CreateItemByType(CUtlText(c.type), kExitVoxel, kExitAngles);
        if (c.message)
        {
            EXPECT_EQ(door, nullptr) << c.type << " " << c.instances;
            // A refusal must leave no half-made door behind in the factory, besides returning
            // null.
            EXPECT_EQ(Factory().GetItemCount(), 0);
            EXPECT_EQ(LogLines(), Lines({c.message}));
        }
        else
        {
            EXPECT_NE(dynamic_cast<CItemBaseDoor*>(door), nullptr) << c.type << " " << c.instances;
            EXPECT_EQ(LogLines(), Lines({}));
        }
    }
}

// ---- The coop switch ------------------------------------------------------------------------

TEST_F(DoorPair, TogglingCoopTwiceBringsTheFirstDoorBackWithItsConnections)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    CItemBaseDoor* coop = exit->GetPartnerDoor();
    // The order of these two connections matters, because the checks below follow how each swap
    // turns it round.
    CEditorItemConnection* first = ConnectButton(exit, IntVector3D(2, 2, 0));
    CEditorItemConnection* second = ConnectButton(exit, IntVector3D(3, 2, 0));
    // The coop door stands elsewhere until the switch moves it over.
    coop->SetVoxelPosition(IntVector3D(0, 3, 0));

    // The switch moves the coop door to the exit's voxel and angles, swaps the enabled states and
    // hands over the buttons' connections.
    SetCoop(exit, "1");
    EXPECT_FALSE(exit->IsEnabled());
    EXPECT_TRUE(coop->IsEnabled());
    EXPECT_EQ(coop->GetVoxelPosition(), kExitVoxel);
    EXPECT_EQ(coop->GetAngles(), kExitAngles);
    EXPECT_EQ(exit->CountInputsOfType(CONNECTION_STANDARD), 0);
    ASSERT_EQ(coop->CountInputsOfType(CONNECTION_STANDARD), 2);
    // Taken from the last to the first, after the pair's own link.
    EXPECT_EQ(coop->GetInputConnections()[1], second);
    EXPECT_EQ(coop->GetInputConnections()[2], first);
    // The connection object itself is handed over and its receiver changed, so pointers to it held
    // from before the switch still serve.
    EXPECT_EQ(first->GetReceiver(), coop);
    EXPECT_EQ(exit->GetOutputConnections().Count(), 1) << "the pair's own link stays";
    // The coop door comes out locked, the counterpart of an exit door that its inputs keep closed.
    EXPECT_EQ(Property(coop, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED), "1");

    // Every notified set swaps the pair, whatever the value.
    SetCoop(coop, "1");
    EXPECT_TRUE(exit->IsEnabled());
    EXPECT_FALSE(coop->IsEnabled());
    ASSERT_EQ(exit->CountInputsOfType(CONNECTION_STANDARD), 2);
    // Handing over from last to first a second time turns second, first back into first, second.
    // The indices start at 0 because the pair's link is an output of the exit, not an input.
    EXPECT_EQ(exit->GetInputConnections()[0], first);
    EXPECT_EQ(exit->GetInputConnections()[1], second);
    EXPECT_EQ(second->GetReceiver(), exit);
    EXPECT_EQ(Property(exit, ITEM_PROPERTY_START_OPEN), "0");
    // The swap leaves requests for the grid and the connections behind. Both are still pending
    // here, as the test has run no factory update.
    EXPECT_TRUE(Factory().IsItemGridRebuildRequested());
    EXPECT_TRUE(Factory().IsConnectionRefreshRequested());
}

TEST_F(DoorPair, TheExitDoorsKeepTheirStartStatesInStepTheEntranceDoorsHaveNone)
{
    CItemExitDoor* exit = AddExitPair();
    CItemEntranceDoor* entry = AddEntrancePair();
    ASSERT_TRUE(exit && entry);
    CItemBaseDoor* coopExit = exit->GetPartnerDoor();
    // The two properties have opposite senses: start open 1 goes with starts locked 0. The exit
    // cases run in order on one pair and each flips the state left by the one before, so a missing
    // update would show.
    struct Case
    {
        CEditorItemBase* door;
        int property;
        const char* value;
        CEditorItemBase* partner;
        int partnerProperty;
        const char* partnerValue;
    } const cases[] = {
        {exit, ITEM_PROPERTY_START_OPEN, "0", coopExit, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "1"},
        {exit, ITEM_PROPERTY_START_OPEN, "1", coopExit, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "0"},
        {coopExit, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "1", exit, ITEM_PROPERTY_START_OPEN, "0"},
        {coopExit, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "0", exit, ITEM_PROPERTY_START_OPEN, "1"},
        // Neither entrance door has the properties: nothing changes.
        {entry, ITEM_PROPERTY_START_OPEN, "0", entry->GetPartnerDoor(), ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, ""},
    };
    for (const Case& c : cases)
    {
        c.door->SetPropertyValue(c.property, CUtlText(c.value), true);
        EXPECT_EQ(Property(c.partner, c.partnerProperty), c.partnerValue) << c.value;
    }
}

// ---- Exit door inputs -----------------------------------------------------------------------

TEST_F(DoorPair, TheFirstInputClosesOrLocksTheExitAndTheLastOneGoingOpensItUndoably)
{
    struct Case
    {
        bool coop;
        int property;
        const char* closed;
        const char* open;
    } const cases[] = {
        {false, ITEM_PROPERTY_START_OPEN, "0", "1"},
        {true, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "1", "0"},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an emptied world with the chamber and definitions set up again, so
        // that connections and states of the exit case do not reach the coop case.
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        CItemExitDoor* exit = AddExitPair();
        ASSERT_NE(exit, nullptr);
        CItemBaseDoor* door = exit;
        if (c.coop)
        {
            // The switch is made before any button is connected, so the coop door takes over
            // without inputs and starts in its open state, which is checked next.
            SetCoop(exit, "1");
            door = exit->GetPartnerDoor();
        }
        EXPECT_EQ(Property(door, c.property), c.open);
        CEditorItemConnection* first = ConnectButton(door, IntVector3D(2, 2, 0));
        EXPECT_EQ(Property(door, c.property), c.closed) << c.coop;
        CEditorItemConnection* second = ConnectButton(door, IntVector3D(3, 2, 0));
        // The first connection goes first, so the remaining input is not the one that closed the
        // door. The state has to follow the number of inputs left, not a particular connection.
        Disconnect(first);
        EXPECT_EQ(Property(door, c.property), c.closed) << "one input is left";
        Disconnect(second);
        EXPECT_EQ(Property(door, c.property), c.open);
        // There are four steps to take back: two connections and two removals. This undo restores
        // the second connection and, in the same step, the closed state that its removal had
        // changed.
        History().Undo();
        EXPECT_EQ(Property(door, c.property), c.closed);
        // These three take back the first removal, the second connection and the first connection.
        // The door is open again only if the state change was recorded within the first
        // connection's own step.
        History().Undo();
        History().Undo();
        History().Undo();
        EXPECT_EQ(Property(door, c.property), c.open) << "the first connection's change undone with it";

        // A connection the chamber-file reader restores changes nothing.
        CEditorItemBase* button =
            Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(4, 2, 0), IntVector3D());
        Factory().CreateConnection(button, door, CONNECTION_STANDARD, true, false);
        // The door now has an input and still stands open, unlike after ConnectButton, so a start
        // state read from a chamber file is not overwritten when its connections are restored.
        EXPECT_EQ(Property(door, c.property), c.open);
    }
}

// ---- A disabled door ------------------------------------------------------------------------

TEST_F(DoorPair, ADisabledDoorTakesNoRoomShowsNoErrorDrawsNothingAndWritesNothing)
{
    for (const char* type : {"ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR"})
    {
        editorworld::Clear();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        // Both pairs are placed on the entrance's voxel, which serves here because the chamber has
        // been reset and holds no other door.
        CItemBaseDoor* door = AddPair(type, kEntryVoxel, kEntryAngles);
        ASSERT_NE(door, nullptr);
        CItemBaseDoor* partner = door->GetPartnerDoor();
        EXPECT_GT(door->GetOccupiedVoxels().Count(), 0) << type;
        EXPECT_EQ(partner->GetOccupiedVoxels().Count(), 0) << type;

        // Both stand on one voxel: only the enabled one could clash.
        partner->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
        Factory().RebuildItemGrid();
        EXPECT_EQ(partner->GetErrorFlags(), 0) << type;
        EXPECT_EQ(partner->GetConnectionPointCount(), 0);

        editorworld::ClearItemDrawing();
        partner->DrawModel();
        EXPECT_TRUE(editorworld::ItemMeshDraws().empty()) << type;
        // The partner's draw left the list empty, so the single mesh counted here comes from the
        // enabled door.
        door->DrawModel();
        EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u) << type;

        CExportCounts counts{};
        CUtlText text;
        // The disabled door is exported first, while the counts are still zero, so whatever it
        // added would show. The enabled door then raises the same counts.
        partner->ExportInstance(&counts, &text);
        EXPECT_EQ(counts.entities, 0) << type;
        EXPECT_STREQ(text.Text(), "") << type;
        // Without a text to write to, the export must still count the door's entities.
        door->ExportInstance(&counts, nullptr);
        EXPECT_GT(counts.entities, 0) << type;
    }
}

// ---- Chamber file ---------------------------------------------------------------------------

TEST_F(DoorPair, TheStyleIsWrittenAsAFloatAndReadAsAnIntegerKeepingTheStyleForUnusableValues)
{
    CItemEntranceDoor* entry = AddEntrancePair();
    ASSERT_NE(entry, nullptr);
    CItemBaseDoor* coop = entry->GetPartnerDoor();
    KeyValues* saved = new KeyValues("Item");
    coop->SaveExtraKeys(saved);
    EXPECT_EQ(saved->GetValueType("DoorInstanceID"), KeyValues::TYPE_FLOAT);
    // The fallback of 9 differs from the expected 0, so a missing key cannot pass for a stored
    // zero. The same holds for Enabled below.
    EXPECT_EQ(saved->ReadInt("DoorInstanceID", 9), 0);
    EXPECT_EQ(saved->ReadInt("Enabled", 9), 0);
    // The test created this node and destroys it itself, as it does with the nodes in the loop
    // below.
    KeyValues::Destroy(saved);

    // Two more styles for the cooperative entrance, as a definition may list.
    struct Case
    {
        const char* stored;  // null: no key
        bool asFloat;
        int style;
    } const cases[] = {
        {nullptr, false, 0}, {"-1", false, 0}, {"0.9", true, 0}, {"1", false, 0},
        {"99", false, 0},    {"-7", false, 0},
    };
    for (const Case& c : cases)
    {
        KeyValues* node = new KeyValues("Item");
        // The value goes in as a float or as text, or not at all, because loading has to cope with
        // each of these. Stored as a float, 0.9 is cut to 0 and not rounded to 1.
        if (c.stored && c.asFloat)
            node->WriteFloat("DoorInstanceID", float(V_ParseFloat(c.stored)));
        else if (c.stored)
            node->WriteString("DoorInstanceID", c.stored);
        node->WriteInt("Enabled", 1);
        coop->LoadExtraKeys(node);
        EXPECT_EQ(coop->GetDoorInstanceID(), c.style) << (c.stored ? c.stored : "none");
        // Enabled was written as 1, so loading must turn on a coop door that was created disabled,
        // without the coop switch being used.
        EXPECT_TRUE(coop->IsEnabled());
        KeyValues::Destroy(node);
    }
}

TEST_F(DoorPair, AStoredStyleInsideTheStylesIsTakenTruncated)
{
    // The single-player entrance with three styles: eight instances.
    std::string text = ReadSourceFile("content/editoritems.txt");
    const size_t at = text.find("\"Name\"\t\"instances/cellwright/door_entry.kmx\"");
    ASSERT_NE(at, std::string::npos);
    // Two instances join the six of the standard list. An entrance uses five of them for other
    // purposes than its style, so 8 - 5 = 3 styles remain, numbered 0 to 2.
    text.insert(text.find("\"Instances\"", at - 200) + std::string("\"Instances\"\n\t\t\t{\n").size(),
                "\"8\" { \"Name\" \"b.kmx\" } \"9\" { \"Name\" \"c.kmx\" }\n");
    Factory().ClearItemDefinitions();
    ReadDefinitionText(Factory(), text);
    CItemEntranceDoor* entry = AddEntrancePair();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDoorStyleCount(), 3);
    // The style picked at creation serves just as extra information in the failure message; the
    // cases do not depend on it.
    const int chosen = entry->GetDoorInstanceID();
    struct Case
    {
        float stored;
        int style;
    } const cases[] = {{2.75f, 2}, {1.0f, 1}, {3.0f, 1}, {-1.0f, 1}};
    for (const Case& c : cases)
    {
        KeyValues* node = new KeyValues("Item");
        node->WriteFloat("DoorInstanceID", c.stored);
        // The entrance starts enabled, so writing 0 here shows that loading can also turn a
        // single-player door off.
        node->WriteInt("Enabled", 0);
        entry->LoadExtraKeys(node);
        EXPECT_EQ(entry->GetDoorInstanceID(), c.style) << c.stored << " over " << chosen;
        EXPECT_FALSE(entry->IsEnabled());
        KeyValues::Destroy(node);
    }
}

using DoorChamberFile = ChamberRoundTripTest<DoorTest>;

TEST_F(DoorChamberFile, BothPairsReadBackLinkedWithTheirStylesAndTheCoopSetup)
{
    CItemEntranceDoor* entry = AddEntrancePair();
    CItemExitDoor* exit = AddExitPair();
    ASSERT_TRUE(entry && exit);
    // The button is connected before the switch, so its connection is handed to the coop door, and
    // the file holds a coop door with an input as well as the pair's link.
    ConnectButton(exit, IntVector3D(2, 2, 0));
    SetCoop(exit, "1");
    const std::vector<std::string> before = Snapshot();
    RoundTrip();
    EXPECT_EQ(Snapshot(), before);
    CUtlDynArray<CEditorItemBase*> doors;
    // The door is looked up again by type after the round trip, since the pointers from before it
    // belong to the items that were saved, not to those read back.
    Factory().CollectItemsOfType(CUtlText("ITEM_COOP_EXIT_DOOR"), doors);
    ASSERT_EQ(doors.Count(), 1);
    auto* coop = dynamic_cast<CItemCoopExitDoor*>(doors[0]);
    ASSERT_NE(coop, nullptr);
    ASSERT_NE(coop->GetPartnerDoor(), nullptr);
    EXPECT_TRUE(coop->IsEnabled());
    // The coop door was locked through the button's input, so 1 is the state that was saved.
    // Rebuilding the links must leave it as it was read.
    EXPECT_EQ(Property(coop, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED), "1") << "the reader's links change nothing";
}

}  // namespace
