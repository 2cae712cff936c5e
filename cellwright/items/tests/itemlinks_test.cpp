#include "cellwright/items/itemlinks.h"

#include <gtest/gtest.h>

#include <utility>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::Connect;
using editorworld::ConnectableSpec;
using editorworld::ItemSpec;

class ItemLinks : public EditorWorldTest
{
protected:
    using Pair = std::pair<CEditorItemBase*, CEditorItemBase*>;

    // The sender and receiver OrderAsSenderReceiver writes over the given start values.
    static Pair Order(CEditorItemBase* a, CEditorItemBase* b, Pair start = Pair(nullptr, nullptr))
    {
        OrderAsSenderReceiver(a, b, start.first, start.second);
        return start;
    }

    // An item of the test's making with a palette name, standing in the voxel.
    static CEditorItemBase* Named(bool canSend, bool canReceive, const char* paletteName, const IntVector3D& voxel,
                                  int connectionPoints = 8)
    {
        ItemSpec spec = ConnectableSpec(canSend, canReceive, connectionPoints);
        spec.type = "ITEM_TEST_NAMED";
        spec.paletteName = paletteName;
        spec.voxel = voxel;
        return AddItem(spec);
    }

    // Wires from the item to as many new receivers, or to it from as many new senders.
    static void WireOut(CEditorItemBase* item, int count)
    {
        for (int i = 0; i < count; ++i)
            Connect(item, AddItem(ConnectableSpec(false, true)), CONNECTION_STANDARD);
    }
    static void WireIn(CEditorItemBase* item, int count)
    {
        for (int i = 0; i < count; ++i)
            Connect(AddItem(ConnectableSpec(true, false)), item, CONNECTION_STANDARD);
    }

    // A sender whose only connection point is already taken.
    static CEditorItemBase* FullSender()
    {
        CEditorItemBase* button = AddItem(ConnectableSpec(true, false, 1));
        Connect(button, AddItem(ConnectableSpec(false, true)), CONNECTION_STANDARD);
        return button;
    }
};

TEST_F(ItemLinks, ConnectionOfTypePrefersInputsOverOutputs)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* upstream = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* downstream = AddItem(ConnectableSpec(true, true));
    CEditorItemConnection* output = Connect(item, downstream, CONNECTION_STANDARD);
    CEditorItemConnection* input = Connect(upstream, item, CONNECTION_STANDARD);

    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_STANDARD), input);
    EXPECT_EQ(sender, upstream);
    EXPECT_EQ(receiver, item);

    // Outputs answer only when no input has the type.
    CEditorItemConnection* partner = Connect(item, downstream, CONNECTION_PAINT_DROPPER);
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, nullptr, CONNECTION_PAINT_DROPPER), partner);
    EXPECT_EQ(sender, item);
    EXPECT_EQ(FindItemConnectionOfType(downstream, nullptr, &receiver, CONNECTION_STANDARD), output);
    EXPECT_EQ(receiver, downstream);
}

TEST_F(ItemLinks, ConnectionOfTypeNotFoundClearsTheGivenOutputs)
{
    CEditorItemBase* item = AddItem(ConnectableSpec(true, true));
    Connect(item, AddItem(ConnectableSpec(true, true)), CONNECTION_STANDARD);

    CEditorItemBase* sender = item;
    CEditorItemBase* receiver = item;
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_TBEAM_POLARITY), nullptr);
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(FindItemConnectionOfType(item, nullptr, nullptr, CONNECTION_TBEAM_POLARITY), nullptr);
}

TEST_F(ItemLinks, OrderingPicksTheFirstItemAsSenderWhenBothWork)
{
    CEditorItemBase* a = AddItem(ConnectableSpec(true, true));
    CEditorItemBase* b = AddItem(ConnectableSpec(true, true));
    EXPECT_EQ(Order(a, b), Pair(a, b));

    // A receiver-only first item makes the second the sender.
    CEditorItemBase* door = AddItem(ConnectableSpec(false, true));
    EXPECT_EQ(Order(door, b), Pair(b, door));
}

