// Routing 20 antlines across the open largest chamber: senders along one
// wall, receivers along the opposite one, each route searched to its end
// over as many frames as the frame budget needs. Routes laid earlier stay
// in the way of later ones, as in the editor.
#include <benchmark/benchmark.h>

#include <string.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kConnections = 20;

const char* const kDefinitions = R"(ItemData
{
Item { Type "ITEM_BENCH_EAST" Exporting { ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } } }
Item { Type "ITEM_BENCH_WEST" Exporting { ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } } } }
}
)";

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

void BuildChamber()
{
    // Each frame shares a tenth of a second among the route searches.
    g_flEditorFrameDelta = 0.1;
    // No main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.ResetGrid();
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    Factory().ReadItemDefinitions(text);
    // Receivers in reverse order, so that routes have to cross each other.
    for (int i = 0; i < kConnections; ++i)
    {
        CEditorItemBase* sender = Factory().CreateItemByType("ITEM_BENCH_EAST", IntVector3D(1, 2 + i, 0), IntVector3D());
        CEditorItemBase* receiver =
            Factory().CreateItemByType("ITEM_BENCH_WEST", IntVector3D(23, 21 - i, 0), IntVector3D());
        Factory().CreateConnection(sender, receiver, CONNECTION_STANDARD, false, false);
    }
}

// A fresh wall graph (which forgets earlier routes) and fresh points.
void StartOver()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.MarkGeometryChanged();
    while (!chamber.IsSurfacePassDone(2))
    {
        g_flEditorTime += 0.1;
        chamber.UpdateSurfaceCache();
    }
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        Factory().GetItem(i)->MarkConnectionPointsDirty();
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        Factory().GetConnection(i)->ResetRoute();
}

// One connection a frame, as the item manager's update runs them.
int64_t RouteAll()
{
    int64_t segments = 0;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        CEditorItemConnection* connection = Factory().GetConnection(i);
        while (connection->NeedsUpdate())
        {
            g_flEditorTime += 0.1;
            connection->Update();
        }
        segments += static_cast<CEditorItemConnectionAntLine*>(connection)->GetSegments().Count();
    }
    return segments;
}

}  // namespace

static void BM_RouteTwentyAntLinesAcrossOpenLargestChamber(benchmark::State& state)
{
    BuildChamber();
    int64_t segments = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        StartOver();
        state.ResumeTiming();
        segments = RouteAll();
    }
    state.counters["segments"] = double(segments);
    state.SetItemsProcessed(state.iterations() * kConnections);
    Factory().Clear();
    g_VoxelTestChamber.ResetGrid();
}
BENCHMARK(BM_RouteTwentyAntLinesAcrossOpenLargestChamber)->Unit(benchmark::kMillisecond);
