/*
 * Checks how items hold, limit, find and drop the connections between them, and how an item's
 * error flags follow from its links and surroundings. A connection stands in its sender's output
 * list and its receiver's input list, and the item manager holds it too; most tests link items
 * with Connect and then question either end. DisconnectAllOfType and RecreateLinkedItems record
 * their removals with the action manager, which lets undo bring the removed objects back. The
 * antline tests use an object filled by hand, so no search runs. Error flags are stored bits that
 * change on an update call or when standard links come and go.
 */
#include "cellwright/items/editoritemconnection.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemremoval.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::Connect;
using editorworld::ConnectableSpec;
using editorworld::ItemSpec;

ItemSpec At(const IntVector3D& voxel)
{
    ItemSpec spec;
    spec.voxel = voxel;
    return spec;
}

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

// Adds the outer ItemData block, so callers pass only the Item blocks inside it.
void ReadDefinitions(const std::string& items)
{
    const std::string text = "ItemData\n{\n" + items + "\n}\n";
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

class ItemConnections : public EditorWorldTest
{
protected:
    // A sender with count standard outputs already.
    static CEditorItemBase* SenderWithOutputs(int count, const ItemSpec& spec)
    {
        CEditorItemBase* sender = AddItem(spec);
        // Every link gets a new receiver of its own, so neither a limit at the far end nor an
        // older link between the same pair comes into play, and only the sender's count grows. The
        // count may exceed what the spec allows: the limits table counts on that to set up items
        // already over their limit.
        for (int i = 0; i < count; ++i)
            Connect(sender, AddItem(ConnectableSpec(false, true)), CONNECTION_STANDARD);
        return sender;
    }
    // The mirror image of SenderWithOutputs: the new items at the far ends can only send.
    static CEditorItemBase* ReceiverWithInputs(int count, const ItemSpec& spec)
    {
        CEditorItemBase* receiver = AddItem(spec);
        for (int i = 0; i < count; ++i)
            Connect(AddItem(ConnectableSpec(true, false)), receiver, CONNECTION_STANDARD);
        return receiver;
    }
};

// An item takes another link while it has the standard command for that side, a free connection
// point and fewer links than the cap. Eight links on twelve points are refused with four points
// still free, so the cap works apart from the points. Ignoring the limit lifts that refusal but
// does not stand in for a missing command.
TEST_F(ItemConnections, LimitsRefuseAtOrAboveTheCapOrTheConnectionPoints)
{
    struct Case
    {
        const char* name;
        int existing;
        int connectionPoints;
        bool hasCommand;
        bool ignoreLimit;
        bool accepts;
    } const cases[] = {
        {"room left", 3, 8, true, false, true},
        {"eight of twelve points", 8, 12, true, false, false},
        {"eight, limit ignored", 8, 12, true, true, true},
        {"all points taken", 2, 2, true, false, false},
        {"already over the points", 3, 2, true, false, false},
        {"already over the cap", 9, 12, true, false, false},
        {"no standard command", 0, 8, false, false, false},
        {"no standard command, limit ignored", 0, 8, false, true, false},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        CEditorItemBase* sender = SenderWithOutputs(c.existing, ConnectableSpec(c.hasCommand, false, c.connectionPoints));
        EXPECT_EQ(sender->CanAcceptOutput(c.ignoreLimit), c.accepts) << c.name;
        // The other side has no command in this spec, so it refuses even with the limit ignored.
        EXPECT_FALSE(sender->CanAcceptInput(true)) << c.name;
        CEditorItemBase* receiver = ReceiverWithInputs(c.existing, ConnectableSpec(false, c.hasCommand, c.connectionPoints));
        EXPECT_EQ(receiver->CanAcceptInput(c.ignoreLimit), c.accepts) << c.name;
        EXPECT_FALSE(receiver->CanAcceptOutput(true)) << c.name;
    }
}

TEST_F(ItemConnections, NewConnectionNeedsRoomOnEitherSide)
{
    EXPECT_TRUE(SenderWithOutputs(1, ConnectableSpec(true, false, 2))->CanTakeNewConnection());
    EXPECT_FALSE(SenderWithOutputs(2, ConnectableSpec(true, false, 2))->CanTakeNewConnection());
    // Two of three points are in use, so one is left, and this item could use it as sender or as
    // receiver.
    EXPECT_TRUE(SenderWithOutputs(2, ConnectableSpec(true, true, 3))->CanTakeNewConnection());
    // With neither command there is no side a connection could be added to.
    EXPECT_FALSE(AddItem(ConnectableSpec(false, false))->CanTakeNewConnection());
}

// The caller does not fix the direction: the test asks whether one of the two can send to the
// other, whichever item is asked, and whether that direction is still unused.
TEST_F(ItemConnections, CanConnectWithNeedsASenderAndNoLinkThatWayYet)
{
    CEditorItemBase* button = AddItem(ConnectableSpec(true, false));
    CEditorItemBase* door = AddItem(ConnectableSpec(false, true));
    CEditorItemBase* otherButton = AddItem(ConnectableSpec(true, false));

    EXPECT_TRUE(button->CanConnectWith(door, false));
    EXPECT_TRUE(door->CanConnectWith(button, false)) << "either item may ask";
    EXPECT_FALSE(button->CanConnectWith(otherButton, false)) << "neither can receive";

    Connect(button, door, CONNECTION_STANDARD);
    // The button cannot receive, so button to door was the only possible direction, and it is now
    // used up for both askers.
    EXPECT_FALSE(button->CanConnectWith(door, false));
    EXPECT_FALSE(door->CanConnectWith(button, false));

    // A link the other way round does not count against this one.
    CEditorItemBase* relayA = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* relayB = AddItem(ConnectableSpec(true, true));
    Connect(relayB, relayA, CONNECTION_STANDARD);
    // The existing link runs from relayB to relayA, which leaves relayA to relayB open.
    EXPECT_TRUE(relayA->CanConnectWith(relayB, false));

    // A full sender: ignoring the limits passes the first test, but no pair
    // can be ordered within them, so there is nothing to link.
    CEditorItemBase* full = SenderWithOutputs(1, ConnectableSpec(true, false, 1));
    CEditorItemBase* otherDoor = AddItem(ConnectableSpec(false, true));
    EXPECT_FALSE(full->CanConnectWith(otherDoor, false));
    EXPECT_FALSE(full->CanConnectWith(otherDoor, true));
}

TEST_F(ItemConnections, ListsCountFindAndTellPartnersFromStandardLinks)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* upstream = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* partner = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* polarity = AddItem(ConnectableSpec(true, true));

    CEditorItemConnection* input = Connect(upstream, item, CONNECTION_STANDARD);
    EXPECT_EQ(item->FindConnectionOfType(CONNECTION_ANY), input) << "no output: the first input";
    CEditorItemConnection* toPartner = Connect(item, partner, CONNECTION_CATAPULT_TARGET);
    CEditorItemConnection* fromPartner = Connect(partner, item, CONNECTION_BOX_DROPPER);
    CEditorItemConnection* beam = Connect(item, polarity, CONNECTION_TBEAM_POLARITY);

    // The outputs are now toPartner and beam, the inputs input and fromPartner. The search goes
    // through the outputs first, so CONNECTION_ANY finds toPartner although input was linked
    // earlier.
    EXPECT_EQ(item->FindConnectionOfType(CONNECTION_ANY), toPartner) << "outputs come first";
    EXPECT_EQ(item->FindConnectionOfType(CONNECTION_BOX_DROPPER), fromPartner);
    EXPECT_EQ(item->FindConnectionOfType(CONNECTION_STANDARD), input);
    EXPECT_EQ(item->FindConnectionOfType(CONNECTION_HAZARD), nullptr);
    EXPECT_EQ(item->GetInputCount(), 2);
    EXPECT_EQ(item->CountInputsOfType(CONNECTION_STANDARD), 1);
    EXPECT_EQ(item->CountOutputsOfType(CONNECTION_TBEAM_POLARITY), 1);
    EXPECT_EQ(item->CountOutputsOfType(CONNECTION_STANDARD), 0);

    // Only standard links count as a connection between two items.
    EXPECT_TRUE(item->HasConnectionWith(upstream));
    EXPECT_TRUE(upstream->HasConnectionWith(item));
    // Two links join these items, one each way, but neither is standard.
    EXPECT_FALSE(item->HasConnectionWith(partner));
    EXPECT_FALSE(item->HasConnectionWith(polarity));

    // Partners are the far ends of the partner links, each once, outputs
    // first; a polarity wire is the player's, as a standard one is, and
    // joins no partner.
    CUtlDynArray<CEditorItemBase*> linked;
    item->CollectLinkedItems(linked);
    // The partner is at the far end of two links yet appears once; with a second entry a caller
    // would handle the same item twice.
    ASSERT_EQ(linked.Count(), 1);
    EXPECT_EQ(linked[0], partner);
    EXPECT_EQ(beam->GetReceiver(), polarity);
    CUtlDynArray<CEditorItemBase*> group;
    CollectPartnerItems(item, group);
    // The group leaves out the item it was collected for.
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(group[0], partner);
}

