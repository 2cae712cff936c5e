// The chamber's operations on items: linking, adding, moving, configuring
// and deleting items.
#include "cellwright/items/chamberitemoperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemBase* AddFloorItem(const IntVector3D& voxel)
{
    // Only the voxel is filled in, so type, facing and flags stay at ItemSpec's defaults. Use this
    // helper where the test asks just where an item stands.
    editorworld::ItemSpec spec;
    spec.voxel = voxel;
    return editorworld::AddItem(spec);
}

// The base fixture supplies Chamber(), Manager() and Select(). What an operation records gathers
// in an open batch, so tests call EndBatch(true) before they read GetUndoCount() or undo anything.
class ChamberItemOperations : public EditorWorldTest
{
};

// ---- Linking --------------------------------------------------------------------------

CEditorItemBase* AddTypedItem(const char* type, bool canSend = true, bool canReceive = true)
{
    // The two flags decide which way a link may run: an item with canSend false can only be the
    // receiver, one with canReceive false only the sender.
    editorworld::ItemSpec spec;
    spec.type = type;
    spec.canSend = canSend;
    spec.canReceive = canReceive;
    return editorworld::AddItem(spec);
}

TEST_F(ChamberItemOperations, ConnectingOrdersThePairAndRecordsTheLink)
{
    CEditorItemBase* receiverOnly = AddTypedItem("ITEM_DOOR", false, true);
    CEditorItemBase* button = AddTypedItem("ITEM_BUTTON", true, false);

    // Picked receiver first: the button still sends.
    Chamber().ConnectItems(receiverOnly, button, 0);
    // Closing the batch turns the link into one undo entry, which the count below and the Undo and
    // Redo calls rely on.
    Manager().EndBatch(true);

    EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.ConnectItems"});
    // This is an ASSERT because the next line reads element 0, which must not happen on an empty
    // list.
    ASSERT_EQ(button->GetOutputConnections().Count(), 1);
    EXPECT_EQ(button->GetOutputConnections()[0]->GetReceiver(), receiverOnly);
    EXPECT_EQ(receiverOnly->GetInputConnections().Count(), 1);
    EXPECT_TRUE(editorworld::TractorBeamMenus().empty());
    EXPECT_EQ(Manager().GetUndoCount(), 1);

    // A connection is listed at both ends, in the sender's outputs and the receiver's inputs, so
    // undo and redo have to change the two lists together.
    Manager().Undo();
    EXPECT_TRUE(button->GetOutputConnections().IsEmpty());
    EXPECT_TRUE(receiverOnly->GetInputConnections().IsEmpty());
    Manager().Redo();
    EXPECT_EQ(button->GetOutputConnections().Count(), 1);
    EXPECT_EQ(receiverOnly->GetInputConnections().Count(), 1);
}

TEST_F(ChamberItemOperations, ConnectingNothingToLinkIsSilent)
{
    CEditorItemBase* a = AddTypedItem("ITEM_BUTTON");
    CEditorItemBase* mute = AddTypedItem("ITEM_LIGHT", false, false);
    // This item may both send and receive by default, so the refusal here comes from both ends
    // being the same item and not from its flags.
    Chamber().ConnectItems(a, a, 0);
    Chamber().ConnectItems(a, mute, 0);  // neither can send to the other
    Manager().EndBatch(true);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());
    EXPECT_TRUE(a->GetOutputConnections().IsEmpty());
    EXPECT_TRUE(a->GetInputConnections().IsEmpty());
    EXPECT_EQ(Manager().GetUndoCount(), 0);
}

