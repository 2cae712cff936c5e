// Chamber operations on items: traces through the room, linking, adding,
// moving and configuring items, and clearing a block together with the items
// standing on its outer faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemactions.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "tests/support/editorworld.h"
#include "cellwright/core/tests/chambertestutil.h"

namespace {

// The default up of +z stands the item on a horizontal surface beneath its voxel; whatever else
// ItemSpec holds keeps its defaults.
CEditorItemBase* AddItemAt(const IntVector3D& voxel, const IntVector3D& up = IntVector3D(0, 0, 1))
{
    editorworld::ItemSpec spec;
    spec.voxel = voxel;
    spec.up = up;
    return editorworld::AddItem(spec);
}

// Adds nothing to the world fixture. It gives these tests their group name and is the base of
// StockItems and ClearBlock, which call its SetUp before their own steps.
class ChamberItems : public EditorWorldTest
{
};

// Both ends of a trace are checked. In the first case the trace leaves (1, 2, 1) along +x, passes
// x 2, 3 and 4 and stops because x 5 is solid, so the answer is the last open voxel and not the
// one that blocks.
TEST_F(ChamberItems, TraceStopsBeforeSolidVoxelsAndTheBorder)
{
    // 8 x 6 x 4 chamber with one solid voxel at (5, 2, 1).
    Chamber().SetSolid(IntVector3D(5, 2, 1), true);
    struct Case
    {
        IntVector3D start, step, expected;
    } const cases[] = {
        {IntVector3D(1, 2, 1), IntVector3D(1, 0, 0), IntVector3D(4, 2, 1)},   // stops before the solid voxel
        {IntVector3D(4, 2, 1), IntVector3D(1, 0, 0), IntVector3D(4, 2, 1)},   // next to it: the start itself
        {IntVector3D(1, 2, 1), IntVector3D(-1, 0, 0), IntVector3D(0, 2, 1)},  // the border counts as solid
        {IntVector3D(3, 3, 0), IntVector3D(0, 0, 1), IntVector3D(3, 3, 3)},
        {IntVector3D(3, 3, 3), IntVector3D(0, 0, 1), IntVector3D(3, 3, 3)},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no case expects, so a trace that leaves the out parameter
        // unwritten fails even when it ends at its own start.
        IntVector3D out(-9, -9, -9);
        EXPECT_EQ(Chamber().TraceToObstruction(nullptr, c.start, c.step, &out, 0, false), c.expected);
        EXPECT_EQ(out, c.expected);
    }
}

// With a zero step the trace can never reach another voxel, so walking until something blocks
// would not end. The call has to return the start, here even with an item flag and the goo stop
// switched on.
TEST_F(ChamberItems, TraceWithZeroStepEndsAtTheStart)
{
    IntVector3D out;
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, IntVector3D(2, 2, 2), IntVector3D(0, 0, 0), &out, 1, true),
              IntVector3D(2, 2, 2));
    EXPECT_EQ(out, IntVector3D(2, 2, 2));
}

// The same downward trace runs twice from z 3 and differs only in the last argument. Without it
// the trace passes into the goo and ends on the floor at z 0; with it the goo voxel counts as an
// obstruction and the end is z 1. Passing null for the out parameter is allowed.
TEST_F(ChamberItems, TraceStopsAtGooOnlyWhenAsked)
{
    Chamber().SetSolid(IntVector3D(2, 2, 0), true);
    Chamber().FloodFillGoo(IntVector3D(3, 2, 0));  // fills the floor layer beside the pillar
    // Without goo at this voxel the second trace below would have nothing to stop at, so the test
    // ends here if the fill failed.
    ASSERT_TRUE(Chamber().IsGoo(IntVector3D(3, 2, 0)));
    const IntVector3D start(3, 2, 3);
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, start, IntVector3D(0, 0, -1), nullptr, 0, false),
              IntVector3D(3, 2, 0));
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, start, IntVector3D(0, 0, -1), nullptr, 0, true),
              IntVector3D(3, 2, 1));
}

