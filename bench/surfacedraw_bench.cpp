// Drawing the surfaces of the largest chamber (an open room with pillars
// and pits) as the scene does in its render passes: in the normal pass the
// drop shadow, the faces with their rims and the guide lines; the pick quads
// of the picking pass; the boxes of the depth-shadow pass. The host only
// counts the draws, so that the time is the editor's.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "bench/benchdrawpass.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace {

// The viewport with the phase of the scene step set and the grid textures
// the start-up registers.
class BenchViewport : public CQJqEditorViewport
{
public:
    BenchViewport()
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            m_QuindleableGridTextures.AddToTail(1 + variant);
            m_PlainGridTextures.AddToTail(5 + variant);
        }
        m_nGooTexture = 8;
        SetFacingFadeDistance(4);
    }

    void SetPhaseBits(int bits) { m_nRenderPassBits = bits; }
};

// Pillars every five voxels; the floor three voxels thick with a pit in
// every other cell of a coarser grid, goo at the bottom of every third pit;
// quindleable floors in a checker pattern.
void BuildChamber()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.ResetGrid();
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    int pit = 0;
    ForEachVoxelInBox(IntVector3D(), IntVector3D(kMaxChamberSize - 1, kMaxChamberSize - 1, kMaxChamberSize - 1),
                      [&](const IntVector3D& v) {
                          const bool pillar = v.x % 5 == 2 && v.y % 5 == 2;
                          const bool pitColumn = v.x % 6 == 4 && v.y % 6 == 1;
                          const bool floor = v.z < 3 && !pitColumn;
                          chamber.CellAt(v).solid = pillar || floor;
                          chamber.CellAt(v).quindleable[2] = (v.x + v.y) % 2 == 0;
                          if (pitColumn && v.z == 0 && pit++ % 3 == 0)
                              chamber.CellAt(v).gooState = kGooTop;
                      });
    chamber.UpdateVoxelCachedData();
}

void DrawPass(BenchViewport& view, int pass)
{
    view.BeginRenderPass(pass);
    view.SetPhaseBits(g_RenderPassFlags[pass] & ~(PASS_BIT_TRANSLUCENT | PASS_BIT_GHOST));
    if (pass == RENDER_PASS_NORMAL)
        view.DrawDropShadowsSoft();
    view.DrawOpaqueVoxels();
    if (pass == RENDER_PASS_NORMAL)
        view.DrawVoxelDecorators();
    view.SetPhaseBits(0);
    view.EndRenderPass();
}

}  // namespace

static void BM_ChamberSurfacesInPass(benchmark::State& state)
{
    const int pass = int(state.range(0));
    benchdraw::DrawWorld world;
    standin::HeadlessGame& game = world.game;
    {
        editorworld::QuietlyStarted<BenchViewport> view;
        view.resizeGL(benchdraw::DrawWorld::kWidth, benchdraw::DrawWorld::kHeight);
        view.ResetCamera();
        view.SetLightViewSize(pass == RENDER_PASS_DEPTH_SHADOW, 1024);
        BuildChamber();
        game.Render().SetCounting(true);
        int64_t draws = 0, vertices = 0;
        for (auto _ : state)
        {
            const auto counts = benchdraw::CountedPassFrame(game, pass, [&] { DrawPass(view, pass); });
            draws += counts.draws;
            vertices += counts.vertices;
        }
        state.counters["draws_per_frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
        state.counters["vertices_per_frame"] =
            benchmark::Counter(double(vertices), benchmark::Counter::kAvgIterations);
        game.Render().SetCounting(false);
    }
}
BENCHMARK(BM_ChamberSurfacesInPass)
    ->Arg(RENDER_PASS_NORMAL)
    ->Arg(RENDER_PASS_PICKING)
    ->Arg(RENDER_PASS_DEPTH_SHADOW)
    ->ArgName("pass")
    ->Unit(benchmark::kMillisecond);