TEST_F(ItemConnections, RemovingFromAListTakesTheFirstOccurrenceOnly)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemConnection* a = Connect(AddItem(ConnectableSpec(true, true)), item, CONNECTION_STANDARD);
    CEditorItemConnection* b = Connect(AddItem(ConnectableSpec(true, true)), item, CONNECTION_STANDARD);
    item->AddInputConnection(a, false);
    item->RemoveInputConnection(a);
    // The inputs went from a, b to a, b, a. Removing a takes the front one and leaves b, a, so the
    // order of the others is kept.
    ASSERT_EQ(item->GetInputCount(), 2);
    EXPECT_EQ(item->GetInputConnections()[0], b);
    EXPECT_EQ(item->GetInputConnections()[1], a);
    // A connection that is in neither list: removing it has to leave both as they are.
    CEditorItemConnection stranger;
    item->RemoveInputConnection(&stranger);
    item->RemoveOutputConnection(&stranger);
    EXPECT_EQ(item->GetInputCount(), 2);
    item->RemoveInputConnection(a);  // leave the lists as the item manager knows them
}

TEST_F(ItemConnections, DisconnectAllOfTypeRecordsOneRemovalPerConnection)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* other = AddItem(ConnectableSpec(true, true));
    CEditorItemConnection* standard = Connect(item, other, CONNECTION_STANDARD);
    for (int i = 0; i < 2; ++i)
        Connect(item, AddItem(ConnectableSpec(true, true)), CONNECTION_CATAPULT_TARGET);
    Connect(other, item, CONNECTION_CATAPULT_TARGET);
    Manager().FlushBatches();

    item->DisconnectAllOfType(CONNECTION_CATAPULT_TARGET);
    // Two outputs and the one input from other; the type is matched on both sides of the item.
    EXPECT_EQ(g_EditorItemFactory.GetRemovedConnectionCount(), 3);
    EXPECT_EQ(item->GetOutputConnections().Count(), 1);
    EXPECT_EQ(item->GetOutputConnections()[0], standard);
    EXPECT_EQ(item->GetInputCount(), 0);
    Manager().EndBatch(true);
    // The three removals form a single undo step, so one Undo brings all of them back.
    ASSERT_EQ(Manager().GetUndoCount(), 1);

    Manager().Undo();
    EXPECT_EQ(item->CountOutputsOfType(CONNECTION_CATAPULT_TARGET), 2);
    EXPECT_EQ(item->CountInputsOfType(CONNECTION_CATAPULT_TARGET), 1);
    EXPECT_EQ(g_EditorItemFactory.GetRemovedConnectionCount(), 0);

    Manager().Redo();
    // Redo has taken the three links out again, which leaves only the standard one for this call.
    item->DisconnectAllOfType(CONNECTION_ANY);
    EXPECT_EQ(item->GetOutputConnections().Count() + item->GetInputCount(), 0);
    EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), 0);
}

