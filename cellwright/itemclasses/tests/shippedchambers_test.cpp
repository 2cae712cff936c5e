// The chambers that the benchmarks and the allocation tests build from the
// shipped item file stand whole as they take them: the default session's
// chamber, and the largest chamber with every item whole and every wire
// routed, as the editor keeps it through its ticks, a save and an open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/editorworld.h"
#include "tests/support/pairchecks.h"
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

// The type and place of each live item, in the item manager's order.
std::vector<std::string> ItemsInOrder()
{
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        const IntVector3D& voxel = item->GetVoxelPosition();
        items.push_back(std::string(item->GetTypeName().Text()) + " " + std::to_string(voxel.x) + " " +
                        std::to_string(voxel.y) + " " + std::to_string(voxel.z));
    }
    return items;
}

// Where each block of that name starts, as the writer indents it.
std::vector<size_t> BlockStarts(const std::string& text, const std::string& name)
{
    std::vector<size_t> starts;
    for (size_t at = text.find("\t\t\"" + name + "\"\n"); at != std::string::npos;
         at = text.find("\t\t\"" + name + "\"\n", at + 1))
        starts.push_back(at);
    return starts;
}

// The default session's chamber, and the same with a piston platform and
// its two handles and a cube dropper and its cube, or with one and with two
// catapults and their targets, cut short anywhere in its items or its
// connections, opens with every item read whole, each in its place and
// whole with its partners, and the wires read whole: ends the cut parted
// that only match each other (a door and its twin, a platform and its
// handles, a lone catapult and a lone target) are linked again, and an item
// whose partner was not read, or not told apart from another's, makes one as
// its placement does. Nothing the file held whole is lost, the export's
// check passes, the one line counts what the chamber opened with, and an
// edit after the open undoes to the chamber as opened.
void ExpectCutShortKeepsEveryItemReadWhole(GameFolder& folder, const std::string& whole);

// A catapult dropped from the palette on that face, and its target, when the
// drop hands it over, dropped on the other.
CItemCatapult* DropCatapultPair(const IntVector3D& voxel, const IntVector3D& up, const IntVector3D& targetVoxel,
                                const IntVector3D& targetUp)
{
    auto* catapult = dynamic_cast<CItemCatapult*>(shippedchambers::DropOnSurface("ITEM_CATAPULT", voxel, up));
    if (!catapult || !catapult->GetTarget())
        return nullptr;
    if (g_InteractionState == INTERACTION_COPY_DRAG)
    {
        CEditorItemBase* target = catapult->GetTarget();
        g_VoxelTestChamber.MoveItem(target, targetVoxel, target->GetLocalOffset(), targetUp);
        target->OnPlaced();
        g_InteractionState = INTERACTION_IDLE;
    }
    CEditorActionManager::GetInstance()->FlushBatches();
    return catapult;
}

TEST_F(ShippedChambers, TheDefaultSessionsChamberCutShortKeepsEveryItemReadWhole)
{
    shippedchambers::BuildDefaultSessionChamber();
    GameFolder folder;
    folder.Files().AddSearchPath(folder.Root(), "MOD");
    ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText((folder.Root() + "/chamber.jqc").c_str())));
    ExpectCutShortKeepsEveryItemReadWhole(folder, folder.ReadFile("chamber.jqc"));

    shippedchambers::BuildDefaultSessionChamber();
    ASSERT_NE(shippedchambers::DropOnSurface("ITEM_PISTON_PLATFORM", IntVector3D(4, 4, 0), IntVector3D(0, 0, 1)),
              nullptr);
    ASSERT_NE(shippedchambers::DropOnSurface("ITEM_DROPPER_CUBE", IntVector3D(3, 5, 3), IntVector3D(0, 0, -1)),
              nullptr);
    ExpectEveryItemWhole();
    ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText((folder.Root() + "/pairs.jqc").c_str())));
    ExpectCutShortKeepsEveryItemReadWhole(folder, folder.ReadFile("pairs.jqc"));

    // One catapult launching across the floor; then with a second on the
    // ceiling, whose target is put straight below it, and a third on a wall.
    shippedchambers::BuildDefaultSessionChamber();
    ASSERT_NE(DropCatapultPair(IntVector3D(1, 2, 0), IntVector3D(0, 0, 1), IntVector3D(4, 1, 0), IntVector3D(0, 0, 1)),
              nullptr);
    ExpectEveryItemWhole();
    ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText((folder.Root() + "/catapult.jqc").c_str())));
    ExpectCutShortKeepsEveryItemReadWhole(folder, folder.ReadFile("catapult.jqc"));
    shippedchambers::BuildDefaultSessionChamber();
    ASSERT_NE(DropCatapultPair(IntVector3D(1, 2, 0), IntVector3D(0, 0, 1), IntVector3D(4, 1, 0), IntVector3D(0, 0, 1)),
              nullptr);
    ASSERT_NE(DropCatapultPair(IntVector3D(5, 1, 3), IntVector3D(0, 0, -1), IntVector3D(), IntVector3D()), nullptr);
    ASSERT_NE(DropCatapultPair(IntVector3D(0, 3, 1), IntVector3D(1, 0, 0), IntVector3D(3, 2, 0), IntVector3D(0, 0, 1)),
              nullptr);
    ExpectEveryItemWhole();
    ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText((folder.Root() + "/catapults.jqc").c_str())));
    ExpectCutShortKeepsEveryItemReadWhole(folder, folder.ReadFile("catapults.jqc"));
}

