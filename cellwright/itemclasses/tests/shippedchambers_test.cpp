// The chambers that the benchmarks and the allocation tests build from the
// shipped item file are the ones they stand for: what the headless host's
// default script leaves, and the largest chamber with every item whole and
// every wire routed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

struct PlacedItem
{
    std::string type;
    IntVector3D voxel;
};

std::vector<PlacedItem> PlacedItems()
{
    std::vector<PlacedItem> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        items.push_back({Factory().GetItem(i)->GetTypeName().Text(), Factory().GetItem(i)->GetVoxelPosition()});
    return items;
}

// Senders and receivers of the standard connections, as item indices.
std::vector<std::pair<int, int>> Wires()
{
    std::vector<std::pair<int, int>> wires;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* connection = Factory().GetConnection(i);
        if (connection->GetType() == CONNECTION_STANDARD)
            wires.emplace_back(Factory().IndexOfItem(connection->GetSender()),
                               Factory().IndexOfItem(connection->GetReceiver()));
    }
    return wires;
}

void ExpectEveryItemWhole()
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        item->UpdateErrorState();
        const IntVector3D& voxel = item->GetVoxelPosition();
        EXPECT_TRUE(item->HasNoBlockingErrors())
            << item->GetTypeName().Text() << " at " << voxel.x << " " << voxel.y << " " << voxel.z;
    }
}

class ShippedChambers : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        ASSERT_TRUE(shippedchambers::ReadShippedItemDefinitions());
        keeltest::ClearLog();
    }
    void TearDown() override
    {
        Factory().Clear();
        Factory().ClearItemDefinitions();
        EditorWorldTest::TearDown();
    }
};

// The chamber file the default session saves holds these items, in this
// order, and these two wires to the exit door.
TEST_F(ShippedChambers, TheDefaultSessionsChamberIsWhatTheDefaultScriptLeaves)
{
    shippedchambers::BuildDefaultSessionChamber();
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    EXPECT_EQ(chamber.ChamberSize(), IntVector3D(9, 6, 4)) << "the niche widened the chamber";
    EXPECT_TRUE(chamber.IsSolid(IntVector3D(3, 2, 0))) << "the step";
    EXPECT_FALSE(chamber.IsSolid(IntVector3D(8, 2, 1))) << "the niche";

    const std::vector<PlacedItem> expected = {
        {"ITEM_ENTRY_DOOR", IntVector3D(1, 0, 0)},      {"ITEM_COOP_ENTRY_DOOR", IntVector3D(1, 0, 0)},
        {"ITEM_EXIT_DOOR", IntVector3D(6, 5, 0)},       {"ITEM_COOP_EXIT_DOOR", IntVector3D(6, 5, 0)},
        {"ITEM_OBSERVATION_ROOM", IntVector3D(7, 2, 3)}, {"ITEM_BUTTON_PEDESTAL", IntVector3D(2, 3, 0)},
        {"ITEM_PANEL_FLIP", IntVector3D(5, 3, 0)},      {"ITEM_BUTTON_FLOOR", IntVector3D(6, 1, 0)},
    };
    const std::vector<PlacedItem> items = PlacedItems();
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].type, expected[i].type) << i;
        EXPECT_EQ(items[i].voxel, expected[i].voxel) << expected[i].type;
    }
    EXPECT_FLOAT_EQ(Factory().GetItem(5)->GetFacing().y, 85.0f) << "the pedestal button turned by its handle";
    EXPECT_EQ(Wires(), (std::vector<std::pair<int, int>>{{5, 2}, {7, 2}}));
    EXPECT_EQ(CEditorActionManager::GetInstance()->GetUndoCount(), 0);

    EXPECT_TRUE(shippedchambers::RouteWires());
    EXPECT_EQ(shippedchambers::CountRoutedWires(), 2) << "both wires antlines";
    ExpectEveryItemWhole();
    EXPECT_EQ(LogLines(), Lines({}));
}

TEST_F(ShippedChambers, TheFullChamberHoldsItsItemsWholeAndRoutesEveryWire)
{
    ASSERT_TRUE(shippedchambers::BuildFullChamber());
    EXPECT_EQ(g_VoxelTestChamber.ChamberSize(), IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    EXPECT_EQ(Factory().GetItemCount(), shippedchambers::kFullChamberItems);
    EXPECT_EQ(int(Wires().size()), shippedchambers::kFullChamberWires);
    for (const char* type : {"ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_BARRIER", "ITEM_BARRIER_HAZARD", "ITEM_GOO",
                             "ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL", "ITEM_PANEL_FLIP", "ITEM_PANEL_ANGLED"})
    {
        CUtlDynArray<CEditorItemBase*> ofType;
        Factory().CollectItemsOfType(CUtlText(type), ofType);
        EXPECT_GT(ofType.Count(), 0) << type;
    }
    ExpectEveryItemWhole();
    EXPECT_EQ(LogLines(), Lines({}));
    EXPECT_EQ(shippedchambers::CountRoutedWires(), shippedchambers::kFullChamberWires) << "each wire an antline";
}

}  // namespace