TEST_F(ItemLinks, OrderingRespectsLimitsAndLeavesOutputsWhenNothingFits)
{
    CEditorItemBase* button = FullSender();
    CEditorItemBase* door = AddItem(ConnectableSpec(false, true));
    const Pair untouched(AddItem(ConnectableSpec(true, true)), AddItem(ConnectableSpec(true, true)));
    EXPECT_EQ(Order(button, door, untouched), untouched);
}

// Each wire the player cannot make says why, naming the sender first
// whichever item was picked first, each item as the player reads it and
// where it stands.
TEST_F(ItemLinks, ARefusedWireSaysWhyInOneSentence)
{
    CEditorItemBase* button = Named(true, false, "Button", IntVector3D(1, 0, 0));
    CEditorItemBase* otherButton = Named(true, false, "Button", IntVector3D(2, 0, 0));
    CEditorItemBase* fullButton = FullSender();
    CEditorItemBase* door = Named(false, true, "Door", IntVector3D(3, 0, 0));
    CEditorItemBase* wiredDoor = Named(false, true, "Door", IntVector3D(4, 0, 0));
    Connect(button, wiredDoor, CONNECTION_STANDARD);
    CEditorItemBase* busyDoor = Named(false, true, "Door", IntVector3D(5, 0, 0));
    WireIn(busyDoor, kMaxItemConnections);
    CEditorItemBase* busyButton = Named(true, false, "Button", IntVector3D(6, 0, 0), 12);
    WireOut(busyButton, kMaxItemConnections);
    CEditorItemBase* turret = Named(false, false, "Turret", IntVector3D(7, 0, 0));
    CEditorItemBase* otherTurret = Named(false, false, "Turret", IntVector3D(8, 0, 0));
    // The unnamed item of the test's making goes by its type, made readable.
    ItemSpec unnamed = ConnectableSpec(false, true);
    unnamed.voxel = IntVector3D(9, 0, 0);
    CEditorItemBase* plain = AddItem(unnamed);

    const struct
    {
        CEditorItemBase* picked;
        CEditorItemBase* clicked;
        const char* text;
    } cases[] = {
        {button, door, ""},
        {door, button, ""},
        {button, button, "Cannot wire Button at (1, 0, 0) to itself"},
        {button, otherButton,
         "Cannot wire Button at (1, 0, 0) to Button at (2, 0, 0): neither can take a wire from the other"},
        {door, busyDoor, "Cannot wire Door at (3, 0, 0) to Door at (5, 0, 0): neither can take a wire from the other"},
        {wiredDoor, button, "Cannot wire Button at (1, 0, 0) to Door at (4, 0, 0): they are already wired"},
        {door, fullButton,
         "Cannot wire Test at (0, 0, 0) to Door at (3, 0, 0): the sender has no free connection point for "
         "another wire"},
        {busyButton, door,
         "Cannot wire Button at (6, 0, 0) to Door at (3, 0, 0): the sender already has 8 wires, the most an item "
         "can have"},
        {button, busyDoor,
         "Cannot wire Button at (1, 0, 0) to Door at (5, 0, 0): the receiver already has 8 wires, the most an "
         "item can have"},
        {button, turret, "Cannot wire Button at (1, 0, 0) to Turret at (7, 0, 0): the Turret takes no wires"},
        {turret, door, "Cannot wire Turret at (7, 0, 0) to Door at (3, 0, 0): the Turret takes no wires"},
        {turret, otherTurret, "Cannot wire Turret at (7, 0, 0) to Turret at (8, 0, 0): neither takes wires"},
        {plain, door,
         "Cannot wire Test at (9, 0, 0) to Door at (3, 0, 0): neither can take a wire from the other"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DescribeRefusedWire(c.picked, c.clicked).Text(), c.text) << c.text;

    keeltest::ClearLog();
    LogRefusedWire(button, door);
    LogRefusedWire(wiredDoor, button);
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Cannot wire Button at (1, 0, 0) to Door at (4, 0, 0): they "
                                 "are already wired"}));
}

