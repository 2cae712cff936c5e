// The items of our own content wired as the player wires them: every item
// that sends and every item that receives takes as many wires as an item
// can have, one at a time, each wire running as an antline from or to a
// connection point of its own, and refuses the next one with its reason.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemlinks.h"
#include "cellwright/items/itemnames.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "tests/support/shippedchambers.h"

namespace {

using namespace surfaceitemtest;

// A receiver whose one connection point takes an antline from -x on its
// floor, so that every route found shows the sender's side alone.
constexpr const char* kReceiverDefinition = R"(ItemData
{
    Item
    {
        Type ITEM_TEST_RECEIVER
        Exporting
        {
            Inputs { CONNECTION_STANDARD { Activate "instance:input;Activate" } }
            ConnectionPoints { Point { Pos "-1 3 0" Dir "1 0 0" SignageOffset "-1 1 0" } }
        }
    }
})";

// A 9 x 9 room, 3 voxels high, whose floor, walls and ceiling are the
// chamber's bounds. The item under test stands in the middle of the floor
// (or on the wall or ceiling nearest to it); the items at the other end of
// its wires stand on the floor two voxels off all round, and one more
// inside that ring.
const IntVector3D kRoom(9, 9, 3);
const IntVector3D kMiddle(4, 4, 0);
const IntVector3D kOtherEnds[kMaxItemConnections] = {
    IntVector3D(2, 2, 0), IntVector3D(4, 2, 0), IntVector3D(6, 2, 0), IntVector3D(2, 4, 0),
    IntVector3D(6, 4, 0), IntVector3D(2, 6, 0), IntVector3D(4, 6, 0), IntVector3D(6, 6, 0),
};
const IntVector3D kOneMore(3, 6, 0);

const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);
const IntVector3D kWestWall(1, 0, 0);

class ItemWires : public HazardFieldTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        // The map text's shared pieces, built before the test's allocations
        // are counted.
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        HazardFieldTest::SetUp();
    }

    // The content and the test receiver in the empty room.
    static void StartOver()
    {
        Restart(kRoom);
        ReadDefinitionText(g_EditorItemFactory, kReceiverDefinition);
    }

    // The type names of the definitions with a standard command to send
    // (or, with inputs, to receive).
    static std::vector<std::string> TypesWithStandardCommand(bool inputs)
    {
        std::vector<std::string> types;
        for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
        {
            const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(i);
            const ItemConnectionIO_t* commands = inputs ? definition->inputs : definition->outputs;
            if (commands[CONNECTION_STANDARD].activate.CharCount() > 0)
                types.push_back(definition->type.Text());
        }
        return types;
    }

    // As after each edit in the editor: every item's points afresh, and every
    // wire routed again in the order they were laid.
    static void RouteAgain()
    {
        g_EditorItemFactory.MarkAllConnectionPointsDirty();
        antlinetest::StartEditorClock();
        antlinetest::SettleRoutes();
        antlinetest::StopEditorClock();
    }

    // Where the item's taken connection points meet it.
    static std::set<std::tuple<float, float, float>> TakenSpots(CEditorItemBase* item)
    {
        std::set<std::tuple<float, float, float>> spots;
        const auto& groups = item->GetConnectionPoints();
        for (int g = 0; g < groups.Count(); ++g)
            for (int i = 0; i < groups[g].Count(); ++i)
                if (groups[g][i].occupant)
                {
                    const QVector3D& p = groups[g][i].position;
                    spots.emplace(p.x, p.y, p.z);
                }
        return spots;
    }

    // Wires the item to a new item of the type at each of kOtherEnds and then
    // kOneMore, one at a time as the player lays them, the item sending or
    // receiving, until the editor refuses a wire; then routes them all. The
    // item left unwired, or null. (The editor routes every wire afresh after
    // each edit, so the routes end as they would after the last wire.)
    static CEditorItemBase* WireUntilRefused(CEditorItemBase* item, bool sends, const char* otherType)
    {
        std::vector<IntVector3D> voxels(std::begin(kOtherEnds), std::end(kOtherEnds));
        voxels.push_back(kOneMore);
        for (const IntVector3D& voxel : voxels)
        {
            CEditorItemBase* other = shippedchambers::DropOnSurface(otherType, voxel, kFloor);
            EXPECT_NE(other, nullptr) << otherType;
            if (!other)
                break;
            g_EditorItemFactory.MarkAllConnectionPointsDirty();
            if (!item->CanConnectWith(other, false))
            {
                RouteAgain();
                return other;
            }
            Connect(sends ? item : other, sends ? other : item);
        }
        RouteAgain();
        return nullptr;
    }

    // Every standard wire of the list runs as an antline, each at a spot of
    // the item's own; how many there are.
    static int ExpectEveryWireAnAntlineAtASpotOfItsOwn(CEditorItemBase* item,
                                                      const CUtlDynArray<CEditorItemConnection*>& wires)
    {
        int standard = 0;
        for (int i = 0; i < wires.Count(); ++i)
        {
            if (wires[i]->GetType() != CONNECTION_STANDARD)
                continue;
            ++standard;
            const auto* antline = dynamic_cast<const CEditorItemConnectionAntLine*>(wires[i]);
            EXPECT_TRUE(antline && antline->GetSegments().Count() > 0)
                << "wire " << standard << " runs as an antline, not as signs at both ends";
        }
        EXPECT_EQ(TakenSpots(item).size(), size_t(standard));
        return standard;
    }

    static std::string RefusalOfAFullEnd(const CEditorItemBase* sender, const CEditorItemBase* receiver,
                                         const char* end)
    {
        return "Cannot wire " + std::string(ReadableItemNameAndPlace(sender).Text()) + " to " +
               ReadableItemNameAndPlace(receiver).Text() + ": the " + end +
               " already has 8 wires, the most an item can have";
    }
};