// The item supplies both the start and the direction. From x 0 with up along +x the trace crosses
// the room to x 7, the last voxel of a chamber 8 wide.
TEST_F(ChamberItems, ItemTraceFollowsItsUpVector)
{
    CEditorItemBase* wallItem = AddItemAt(IntVector3D(0, 2, 1), IntVector3D(1, 0, 0));
    IntVector3D out;
    Chamber().TraceItemToObstruction(wallItem, &out, 0, false);
    EXPECT_EQ(out, IntVector3D(7, 2, 1));
}

// An item of that type at the voxel that stops traces heeding one of its
// flags from stepping into the field voxel.
CEditorItemBase* AddTraceBlocker(const char* type, const IntVector3D& voxel, const IntVector3D& field, int flags)
{
    editorworld::ItemSpec spec;
    spec.type = type;
    spec.voxel = voxel;
    // The blocked voxel is given apart from the one the item stands in, so an item can block a
    // voxel some way off: the bridge below stands at y 0 and blocks y 2.
    spec.blocksTraceInto = {field};
    spec.traceBlockFlags = flags;
    return editorworld::AddItem(spec);
}

TEST_F(ChamberItems, TraceHeedsBarriersAndBridgesForTheirFlags)
{
    // Along the row y 2, z 1 from x 0: a barrier field heeding bit 64 fills
    // (5, 2, 1); a light bridge heeding bit 16 fills (3, 2, 1); an item of
    // another type that would stop everything at (1, 2, 1) is never asked.
    CEditorItemBase* barrier = AddTraceBlocker("ITEM_BARRIER", IntVector3D(0, 2, 1), IntVector3D(5, 2, 1), 64);
    // Its field at x 3 lies nearer the start than the barrier's at x 5, so a trace heeding both
    // flags shows which one is met first.
    CEditorItemBase* bridge = AddTraceBlocker("ITEM_LIGHT_BRIDGE", IntVector3D(3, 0, 1), IntVector3D(3, 2, 1), 16);
    // With every flag bit set, this item would hold any trace with nonzero flags at x 0 if its
    // type were consulted. The expected ends, x 2 or further, show that it is not.
    AddTraceBlocker("ITEM_PANEL_ANGLED", IntVector3D(1, 0, 1), IntVector3D(1, 2, 1), ~0);

    // An item stops a trace when the two share a flag bit and the item is not the one being
    // traced. In the last case the bridge ignores itself and the barrier does not heed bit 16, so
    // the trace runs to x 7.
    struct Case
    {
        CEditorItemBase* traced;
        int flags;
        IntVector3D expected;
    } const cases[] = {
        {nullptr, 0, IntVector3D(7, 2, 1)},        // flags 0 ignore every item
        {nullptr, 32, IntVector3D(7, 2, 1)},       // a bit neither heeds
        {nullptr, 64, IntVector3D(4, 2, 1)},       // the barrier field stops it
        {barrier, 64, IntVector3D(7, 2, 1)},       // but not its own trace
        {bridge, 64, IntVector3D(4, 2, 1)},        // another item's trace it stops
        {nullptr, 16, IntVector3D(2, 2, 1)},       // the bridge
        {barrier, 16 | 64, IntVector3D(2, 2, 1)},  // the bridge comes first
        {bridge, 16, IntVector3D(7, 2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chamber().TraceToObstruction(c.traced, IntVector3D(0, 2, 1), IntVector3D(1, 0, 0), nullptr,
                                               c.flags, false),
                  c.expected)
            << "flags " << c.flags;

    // Removed items stop nothing.
    Manager().RecordAction(new CAddObject(false, barrier));
    // The same trace with flag 64 ended at x 4 while the barrier was present. The bridge heeds
    // only bit 16, so nothing else can hold it now.
    EXPECT_EQ(Chamber().TraceToObstruction(nullptr, IntVector3D(0, 2, 1), IntVector3D(1, 0, 0), nullptr, 64, false),
              IntVector3D(7, 2, 1));
}

// ---- Linking --------------------------------------------------------------------------

CEditorItemBase* AddTypedItem(const char* type, bool canSend = true, bool canReceive = true)
{
    // No voxel is set, because the linking tests depend only on the type and on which ends the
    // item can take.
    editorworld::ItemSpec spec;
    spec.type = type;
    spec.canSend = canSend;
    spec.canReceive = canReceive;
    return editorworld::AddItem(spec);
}

// A link is held in two lists, the sender's outputs and the receiver's inputs. The test checks
// both after connecting, after undo and after redo, so that neither side can be left with half a
// link.
TEST_F(ChamberItems, ConnectingOrdersThePairAndRecordsTheLink)
{
    // Able to receive but not to send, while the button is the reverse, so just one direction is
    // possible whatever order the two are passed in.
    CEditorItemBase* receiverOnly = AddTypedItem("ITEM_DOOR", false, true);
    CEditorItemBase* button = AddTypedItem("ITEM_BUTTON", true, false);

    // Picked receiver first: the button still sends.
    Chamber().ConnectItems(receiverOnly, button, 0);
    // Closes the batch that the connection was recorded in, which turns it into the single undo
    // entry counted below.
    Manager().EndBatch(true);

    EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.ConnectItems"});
    // Has to be fatal, since the next line reads element 0 of the list.
    ASSERT_EQ(button->GetOutputConnections().Count(), 1);
    EXPECT_EQ(button->GetOutputConnections()[0]->GetReceiver(), receiverOnly);
    EXPECT_EQ(receiverOnly->GetInputConnections().Count(), 1);
    EXPECT_TRUE(editorworld::TractorBeamMenus().empty());
    EXPECT_EQ(Manager().GetUndoCount(), 1);

    Manager().Undo();
    EXPECT_TRUE(button->GetOutputConnections().IsEmpty());
    EXPECT_TRUE(receiverOnly->GetInputConnections().IsEmpty());
    Manager().Redo();
    EXPECT_EQ(button->GetOutputConnections().Count(), 1);
    EXPECT_EQ(receiverOnly->GetInputConnections().Count(), 1);
}

TEST_F(ChamberItems, ConnectingNothingToLinkIsSilent)
{
    CEditorItemBase* a = AddTypedItem("ITEM_BUTTON");
    CEditorItemBase* mute = AddTypedItem("ITEM_LIGHT", false, false);
    // This item can both send and receive, so it is refused only because the two ends are the same
    // item.
    Chamber().ConnectItems(a, a, 0);
    Chamber().ConnectItems(a, mute, 0);  // neither can send to the other
    Manager().EndBatch(true);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());
    EXPECT_TRUE(a->GetOutputConnections().IsEmpty());
    EXPECT_TRUE(a->GetInputConnections().IsEmpty());
    // Closing a batch in which nothing was recorded must not leave an empty undo step behind.
    EXPECT_EQ(Manager().GetUndoCount(), 0);
}

// For a tractor beam the call stops short of linking: it plays the sound and opens a menu for the
// ordered pair, but no connection exists yet and there is nothing to undo.
TEST_F(ChamberItems, ConnectingATractorBeamOpensItsMenu)
{
    for (bool beamSends : {false, true})
    {
        // The second round expects exactly one menu and one sound, so what the first round left
        // has to be cleared.
        editorworld::Clear();
        // The beam can take just one end while the button can take either, so the beam decides the
        // direction. With beamSends false the button becomes the sender although the beam is
        // passed first.
        CEditorItemBase* beam = AddTypedItem("ITEM_TBEAM", beamSends, !beamSends);
        CEditorItemBase* button = AddTypedItem("ITEM_BUTTON");
        CEditorItemBase* sender = beamSends ? beam : button;
        CEditorItemBase* receiver = beamSends ? button : beam;

        Chamber().ConnectItems(beam, button, 0);
        Manager().EndBatch(true);

        ASSERT_EQ(editorworld::TractorBeamMenus().size(), 1u);
        // The menu receives sender first and receiver second, the order worked out from the items'
        // abilities and not the order of the arguments.
        EXPECT_EQ(editorworld::TractorBeamMenus()[0].first, sender);
        EXPECT_EQ(editorworld::TractorBeamMenus()[0].second, receiver);
        EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.ConnectItems"});
        EXPECT_TRUE(sender->GetOutputConnections().IsEmpty());
        EXPECT_EQ(Manager().GetUndoCount(), 0);
    }
}

// ---- Adding ---------------------------------------------------------------------------

TEST_F(ChamberItems, AddingAtTheSelectionRecordsTheItem)
{
    // The type must be among the definitions for the add to succeed; the next test shows an
    // undefined one giving null.
    editorworld::SetItemDefinitions({"ITEM_BUTTON"});
    // The two corners differ so that the test can tell which one places the item: it lands on the
    // start corner (2, 3, 0), not on (4, 4, 0).
    Select(IntVector3D(2, 3, 0), 2, IntVector3D(4, 4, 0), 2);
    CEditorItemBase* item = Chamber().AddItemAtSelection("ITEM_BUTTON");
    Manager().EndBatch(true);

    ASSERT_NE(item, nullptr);
    ASSERT_EQ(editorworld::CreatedItems().size(), 1u);
    EXPECT_EQ(editorworld::CreatedItems()[0].type, "ITEM_BUTTON");
    EXPECT_EQ(editorworld::CreatedItems()[0].voxel, IntVector3D(2, 3, 0));
    EXPECT_EQ(editorworld::CreatedItems()[0].angles, IntVector3D(0, 0, 0));
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    // Undoing an add marks the item as deleted but does not free it, so the pointer can still be
    // read here.
    EXPECT_TRUE(item->IsDeleted());
}

TEST_F(ChamberItems, AddingAnUnknownTypeAddsAndRecordsNothing)
{
    editorworld::SetItemDefinitions({"ITEM_BUTTON"});
    EXPECT_EQ(Chamber().AddItemAtSelection("ITEM_NO_SUCH"), nullptr);
    Manager().EndBatch(true);
    EXPECT_EQ(Manager().GetUndoCount(), 0);
}

// Eleven definitions, indices 0..10; some stock choices of the table are
// missing.
const std::vector<std::string> kDefinitions = {
    "ITEM_BUTTON_FLOOR", "ITEM_CUBE_WEIGHTED", "ITEM_DOOR", "ITEM_CATAPULT", "ITEM_LIGHT", "ITEM_TBEAM",
    "ITEM_GOO",          "ITEM_FAN",           "ITEM_SIGN", "ITEM_PAINT",    "ITEM_LAST",
};

// Gives the stock item tests a known definition list, whose order matters because some choices are
// plain indices into it, and a single floor voxel as the place for new items.
class StockItems : public ChamberItems
{
protected:
    void SetUp() override
    {
        ChamberItems::SetUp();
        editorworld::SetItemDefinitions(kDefinitions);
        Select(IntVector3D(1, 1, 0), 2, IntVector3D(1, 1, 0), 2);
    }

    // The type of the item the last AddStockItem created, or "" when none.
    static std::string LastCreatedType(size_t createdBefore)
    {
        // Comparing with the count taken before the call keeps an item from an earlier call from
        // passing as the result of one that created nothing.
        const auto created = editorworld::CreatedItems();
        return created.size() > createdBefore ? created.back().type : "";
    }
};

// Choices 4 and 7 prove that the table is used: as plain indices they would give ITEM_LIGHT and
// ITEM_FAN, but they give ITEM_GOO and ITEM_TBEAM. Choice 10 is beyond the table and gives
// definition 10.
TEST_F(StockItems, PicksByTableOrIndex)
{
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
    // Deliberately not followed by EndBatch, so AddStockItem starts with another action still
    // pending and has to close that batch before recording its own.
    CEditorItemBase* earlier = Chamber().AddItemAtSelection("ITEM_DOOR");  // left in the open batch
    Chamber().AddStockItem(3);
    Manager().EndBatch(true);

    CEditorItemBase* catapult = g_EditorItemFactory.GetCurrentItem();
    // Fatal because the lines below read through the pointer.
    ASSERT_NE(catapult, nullptr);
    EXPECT_NE(catapult, earlier);
    EXPECT_EQ(catapult->GetTypeName().Text(), std::string("ITEM_CATAPULT"));
    EXPECT_EQ(catapult->GetVoxelPosition(), IntVector3D(1, 1, 0));
    EXPECT_EQ(catapult->GetSelectionState(), 2);
    EXPECT_TRUE(catapult->IsPlaced());

    // The open batch was closed first: undo takes back only the stock item.
    EXPECT_EQ(Manager().GetUndoCount(), 2);
    Manager().Undo();
    EXPECT_TRUE(catapult->IsDeleted());
    EXPECT_FALSE(earlier->IsDeleted());
}

// The starting point depends on earlier calls in the same process, so the test takes whatever
// comes first and checks only the order from there.
TEST_F(StockItems, NextChoiceCyclesThroughEveryDefinition)
{
    // The turn is kept across calls, so the first pick may be any
    // definition; from there each call takes the next one.
    std::vector<std::string> picked;
    // One call more than there are definitions, 12 for 11, so the cycle is seen to wrap whatever
    // it started with: the last pick must equal the first.
    for (size_t i = 0; i <= kDefinitions.size(); ++i)
    {
        const size_t before = editorworld::CreatedItems().size();
        Chamber().AddStockItem(0);
        picked.push_back(LastCreatedType(before));
    }
    const auto first = std::find(kDefinitions.begin(), kDefinitions.end(), picked[0]);
    ASSERT_NE(first, kDefinitions.end());
    // With a first pick of ITEM_SIGN, index 8, calls 1 and 2 must give indices 9 and 10, and call
    // 3 gives (8 + 3) % 11 = 0.
    const size_t start = size_t(first - kDefinitions.begin());
    for (size_t i = 0; i < picked.size(); ++i)
        EXPECT_EQ(picked[i], kDefinitions[(start + i) % kDefinitions.size()]) << "call " << i;
}

// A choice that leads to no definition is refused as a whole: one warning, no item, no current
// item and no undo entry. The empty list with choice 0 matters because cycling would otherwise
// take a remainder by zero.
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
        // The log is emptied for each case so that the count of 1 below belongs to this call
        // alone.
        keeltest::ClearLog();
        Chamber().AddStockItem(c.n);
        Manager().EndBatch(true);
        EXPECT_TRUE(editorworld::CreatedItems().empty()) << "n " << c.n;
        EXPECT_EQ(LogCountContaining("No item definition for stock item"), 1u) << "n " << c.n;
        EXPECT_EQ(g_EditorItemFactory.GetCurrentItem(), nullptr);
        EXPECT_EQ(Manager().GetUndoCount(), 0);
    }
}

