// The item manager's per-frame update with 150 items and 40 antlines in the
// largest chamber: a quiet frame, and the frame after an edit that raised
// every request (re-anchoring, the item grid with every error state, all
// connection points and routes).
#include <benchmark/benchmark.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/utlbuffer.h"

// Bodies of the parts of the editor not built yet that the update reaches:
// no main window, viewport or entry object, and the editor clock. Delete
// each once its part is built.
CQJqEditorMainWindow* GetEditorMainWindow() { return nullptr; }
CQJqEditorViewport* GetEditorViewport() { return nullptr; }
CCellwright* g_pCellwright = nullptr;
int g_InteractionState = 0;
double g_flEditorTime = 0.0;
double g_flEditorFrameDelta = 0.016;

namespace {

constexpr int kItemCount = 150;
constexpr int kConnectionCount = 40;

// A button that can send and a door that can receive, both a voxel on the floor.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BUTTON
        Exporting
        {
            Outputs { CONNECTION_STANDARD { Activate "OnPressed" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
        }
    }
    Item
    {
        Type ITEM_DOOR
        Exporting
        {
            Inputs { CONNECTION_STANDARD { Activate "Open" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
        }
    }
})";

void BuildChamber()
{
    CEditorItemFactory& manager = g_EditorItemFactory;
    manager.Clear();
    manager.ClearItemDefinitions();
    manager.RegisterItemClasses();
    manager.BuildPropertyTable();
    manager.BuildConnectionTypeTable();
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(std::string(kDefinitions).size()));
    manager.ReadItemDefinitions(text);
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    // Items on the floor in rows, every other one a door.
    for (int i = 0; i < kItemCount; ++i)
    {
        const IntVector3D voxel((i % 12) * 2, (i / 12) * 2, 0);
        manager.CreateItemByType(CUtlText(i % 2 ? "ITEM_DOOR" : "ITEM_BUTTON"), voxel, IntVector3D());
    }
    for (int i = 0; i < kConnectionCount; ++i)
        manager.CreateConnection(manager.GetItem(2 * i), manager.GetItem(2 * i + 1), CONNECTION_STANDARD, false,
                                 false);
    manager.Update();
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