TEST_F(ItemWires, EverySenderTakesEightWiresEachAtASpotOfItsOwn)
{
    StartOver();
    const std::vector<std::string> senders = TypesWithStandardCommand(false);
    EXPECT_EQ(senders, (std::vector<std::string>{"ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL",
                                                 "ITEM_LASER_CATCHER_CENTER", "ITEM_LASER_CATCHER_OFFSET",
                                                 "ITEM_LASER_RELAY_CENTER", "ITEM_LASER_RELAY_OFFSET"}));
    for (const std::string& type : senders)
    {
        SCOPED_TRACE(type);
        StartOver();
        CEditorItemBase* sender = Create(type.c_str(), kMiddle);
        ASSERT_NE(sender, nullptr);
        CEditorItemBase* refused = WireUntilRefused(sender, true, "ITEM_TEST_RECEIVER");
        ASSERT_NE(refused, nullptr);

        const auto& wires = sender->GetOutputConnections();
        ASSERT_EQ(wires.Count(), kMaxItemConnections);
        EXPECT_EQ(ExpectEveryWireAnAntlineAtASpotOfItsOwn(sender, wires), kMaxItemConnections);
        EXPECT_EQ(sender->GetConnectionPointCount(), kMaxItemConnections);
        EXPECT_EQ(DescribeRefusedWire(sender, refused).Text(), RefusalOfAFullEnd(sender, refused, "sender"));
    }
}

// How a receiver comes into the room: dropped from the palette (itself, or
// the item that brings it along), or as a new chamber makes its exit door
// pair, standing up the wall, the cooperative door enabled or not.
enum class Arrival
{
    Palette,
    DoorPair,
    CoopDoorPair,
};

struct ReceiverCase
{
    const char* receiver;
    const char* placed;
    IntVector3D voxel;
    IntVector3D up;
    Arrival arrival;
};

