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

}  // namespace

static void BM_Draw3DScene(benchmark::State& state)
{
    const int pass = int(state.range(0));
    benchdraw::DrawWorld world;
    standin::HeadlessGame& game = world.game;
    {
        editorworld::QuietlyStarted<CQJqEditorViewport> view;
        view.resizeGL(benchdraw::DrawWorld::kWidth, benchdraw::DrawWorld::kHeight);
        benchitems::PlaceSceneItems(kItemCount);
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