TEST_F(ItemConnections, DisconnectAllOfTypeEndsWhenARemovalChangesNothing)
{
    // A connection the item manager does not hold: its recorded removal
    // finds nothing to remove, so the item keeps it.
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemConnection stray;
    stray.SetSender(item);
    stray.SetReceiver(item);
    // The stray goes into the output list only, and the manager never learns of it. A loop that
    // ran until the list was empty would never end here; it has to stop once a removal leaves the
    // list unchanged.
    item->AddOutputConnection(&stray);
    item->DisconnectAllOfType(CONNECTION_ANY);
    EXPECT_EQ(item->GetOutputConnections().Count(), 1);
    // The stray is a local object and dies with the test body, so the item's list and the recorded
    // actions must let go of it first.
    item->RemoveOutputConnection(&stray);
    Manager().Clear();
}

TEST_F(ItemConnections, RecreatingLinkedItemsTakesPartnersOutForUndo)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* partner = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* bystander = AddItem(ConnectableSpec(true, true));
    // Linked twice, and linked to a third item the partner keeps.
    Connect(item, partner, CONNECTION_CATAPULT_TARGET);
    Connect(partner, item, CONNECTION_BOX_DROPPER);
    CEditorItemConnection* partnerLink = Connect(partner, bystander, CONNECTION_STANDARD);
    CEditorItemConnection* standard = Connect(item, bystander, CONNECTION_STANDARD);
    Manager().FlushBatches();

    item->RecreateLinkedItems();
    Manager().EndBatch(true);
    EXPECT_TRUE(partner->IsDeleted()) << "removed, not destroyed";
    // Two links lead to the partner, but it is removed once.
    EXPECT_EQ(g_EditorItemFactory.GetRemovedItemCount(), 1);
    // Of the four connections, the three that touch the partner go: its two links with the item
    // and its own link to the bystander.
    EXPECT_EQ(g_EditorItemFactory.GetRemovedConnectionCount(), 3);
    EXPECT_TRUE(partnerLink->IsRemoved());
    EXPECT_FALSE(standard->IsRemoved()) << "the item's own standard links stay";
    EXPECT_EQ(item->GetInputCount(), 0);

    Manager().Undo();
    EXPECT_FALSE(partner->IsDeleted());
    EXPECT_EQ(item->CountOutputsOfType(CONNECTION_CATAPULT_TARGET), 1);
    // Undo also restores the partner's link to the bystander, which counts here beside the item's
    // standard link.
    EXPECT_EQ(bystander->GetInputCount(), 2);
}