const ReceiverCase kReceiverCases[] = {
    {"ITEM_DROPPER_CUBE", "ITEM_DROPPER_CUBE", IntVector3D(4, 4, 2), kCeiling, Arrival::Palette},
    {"ITEM_DROPPER_PAINT", "ITEM_PAINT_SPLAT", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_CATAPULT", "ITEM_CATAPULT", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_EXIT_DOOR", "ITEM_EXIT_DOOR", IntVector3D(0, 4, 0), kWestWall, Arrival::DoorPair},
    {"ITEM_COOP_EXIT_DOOR", "ITEM_EXIT_DOOR", IntVector3D(0, 4, 0), kWestWall, Arrival::CoopDoorPair},
    {"ITEM_BARRIER_HAZARD", "ITEM_BARRIER_HAZARD", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_FIZZLER", "ITEM_FIZZLER", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_CENTER", kMiddle, kFloor, Arrival::Palette},
    // Round the corner: from the floor up the wall.
    {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_CENTER", IntVector3D(0, 4, 1), kWestWall, Arrival::Palette},
    {"ITEM_LASER_EMITTER_OFFSET", "ITEM_LASER_EMITTER_OFFSET", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_LIGHT_BRIDGE", "ITEM_LIGHT_BRIDGE", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_PANEL_ANGLED", "ITEM_PANEL_ANGLED", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_PANEL_CLEAR", "ITEM_PANEL_CLEAR", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_PANEL_FLIP", "ITEM_PANEL_FLIP", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_PANEL_STAIRS", "ITEM_PANEL_STAIRS", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_PISTON_PLATFORM", "ITEM_PISTON_PLATFORM", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_RAIL_PLATFORM", "ITEM_RAIL_PLATFORM", kMiddle, kFloor, Arrival::Palette},
    {"ITEM_TBEAM", "ITEM_TBEAM", kMiddle, kFloor, Arrival::Palette},
};

CEditorItemBase* FirstItemOfType(const char* type)
{
    CUtlDynArray<CEditorItemBase*> items;
    g_EditorItemFactory.CollectItemsOfType(CUtlText(type), items);
    return items.Count() > 0 ? items[0] : nullptr;
}

// The case's receiver in the room, or null.
CEditorItemBase* PlaceReceiver(const ReceiverCase& c)
{
    if (c.arrival == Arrival::Palette)
        shippedchambers::DropOnSurface(c.placed, c.voxel, c.up);
    else if (CEditorItemBase* door = Create(c.placed, c.voxel, kFloor, c.up))
    {
        door->CreateLinkedItems();
        if (c.arrival == Arrival::CoopDoorPair)
            door->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText("1"), true);
    }
    return FirstItemOfType(c.receiver);
}

TEST_F(ItemWires, EveryReceiverTakesWiresRoutedAsAntlinesUpToEightInputsEachAtASpotOfItsOwn)
{
    StartOver();
    // Besides the test's own receiver: the indicator panels stand in for
    // antline ends during the export alone, and a paint splat's wires go to
    // its dropper.
    std::set<std::string> covered = {"ITEM_INDICATOR_PANEL", "ITEM_INDICATOR_PANEL_TIMER", "ITEM_INDICATOR_TOGGLE",
                                     "ITEM_PAINT_SPLAT", "ITEM_TEST_RECEIVER"};
    for (const ReceiverCase& c : kReceiverCases)
        covered.insert(c.receiver);
    const std::vector<std::string> receivers = TypesWithStandardCommand(true);
    EXPECT_EQ(std::set<std::string>(receivers.begin(), receivers.end()), covered);

    for (const ReceiverCase& c : kReceiverCases)
    {
        SCOPED_TRACE(std::string(c.receiver) + " on the surface facing " + std::to_string(c.up.x) + " " +
                     std::to_string(c.up.y) + " " + std::to_string(c.up.z));
        StartOver();
        CEditorItemBase* receiver = PlaceReceiver(c);
        ASSERT_NE(receiver, nullptr);
        CEditorItemBase* refused = WireUntilRefused(receiver, false, "ITEM_BUTTON_FLOOR");
        ASSERT_NE(refused, nullptr);

        // Links to the item's own partners count among its inputs.
        const auto& inputs = receiver->GetInputConnections();
        EXPECT_EQ(inputs.Count(), kMaxItemConnections);
        EXPECT_GE(ExpectEveryWireAnAntlineAtASpotOfItsOwn(receiver, inputs), kMaxItemConnections - 1);
        EXPECT_EQ(DescribeRefusedWire(refused, receiver).Text(), RefusalOfAFullEnd(refused, receiver, "receiver"));
    }
}

// A copy of a wired item comes without its original's wires, and counts
// none of them: its map instance waits for no input that never comes.
TEST_F(ItemWires, ACopyOfAWiredReceiverCountsNoWiresAndItsMapInstanceWaitsForNone)
{
    std::set<std::string> countedInTheMap;
    for (const ReceiverCase& c : kReceiverCases)
    {
        if (c.arrival != Arrival::Palette)
            continue;
        SCOPED_TRACE(c.receiver);
        StartOver();
        CEditorItemBase* receiver = PlaceReceiver(c);
        ASSERT_NE(receiver, nullptr);
        if (!receiver->GetDefinition()->copyable)
            continue;
        Connect(shippedchambers::DropOnSurface("ITEM_BUTTON_FLOOR", kOtherEnds[0], kFloor), receiver);
        CEditorItemBase* copy = g_EditorItemFactory.CopyItem(receiver);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->CountInputsOfType(CONNECTION_STANDARD), 0);
        if (receiver->GetPropertyMap().Find(ITEM_PROPERTY_CONNECTION_COUNT))
        {
            EXPECT_STREQ(receiver->GetPropertyText(ITEM_PROPERTY_CONNECTION_COUNT), "1");
            EXPECT_STREQ(copy->GetPropertyText(ITEM_PROPERTY_CONNECTION_COUNT), "0");
        }

        const auto mapText = [](CEditorItemBase* item) {
            item->PrepareForExport();
            return ExportBothWays([&](CExportCounts& counts, CUtlText* out) { item->ExportInstance(&counts, out); });
        };
        if (mapText(receiver).find("\"$connectioncount 1\"") == std::string::npos)
            continue;
        countedInTheMap.insert(c.receiver);
        const std::string copied = mapText(copy);
        EXPECT_NE(copied.find("\"$connectioncount 0\""), std::string::npos) << copied;
        EXPECT_EQ(copied.find("\"$connectioncount 1\""), std::string::npos) << copied;
    }
    EXPECT_TRUE(countedInTheMap.count("ITEM_PANEL_FLIP") && countedInTheMap.count("ITEM_TBEAM"))
        << "the map counts the wires of a flip panel and a tractor beam";
}

}  // namespace