// ---- Moving and configuring ------------------------------------------------------------

TEST_F(ChamberItems, MovingPlacesTheItemUnlessItStandsThere)
{
    const IntVector3D voxel(2, 2, 0), up(0, 0, 1);
    const QVector3D offset(0.5f, 0.5f, 0.0f);
    // The offset is compared with a tolerance: 0.005 on all three axes still counts as standing
    // there, while 0.02 on one axis is a move. A different voxel or up vector is a move even with
    // the same offset.
    struct Case
    {
        IntVector3D voxel, up;
        QVector3D offset;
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
        // Takes away any request already pending, so that the one checked below can only come from
        // MoveItem.
        g_EditorItemFactory.TakeItemGridRebuildRequest();

        // The result is false whether or not the item was placed, so callers cannot use it to
        // learn if a move happened.
        EXPECT_FALSE(Chamber().MoveItem(item, c.voxel, c.offset, c.up));

        const auto placements = editorworld::SurfacePlacements(item);
        EXPECT_EQ(placements.size(), c.placed ? 1u : 0u);
        EXPECT_EQ(g_EditorItemFactory.IsItemGridRebuildRequested(), c.placed);
        // A failed EXPECT does not stop the test, so the list is checked again before its first
        // element is read. In the cases that are not placed the old offset must remain exactly,
        // which means a nudge of 0.005 is dropped and not stored.
        if (c.placed && !placements.empty())
        {
            EXPECT_EQ(placements[0], std::make_pair(c.voxel, c.up));
            EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), c.offset, 0.0f));
        }
        else
            EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), offset, 0.0f));
    }
    Manager().EndBatch(true);
    EXPECT_EQ(Manager().GetUndoCount(), 0);  // moves are recorded by whoever drags
}

