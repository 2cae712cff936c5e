// What an antline writes into the map source: its drawn route as strips of
// indicator-light overlays and the shapes at both ends.
#include "cellwright/export/itemdefaultexport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"
#include "standin/keel/testcontrol.h"

namespace {

using antlinetest::Connect;
using antlinetest::Create;
using antlinetest::SettleRoutes;

class AntLineExport : public antlinetest::ClockedFixture<EditorWorldTest>
{
protected:
    AntLineExport() : ClockedFixture(antlinetest::kDisplayDefinitions) {}
    // The entity footer text is built on its first use and kept.
    static void SetUpTestSuite() { KMXEntityEditorFooter(); }
};

TEST_F(AntLineExport, OverlaysOfARouteAndOfSignageArePinned)
{
    Connect(Create("ITEM_TIMED", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    CEditorItemBase* hidden = Create("ITEM_UNTIMED", {1, 4, 0});
    hidden->SetConnectionVisibility(kConnectionShowSignageOnly);
    Connect(hidden, Create("ITEM_EXIT_DOOR", {5, 4, 0}));
    Connect(Create("ITEM_PLAIN", {2, 0, 0}), Create("ITEM_DOOR", {6, 0, 0}));
    g_EditorItemFactory.GetItem(4)->SetConnectionVisibility(kConnectionShowSignageOnly);
    SettleRoutes();

    CUtlText text;
    CExportCounts written = {}, counted = {};
    g_VoxelTestChamber.ResetExportIDs();
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
        g_EditorItemFactory.GetConnection(i)->Export(&written, &text);
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
        g_EditorItemFactory.GetConnection(i)->Export(&counted, nullptr);
    EXPECT_EQ(std::string(text.Text()), ReadFixtureFile("items/antline_overlays.kmx"));
    // The route's strip and start piece, the hidden sender's shape (its exit
    // door has no point for a panel), and the shapes at both plain ends.
    EXPECT_EQ(written.overlays, 5);
    EXPECT_EQ(written.entities, counted.entities);
    EXPECT_EQ(written.overlays, counted.overlays);
    EXPECT_EQ(written.brushes, counted.brushes);
    EXPECT_EQ(written.brushSides, counted.brushSides);
}

// Export is its segments' strips, then the sender's and the receiver's
// shapes, all under the sender's indicator name; an end without a shape
// writes and counts nothing.
TEST_F(AntLineExport, ExportIsItsSegmentsThenBothEndsShapes)
{
    Connect(Create("ITEM_PLAIN", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    CEditorItemBase* signageOnly = Create("ITEM_PLAIN", {2, 0, 0});
    Connect(signageOnly, Create("ITEM_DOOR", {6, 0, 0}));
    signageOnly->SetConnectionVisibility(kConnectionShowSignageOnly);
    SettleRoutes();
    int strips = 0;
    int shapes = 0;
    for (int c = 0; c < g_EditorItemFactory.GetConnectionCount(); ++c)
    {
        SCOPED_TRACE(c);
        CEditorItemConnectionAntLine* antline =
            dynamic_cast<CEditorItemConnectionAntLine*>(g_EditorItemFactory.GetConnection(c));
        ASSERT_NE(antline, nullptr);
        CUtlText whole;
        CExportCounts wholeCounts = {};
        g_VoxelTestChamber.ResetExportIDs();
        antline->Export(&wholeCounts, &whole);

        const CEditorItemBase* sender = antline->GetSender();
        char buffer[kKMXNameBufferSize];
        const CUtlText name = KMXIndicatorName(sender->GetDefinition()->targetName, sender->GetID(), buffer);
        CUtlText pieces;
        CExportCounts pieceCounts = {};
        g_VoxelTestChamber.ResetExportIDs();
        const CUtlDynArray<AntLineSegment_t>& segments = antline->GetSegments();
        for (int i = 0; i < segments.Count(); ++i)
            antline->ExportSegment(segments[i], name, pieceCounts, &pieces);
        antline->ExportSignage(antline->GetSenderEnd(), name, pieceCounts, &pieces);
        antline->ExportSignage(antline->GetReceiverEnd(), name, pieceCounts, &pieces);
        EXPECT_STREQ(pieces.Text(), whole.Text());
        EXPECT_EQ(pieceCounts.overlays, wholeCounts.overlays);
        strips += segments.Count();
        for (const AntLineSignage_t* end : {&antline->GetSenderEnd(), &antline->GetReceiverEnd()})
            shapes += end->shape != kSignageNoShape;

        AntLineSignage_t noShape = antline->GetSenderEnd();
        noShape.shape = kSignageNoShape;
        CUtlText nothing;
        CExportCounts none = {};
        antline->ExportSignage(noShape, name, none, &nothing);
        EXPECT_STREQ(nothing.Text(), "");
        EXPECT_EQ(none.overlays, 0);
    }
    EXPECT_GT(strips, 0);
    EXPECT_GT(shapes, 0);
}

TEST_F(AntLineExport, ExportWritesTheLastFinishedRouteWhileANewSearchRuns)
{
    CEditorItemConnectionAntLine* antline = Connect(Create("ITEM_PLAIN", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    SettleRoutes();
    CUtlText before;
    CExportCounts counts = {};
    g_VoxelTestChamber.ResetExportIDs();
    antline->Export(&counts, &before);
    antline->ResetRoute();
    EXPECT_EQ(antline->GetRoute().Count(), 0);
    CUtlText during;
    g_VoxelTestChamber.ResetExportIDs();
    antline->Export(&counts, &during);
    EXPECT_STREQ(during.Text(), before.Text());
    EXPECT_EQ(counts.overlays, 4);
}

// The counting pass runs on every editor tick: once warm, it allocates
// nothing.
void ExpectAWarmCountingPassAllocatesNothing()
{
    g_VoxelTestChamber.GetKMXExportString(nullptr);
    g_VoxelTestChamber.GetKMXExportString(nullptr);
    const keeltest::AllocStats warm = keeltest::GetAllocStats();
    g_VoxelTestChamber.GetKMXExportString(nullptr);
    const keeltest::AllocStats after = keeltest::GetAllocStats();
    EXPECT_EQ(after.totalAllocs - warm.totalAllocs, 0);
    EXPECT_EQ(after.liveBlocks, warm.liveBlocks);
    // The statistics' records stay from pass to pass, until unload.
    g_ExportStats.itemTypes.Purge();
    g_ExportStats.unknownTypes.Purge();
}

void ExpectEveryWireRouted(const std::vector<CEditorItemConnectionAntLine*>& wires)
{
    for (size_t i = 0; i < wires.size(); ++i)
        EXPECT_GT(wires[i]->GetRoute().Count(), 0) << "wire " << i;
}

// With routed wires, their indicator panels and signage.
TEST_F(AntLineExport, AWarmCountingPassWithRoutedWiresAllocatesNothing)
{
    const char* const senders[] = {"ITEM_TIMED", "ITEM_UNTIMED", "ITEM_PLAIN"};
    std::vector<CEditorItemConnectionAntLine*> wires;
    for (int row = 0; row < 6; ++row)
        wires.push_back(Connect(Create(senders[row % 3], {1, row, 0}), Create("ITEM_DOOR", {5, row, 0})));
    SettleRoutes();
    ExpectEveryWireRouted(wires);
    ExpectAWarmCountingPassAllocatesNothing();
}

// Receivers sunk into the floor, each with the hull of its voxel and a
// panel laid into the wall, spread over a wide chamber and turned every way:
// every tick counts the same hundreds of hulls, all of them different.
constexpr const char* kSunkenReceiverDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_SUNKEN_DOOR
        Exporting
        {
            ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_SOLID" CollideAgainst "COLLIDE_SOLID" } }
            EmbeddedVoxels { Voxel { Pos "0 0 0" } }
            EmbedFace { Solid { Center "64 32 128" Dimensions "128 64 4" Grid "4x4" } }
        }
    }
})";

CEditorItemBase* CreateFacing(const char* type, const IntVector3D& voxel, const IntVector3D& forward)
{
    IntVector3D angles;
    IntAxesToAngles(forward, IntVector3D(0, 0, 1), angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(type, voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    return item;
}

TEST_F(AntLineExport, AWarmCountingPassWithWiresToSpreadTurnedSunkenReceiversAllocatesNothing)
{
    antlinetest::ReadDefinitions(kSunkenReceiverDefinitions);
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, 2));
    const IntVector3D facings[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    std::vector<CEditorItemConnectionAntLine*> wires;
    for (int row = 0; row < 6; ++row)
        wires.push_back(Connect(Create("ITEM_PLAIN", {1, 2 * row, 0}),
                                CreateFacing("ITEM_SUNKEN_DOOR", {4, 2 * row + 1, 0}, facings[row % 4])));
    // About a thousand hulls in all.
    int turn = 0;
    for (int x = 7; x < kMaxChamberSize; ++x)
        for (int y = 0; y < kMaxChamberSize; y += 3)
            CreateFacing("ITEM_SUNKEN_DOOR", {x, y, 0}, facings[turn++ % 4]);
    SettleRoutes();
    ExpectEveryWireRouted(wires);
    ExpectAWarmCountingPassAllocatesNothing();
}

}  // namespace
