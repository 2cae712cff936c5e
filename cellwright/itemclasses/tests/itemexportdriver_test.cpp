// The items' part of the map export: goo triggers, the temporary lights and
// indicator items, the order of the items' export steps, and a whole
// chamber's document pinned once it was checked by hand.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/documenttestutil.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"
#include "tests/support/shippedchambers.h"

namespace {

using namespace documenttest;

CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

std::string Document()
{
    CUtlText text;
    Chamber().GetKMXExportString(&text);
    return text.Text();
}

// The item definition file of our content, read by the item manager.
void ReadContentDefinitions() { ASSERT_TRUE(shippedchambers::ReadShippedItemDefinitions()); }

// The item grid as the next update would build it.
void RebuildItemGrid()
{
    Chamber().ClearSmallGrid();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        Factory().GetItem(i)->RefreshAndAddToVoxelGrid();
}

CEditorItemBase* Add(const char* type, const IntVector3D& voxel)
{
    CEditorItemBase* item = Factory().CreateItemByType(type, voxel, IntVector3D());
    EXPECT_NE(item, nullptr) << type;
    RebuildItemGrid();
    return item;
}

void SetGooTop(const IntVector3D& voxel) { Chamber().CellAt(voxel).gooState = 2; }

// The "origin" of every func_instance entity of that instance file.
std::vector<std::string> InstanceOrigins(const std::string& text, const std::string& file)
{
    std::vector<std::string> origins;
    const std::string fileLine = "\t\"file\" \"" + file + "\"\n";
    for (size_t at = text.find(fileLine); at != std::string::npos; at = text.find(fileLine, at + 1))
    {
        const size_t origin = text.find("\t\"origin\" \"", at);
        const size_t start = origin + strlen("\t\"origin\" \"");
        origins.push_back(text.substr(start, text.find('"', start) - start));
    }
    return origins;
}

// What the item manager holds, to compare before and after an export.
struct ManagerState
{
    std::vector<const void*> items;
    std::vector<const void*> connections;
    bool operator==(const ManagerState& other) const
    {
        return items == other.items && connections == other.connections;
    }
};

ManagerState Snapshot()
{
    ManagerState state;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        state.items.push_back(Factory().GetItem(i));
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        state.connections.push_back(Factory().GetConnection(i));
    return state;
}

void BuildSmallChamber();

std::vector<std::string> g_Steps;

// An item that notes each export step it is asked for.
class CStepItem : public CEditorItemBase
{
public:
    void PrepareForExport() override { Note("prepare"); }
    void ExportInstance(CExportCounts*, CUtlText*) override { Note("export"); }
    void ExportOverlays(CExportCounts*, CUtlText*) override { Note("overlays"); }
    void FinishExport() override { Note("finish"); }

protected:
    void Note(const char* step)
    {
        g_Steps.push_back(std::string(step) + " " + std::to_string(GetID()));
    }
};


class ItemExportDriver : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        WarmUpOnce();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        ReadContentDefinitions();
        keeltest::ClearLog();
    }
    void TearDown() override
    {
        Factory().Clear();
        Factory().ClearItemDefinitions();
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        CollectSmallGridItems(Chamber());
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    CExportCounts& CountsOf(const char* type) { return *g_ExportStats.CountsForItemType(type); }

private:
    // The writers' texts and tables that live until unload are made once,
    // before any test counts its blocks.
    static void WarmUpOnce()
    {
        WarmUpExportOnce([] {
            Factory().RegisterItemClass("StepItem", &CEditorItemFactory::CreateItemOfClass<CStepItem>);
            ReadContentDefinitions();
            BuildSmallChamber();
            Document();
        });
    }
};

// ---- Goo triggers -------------------------------------------------------------------------------

TEST_F(ItemExportDriver, GooTriggersOfOneRunArePinned)
{
    ResetMapExportState(g_ExportStats);
    CExportCounts counts{};
    CUtlText text;
    Factory().ExportGooTriggers(IntVector3D(2, 0, 1), IntVector3D(2, 2, 1), counts, &text);
    EXPECT_EQ(std::string(text.Text()), ReadFixtureFile("export/goo_triggers.kmx"));
    EXPECT_EQ(counts.entities, 2);
    EXPECT_EQ(counts.brushes, 2);
    EXPECT_EQ(counts.brushSides, 12);

    CExportCounts counted{};
    Factory().ExportGooTriggers(IntVector3D(2, 0, 1), IntVector3D(2, 2, 1), counted, nullptr);
    EXPECT_EQ(counted.entities, 2);
    EXPECT_EQ(counted.brushes, 2);
    EXPECT_EQ(counted.brushSides, 12);
}