TEST_F(ChamberItemOperations, ConnectingATractorBeamOpensItsMenu)
{
    // The button can do both, so the beam's flags alone settle the direction. With beamSends false
    // the beam can only receive and the button is the sender; with true the beam can only send.
    for (bool beamSends : {false, true})
    {
        // Each pass has to start with no recorded menus or sounds, or the second pass would find
        // two menus where it asserts one.
        editorworld::Clear();
        CEditorItemBase* beam = AddTypedItem("ITEM_TBEAM", beamSends, !beamSends);
        CEditorItemBase* button = AddTypedItem("ITEM_BUTTON");
        CEditorItemBase* sender = beamSends ? beam : button;
        CEditorItemBase* receiver = beamSends ? button : beam;

        // The beam is passed first in both passes, so when it is the receiver the pair has to be
        // swapped before the menu gets it as sender and receiver.
        Chamber().ConnectItems(beam, button, 0);
        Manager().EndBatch(true);

        ASSERT_EQ(editorworld::TractorBeamMenus().size(), 1u);
        EXPECT_EQ(editorworld::TractorBeamMenus()[0].first, sender);
        EXPECT_EQ(editorworld::TractorBeamMenus()[0].second, receiver);
        EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.ConnectItems"});
        // For a beam, ConnectItems goes no further than the menu: no connection exists yet, and
        // closing the batch leaves no undo entry.
        EXPECT_TRUE(sender->GetOutputConnections().IsEmpty());
        EXPECT_EQ(Manager().GetUndoCount(), 0);
    }
}

// ---- Adding ---------------------------------------------------------------------------

TEST_F(ChamberItemOperations, AddingAtTheSelectionRecordsTheItem)
{
    editorworld::SetItemDefinitions({"ITEM_BUTTON"});
    // The selection spans two different corners; the item is expected in the first one, (2, 3, 0),
    // with zero angles.
    Select(IntVector3D(2, 3, 0), 2, IntVector3D(4, 4, 0), 2);
    CEditorItemBase* item = Chamber().AddItemAtSelection("ITEM_BUTTON");
    Manager().EndBatch(true);

    ASSERT_NE(item, nullptr);
    ASSERT_EQ(editorworld::CreatedItems().size(), 1u);
    EXPECT_EQ(editorworld::CreatedItems()[0].type, "ITEM_BUTTON");
    EXPECT_EQ(editorworld::CreatedItems()[0].voxel, IntVector3D(2, 3, 0));
    EXPECT_EQ(editorworld::CreatedItems()[0].angles, IntVector3D(0, 0, 0));
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    // Undoing an addition marks the item as deleted and does not free it, which is why the pointer
    // can still be read on the next line.
    Manager().Undo();
    EXPECT_TRUE(item->IsDeleted());
}

TEST_F(ChamberItemOperations, AddingAnUnknownTypeAddsAndRecordsNothing)
{
    editorworld::SetItemDefinitions({"ITEM_BUTTON"});
    EXPECT_EQ(Chamber().AddItemAtSelection("ITEM_NO_SUCH"), nullptr);
    Manager().EndBatch(true);
    // Ending a batch in which nothing was recorded adds no entry, so the count stays at zero.
    EXPECT_EQ(Manager().GetUndoCount(), 0);
}

// What a drag from the palette puts down: the item stands on the face it
// reached, not yet placed for good, and one undo takes it away.
TEST_F(ChamberItemOperations, AddingFromThePaletteStandsTheItemOnTheFaceAndRecordsIt)
{
    editorworld::SetItemDefinitions({"ITEM_BUTTON", "ITEM_DOOR"});
    const IntVector3D voxel(4, 2, 1), wall(-1, 0, 0);
    // The type is given as a zero-based index into the definitions, so 1 picks ITEM_DOOR.
    CEditorItemBase* item = Chamber().AddPaletteItemOnSurface(1, 0, voxel, wall);
    Manager().EndBatch(true);

    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTypeName().Text(), std::string("ITEM_DOOR"));
    EXPECT_EQ(editorworld::SurfacePlacements(item), (std::vector<std::pair<IntVector3D, IntVector3D>>{{voxel, wall}}));
    EXPECT_FALSE(item->IsPlaced()) << "placed for good where the drag ends";
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    EXPECT_TRUE(item->IsDeleted());
}