// ---- Connections themselves ------------------------------------------------------------------------

// Points compare by their coordinates.
std::tuple<float, float, float> Xyz(const QVector3D& v) { return std::make_tuple(v.x, v.y, v.z); }

// An antline whose search has found a route, with a sign at the sender end.
class RoutedAntLine : public CEditorItemConnectionAntLine
{
public:
    // Fills the protected fields directly. Values such as receiver group 2 and shape 3 differ from
    // those of a new or reset antline, so the tests can tell what was cleared from what was kept.
    RoutedAntLine()
    {
        const AntLineSegment_t segment{QVector3D(1.0f, 2.0f, 0.0f), QVector3D(3.0f, 2.0f, 0.0f), 2, kAntLineStraight};
        m_Route.AddToTail(segment);
        // The same segment goes into both lists: m_Route belongs to the search and m_Segments is
        // what is drawn, and the tests below check that each can change without the other.
        m_Segments.AddToTail(segment);
        m_bRouteDone = true;
        m_bNeedsRoute = false;
        m_nReceiverGroup = 2;
        m_SenderEnd.shape = 3;
        m_SenderEnd.voxel = IntVector3D(1, 2, 0);
        for (int i = 0; i < 4; ++i)
        {
            m_SenderEnd.shapeCorners[i] = QVector3D(float(i), 0.0f, 0.0f);
            m_ReceiverEnd.indicatorCorners[i] = QVector3D(0.0f, float(i), 0.0f);
        }
    }
};