TEST_F(ItemExportDriver, GooRunsAlongYGetTriggerPairsOnlyWithAGooItem)
{
    // Runs (2, 0..2, 1) and (2, 4, 1); (5, 1, 1) is a run of its own.
    for (const IntVector3D& voxel :
         {IntVector3D(2, 0, 1), IntVector3D(2, 1, 1), IntVector3D(2, 2, 1), IntVector3D(2, 4, 1), IntVector3D(5, 1, 1)})
        SetGooTop(voxel);
    std::string text = Document();
    EXPECT_EQ(CountOf(text, "\"classname\" \"trigger_hurt\""), 0u) << "no goo item, no triggers";

    Add("ITEM_GOO", IntVector3D(2, 0, 1));
    text = Document();
    EXPECT_EQ(CountOf(text, "\"classname\" \"trigger_hurt\""), 3u);
    EXPECT_EQ(CountOf(text, "\"classname\" \"trigger_multiple\""), 3u);
    // The origin is the centre of the run's first voxel.
    const std::vector<std::string> expected = {"320 64 192", "320 576 192", "704 192 192"};
    std::vector<std::string> origins;
    const std::regex hurt("\"classname\" \"trigger_hurt\"\n(?:\t\"[^\"]*\" \"[^\"]*\"\n)*?\t\"origin\" \"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), hurt), end; it != end; ++it)
        origins.push_back((*it)[1]);
    EXPECT_EQ(origins, expected);
    // The goo volumes and the goo item's own entity add to the goo record too.
    const CExportCounts& goo = CountsOf("ITEM_GOO");
    EXPECT_GE(goo.entities, 6);
}

// ---- Temporary items ----------------------------------------------------------------------------

TEST_F(ItemExportDriver, PointLightsStandAtOpenVoxelsOfTheFourLattice)
{
    // 8 x 6 x 4: x and y in {0, 4}, z 0; (4, 4, 0) raised.
    editorworld::SetSolid(IntVector3D(4, 4, 0), true);
    const std::string text = Document();
    const std::vector<std::string> origins = InstanceOrigins(text, "instances/cellwright/point_light.kmx");
    EXPECT_EQ(origins, std::vector<std::string>({"0 0 0", "0 512 0", "512 0 0"}));
    EXPECT_EQ(CountsOf("ITEM_POINT_LIGHT").entities, 3 * (1 + 4)) << "each light and its instance's entities";
    EXPECT_EQ(Factory().GetItemCount(), 0) << "the lights are gone again";
}

TEST_F(ItemExportDriver, OneToggleForEachSenderAndOnePanelForEachReceiverEndWithAnIndicator)
{
    CEditorItemBase* button = Add("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0));
    CEditorItemBase* cubeA = Add("ITEM_CUBE", IntVector3D(3, 1, 0));
    CEditorItemBase* cubeB = Add("ITEM_CUBE", IntVector3D(5, 1, 0));
    CEditorItemConnection* toA = Factory().CreateConnection(button, cubeA, CONNECTION_STANDARD, false, false);
    ASSERT_NE(toA, nullptr);
    ASSERT_NE(Factory().CreateConnection(button, cubeB, CONNECTION_STANDARD, false, false), nullptr);
    editorworld::SetIndicatorPanel(toA, true);

    const ManagerState before = Snapshot();
    const std::string text = Document();
    EXPECT_EQ(InstanceOrigins(text, "instances/cellwright/indicator_toggle.kmx").size(), 1u);
    EXPECT_EQ(CountOf(text, "\"targetname\" \"indicator_panel"), 1u);
    // The toggle carries the name the antline overlays use for the sender's
    // indicators.
    const std::string name = "@button" + std::to_string(button->GetID()) + "_indicator";
    EXPECT_NE(text.find("$indicator_name " + name + "\""), std::string::npos) << name;

    EXPECT_TRUE(Snapshot() == before) << "the temporary items and their connections are gone";
    EXPECT_EQ(button->GetOutputConnections().Count(), 2);
}

// The indicator items on their own: the toggle of each sender on antlines,
// named for it, then a panel for each end that shows an indicator; each is
// wired from its sender.
TEST_F(ItemExportDriver, IndicatorItemsAreTheTogglesThenThePanelsEachWiredFromItsSender)
{
    CEditorItemBase* button = Add("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0));
    CEditorItemBase* cubeA = Add("ITEM_CUBE", IntVector3D(3, 1, 0));
    CEditorItemBase* cubeB = Add("ITEM_CUBE", IntVector3D(5, 1, 0));
    CEditorItemConnection* toA = Factory().CreateConnection(button, cubeA, CONNECTION_STANDARD, false, false);
    ASSERT_NE(Factory().CreateConnection(button, cubeB, CONNECTION_STANDARD, false, false), nullptr);
    editorworld::SetIndicatorPanel(toA, true);

    CUtlDynArray<CEditorItemBase*> indicators;
    Factory().CreateIndicatorItemsForExport(indicators);
    ASSERT_EQ(indicators.Count(), 2);
    EXPECT_STREQ(indicators[0]->GetDefinition()->type.Text(), "ITEM_INDICATOR_TOGGLE");
    EXPECT_STREQ(indicators[1]->GetDefinition()->type.Text(), "ITEM_INDICATOR_PANEL");
    const std::string name = "@button" + std::to_string(button->GetID()) + "_indicator";
    EXPECT_EQ(indicators[0]->GetPropertyText(ITEM_PROPERTY_INDICATOR_NAME), name);
    for (int i = 0; i < indicators.Count(); ++i)
    {
        ASSERT_EQ(indicators[i]->GetInputConnections().Count(), 1) << i;
        EXPECT_EQ(indicators[i]->GetInputConnections()[0]->GetSender(), button) << i;
    }
}

// The counting pass runs every tick: its temporary items must not use up
// the running id, and its lists must end as they began.
TEST_F(ItemExportDriver, AnExportLeavesTheListsAndTheNextIdAsTheyWere)
{
    CEditorItemBase* button = Add("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0));
    CEditorItemBase* cube = Add("ITEM_CUBE", IntVector3D(3, 1, 0));
    Factory().CreateConnection(button, cube, CONNECTION_STANDARD, false, false);
    const ManagerState before = Snapshot();
    for (int tick = 0; tick < 5; ++tick)
        Chamber().GetKMXExportString(nullptr);
    Document();
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_FALSE(Factory().IsExportRunning());
    CEditorItemBase* next = Add("ITEM_CUBE", IntVector3D(5, 1, 0));
    EXPECT_EQ(next->GetID(), cube->GetID() + 1);
}

// An export builds its temporary lights and toggles in the blocks the last
// export's left behind: they must write what fresh items write.
TEST_F(ItemExportDriver, RepeatedExportsWriteTheSameDocument)
{
    CEditorItemBase* button = Add("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0));
    CEditorItemBase* cube = Add("ITEM_CUBE", IntVector3D(3, 1, 0));
    Factory().CreateConnection(button, cube, CONNECTION_STANDARD, false, false);
    const std::string first = Document();
    ASSERT_NE(first.find("instances/cellwright/point_light.kmx"), std::string::npos);
    ASSERT_NE(first.find("instances/cellwright/indicator_toggle.kmx"), std::string::npos);
    Chamber().GetKMXExportString(nullptr);
    EXPECT_EQ(Document(), first);
}

TEST_F(ItemExportDriver, MissingTemporaryTypesAreReportedOncePerName)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_BUTTON_FLOOR"});
    CEditorItemBase* button = Factory().CreateItemByType("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0), IntVector3D());
    CEditorItemBase* cube = Factory().CreateItemByType("ITEM_CUBE", IntVector3D(3, 1, 0), IntVector3D());
    Factory().CreateConnection(button, cube, CONNECTION_STANDARD, false, false);
    keeltest::ClearLog();
    for (int tick = 0; tick < 3; ++tick)
        Chamber().Update();
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_POINT_LIGHT"), 1u);
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_INDICATOR_TOGGLE"), 1u);
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_GOO"), 1u);
    EXPECT_EQ(LogCountContaining("ITEM_PAINT_SPLAT"), 0u);
    EXPECT_EQ(Factory().GetItemCount(), 2);
}

// ---- Order of the items' steps ------------------------------------------------------------------

TEST_F(ItemExportDriver, EveryItemIsPreparedBeforeAnyIsWrittenAndWrittenBeforeAnyIsFinished)
{
    CUtlBuffer definition;
    const std::string text = "ItemData\n{\nItem\n{\nType \"ITEM_STEP\"\nItemClass \"StepItem\"\n}\n"
                             "Item\n{\nType \"ITEM_OTHER_STEP\"\nItemClass \"StepItem\"\n}\n}\n";
    definition.WriteBytes(text.data(), int(text.size()));
    Factory().ReadItemDefinitions(definition);
    editorworld::ResetChamber(IntVector3D(1, 1, 1));
    Add("ITEM_STEP", IntVector3D(0, 0, 0));
    Add("ITEM_OTHER_STEP", IntVector3D(0, 0, 0));
    g_Steps.clear();
    Chamber().GetKMXExportString(nullptr);
    const std::vector<std::string> expected = {
        "prepare 0", "prepare 1", "export 0", "overlays 0", "export 1", "overlays 1", "finish 0", "finish 1",
    };
    EXPECT_EQ(g_Steps, expected);
    g_Steps.clear();
}

// ---- Whole chambers -----------------------------------------------------------------------------

// 8 x 6 x 4 with a raised block, a floor button wired to a laser emitter, a sign sunk
// into the floor with its overlays, and a goo pit with a goo item.
void BuildSmallChamber()
{
    editorworld::SetSolid(IntVector3D(5, 1, 0), true);
    editorworld::SetSolid(IntVector3D(2, 4, 0), true);
    editorworld::SetSolid(IntVector3D(2, 4, 1), true);
    SetGooTop(IntVector3D(6, 4, 0));
    SetGooTop(IntVector3D(6, 5, 0));
    CEditorItemBase* button = Add("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0));
    CEditorItemBase* emitter = Add("ITEM_LASER_EMITTER_CENTER", IntVector3D(3, 2, 0));
    Add("ITEM_EMBEDDED_SIGN", IntVector3D(4, 3, 0));
    Add("ITEM_GOO", IntVector3D(6, 4, 0));
    Factory().CreateConnection(button, emitter, CONNECTION_STANDARD, false, false);
}

TEST_F(ItemExportDriver, TheDocumentOfASmallChamberIsPinned)
{
    BuildSmallChamber();
    GameFolder folder;
    ASSERT_TRUE(Chamber().ExportFile("chamber.kmx"));
    const std::string text = folder.ReadFile("chamber.kmx");
    EXPECT_EQ(text, ReadFixtureFile("export/chamber_document.kmx"));
    CUtlText document;
    Chamber().GetKMXExportString(&document);
    EXPECT_EQ(document.Text(), text) << "the file holds the document as built";
    EXPECT_EQ(CountOf(text, "\r"), 0u);
    const std::vector<std::string> ids = Ids(text);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "59054");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "every id once";

    // The document is its blocks in order, the items' entities after the
    // world that takes the first ids.
    Chamber().ResetExportIDs();
    Chamber().RestartExtraFaceIDs();
    CUtlText blocks = CVoxelTestChamber::KMXHeader();
    Chamber().KMXWorld(&blocks);
    Factory().ExportItemsToKMX(&blocks);
    blocks.AppendText(CVoxelTestChamber::KMXFooter());
    EXPECT_EQ(blocks.Text(), text);
}

// The world block's item solids: every live item's own, in list order,
// each into the record of its type, counted as written.
TEST_F(ItemExportDriver, TheItemsWorldSolidsAreEachLiveItemsInListOrder)
{
    BuildSmallChamber();
    Add("ITEM_EMBEDDED_SIGN", IntVector3D(1, 3, 0));
    ResetMapExportState(g_ExportStats);
    Chamber().ResetExportIDs();
    std::string each;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        CUtlText one;
        item->ExportWorldSolidsForItem(g_ExportStats.CountsAt(item->GetDefinition()->index), &one);
        each += one.Text();
    }
    const std::vector<int> written = StatsSnapshot();
    ASSERT_GE(CountsOf("ITEM_EMBEDDED_SIGN").brushes, 2) << "both signs sink into the floor";

    ResetMapExportState(g_ExportStats);
    Chamber().ResetExportIDs();
    CUtlText all;
    Factory().ExportWorldSolidsForItems(&all);
    EXPECT_EQ(all.Text(), each);
    EXPECT_EQ(StatsSnapshot(), written);
    ResetMapExportState(g_ExportStats);
    Factory().ExportWorldSolidsForItems(nullptr);
    EXPECT_EQ(StatsSnapshot(), written);
}

TEST_F(ItemExportDriver, TheCountingPassCountsWhatTheDocumentHolds)
{
    const char* const types[] = {"ITEM_BUTTON_FLOOR", "ITEM_CUBE", "ITEM_EMBEDDED_SIGN", "ITEM_GOO",
                                 "ITEM_BUTTON_PEDESTAL", "ITEM_PAINT_SPLAT"};
    std::mt19937 random(3202);
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        Factory().Clear();
        const IntVector3D size(3 + int(random() % 6), 3 + int(random() % 6), 2 + int(random() % 4));
        editorworld::ResetChamber(size);
        if (round == 0)
            BuildSmallChamber();
        for (int i = 0; i < 6; ++i)
        {
            const IntVector3D voxel(int(random() % size.x), int(random() % size.y), int(random() % size.z));
            if (random() % 3 == 0)
                editorworld::SetSolid(voxel, true);
            else if (random() % 3 == 0)
                SetGooTop(voxel);
            else
                Add(types[random() % 6], IntVector3D(voxel.x, voxel.y, 0));
        }
        for (int i = 1; i < Factory().GetItemCount(); ++i)
            if (random() % 2 == 0)
                Factory().CreateConnection(Factory().GetItem(i - 1), Factory().GetItem(i), CONNECTION_STANDARD, false,
                                           false);
        const ManagerState before = Snapshot();
        Chamber().GetKMXExportString(nullptr);
        const std::vector<int> counted = StatsSnapshot();
        const std::string text = Document();
        EXPECT_EQ(StatsSnapshot(), counted);
        EXPECT_TRUE(Snapshot() == before);
        int entities = 0;
        for (int i = 0; i < g_ExportStats.itemTypes.Count(); ++i)
            entities += g_ExportStats.itemTypes[i].entities;
        EXPECT_LE(CountOf(text, "\nentity\n"), size_t(entities));
    }
}

// ---- Memory kept between counting passes ----------------------------------------------------

IntVector3D AnglesOnTheFloorFacing(const IntVector3D& forward)
{
    IntVector3D angles;
    IntAxesToAngles(forward, IntVector3D(0, 0, 1), angles);
    return angles;
}

// A field on the floor of row y, facing +y and reaching across the chamber
// along x with its two far ends, placed as a drag from the palette leaves it.
void AddHazardField(int row)
{
    const int definition = Factory().FindItemDefinitionIndex(CUtlText::Borrowed("ITEM_BARRIER_HAZARD"));
    auto* field = dynamic_cast<CItemBarrierHazard*>(Factory().CreateItemFromPalette(definition, 0, IntVector3D(3, row, 0)));
    ASSERT_NE(field, nullptr);
    field->SetAngles(AnglesOnTheFloorFacing(IntVector3D(0, 1, 0)));
    field->SetPlaced(true);
    field->RepositionExtents(3, 4, false);
    CEditorActionManager::GetInstance()->Clear();
}

// A glass barrier two voxels wide and tall on the floor, facing +x.
void AddBarrier(const IntVector3D& voxel)
{
    auto* barrier = dynamic_cast<CItemBarrierAnchor*>(
        Factory().CreateItemByType(CUtlText::Borrowed("ITEM_BARRIER"), voxel, AnglesOnTheFloorFacing(IntVector3D(1, 0, 0))));
    ASSERT_NE(barrier, nullptr);
    barrier->CreateLinkedItems();
    barrier->SetSubType(BARRIER_TYPE_GLASS);
    const int distances[CItemBarrierAnchor::kExtentCount] = {1, 1, 0};
    barrier->PlaceExtents(distances, false);
    barrier->RefreshOccupiedVoxels();
    barrier->UpdateErrorState();
}

// Every list the export fills for itself: goo, the automatic lights, a
// sender's indicator toggle, a small-tile panel, a part-face embedding hull
// (an extra face id), a hazard field's columns and a barrier's index.
void BuildChamberOfKeptLists()
{
    CEditorItemBase* catcher = Add("ITEM_LASER_CATCHER_CENTER", IntVector3D(1, 1, 0));
    CEditorItemBase* emitter = Add("ITEM_LASER_EMITTER_CENTER", IntVector3D(5, 2, 0));
    Factory().CreateConnection(catcher, emitter, CONNECTION_STANDARD, false, false);
    SetGooTop(IntVector3D(6, 4, 0));
    SetGooTop(IntVector3D(6, 5, 0));
    Add("ITEM_GOO", IntVector3D(6, 4, 0));
    Add("ITEM_LIGHT_PANEL", IntVector3D(0, 3, 0));
    Add("ITEM_EMBEDDED_SIGN", IntVector3D(4, 3, 0));
    AddHazardField(1);
    AddBarrier(IntVector3D(2, 3, 0));
    RebuildItemGrid();
}

TEST_F(ItemExportDriver, AWarmCountingPassAllocatesNothingAndClearedItemsKeepNothingOfIt)
{
    // Placing items the first time fills tables that stay; a second time
    // adds only what the items and the export hold.
    BuildChamberOfKeptLists();
    Factory().Clear();
    const int64_t liveBeforeItems = keeltest::GetAllocStats().liveBlocks;
    BuildChamberOfKeptLists();

    Chamber().GetKMXExportString(nullptr);
    Chamber().GetKMXExportString(nullptr);
    const keeltest::AllocStats warm = keeltest::GetAllocStats();
    Chamber().GetKMXExportString(nullptr);
    const keeltest::AllocStats after = keeltest::GetAllocStats();
    EXPECT_EQ(after.totalAllocs - warm.totalAllocs, 0);
    EXPECT_EQ(after.liveBlocks, warm.liveBlocks);

    Factory().Clear();
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, liveBeforeItems) << "blocks kept past the items";
}

// The chambers that stand for a user's: the one the default editing session
// leaves, whose exit door puts up its signs once the two wires to it are
// routed, and the largest one full of items.
TEST_F(ItemExportDriver, AWarmCountingPassOfTheShippedChambersAllocatesNothing)
{
    for (const bool full : {false, true})
    {
        Factory().Clear();
        if (full)
            ASSERT_TRUE(shippedchambers::BuildFullChamber());
        else
        {
            shippedchambers::BuildDefaultSessionChamber();
            ASSERT_TRUE(shippedchambers::RouteWires());
        }
        Chamber().GetKMXExportString(nullptr);
        Chamber().GetKMXExportString(nullptr);
        const keeltest::AllocStats warm = keeltest::GetAllocStats();
        Chamber().GetKMXExportString(nullptr);
        const keeltest::AllocStats after = keeltest::GetAllocStats();
        EXPECT_EQ(after.totalAllocs - warm.totalAllocs, 0) << (full ? "the full chamber" : "the default chamber");
        EXPECT_EQ(after.liveBlocks, warm.liveBlocks);
    }
}

// The item classes' own export steps (a dropper's switched properties, a
// door's remote instances, an angled panel's brush) run on every counting
// pass too: an item of each type, fed by a sender, allocates nothing once warm.
TEST_F(ItemExportDriver, AWarmCountingPassAllocatesNothingForAnyItemType)
{
    int typesPlaced = 0;
    for (int i = 0; i < Factory().GetItemDefinitionCount(); ++i)
    {
        const CUtlText type = Factory().GetItemDefinition(i)->type;
        Factory().Clear();
        CEditorItemBase* item = Add(type.Text(), IntVector3D(3, 3, 0));
        if (!item)
            continue;
        ++typesPlaced;
        CEditorItemBase* sender = Add("ITEM_LASER_CATCHER_CENTER", IntVector3D(1, 1, 0));
        Factory().CreateConnection(sender, item, CONNECTION_STANDARD, false, false);
        RebuildItemGrid();
        Chamber().GetKMXExportString(nullptr);
        Chamber().GetKMXExportString(nullptr);
        const int64_t before = keeltest::GetAllocStats().totalAllocs;
        Chamber().GetKMXExportString(nullptr);
        EXPECT_EQ(keeltest::GetAllocStats().totalAllocs - before, 0) << type.Text();
    }
    EXPECT_GE(typesPlaced, 30);
}

}  // namespace
