// The editor's heaviest single step: pushing a wall at the low border of a
// chamber of full size on the other axes, which grows the chamber by one
// layer and records the move of every voxel before carving the wall back.
#include <benchmark/benchmark.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"

namespace {

// 24 x 25 x 25: an open room with full-height pillars on a 4-voxel grid and
// quindleable floors, so that the moved voxels mix solid and open ones.
void BuildChamber(CVoxelTestChamber& chamber)
{
    const IntVector3D size(kMaxChamberSize - 1, kMaxChamberSize, kMaxChamberSize);
    chamber.SetChamberSize(size);
    ForEachVoxelInBox(IntVector3D(0, 0, 0), size - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
        chamber.SetSolid(voxel, voxel.x % 4 == 2 && voxel.y % 4 == 2);
        chamber.SetQuindleable(voxel, 2, voxel.z == 0);
    });
    // The whole low x wall.
    chamber.GetSelection().SetStart(SelectionCorner_t{IntVector3D(0, 0, 0), 0});
    chamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(0, size.y - 1, size.z - 1), 0});
}

}  // namespace

static void BM_PushWallAtLowBorderOfFullChamber(benchmark::State& state)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    // No main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    BuildChamber(chamber);
    for (auto _ : state)
    {
        if (!chamber.PushSelectedSurface())
        {
            state.SkipWithError("push refused");
            break;
        }
        state.PauseTiming();
        manager->Undo();
        manager->Clear();
        state.ResumeTiming();
    }
    const IntVector3D& size = chamber.ChamberSize();
    state.SetItemsProcessed(state.iterations() * int64_t(size.x) * size.y * size.z);
    manager->Clear();
}
BENCHMARK(BM_PushWallAtLowBorderOfFullChamber)->Unit(benchmark::kMillisecond);
