/*
 * Checks how two items are ordered as sender and receiver, how a connection of a given type is
 * looked up, and when two items may be linked. The tests build items from small specs that say
 * whether an item can send or receive and how many connection points it has, then link them
 * directly with Connect. CanConnectWith is checked from both ends, because its answer depends on
 * the order that can be found for the pair and on the links that already exist.
 */
#include "cellwright/core/itemlinks.h"

#include <gtest/gtest.h>

#include <utility>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::Connect;
using editorworld::ItemSpec;

ItemSpec Spec(bool canSend, bool canReceive, int connectionPoints = 8)
{
    ItemSpec spec;
    spec.canSend = canSend;
    spec.canReceive = canReceive;
    spec.connectionPoints = connectionPoints;
    return spec;
}

class ItemLinks : public EditorWorldTest
{
protected:
    using Pair = std::pair<CEditorItemBase*, CEditorItemBase*>;

    // The sender and receiver OrderAsSenderReceiver writes over the given start values.
    static Pair Order(CEditorItemBase* a, CEditorItemBase* b, Pair start = Pair(nullptr, nullptr))
    {
        // The last two arguments are written in place, so start comes back unchanged when the
        // function leaves its outputs alone.
        OrderAsSenderReceiver(a, b, start.first, start.second);
        return start;
    }

    // A sender whose only connection point is already taken.
    static CEditorItemBase* FullSender()
    {
        CEditorItemBase* button = AddItem(Spec(true, false, 1));
        // The button has one connection point, and this link uses it up. The door made here is a
        // partner just for that and is not returned.
        Connect(button, AddItem(Spec(false, true)), CONNECTION_STANDARD);
        return button;
    }
};

TEST_F(ItemLinks, ConnectionOfTypePrefersInputsOverOutputs)
{
    CEditorItemBase* item = AddItem(Spec(true, true));
    CEditorItemBase* upstream = AddItem(Spec(true, true));
    CEditorItemBase* downstream = AddItem(Spec(true, true));
    // The output is made before the input, so a search that took the first connection made would
    // return the wrong one.
    CEditorItemConnection* output = Connect(item, downstream, CONNECTION_STANDARD);
    CEditorItemConnection* input = Connect(upstream, item, CONNECTION_STANDARD);

    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_STANDARD), input);
    EXPECT_EQ(sender, upstream);
    EXPECT_EQ(receiver, item);

    // Outputs answer only when no input has the type.
    CEditorItemConnection* partner = Connect(item, downstream, CONNECTION_PAINT_DROPPER);
    // Either output pointer may be null when the caller does not need that end.
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, nullptr, CONNECTION_PAINT_DROPPER), partner);
    EXPECT_EQ(sender, item);
    // One connection is an output for its sender and an input for its receiver, so asking the
    // downstream item finds the item's standard output as its own input.
    EXPECT_EQ(FindItemConnectionOfType(downstream, nullptr, &receiver, CONNECTION_STANDARD), output);
    EXPECT_EQ(receiver, downstream);
}

TEST_F(ItemLinks, ConnectionOfTypeNotFoundClearsTheGivenOutputs)
{
    CEditorItemBase* item = AddItem(Spec(true, true));
    Connect(item, AddItem(Spec(true, true)), CONNECTION_STANDARD);

    // Both start as a real item, so that a lookup which left them alone would fail the null checks
    // below.
    CEditorItemBase* sender = item;
    CEditorItemBase* receiver = item;
    EXPECT_EQ(FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_TBEAM_POLARITY), nullptr);
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(FindItemConnectionOfType(item, nullptr, nullptr, CONNECTION_TBEAM_POLARITY), nullptr);
}

TEST_F(ItemLinks, OrderingPicksTheFirstItemAsSenderWhenBothWork)
{
    CEditorItemBase* a = AddItem(Spec(true, true));
    CEditorItemBase* b = AddItem(Spec(true, true));
    EXPECT_EQ(Order(a, b), Pair(a, b));

    // A receiver-only first item makes the second the sender.
    CEditorItemBase* door = AddItem(Spec(false, true));
    // The door cannot send, so the pair is swapped although the door is given first.
    EXPECT_EQ(Order(door, b), Pair(b, door));
}

TEST_F(ItemLinks, OrderingRespectsLimitsAndLeavesOutputsWhenNothingFits)
{
    CEditorItemBase* button = FullSender();
    CEditorItemBase* door = AddItem(Spec(false, true));
    // Two unrelated items serve as start values. Clearing the outputs, or writing the button and
    // door into them, would both be noticed.
    const Pair untouched(AddItem(Spec(true, true)), AddItem(Spec(true, true)));
    EXPECT_EQ(Order(button, door, untouched), untouched);
}

TEST_F(ItemLinks, CanConnectWithNeedsASenderAndNoLinkThatWayYet)
{
    CEditorItemBase* button = AddItem(Spec(true, false));
    CEditorItemBase* door = AddItem(Spec(false, true));
    CEditorItemBase* otherButton = AddItem(Spec(true, false));

    EXPECT_TRUE(button->CanConnectWith(door, false));
    EXPECT_TRUE(door->CanConnectWith(button, false)) << "either item may ask";
    EXPECT_FALSE(button->CanConnectWith(otherButton, false)) << "neither can receive";

    Connect(button, door, CONNECTION_STANDARD);
    EXPECT_FALSE(button->CanConnectWith(door, false));
    // Asked from the door, the pair is still ordered as button to door, and that link exists
    // already.
    EXPECT_FALSE(door->CanConnectWith(button, false));

    // A link the other way round does not count against this one.
    CEditorItemBase* relayA = AddItem(Spec(true, true));
    CEditorItemBase* relayB = AddItem(Spec(true, true));
    Connect(relayB, relayA, CONNECTION_STANDARD);
    // The order tried is relayA to relayB, as the first item is preferred when both can send. The
    // existing link runs from relayB to relayA, so this one is still free.
    EXPECT_TRUE(relayA->CanConnectWith(relayB, false));
}

TEST_F(ItemLinks, CanConnectWithFullItems)
{
    CEditorItemBase* button = FullSender();
    CEditorItemBase* door = AddItem(Spec(false, true));

    EXPECT_FALSE(button->CanConnectWith(door, false));
    // Ignoring the limits passes the first test, but no pair can be ordered
    // within them, so there is nothing to link.
    EXPECT_FALSE(button->CanConnectWith(door, true));
}

}  // namespace
