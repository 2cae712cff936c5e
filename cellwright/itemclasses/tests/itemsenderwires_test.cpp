// The items of our own content that send: each takes as many wires as an
// item can send, one at a time as the player lays them, every wire leaving
// from a connection point of its own, and refuses the next one with its
// reason.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemlinks.h"
#include "cellwright/items/tests/antlinetestutil.h"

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

const IntVector3D kSenderVoxel(4, 4, 1);

// Receivers all round the sender, two or three voxels off, on a 9 x 9 floor.
const IntVector3D kReceiverVoxels[kMaxItemConnections] = {
    IntVector3D(1, 1, 1), IntVector3D(4, 1, 1), IntVector3D(7, 1, 1), IntVector3D(1, 4, 1),
    IntVector3D(7, 4, 1), IntVector3D(1, 7, 1), IntVector3D(4, 7, 1), IntVector3D(7, 7, 1),
};

class SenderWires : public HazardFieldTest<EditorWorldTest>
{
protected:
    // The content and the test receiver over an open 9 x 9 floor.
    static void StartOver()
    {
        Restart(IntVector3D(9, 9, 3));
        ReadDefinitionText(g_EditorItemFactory, kReceiverDefinition);
        ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(8, 8, 0),
                          [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); });
    }

    // The type names of the definitions that can send a standard wire.
    static std::vector<std::string> SenderTypes()
    {
        std::vector<std::string> types;
        for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
        {
            const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(i);
            if (definition->outputs[CONNECTION_STANDARD].activate.CharCount() > 0)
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
};

TEST_F(SenderWires, EverySenderTakesEightWiresEachAtASpotOfItsOwn)
{
    StartOver();
    const std::vector<std::string> senders = SenderTypes();
    EXPECT_EQ(senders, (std::vector<std::string>{"ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL",
                                                 "ITEM_LASER_CATCHER_CENTER", "ITEM_LASER_CATCHER_OFFSET",
                                                 "ITEM_LASER_RELAY_CENTER", "ITEM_LASER_RELAY_OFFSET"}));
    for (const std::string& type : senders)
    {
        SCOPED_TRACE(type);
        StartOver();
        CEditorItemBase* sender = Create(type.c_str(), kSenderVoxel);
        ASSERT_NE(sender, nullptr);
        for (const IntVector3D& voxel : kReceiverVoxels)
        {
            CEditorItemBase* receiver = Create("ITEM_TEST_RECEIVER", voxel);
            ASSERT_TRUE(sender->CanConnectWith(receiver, false))
                << "wire " << sender->GetOutputConnections().Count() + 1 << ": "
                << DescribeRefusedWire(sender, receiver).Text();
            Connect(sender, receiver);
            RouteAgain();
        }

        const auto& wires = sender->GetOutputConnections();
        ASSERT_EQ(wires.Count(), kMaxItemConnections);
        for (int i = 0; i < wires.Count(); ++i)
        {
            const auto* antline = dynamic_cast<const CEditorItemConnectionAntLine*>(wires[i]);
            ASSERT_NE(antline, nullptr);
            EXPECT_GT(antline->GetSegments().Count(), 0) << "wire " << i + 1 << " runs along the floor";
        }
        EXPECT_EQ(TakenSpots(sender).size(), size_t(kMaxItemConnections));
        EXPECT_EQ(sender->GetConnectionPointCount(), kMaxItemConnections);

        CEditorItemBase* ninth = Create("ITEM_TEST_RECEIVER", IntVector3D(2, 6, 1));
        EXPECT_FALSE(sender->CanConnectWith(ninth, false));
        EXPECT_STREQ(DescribeRefusedWire(sender, ninth).Text(),
                     ("Cannot wire " + type +
                      " to ITEM_TEST_RECEIVER: the sender already has 8 wires, the most an item can have")
                         .c_str());
    }
}

}  // namespace