// An export holds back only the request to rebuild the item grid; the item itself is still placed.
TEST_F(ChamberItems, MovingDuringAnExportLeavesTheGridRequestAlone)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    g_EditorItemFactory.SetExportRunning(true);
    EXPECT_FALSE(Chamber().MoveItem(item, IntVector3D(4, 2, 0), QVector3D(), IntVector3D(0, 0, 1)));
    // The factory is a global shared with other tests, so the flag is put back before anything is
    // checked.
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_EQ(editorworld::SurfacePlacements(item).size(), 1u);
    EXPECT_FALSE(g_EditorItemFactory.IsItemGridRebuildRequested());
    // A null item is accepted and gives false as well.
    EXPECT_FALSE(Chamber().MoveItem(nullptr, IntVector3D(4, 2, 0), QVector3D(), IntVector3D(0, 0, 1)));
}

TEST_F(ChamberItems, ConfigChangeIsUndoable)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    spec.movementHandle = "HANDLE_CATAPULT";  // keeps whatever position it is given
    CEditorItemBase* item = editorworld::AddItem(spec);
    const int handlePosition = item->GetHandlePosition();
    Chamber().SetItemConfigWithUndo(item, 3);
    // The null item has to be ignored without a record, or the undo count below would not be 1.
    Chamber().SetItemConfigWithUndo(nullptr, 5);
    Manager().EndBatch(true);
    EXPECT_EQ(item->GetHandlePosition(), 3);
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    EXPECT_EQ(item->GetHandlePosition(), handlePosition);
}