// Two items that can each send to the other: a refusal that the order of
// the clicks cannot change reads the same whichever was clicked first, the
// pair named the way the editor would wire it, or, with every way full,
// the way it would go were nothing full, from the item placed first.
TEST_F(ItemLinks, ARefusalBetweenTwoWayItemsDoesNotHangOnTheClickOrder)
{
    // Sends its most wires; a wire from the other item into it is laid.
    CEditorItemBase* sending = Named(true, true, "Relay", IntVector3D(1, 0, 0), 12);
    CEditorItemBase* wiredToIt = Named(true, true, "Relay", IntVector3D(2, 0, 0), 12);
    WireOut(sending, kMaxItemConnections);
    Connect(wiredToIt, sending, CONNECTION_STANDARD);
    // Full both ways, beside one that is free.
    CEditorItemBase* full = Named(true, true, "Relay", IntVector3D(3, 0, 0), 12);
    WireOut(full, kMaxItemConnections);
    WireIn(full, kMaxItemConnections);
    CEditorItemBase* spare = Named(true, true, "Relay", IntVector3D(4, 0, 0), 12);
    // Each sends its most wires, and nothing else stops them.
    CEditorItemBase* busy = Named(true, true, "Relay", IntVector3D(5, 0, 0), 12);
    CEditorItemBase* otherBusy = Named(true, true, "Relay", IntVector3D(6, 0, 0), 12);
    WireOut(busy, kMaxItemConnections);
    WireOut(otherBusy, kMaxItemConnections);

    const struct
    {
        CEditorItemBase* a;
        CEditorItemBase* b;
        const char* text;
    } cases[] = {
        {sending, wiredToIt, "Cannot wire Relay at (2, 0, 0) to Relay at (1, 0, 0): they are already wired"},
        {full, spare,
         "Cannot wire Relay at (3, 0, 0) to Relay at (4, 0, 0): the sender already has 8 wires, the most an item "
         "can have"},
        {otherBusy, busy,
         "Cannot wire Relay at (5, 0, 0) to Relay at (6, 0, 0): the sender already has 8 wires, the most an item "
         "can have"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(DescribeRefusedWire(c.a, c.b).Text(), c.text);
        EXPECT_STREQ(DescribeRefusedWire(c.b, c.a).Text(), c.text) << "clicked the other way round";
    }
}

// The refusal's reasons are the rule's own answers: each end says what
// stops it, and says nothing while CanAcceptOutput and CanAcceptInput agree.
TEST_F(ItemLinks, TheRuleNamesWhatRefusesAnEnd)
{
    CEditorItemBase* full = FullSender();
    EXPECT_EQ(full->WhyRefusesOutput(false), ConnectionRefusal::NoFreeConnectionPoint);
    EXPECT_EQ(full->WhyRefusesOutput(true), ConnectionRefusal::None);
    EXPECT_EQ(full->WhyRefusesInput(true), ConnectionRefusal::NoStandardCommand);
    EXPECT_EQ(full->WhyRefusesInput(false), ConnectionRefusal::NoStandardCommand) << "the command comes first";

    CEditorItemBase* busy = AddItem(ConnectableSpec(true, true, 12));
    for (int i = 0; i < kMaxItemConnections; ++i)
        Connect(busy, AddItem(ConnectableSpec(false, true)), CONNECTION_STANDARD);
    EXPECT_EQ(busy->WhyRefusesOutput(false), ConnectionRefusal::AtMostConnections);
    EXPECT_EQ(busy->WhyRefusesInput(false), ConnectionRefusal::None);
    for (CEditorItemBase* item : {full, busy})
        for (bool ignoreLimit : {false, true})
        {
            const bool output = item->WhyRefusesOutput(ignoreLimit) == ConnectionRefusal::None;
            const bool input = item->WhyRefusesInput(ignoreLimit) == ConnectionRefusal::None;
            EXPECT_EQ(item->CanAcceptOutput(ignoreLimit), output);
            EXPECT_EQ(item->CanAcceptInput(ignoreLimit), input);
        }
}

}  // namespace
