// The chambers that the benchmarks and the allocation tests build from the
// shipped item file stand whole as they take them: the default session's
// chamber and the largest chamber, every item whole and every wire routed.
#include <gtest/gtest.h>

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

// The chamber stands whole as the benchmarks take it, its history empty and
// its two wires to the exit door still to be routed; that it is what the
// default script leaves, the game host's default session holds it to.
TEST_F(ShippedChambers, TheDefaultSessionsChamberHoldsItsItemsWholeAndRoutesBothWires)
{
    shippedchambers::BuildDefaultSessionChamber();
    EXPECT_EQ(CEditorActionManager::GetInstance()->GetUndoCount(), 0);
    EXPECT_EQ(Wires().size(), 2u);
    EXPECT_EQ(shippedchambers::CountRoutedWires(), 0) << "not yet searched";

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
