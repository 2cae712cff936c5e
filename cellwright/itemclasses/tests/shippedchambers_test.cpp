// The chambers that the benchmarks and the allocation tests build from the
// shipped item file stand whole as they take them: the default session's
// chamber, and the largest chamber with every item whole and every wire
// routed, as the editor keeps it through its ticks, a save and an open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/tests/gamefolder.h"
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

// The voxels that hold goo, in the chamber's order.
std::vector<IntVector3D> GooVoxels()
{
    std::vector<IntVector3D> voxels;
    const IntVector3D last = g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1);
    ForEachVoxelInBox(IntVector3D(), last, [&voxels](const IntVector3D& voxel) {
        if (g_VoxelTestChamber.IsGoo(voxel))
            voxels.push_back(voxel);
    });
    return voxels;
}

bool IsAWireSearching()
{
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (Factory().GetConnection(i)->NeedsUpdate())
            return true;
    return false;
}

std::string ExportedDocument()
{
    CUtlText document;
    g_VoxelTestChamber.GetKMXExportString(&document);
    return document.Text();
}

class ShippedChambers : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        WarmUpOnce();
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
    // The export's lasting tables are built on first use, outside any test.
    static void WarmUpOnce()
    {
        WarmUpExportOnce([] {
            shippedchambers::ReadShippedItemDefinitions();
            shippedchambers::BuildDefaultSessionChamber();
            ExportedDocument();
            Factory().Clear();
            Factory().ClearItemDefinitions();
        });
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

// The editor's tick after the chamber was built changes nothing: the goo
// stays in its pit, every item stays whole and every wire keeps its route.
// Saved and opened again, it exports the same document once the editor's
// ticks have searched the wires' routes again.
TEST_F(ShippedChambers, TheFullChamberStaysAsBuiltThroughATickASaveAndAnOpen)
{
    ASSERT_TRUE(shippedchambers::BuildFullChamber());
    const std::vector<IntVector3D> goo = GooVoxels();
    CUtlDynArray<CEditorItemBase*> gooItems;
    Factory().CollectItemsOfType(CUtlText("ITEM_GOO"), gooItems);
    ASSERT_EQ(int(goo.size()), gooItems.Count()) << "one goo item on each voxel of the pool";
    for (int i = 0; i < gooItems.Count(); ++i)
        EXPECT_TRUE(g_VoxelTestChamber.IsGoo(gooItems[i]->GetVoxelPosition())) << i;

    Factory().Update();
    EXPECT_EQ(GooVoxels(), goo) << "the pool stays in its pit";
    EXPECT_FALSE(IsAWireSearching());
    EXPECT_EQ(shippedchambers::CountRoutedWires(), shippedchambers::kFullChamberWires);
    ExpectEveryItemWhole();
    const std::string exported = ExportedDocument();

    GameFolder folder;
    folder.Files().AddSearchPath(folder.Root(), "MOD");
    const CUtlText path((folder.Root() + "/largest.jqc").c_str());
    ASSERT_TRUE(g_VoxelTestChamber.WriteFile(path));
    ASSERT_TRUE(g_VoxelTestChamber.ReadFile(path));
    Factory().Update();
    EXPECT_EQ(GooVoxels(), goo) << "the pool poured again from its items";
    EXPECT_TRUE(shippedchambers::RouteWires());
    EXPECT_EQ(shippedchambers::CountRoutedWires(), shippedchambers::kFullChamberWires);
    ExpectEveryItemWhole();
    EXPECT_TRUE(ExportedDocument() == exported) << "the reopened chamber exports another document";
    EXPECT_EQ(LogLines(), Lines({}));
}

}  // namespace