// The item's launch values, for a catapult; nothing for any other item.
std::string LaunchOf(const CEditorItemBase* item)
{
    const auto* catapult = dynamic_cast<const CItemCatapult*>(item);
    if (!catapult)
        return "";
    return " arc " + std::to_string(catapult->GetArcHeight()) + " speed " +
           catapult->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text() + " vertical " +
           catapult->GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT).Text();
}

// Each live item's launch values, in the item manager's order.
std::vector<std::string> Launches()
{
    std::vector<std::string> launches;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        launches.push_back(LaunchOf(Factory().GetItem(i)));
    return launches;
}

// Each live item's type, place and facing, and a catapult's launch values,
// in no order: an undo may give items back in another.
std::vector<std::string> ItemStates()
{
    std::vector<std::string> states = ItemsInOrder();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        const IntVector3D& up = item->GetUpVector();
        const IntVector3D& forward = item->GetForwardVector();
        states[size_t(i)] += " up " + std::to_string(up.x) + " " + std::to_string(up.y) + " " + std::to_string(up.z) +
                             " forward " + std::to_string(forward.x) + " " + std::to_string(forward.y) + " " +
                             std::to_string(forward.z) + LaunchOf(item);
    }
    std::sort(states.begin(), states.end());
    return states;
}

// The opened chamber's history starts with the open, as the editor's window
// starts it; an edit of every item then undoes to the chamber as opened,
// every pair whole, and redoes to the edit.
void ExpectAnEditUndoesToTheChamberAsOpened()
{
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.Clear();
    const std::vector<std::string> opened = ItemStates();
    for (int i = Factory().GetItemCount() - 1; i >= 0; --i)
        if (i < Factory().GetItemCount() && Factory().GetItem(i)->IsDeletable())
            RecordItemRemovalWithPartners(Factory().GetItem(i));
    history.FlushBatches();
    const std::vector<std::string> edited = ItemStates();
    history.Undo();
    EXPECT_EQ(ItemStates(), opened) << "the undo gives back the chamber as opened";
    EXPECT_TRUE(pairchecks::FindBrokenPair().IsEmpty()) << pairchecks::FindBrokenPair().Text();
    history.Redo();
    EXPECT_EQ(ItemStates(), edited);
}