// Three voxels cover the outcomes: a deletable item goes, an undeletable one is still found as the
// same object, and an empty voxel is simply passed over.
TEST_F(ChamberItems, DeleteItemAtRemovesOnlyDeletableItemsThere)
{
    AddItemAt(IntVector3D(2, 2, 0));
    editorworld::ItemSpec fixedSpec;
    fixedSpec.voxel = IntVector3D(4, 2, 0);
    fixedSpec.deletable = false;
    CEditorItemBase* fixed = editorworld::AddItem(fixedSpec);

    Chamber().DeleteItemAt(IntVector3D(2, 2, 0));
    Chamber().DeleteItemAt(IntVector3D(4, 2, 0));
    Chamber().DeleteItemAt(IntVector3D(5, 5, 3));  // nothing there

    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(2, 2, 0), IntVector3D()), nullptr);
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(4, 2, 0), IntVector3D()), fixed);
}

// A solid block (2..3, 2..3, 0..1) in the open room; the selection covers it.
class ClearBlock : public ChamberItems
{
protected:
    // Builds the block and then selects it. The selection has to be a volume, because a surface
    // selection does not reach items on the outer faces; if it is not, the fatal check keeps the
    // test body from running.
    void SetUp() override
    {
        ChamberItems::SetUp();
        Chamber().SetRegionSolid(mins, maxs, true, false, false);
        // Keeps the making of the block in an undo entry of its own, so that one Undo in a test
        // brings the solid block back instead of removing it.
        Manager().EndBatch(true);
        Select(mins, 0, maxs, 3);
        ASSERT_FALSE(Chamber().GetSelection().IsSurface());
    }

