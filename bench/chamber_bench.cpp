// Undo and redo of one history entry that changes every voxel of the
// largest chamber: its solid flag and its floor's wall flag.
#include <benchmark/benchmark.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

static void BM_UndoRedoWholeChamber(benchmark::State& state)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    // No main window is open to be told of the changes.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    int actions = 0;
    for (int x = 0; x < kMaxChamberSize; ++x)
        for (int y = 0; y < kMaxChamberSize; ++y)
            for (int z = 0; z < kMaxChamberSize; ++z)
            {
                const IntVector3D voxel(x, y, z);
                manager->RecordAction(new CSetSolid(!chamber.IsSolid(voxel), voxel));
                manager->RecordAction(new CSetQuindleable(!chamber.IsQuindleable(voxel, 2), voxel, 2));
                actions += 2;
            }
    manager->EndBatch(true);
    for (auto _ : state)
    {
        manager->Undo();
        manager->Redo();
    }
    state.SetItemsProcessed(state.iterations() * 2 * actions);
    manager->Clear();
}
BENCHMARK(BM_UndoRedoWholeChamber)->Unit(benchmark::kMillisecond);