// Reset empties the search's list and puts the receiver group back to 0, but leaves the drawn
// segments, so the old line is still there while a new route is being searched.
TEST_F(ItemConnections, ResetRouteSearchesAgainAndKeepsTheDrawnSegments)
{
    RoutedAntLine antline;
    EXPECT_FALSE(antline.NeedsUpdate());
    antline.ResetRoute();
    EXPECT_TRUE(antline.NeedsUpdate());
    EXPECT_TRUE(antline.NeedsRoute());
    EXPECT_FALSE(antline.IsRouteDone());
    EXPECT_EQ(antline.GetReceiverGroup(), 0);
    EXPECT_EQ(antline.GetRoute().Count(), 0);
    EXPECT_EQ(antline.GetSegments().Count(), 1);

    const CEditorItemConnectionAntLine fresh;
    EXPECT_EQ(fresh.GetSenderEnd().shape, kSignageNoShape);
    EXPECT_EQ(fresh.GetReceiverEnd().indicator, kIndicatorNone);
    EXPECT_EQ(fresh.GetReceiverEnd().shapeFace, -1);
    EXPECT_FALSE(fresh.IsHighlighted());
    EXPECT_EQ(fresh.GetType(), CONNECTION_STANDARD);
}

TEST_F(ItemConnections, TranslateRouteMovesSegmentsSignsAndEndVoxels)
{
    RoutedAntLine antline;
    // The offset is in whole voxels and is added to positions and voxels alike: start 1 2 0
    // becomes 1 4 -1. The receiver end was never given a voxel, so it moves from 0 0 0 to 0 2 -1.
    // Exact comparison works because these small whole numbers have no rounding error in a float.
    antline.TranslateRoute(IntVector3D(0, 2, -1));
    const AntLineSegment_t& segment = antline.GetSegments()[0];
    EXPECT_EQ(Xyz(segment.start), Xyz(QVector3D(1.0f, 4.0f, -1.0f)));
    EXPECT_EQ(Xyz(segment.end), Xyz(QVector3D(3.0f, 4.0f, -1.0f)));
    EXPECT_EQ(Xyz(antline.GetRoute()[0].start), Xyz(QVector3D(1.0f, 2.0f, 0.0f))) << "the search's own list stays";
    EXPECT_EQ(antline.GetSenderEnd().voxel, IntVector3D(1, 4, -1));
    EXPECT_EQ(antline.GetReceiverEnd().voxel, IntVector3D(0, 2, -1));
    EXPECT_EQ(Xyz(antline.GetSenderEnd().shapeCorners[3]), Xyz(QVector3D(3.0f, 2.0f, -1.0f)));
    EXPECT_EQ(Xyz(antline.GetReceiverEnd().indicatorCorners[3]), Xyz(QVector3D(0.0f, 5.0f, -1.0f)));
    EXPECT_EQ(antline.GetSenderEnd().shape, 3);
}

TEST_F(ItemConnections, VisibilityIsTheStrongerHidingOfTheTwoItems)
{
    CEditorItemBase* sender = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* receiver = AddItem(ConnectableSpec(true, true));
    CEditorItemConnection* connection = Connect(sender, receiver, CONNECTION_STANDARD);
    const int cases[][3] = {{0, 0, 0}, {0, 1, 1}, {2, 0, 2}, {1, 2, 2}, {1, 1, 1}};
    for (const auto& c : cases)
    {
        sender->SetConnectionVisibility(c[0]);
        receiver->SetConnectionVisibility(c[1]);
        // The larger number hides more and wins, whichever end it is set on: 0 and 1 give 1, 2 and
        // 0 give 2.
        EXPECT_EQ(connection->GetVisibility(), c[2]) << c[0] << " " << c[1];
    }
}

// ---- Error state -------------------------------------------------------------------------------