    const IntVector3D mins = IntVector3D(2, 2, 0);
    const IntVector3D maxs = IntVector3D(3, 3, 1);
};

// An item belongs to a face when it stands in the voxel just outside it and its up vector points
// away from the block. The items beside and facingIn each meet the first condition but not the
// second, so they stay.
TEST_F(ClearBlock, RemovesItemsOnItsFacesAndKeepsThoseBesideIt)
{
    CEditorItemBase* onTop = AddItemAt(IntVector3D(3, 2, 2));                         // on the top face
    CEditorItemBase* onSide = AddItemAt(IntVector3D(4, 3, 1), IntVector3D(1, 0, 0));  // on the +x face
    CEditorItemBase* beside = AddItemAt(IntVector3D(4, 3, 0));                        // on the floor next to it
    CEditorItemBase* facingIn = AddItemAt(IntVector3D(2, 2, 2), IntVector3D(0, 0, -1));  // above, facing down
    // Stands clear of the block and survives, which lets the test see that its link goes together
    // with the item at the other end.
    CEditorItemBase* sender = AddItemAt(IntVector3D(6, 5, 0));
    editorworld::Connect(sender, onTop, 0);

    Chamber().ClearSelectedRegion(false);
    Manager().EndBatch(true);

    EXPECT_TRUE(onTop->IsDeleted());
    EXPECT_TRUE(onSide->IsDeleted());
    EXPECT_FALSE(beside->IsDeleted());
    EXPECT_FALSE(facingIn->IsDeleted());
    EXPECT_TRUE(sender->GetOutputConnections().IsEmpty());
    EXPECT_FALSE(Chamber().IsSolid(mins));
    EXPECT_FALSE(Chamber().IsSolid(maxs));
    EXPECT_TRUE(g_EditorItemFactory.IsItemGridRebuildRequested());

    // One step undoes the carve, the removals and the connection.
    Manager().Undo();
    EXPECT_FALSE(onTop->IsDeleted());
    EXPECT_FALSE(onSide->IsDeleted());
    // The link has to return with the item; restoring onTop alone would leave the sender without
    // its output.
    EXPECT_EQ(sender->GetOutputConnections().Count(), 1);
    EXPECT_TRUE(Chamber().IsSolid(mins));
}