TEST_F(ChamberItemOperations, AddingFromThePaletteRefusesATakenFaceAndAnUnknownType)
{
    // With a single definition, 0 is the one valid index; the refused cases below try 1, just past
    // the end, and -1.
    editorworld::SetItemDefinitions({"ITEM_BUTTON"});
    const IntVector3D taken(2, 2, 0), floor(0, 0, 1);
    ASSERT_NE(Chamber().AddPaletteItemOnSurface(0, 0, taken, floor), nullptr);
    Manager().EndBatch(true);
    // Taken after the first item stands. Each refused call has to leave this count alone, and the
    // undo count at the 1 that the first item brought.
    const int itemsBefore = g_EditorItemFactory.GetItemCount();

    const struct
    {
        const char* what;
        int typeIndex;
        IntVector3D voxel;
    } refused[] = {
        {"an item with that facing stands there", 0, taken},
        {"no such definition", 1, IntVector3D(3, 3, 0)},
        {"no definition at all", -1, IntVector3D(3, 3, 0)},
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ(Chamber().AddPaletteItemOnSurface(c.typeIndex, 0, c.voxel, floor), nullptr) << c.what;
        Manager().EndBatch(true);
        EXPECT_EQ(g_EditorItemFactory.GetItemCount(), itemsBefore) << c.what;
        EXPECT_EQ(Manager().GetUndoCount(), 1) << c.what;
    }
    // Whether a face is taken depends on voxel and facing together: the voxel that refused a
    // second item facing (0, 0, 1) accepts one facing (1, 0, 0).
    EXPECT_NE(Chamber().AddPaletteItemOnSurface(0, 0, taken, IntVector3D(1, 0, 0)), nullptr)
        << "the voxel's face with another facing is free";
}

// Eleven definitions, indices 0..10; some stock choices of the table are
// missing.
const std::vector<std::string> kDefinitions = {
    "ITEM_BUTTON_FLOOR", "ITEM_CUBE_WEIGHTED", "ITEM_DOOR", "ITEM_CATAPULT", "ITEM_LIGHT", "ITEM_TBEAM",
    "ITEM_GOO",          "ITEM_FAN",           "ITEM_SIGN", "ITEM_PAINT",    "ITEM_LAST",
};

// Gives AddStockItem what it works from: the definitions it looks its choice up in, and a
// one-voxel selection at (1, 1, 0) where the new item goes.
class StockItems : public ChamberItemOperations
{
protected:
    void SetUp() override
    {
        ChamberItemOperations::SetUp();
        editorworld::SetItemDefinitions(kDefinitions);
        Select(IntVector3D(1, 1, 0), 2, IntVector3D(1, 1, 0), 2);
    }

    // The type of the item the last AddStockItem created, or "" when none.
    static std::string LastCreatedType(size_t createdBefore)
    {
        // Comparing with the earlier count is what tells a new item from an old one. Without it, a
        // call that adds nothing would report the type of the item before.
        const auto created = editorworld::CreatedItems();
        return created.size() > createdBefore ? created.back().type : "";
    }
};

TEST_F(StockItems, PicksByTableOrIndex)
{
    // Choices 4 and 7 show that the table is used: they give ITEM_GOO and ITEM_TBEAM, at indices 6
    // and 5, while indices 4 and 7 hold ITEM_LIGHT and ITEM_FAN. For 1 and 3 the table's choice
    // and the index happen to agree.
    struct Case
    {
        int n;
        const char* type;
    } const cases[] = {
        {1, "ITEM_CUBE_WEIGHTED"}, {3, "ITEM_CATAPULT"}, {4, "ITEM_GOO"}, {7, "ITEM_TBEAM"},
        {10, "ITEM_LAST"},  // above 9: the index itself
    };
    for (const Case& c : cases)
    {
        const size_t before = editorworld::CreatedItems().size();
        Chamber().AddStockItem(c.n);
        EXPECT_EQ(LastCreatedType(before), c.type) << "n " << c.n;
    }
}

