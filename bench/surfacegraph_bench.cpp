// Building the whole wall route graph of the largest chamber, every voxel
// open: both passes, over as many ticks as the frame budget needs.
#include <benchmark/benchmark.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"

static void BuildWholeGraph(CVoxelTestChamber& chamber)
{
    chamber.MarkGeometryChanged();
    while (!chamber.IsSurfacePassDone(2))
    {
        g_flEditorTime += 0.1;  // one tick a frame
        chamber.UpdateSurfaceCache();
    }
}

static void BM_BuildSurfaceGraphEmptyLargestChamber(benchmark::State& state)
{
    g_flEditorFrameDelta = 0.1;  // the frame step the rebuild's budget is shared over
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const IntVector3D size(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize);
    chamber.SetChamberSize(size);
    ForEachVoxelInBox(IntVector3D(), size - IntVector3D(1, 1, 1),
                      [&](const IntVector3D& voxel) { chamber.CellAt(voxel).solid = false; });
    BuildWholeGraph(chamber);  // the first build allocates the nodes
    for (auto _ : state)
        BuildWholeGraph(chamber);
    state.SetItemsProcessed(state.iterations() * 6 * kMaxChamberSize * kMaxChamberSize * 64);
    chamber.ResetGrid();
}
BENCHMARK(BM_BuildSurfaceGraphEmptyLargestChamber)->Unit(benchmark::kMillisecond);