// The argument true limits the clearing to items: the one on the top face goes while both corners
// of the block stay solid.
TEST_F(ClearBlock, KeepVoxelsRemovesOnlyItems)
{
    CEditorItemBase* onTop = AddItemAt(IntVector3D(2, 3, 2));
    Chamber().ClearSelectedRegion(true);
    Manager().EndBatch(true);
    EXPECT_TRUE(onTop->IsDeleted());
    EXPECT_TRUE(Chamber().IsSolid(mins));
    EXPECT_TRUE(Chamber().IsSolid(maxs));
}

// This item stands on the top face, where a deletable one would be removed. It stays even though
// the voxels are being cleared.
TEST_F(ClearBlock, UndeletableItemsStay)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 2);
    spec.deletable = false;
    CEditorItemBase* fixed = editorworld::AddItem(spec);
    Chamber().ClearSelectedRegion(false);
    Manager().EndBatch(true);
    EXPECT_FALSE(fixed->IsDeleted());
}

TEST_F(ChamberItems, SurfaceSelectionSkipsTheOuterFaces)
{
    // The floor patch (2..3, 2..3) at z 0, selected as a surface: an item
    // standing on the floor there belongs to the selection; one a layer up
    // is not on an outer face of anything.
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
    ASSERT_TRUE(Chamber().GetSelection().IsSurface());
    // Were the same patch selected as a volume, this voxel would lie just outside its top face and
    // the item, with up along +z, would be removed.
    CEditorItemBase* above = AddItemAt(IntVector3D(2, 2, 1));
    Chamber().ClearSelectedRegion(true);
    Manager().EndBatch(true);
    EXPECT_FALSE(above->IsDeleted());
}

}  // namespace