TEST_F(StockItems, SelectsAndPlacesTheNewItemInAnEntryOfItsOwn)
{
    // The batch is left open on purpose, so that AddStockItem has something to close before it
    // records its own item.
    CEditorItemBase* earlier = Chamber().AddItemAtSelection("ITEM_DOOR");  // left in the open batch
    Chamber().AddStockItem(3);
    Manager().EndBatch(true);

    // The new item is fetched as the factory's selected item, which also proves that AddStockItem
    // moved the selection to it.
    CEditorItemBase* catapult = g_EditorItemFactory.GetSelectedItem();
    ASSERT_NE(catapult, nullptr);
    EXPECT_NE(catapult, earlier);
    EXPECT_EQ(catapult->GetTypeName().Text(), std::string("ITEM_CATAPULT"));
    EXPECT_EQ(catapult->GetVoxelPosition(), IntVector3D(1, 1, 0));
    EXPECT_EQ(catapult->GetSelectionState(), 2);
    // Unlike an item dragged from the palette, a stock item counts as placed at once.
    EXPECT_TRUE(catapult->IsPlaced());

    // The open batch was closed first: undo takes back only the stock item.
    EXPECT_EQ(Manager().GetUndoCount(), 2);
    Manager().Undo();
    EXPECT_TRUE(catapult->IsDeleted());
    EXPECT_FALSE(earlier->IsDeleted());
}

TEST_F(StockItems, NextChoiceCyclesThroughEveryDefinition)
{
    // The turn is kept across calls, so the first pick may be any
    // definition; from there each call takes the next one.
    std::vector<std::string> picked;
    // The loop makes twelve calls for eleven definitions, so the last pick has to wrap round to
    // the first one.
    for (size_t i = 0; i <= kDefinitions.size(); ++i)
    {
        const size_t before = editorworld::CreatedItems().size();
        Chamber().AddStockItem(0);
        picked.push_back(LastCreatedType(before));
    }
    const auto first = std::find(kDefinitions.begin(), kDefinitions.end(), picked[0]);
    // Going on with end() would make start 11, which the modulo below turns into 0, and the
    // comparisons would then blame the wrong calls.
    ASSERT_NE(first, kDefinitions.end());
    const size_t start = size_t(first - kDefinitions.begin());
    // If the first pick was ITEM_LAST at index 10, the second is expected at (10 + 1) % 11 = 0,
    // ITEM_BUTTON_FLOOR, and the twelfth at (10 + 11) % 11 = 10 again.
    for (size_t i = 0; i < picked.size(); ++i)
        EXPECT_EQ(picked[i], kDefinitions[(start + i) % kDefinitions.size()]) << "call " << i;
}

TEST_F(StockItems, MissingDefinitionAddsNothingAndWarns)
{
    struct Case
    {
        std::vector<std::string> definitions;
        int n;
    } const cases[] = {
        {kDefinitions, 2},   // "ITEM_BUTTON_PEDESTAL" is not defined
        {kDefinitions, 11},  // one past the last index
        {kDefinitions, -1},
        {{}, 0},  // no definitions: nothing to cycle through
        {{}, 1},
    };
    for (const Case& c : cases)
    {
        editorworld::SetItemDefinitions(c.definitions);
        // The log is emptied for each case, so the single warning counted below belongs to this
        // call.
        keeltest::ClearLog();
        Chamber().AddStockItem(c.n);
        Manager().EndBatch(true);
        EXPECT_TRUE(editorworld::CreatedItems().empty()) << "n " << c.n;
        EXPECT_EQ(LogCountContaining("No item definition for stock item"), 1u) << "n " << c.n;
        EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);
        EXPECT_EQ(Manager().GetUndoCount(), 0);
    }
}

// ---- Moving and configuring ------------------------------------------------------------

