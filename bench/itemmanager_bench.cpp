// The item manager's per-frame update with 150 items and 40 antlines in the
// largest chamber: a quiet frame, and the frame after an edit that raised
// every request (re-anchoring, the item grid with every error state, all
// connection points and routes).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchitems.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kItemCount = 150;
constexpr int kConnectionCount = 40;

void BuildChamber()
{
    // No main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    g_flEditorFrameDelta = 0.016;  // a 60 Hz frame
    benchitems::PlaceItems(kItemCount, kConnectionCount);
    g_EditorItemFactory.Update();
}

void BM_ItemManagerUpdateQuietFrame(benchmark::State& state)
{
    BuildChamber();
    for (auto _ : state)
        g_EditorItemFactory.Update();
    g_EditorItemFactory.Clear();
}
BENCHMARK(BM_ItemManagerUpdateQuietFrame)->Unit(benchmark::kMicrosecond);

void BM_ItemManagerUpdateAfterEdit(benchmark::State& state)
{
    BuildChamber();
    for (auto _ : state)
    {
        g_EditorItemFactory.RequestAnchorUpdate();
        g_EditorItemFactory.RequestItemGridRebuild();
        g_EditorItemFactory.RequestConnectionRefresh();
        g_EditorItemFactory.Update();
    }
    g_EditorItemFactory.Clear();
}
BENCHMARK(BM_ItemManagerUpdateAfterEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
