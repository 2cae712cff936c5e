// The three render operations the host calls every frame while the editor is
// shown, on the largest chamber with 100 items: the scene with its depth
// shadow map and flashlight pass, the glow pass and the interface pass. The
// host only counts the draws, so that the time is the editor's.
#include <benchmark/benchmark.h>

#include "bench/benchentry.h"
#include "bench/benchgamefolder.h"
#include "bench/benchitems.h"
#include "cellwright/core/voxelchamber.h"

namespace {

constexpr int kItemCount = 100;
constexpr int kConnectionCount = 20;
constexpr float kShadowMapSize = 1024.0f;

void BM_RenderVisibleFrame(benchmark::State& state)
{
    BenchGameFolder folder;
    if (!folder.LayOutShippedContent() || !folder.EnterAsWorkingFolder())
    {
        state.SkipWithError("no working folder with the shipped content");
        return;
    }
    standin::HeadlessGame& game = folder.Game();
    {
        BenchEntry bench(game);
        CCellwright& entry = bench.Entry();
        benchitems::PlaceItems(kItemCount, kConnectionCount);
        g_VoxelTestChamber.UpdateVoxelCachedData();
        // Fully shown: no frozen frame over the interface.
        entry.m_flTransition = 1.0f;
        BenchFlashlight flashlight(entry, kShadowMapSize);

        game.Render().SetCounting(true);
        for (auto _ : state)
        {
            flashlight.RenderScene(entry);
            entry.RenderCellwrightGlow();
            entry.RenderCellwrightUI(0, 0);
        }
        state.counters["draws_per_frame"] =
            benchmark::Counter(double(game.Render().Counts().draws), benchmark::Counter::kAvgIterations);
        game.Render().SetCounting(false);
    }
    if (!folder.LeaveWorkingFolder())
        state.SkipWithError("working folder not restored");
}
BENCHMARK(BM_RenderVisibleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
