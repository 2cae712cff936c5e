// What an antline writes into the map source: its drawn route as strips of
// indicator-light overlays and the shapes at both ends.
#include "cellwright/export/itemdefaultexport.h"

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/tests/antlinetestutil.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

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

}  // namespace
