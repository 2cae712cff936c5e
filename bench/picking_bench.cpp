// One hover pick, as every mouse move without a button makes: the picking
// pass of the largest chamber with 100 items drawn in selection mode through
// a one-pixel pick matrix at the screen centre, and the choice among the hit
// records. With the host only counting (hit_test 0) the time is the
// editor's; with hit_test 1 the recording host also tests each primitive
// against the pixel and writes the records the picking then reads.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "bench/benchdrawpass.h"
#include "bench/benchitems.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

constexpr int kItemCount = 100;

}  // namespace

static void BM_HoverPick(benchmark::State& state)
{
    const bool hostTestsHits = state.range(0) != 0;
    benchdraw::DrawWorld world;
    standin::RenderContext& render = world.game.Render();
    {
        editorworld::QuietlyStarted<CQJqEditorViewport> view;
        view.resizeGL(benchdraw::DrawWorld::kWidth, benchdraw::DrawWorld::kHeight);
        benchitems::PlaceItems(kItemCount, kItemCount / 2);
        g_VoxelTestChamber.UpdateVoxelCachedData();
        view.ResetCamera();
        view.SetGeometryDirty(false);
        const ScreenPoint centre{benchdraw::DrawWorld::kWidth / 2, benchdraw::DrawWorld::kHeight / 2};
        render.SetCounting(!hostTestsHits);
        int64_t draws = 0;
        int pick = 0;
        for (auto _ : state)
        {
            render.ClearRecording();
            ImmDraw_BeginContext();
            pick = view.PickAt(centre);
            ImmDraw_EndContext();
            draws += hostTestsHits ? int64_t(render.Draws().size()) : render.Counts().draws;
        }
        benchmark::DoNotOptimize(pick);
        state.counters["draws_per_pick"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
        state.counters["render_name"] = double(pick);
        render.SetCounting(false);
    }
}
BENCHMARK(BM_HoverPick)->Arg(0)->Arg(1)->ArgName("hit_test")->Unit(benchmark::kMillisecond);