TEST_F(ChamberItemOperations, MovingPlacesTheItemUnlessItStandsThere)
{
    // Every case starts from an item with this voxel, facing and offset; a case then asks for a
    // move to its own values.
    const IntVector3D voxel(2, 2, 0), up(0, 0, 1);
    const QVector3D offset(0.5f, 0.5f, 0.0f);
    struct Case
    {
        IntVector3D voxel, up;
        QVector3D offset;
        // True when MoveItem is expected to put the item down anew. A change of 0.005 on each axis
        // still counts as the same place while 0.02 on one axis does not; a new voxel or a new
        // facing is enough by itself.
        bool placed;
    } const cases[] = {
        {voxel, up, offset, false},
        {voxel, up, offset + QVector3D(0.005f, -0.005f, 0.005f), false},
        {voxel, up, offset + QVector3D(0.0f, 0.02f, 0.0f), true},
        {IntVector3D(3, 2, 0), up, offset, true},
        {voxel, IntVector3D(1, 0, 0), offset, true},
    };
    for (const Case& c : cases)
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        spec.up = up;
        spec.localOffset = offset;
        CEditorItemBase* item = editorworld::AddItem(spec);
        // Taking the request clears it, so that the check after the move sees only what MoveItem
        // asked for.
        g_EditorItemFactory.TakeItemGridRebuildRequest();

        // The result is false whether or not the item was put down, so it can't be used to tell
        // the two apart.
        EXPECT_FALSE(Chamber().MoveItem(item, c.voxel, c.offset, c.up));

        const auto placements = editorworld::SurfacePlacements(item);
        EXPECT_EQ(placements.size(), c.placed ? 1u : 0u);
        EXPECT_EQ(g_EditorItemFactory.IsItemGridRebuildRequested(), c.placed);
        // The size check above is an EXPECT and doesn't stop the test, so the list is tested again
        // before element 0 is read.
        if (c.placed && !placements.empty())
        {
            EXPECT_EQ(placements[0], std::make_pair(c.voxel, c.up));
            // A tolerance of zero demands the exact offset. In the other branch this means that a
            // nudge of 0.005 is dropped and the item keeps its old offset.
            EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), c.offset, 0.0f));
        }
        else
            EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), offset, 0.0f));
    }
    Manager().EndBatch(true);
    EXPECT_EQ(Manager().GetUndoCount(), 0);  // moves are recorded by whoever drags
}

TEST_F(ChamberItemOperations, MovingDuringAnExportLeavesTheGridRequestAlone)
{
    CEditorItemBase* item = AddFloorItem(IntVector3D(2, 2, 0));
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    // The export flag holds back only the rebuild request; the item itself is still placed once.
    g_EditorItemFactory.SetExportRunning(true);
    EXPECT_FALSE(Chamber().MoveItem(item, IntVector3D(4, 2, 0), QVector3D(), IntVector3D(0, 0, 1)));
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_EQ(editorworld::SurfacePlacements(item).size(), 1u);
    EXPECT_FALSE(g_EditorItemFactory.IsItemGridRebuildRequested());
    EXPECT_FALSE(Chamber().MoveItem(nullptr, IntVector3D(4, 2, 0), QVector3D(), IntVector3D(0, 0, 1)));
}

TEST_F(ChamberItemOperations, ConfigChangeIsUndoable)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    spec.movementHandle = "HANDLE_CATAPULT";  // keeps whatever position it is given
    CEditorItemBase* item = editorworld::AddItem(spec);
    // The starting position comes from the item's setup, so it is read here for the undo check
    // instead of being written out.
    const int handlePosition = item->GetHandlePosition();
    Chamber().SetItemConfigWithUndo(item, 3);
    // A null item is ignored and records nothing, which keeps the undo count below at 1.
    Chamber().SetItemConfigWithUndo(nullptr, 5);
    Manager().EndBatch(true);
    EXPECT_EQ(item->GetHandlePosition(), 3);
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    EXPECT_EQ(item->GetHandlePosition(), handlePosition);
}

TEST_F(ChamberItemOperations, DeleteItemAtRemovesOnlyDeletableItemsThere)
{
    AddFloorItem(IntVector3D(2, 2, 0));
    editorworld::ItemSpec fixedSpec;
    fixedSpec.voxel = IntVector3D(4, 2, 0);
    fixedSpec.deletable = false;
    CEditorItemBase* fixed = editorworld::AddItem(fixedSpec);

    Chamber().DeleteItemAt(IntVector3D(2, 2, 0));
    Chamber().DeleteItemAt(IntVector3D(4, 2, 0));
    Chamber().DeleteItemAt(IntVector3D(5, 5, 3));  // nothing there

    // The same kind of lookup finds the fixed item on the next line, so null here means that the
    // item is gone and not that the lookup can't match.
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(2, 2, 0), IntVector3D()), nullptr);
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(4, 2, 0), IntVector3D()), fixed);
}

}  // namespace
