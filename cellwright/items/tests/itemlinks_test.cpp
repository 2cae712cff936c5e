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
// whichever item was picked first.
TEST_F(ItemLinks, ARefusedWireSaysWhyInOneSentence)
{
    editorworld::ItemSpec spec = ConnectableSpec(true, false);
    spec.type = "ITEM_BUTTON";
    CEditorItemBase* button = AddItem(spec);
    CEditorItemBase* otherButton = AddItem(spec);
    CEditorItemBase* fullButton = FullSender();
    spec = ConnectableSpec(false, true);
    spec.type = "ITEM_DOOR";
    CEditorItemBase* door = AddItem(spec);
    CEditorItemBase* wiredDoor = AddItem(spec);
    Connect(button, wiredDoor, CONNECTION_STANDARD);
    CEditorItemBase* busyDoor = AddItem(spec);
    for (int i = 0; i < kMaxItemConnections; ++i)
        Connect(AddItem(ConnectableSpec(true, false)), busyDoor, CONNECTION_STANDARD);
    spec = ConnectableSpec(true, false, 12);
    spec.type = "ITEM_BUTTON";
    CEditorItemBase* busyButton = AddItem(spec);
    for (int i = 0; i < kMaxItemConnections; ++i)
        Connect(busyButton, AddItem(ConnectableSpec(false, true)), CONNECTION_STANDARD);

    const struct
    {
        CEditorItemBase* picked;
        CEditorItemBase* clicked;
        const char* text;
    } cases[] = {
        {button, door, ""},
        {door, button, ""},
        {button, button, "Cannot wire ITEM_BUTTON to itself"},
        {button, otherButton, "Cannot wire ITEM_BUTTON to ITEM_BUTTON: neither can take a wire from the other"},
        {wiredDoor, button, "Cannot wire ITEM_BUTTON to ITEM_DOOR: they are already wired"},
        {door, fullButton,
         "Cannot wire ITEM_TEST to ITEM_DOOR: the sender has no free connection point for another wire"},
        {busyButton, door,
         "Cannot wire ITEM_BUTTON to ITEM_DOOR: the sender already has 8 wires, the most an item can have"},
        {button, busyDoor,
         "Cannot wire ITEM_BUTTON to ITEM_DOOR: the receiver already has 8 wires, the most an item can have"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DescribeRefusedWire(c.picked, c.clicked).Text(), c.text) << c.text;

    keeltest::ClearLog();
    LogRefusedWire(button, door);
    LogRefusedWire(wiredDoor, button);
    EXPECT_EQ(LogLines(),
              Lines({"[QUINDLE2 CELLWRIGHT]  Cannot wire ITEM_BUTTON to ITEM_DOOR: they are already wired"}));
}

}  // namespace