void ExpectCutShortKeepsEveryItemReadWhole(GameFolder& folder, const std::string& whole)
{
    folder.WriteFile("whole.jqc", whole);
    ASSERT_TRUE(g_VoxelTestChamber.ReadFile(CUtlText((folder.Root() + "/whole.jqc").c_str())));
    const std::vector<std::string> allItems = ItemsInOrder();
    const std::vector<std::string> allLaunches = Launches();
    const std::vector<size_t> items = BlockStarts(whole, "Item");
    const std::vector<size_t> connections = BlockStarts(whole, "Connection");
    ASSERT_EQ(items.size(), allItems.size());
    ASSERT_FALSE(connections.empty());

    struct Cut
    {
        std::string where;
        size_t at;
        size_t itemsRead;
        size_t wiresRead;
        size_t catapultLinksRead;
    };
    const auto holds = [&whole](size_t connection, const char* type) {
        const size_t end = whole.find("}", connection);
        return whole.substr(connection, end - connection).find(type) != std::string::npos;
    };
    std::vector<Cut> cuts;
    for (size_t i = 0; i < items.size(); ++i)
        cuts.push_back({"before item " + std::to_string(i), items[i], i, 0, 0});
    cuts.push_back({"inside the last item", items.back() + 40, items.size() - 1, 0, 0});
    size_t wires = 0;
    size_t catapultLinks = 0;
    for (size_t i = 0; i < connections.size(); ++i)
    {
        cuts.push_back({"before connection " + std::to_string(i), connections[i], items.size(), wires, catapultLinks});
        wires += holds(connections[i], "CONNECTION_STANDARD");
        catapultLinks += holds(connections[i], "CONNECTION_CATAPULT_TARGET");
    }
    cuts.push_back({"just inside the connections", whole.find("{", whole.find("\t\"Connections\"")) + 2,
                    items.size(), 0, 0});
    for (const Cut& cut : cuts)
    {
        SCOPED_TRACE(cut.where);
        folder.WriteFile("cut.jqc", whole.substr(0, cut.at));
        keeltest::ClearLog();
        ASSERT_TRUE(g_VoxelTestChamber.ReadFile(CUtlText((folder.Root() + "/cut.jqc").c_str())));
        const std::vector<std::string> opened = ItemsInOrder();
        // Each row reports on its own: a lost item here says nothing of the
        // other cuts.
        EXPECT_GE(opened.size(), cut.itemsRead);
        if (opened.size() < cut.itemsRead)
            continue;
        EXPECT_EQ(std::vector<std::string>(opened.begin(), opened.begin() + long(cut.itemsRead)),
                  std::vector<std::string>(allItems.begin(), allItems.begin() + long(cut.itemsRead)))
            << "every item read whole stays, in its place";
        // A straight launch flies as it did to whatever target stands on its
        // line: the new one keeps the launch values read.
        const std::vector<std::string> launches = Launches();
        for (size_t i = 0; i < cut.itemsRead; ++i)
        {
            if (allLaunches[i].find("vertical 1") == std::string::npos)
                continue;
            EXPECT_EQ(launches[i], allLaunches[i]) << opened[i];
        }
        // A lone catapult and a lone target are linked again; of two of each,
        // nothing tells which target is whose, and each end makes its own.
        const size_t catapultsUnlinked = catapultLinks - cut.catapultLinksRead;
        if (cut.itemsRead == items.size() && catapultsUnlinked <= 1)
        {
            EXPECT_EQ(opened, allItems) << "every pair linked again, none made anew";
        }
        else if (cut.itemsRead == items.size())
        {
            EXPECT_EQ(opened.size(), allItems.size() + 2 * catapultsUnlinked) << "each end made a partner";
        }
        EXPECT_TRUE(pairchecks::FindBrokenPair().IsEmpty()) << pairchecks::FindBrokenPair().Text();
        for (int i = 0; i < Factory().GetItemCount(); ++i)
            EXPECT_TRUE(Factory().GetItem(i)->IsFullyFormed()) << opened[size_t(i)];
        // A door read makes a pair with its twin, read or not.
        for (const auto& [door, twin] : {std::pair("ITEM_ENTRY_DOOR", "ITEM_COOP_ENTRY_DOOR"),
                                         std::pair("ITEM_EXIT_DOOR", "ITEM_COOP_EXIT_DOOR")})
        {
            const auto isPairRead = [&, door = door, twin = twin](const std::string& item) {
                return item.rfind(std::string(door) + " ", 0) == 0 || item.rfind(std::string(twin) + " ", 0) == 0;
            };
            const bool read =
                std::any_of(allItems.begin(), allItems.begin() + long(cut.itemsRead), isPairRead);
            for (const char* type : {door, twin})
            {
                CUtlDynArray<CEditorItemBase*> ofType;
                Factory().CollectItemsOfType(CUtlText(type), ofType);
                EXPECT_EQ(ofType.Count(), read ? 1 : 0) << type;
            }
        }
        EXPECT_EQ(Wires().size(), cut.wiresRead);
        ExpectEveryItemWhole();
        EXPECT_TRUE(Factory().ValidateItems());
        EXPECT_EQ(int(ItemsInOrder().size()), Factory().GetItemCount());
        const int opens = Factory().GetItemCount();
        const std::string count = (opens == 0 ? "no" : std::to_string(opens)) + " items and ";
        EXPECT_EQ(keeltest::LogCountContaining(("was cut short: opened with " +
                                                std::string(cut.itemsRead == items.size() ? "its " : "") + count)
                                                   .c_str()),
                  1u);
        EXPECT_EQ(keeltest::LogCountContaining("DELETING"), 0u);
        ExpectAnEditUndoesToTheChamberAsOpened();
    }
}

}  // namespace