TEST_F(ItemConnections, UnpoweredWarningForAnInactiveItemNothingCanSwitchOn)
{
    // The warning needs three things together: a start property for enabled, deployed or open set
    // to "0", the ability to receive, and no standard input. The reversed property does not count,
    // and an item that cannot receive is not warned about.
    struct Case
    {
        const char* name;
        int property;
        const char* value;
        bool canReceive;
        bool unpowered;
    } const cases[] = {
        {"starts disabled", ITEM_PROPERTY_START_ENABLED, "0", true, true},
        {"starts undeployed", ITEM_PROPERTY_START_DEPLOYED, "0", true, true},
        {"starts closed", ITEM_PROPERTY_START_OPEN, "0", true, true},
        {"starts enabled", ITEM_PROPERTY_START_ENABLED, "1", true, false},
        {"cannot receive", ITEM_PROPERTY_START_ENABLED, "0", false, false},
        {"starts reversed", ITEM_PROPERTY_START_REVERSED, "0", true, false},
    };
    for (const Case& c : cases)
    {
        ItemSpec spec = ConnectableSpec(true, c.canReceive);
        spec.properties = {{c.property, c.value}};
        CEditorItemBase* item = AddItem(spec);
        // Takes any request left over from adding the item, so that the one found below can only
        // come from UpdateUnpoweredError.
        g_EditorItemFactory.TakeItemGridRebuildRequest();
        item->UpdateUnpoweredError();
        EXPECT_EQ(item->HasErrorFlag(ITEM_ERROR_UNPOWERED), c.unpowered) << c.name;
        EXPECT_TRUE(item->HasNoBlockingErrors()) << c.name;
        // The rebuild is requested in every case, also where the flag stays clear.
        EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest()) << c.name;
    }

    // Any standard input clears it; losing it again brings it back.
    ItemSpec spec = ConnectableSpec(true, true);
    spec.properties = {{ITEM_PROPERTY_START_ENABLED, "0"}};
    CEditorItemBase* item = AddItem(spec);
    item->UpdateUnpoweredError();
    CEditorItemConnection* input = Connect(AddItem(ConnectableSpec(true, false)), item, CONNECTION_STANDARD);
    // No update call is needed here: adding a standard input, like removing it below, refreshes
    // the flag by itself.
    EXPECT_FALSE(item->HasErrorFlag(ITEM_ERROR_UNPOWERED));
    g_EditorItemFactory.RemoveConnection(input);
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_UNPOWERED));
    Connect(item, AddItem(ConnectableSpec(false, true)), CONNECTION_CATAPULT_TARGET);
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_UNPOWERED)) << "a partner link switches nothing on";
}

// Bits 0 to 3 block and bits 4 and 5 only warn. One blocking bit is enough, so 16 + 8 = 24 blocks
// although 16 alone does not.
TEST_F(ItemConnections, BlockingErrorsFollowTheBitTable)
{
    CEditorItemBase* item = AddItem(ItemSpec());
    struct Case
    {
        int bits;
        bool clear;
    } const cases[] = {{0, true}, {1 << 0, false}, {1 << 1, false}, {1 << 2, false}, {1 << 3, false},
                       {1 << 4, true}, {1 << 5, true}, {(1 << 4) | (1 << 3), false}};
    for (const Case& c : cases)
    {
        // Writes all six bits each time, clearing as well as setting, so nothing carries over from
        // the case before.
        for (int bit = 0; bit < 6; ++bit)
            item->SetErrorFlag(bit, (c.bits & (1 << bit)) != 0);
        EXPECT_EQ(item->GetErrorFlags(), c.bits);
        EXPECT_EQ(item->HasNoBlockingErrors(), c.clear) << c.bits;
    }
}