// Every item a player sees in a chamber of our content, the doors and the
// items that come along with another among them, is named in a refusal as
// the player reads it, never by its type.
TEST_F(ItemWires, ARefusalNamesEveryItemAsThePlayerReadsIt)
{
    StartOver();
    CEditorItemBase* exitDoor = Create("ITEM_EXIT_DOOR", IntVector3D(0, 4, 0), kFloor, kWestWall);
    CEditorItemBase* entryDoor = Create("ITEM_ENTRY_DOOR", IntVector3D(8, 4, 0), kFloor, IntVector3D(-1, 0, 0));
    ASSERT_NE(exitDoor, nullptr);
    ASSERT_NE(entryDoor, nullptr);
    const struct
    {
        const char* type;
        IntVector3D voxel;
        IntVector3D up;
    } dropped[] = {
        {"ITEM_BUTTON_PEDESTAL", IntVector3D(2, 2, 0), kFloor}, {"ITEM_CATAPULT", IntVector3D(4, 2, 0), kFloor},
        {"ITEM_DROPPER_PAINT", IntVector3D(6, 2, 0), kFloor},   {"ITEM_CUBE", IntVector3D(2, 6, 0), kFloor},
        {"ITEM_LASER_EMITTER_OFFSET", IntVector3D(4, 6, 0), kFloor}, {"ITEM_TURRET", IntVector3D(6, 6, 0), kFloor},
    };
    for (const auto& d : dropped)
        ASSERT_NE(shippedchambers::DropOnSurface(d.type, d.voxel, d.up), nullptr) << d.type;
    CEditorItemBase* button = FirstItemOfType("ITEM_BUTTON_PEDESTAL");
    Connect(button, exitDoor);

    // The receiver most often wired, and the items that come along with another.
    const struct
    {
        const char* type;
        const char* name;
    } named[] = {
        {"ITEM_EXIT_DOOR", "Exit Door"},
        {"ITEM_ENTRY_DOOR", "Entry Door"},
        {"ITEM_CATAPULT_TARGET", "Catapult Target"},
        {"ITEM_LASER_EMITTER_OFFSET", "Laser Emitter"},
        {"ITEM_PAINT_SPLAT", "Paint Splat"},
    };
    for (const auto& n : named)
    {
        const CEditorItemBase* item = FirstItemOfType(n.type);
        ASSERT_NE(item, nullptr) << n.type;
        EXPECT_STREQ(ReadableItemName(item).Text(), n.name) << n.type;
    }
    const IntVector3D& doorVoxel = exitDoor->GetVoxelPosition();
    const std::string door = "Exit Door at (" + std::to_string(doorVoxel.x) + ", " + std::to_string(doorVoxel.y) +
                             ", " + std::to_string(doorVoxel.z) + ")";
    EXPECT_EQ(DescribeRefusedWire(exitDoor, button).Text(),
              "Cannot wire Pedestal Button at (2, 2, 0) to " + door + ": they are already wired");
    EXPECT_STREQ(DescribeRefusedWire(button, entryDoor).Text(),
                 "Cannot wire Pedestal Button at (2, 2, 0) to Entry Door at (8, 4, 0): the Entry Door takes no wires");

    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        for (int j = 0; j < g_EditorItemFactory.GetItemCount(); ++j)
        {
            const std::string line =
                DescribeRefusedWire(g_EditorItemFactory.GetItem(i), g_EditorItemFactory.GetItem(j)).Text();
            EXPECT_EQ(line.find("ITEM_"), std::string::npos) << line;
        }
}
