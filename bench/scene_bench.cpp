// Drawing the whole scene of the largest chamber with 200 items, as the
// normal and the picking passes do each frame: the chamber's cached faces,
// the items sorted by distance and walked in the opaque, translucent, ghost
// and icon loops, the carat and the handles. The host only counts the draws,
// so that the time is the editor's.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "bench/benchdrawpass.h"
#include "bench/benchitems.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

constexpr int kItemCount = 200;

// Every item on the floor, spread over the whole of it.
void PlaceSceneItems()
{
    benchitems::PlaceItems(0, 0);
    CEditorItemFactory& manager = g_EditorItemFactory;
    for (int i = 0; i < kItemCount; ++i)
    {
        const IntVector3D voxel(i % kMaxChamberSize, (i / kMaxChamberSize) * 3, 0);
        manager.CreateItemByType(CUtlText(i % 2 ? "ITEM_DOOR" : "ITEM_BUTTON"), voxel, IntVector3D());
    }
    for (int i = 0; i + 1 < kItemCount; i += 2)
        manager.CreateConnection(manager.GetItem(i), manager.GetItem(i + 1), CONNECTION_STANDARD, false, false);
    // A block selected in the middle, so that the carat takes part.
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    selection.SetStart(SelectionCorner_t{IntVector3D(10, 10, 1), 2});
    selection.SetEnd(SelectionCorner_t{IntVector3D(13, 12, 3), 5});
    g_VoxelTestChamber.UpdateVoxelCachedData();
}

}  // namespace

static void BM_Draw3DScene(benchmark::State& state)
{
    const int pass = int(state.range(0));
    benchdraw::DrawWorld world;
    standin::HeadlessGame& game = world.game;
    {
        CQJqEditorViewport view;
        view.resizeGL(benchdraw::DrawWorld::kWidth, benchdraw::DrawWorld::kHeight);
        PlaceSceneItems();
        view.ResetCamera();
        view.SetGeometryDirty(false);
        game.Render().SetCounting(true);
        int64_t draws = 0;
        for (auto _ : state)
            draws += benchdraw::CountedPassFrame(game, pass, [&] { view.Draw3DScene(pass); }).draws;
        state.counters["draws_per_frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
        game.Render().SetCounting(false);
    }
}
BENCHMARK(BM_Draw3DScene)->Arg(RENDER_PASS_NORMAL)->Arg(RENDER_PASS_PICKING)->ArgName("pass")->Unit(benchmark::kMillisecond);