TEST_F(ItemConnections, GooErrorForOpenVoxelsInGoo)
{
    ItemSpec spec = At(IntVector3D(2, 2, 0));
    // The extra voxel is given relative to the item, so it covers 3 2 0, the cell that gets goo
    // below.
    spec.extraVoxels = {{IntVector3D(1, 0, 0), true}};
    CEditorItemBase* item = AddItem(spec);
    item->UpdateErrorState();
    EXPECT_FALSE(item->HasErrorFlag(ITEM_ERROR_IN_GOO));
    g_VoxelTestChamber.CellAt(IntVector3D(3, 2, 0)).gooState = 1;
    item->UpdateErrorState();
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_IN_GOO)) << "any of its voxels";
    EXPECT_FALSE(item->HasNoBlockingErrors());

    // A handle item lifted out of the pool is clear of it unless goo lies above.
    ItemSpec handle = At(IntVector3D(5, 2, 0));
    handle.movementHandle = "HANDLE_6_POSITIONS";
    // The 0.3 lifts the item within its voxel, which is what makes goo in that same voxel not
    // count.
    handle.localOffset = QVector3D(0.0f, 0.0f, 0.3f);
    CEditorItemBase* lifted = AddItem(handle);
    g_VoxelTestChamber.CellAt(IntVector3D(5, 2, 0)).gooState = 2;
    lifted->UpdateErrorState();
    EXPECT_FALSE(lifted->HasErrorFlag(ITEM_ERROR_IN_GOO));
    // For a lifted handle the voxel above, 5 2 1, decides.
    g_VoxelTestChamber.CellAt(IntVector3D(5, 2, 1)).gooState = 1;
    lifted->UpdateErrorState();
    EXPECT_TRUE(lifted->HasErrorFlag(ITEM_ERROR_IN_GOO));
}

TEST_F(ItemConnections, InvalidPositionFromSupportClashesAndSolidity)
{
    // Standing on the chamber floor, nothing wrong.
    CEditorItemBase* item = AddItem(At(IntVector3D(2, 2, 0)));
    item->UpdateErrorState();
    EXPECT_EQ(item->GetErrorFlags(), 0);

    // Floating: the voxel behind is open inside the chamber.
    CEditorItemBase* floating = AddItem(At(IntVector3D(4, 2, 2)));
    // At z 2 the voxel it should rest on is 4 2 1, which is open.
    floating->UpdateErrorState();
    EXPECT_TRUE(floating->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    // Its own voxel filled in.
    g_VoxelTestChamber.SetSolid(IntVector3D(2, 2, 0), true);
    // The chamber changed under the item, so its occupied voxels are invalidated before the state
    // is worked out again.
    item->InvalidateOccupiedVoxels();
    item->UpdateErrorState();
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    g_VoxelTestChamber.SetSolid(IntVector3D(2, 2, 0), false);

    // Its only voxel sunk into a floor raised one voxel: fine until the
    // floor is carved.
    g_VoxelTestChamber.SetSolid(IntVector3D(6, 2, 0), true);
    ReadDefinitions("Item { Type ITEM_SUNK Exporting { EmbeddedVoxels { Voxel { Pos \"0 0 0\" } } } }");
    CEditorItemBase* embedded =
        g_EditorItemFactory.CreateItemByType("ITEM_SUNK", IntVector3D(6, 2, 1), IntVector3D());
    // Makes sure the embedded voxel is the only one, so the checks that follow do not rest on an
    // ordinary open voxel.
    ASSERT_EQ(embedded->GetOccupiedVoxels().Count(), 1);
    embedded->UpdateErrorState();
    EXPECT_FALSE(embedded->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    g_VoxelTestChamber.SetSolid(IntVector3D(6, 2, 0), false);
    embedded->UpdateErrorState();
    EXPECT_TRUE(embedded->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    // A handle of another item is never misplaced.
    ItemSpec handle = At(IntVector3D(4, 4, 2));
    handle.pseudoHandle = true;
    CEditorItemBase* pseudo = AddItem(handle);
    // Set by hand first, so the check shows that the update clears the flag and does not merely
    // leave it unset. The voxel 4 4 2 would leave an ordinary item floating.
    pseudo->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    pseudo->UpdateErrorState();
    EXPECT_FALSE(pseudo->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));

    // Two items in one voxel clash in the item grid.
    item->UpdateErrorState();
    // The voxel is open again, so the flag has gone, and the error below can only come from the
    // second item.
    EXPECT_FALSE(item->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    AddItem(At(IntVector3D(2, 2, 0)));
    item->UpdateErrorState();
    EXPECT_TRUE(item->HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
}

}  // namespace
