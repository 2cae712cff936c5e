// The map export of the largest chamber with 150 items, six hazard fields
// and ten barriers across it: the counting pass that every editor tick runs
// for the budget bar, and the full text export that compiling runs once.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "bench/benchbarriers.h"
#include "bench/benchhazards.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxdocument.h"
#include "cellwright/export/mapexport.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "foundation/utlbuffer.h"

// The antlines search no routes here, so they write nothing and ask for no
// indicator panels.

namespace {

// Items of three kinds: a sender, a receiver sunk into the floor with two
// overlays, and the goo; and the types the export creates for itself.
const char* const kDefinitions = R"(ItemData
{
Item
{
Type "ITEM_BENCH_SENDER"
Exporting
{
Instances { "0" { Name "instances/bench/sender.kmx" EntityCount "3" BrushCount "1" BrushSideCount "6" } }
TargetName "sender"
Outputs { CONNECTION_STANDARD { Activate "instance:output;OnPressed" Deactivate "instance:output;OnUnpressed" } }
OccupiedVoxels { Voxel { Pos "0 0 0" } }
}
}
Item
{
Type "ITEM_BENCH_RECEIVER"
Properties { ConnectionCount { DefaultValue "0" Index "1" } }
Exporting
{
Instances { "0" { Name "instances/bench/receiver.kmx" EntityCount "5" BrushCount "0" BrushSideCount "0" } }
TargetName "receiver"
Inputs { CONNECTION_STANDARD { Activate "instance:input;Open" Deactivate "instance:input;Close" } }
OccupiedVoxels { Voxel { Pos "0 0 0" } }
EmbeddedVoxels { Voxel { Pos "0 0 0" } }
EmbedFace { Solid { Center "64 32 128" Dimensions "128 64 4" Grid "4x4" } }
Overlay { Material "signage/bench_a" Center "64 32 0" Dimensions "64 64 0" Rotation "0" }
Overlay { Material "signage/bench_b" Center "64 96 0" Dimensions "64 64 0" Rotation "90" }
}
}
Item
{
Type "ITEM_GOO"
Editor { Deletable "0" }
Exporting
{
Instances { "0" { Name "instances/bench/goo.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "goo"
OccupiedVoxels { Voxel { Pos "0 0 0" } }
}
}
Item
{
Type "ITEM_POINT_LIGHT"
Editor { Deletable "0" }
Exporting
{
Instances { "0" { Name "instances/bench/light.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "light"
}
}
Item
{
Type "ITEM_INDICATOR_TOGGLE"
Editor { Deletable "0" }
Properties { IndicatorName { DefaultValue "" Index "1" } }
Exporting
{
Instances { "0" { Name "instances/bench/toggle.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" } }
TargetName "indicator_toggle"
Inputs { CONNECTION_STANDARD { Activate "instance:input;Activate" Deactivate "instance:input;Deactivate" } }
}
}
}
)";

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

void ReadDefinitions()
{
    InstallMapExport();
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    Factory().BuildPropertyTable();
    Factory().BuildConnectionTypeTable();
    Factory().ReadItemDefinitions(text);
    benchbarriers::ReadDefinitions();
}

CEditorItemBase* AddOnFloor(const char* type, int x, int y)
{
    return Factory().CreateItemByType(type, IntVector3D(x, y, 0), IntVector3D());
}

// 25 x 25 x 25 with every fifth wall accepting shots, a goo pool in one
// corner, 60 senders, 60 receivers sunk into the floor, 30 goo items and
// 40 connections, then the six hazard fields and the ten barriers.
void BuildChamber()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.ResetGrid();
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
                for (int axis = 0; axis < 3; ++axis)
                    chamber.CellAt(IntVector3D(x, y, z)).quindleable[axis] = (x + y + z + axis) % 5 == 0;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y)
            chamber.CellAt(IntVector3D(x, y, 0)).gooState = 2;

    Factory().Clear();
    Factory().ClearItemDefinitions();
    ReadDefinitions();
    for (int i = 0; i < 30; ++i)
        AddOnFloor("ITEM_GOO", i % 6, i / 6);
    CEditorItemBase* senders[60];
    CEditorItemBase* receivers[60];
    for (int i = 0; i < 60; ++i)
    {
        senders[i] = AddOnFloor("ITEM_BENCH_SENDER", 7 + i % 18, 6 + 2 * (i / 18));
        receivers[i] = AddOnFloor("ITEM_BENCH_RECEIVER", 7 + i % 18, 7 + 2 * (i / 18));
    }
    for (int i = 0; i < 40; ++i)
        Factory().CreateConnection(senders[i], receivers[i], CONNECTION_STANDARD, false, false);

    // Six fields, fizzlers and laser fields in turn, each across the whole
    // chamber along x and up to its ceiling.
    benchhazards::ReadDefinitions();
    benchhazards::PlaceFields(14, 6);

    // Ten barriers: glass walls and grating floors crossing them.
    benchbarriers::PlaceBarriers();
    chamber.ClearSmallGrid();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        Factory().GetItem(i)->RefreshAndAddToVoxelGrid();
}

}  // namespace

static void BM_CountingPass(benchmark::State& state)
{
    BuildChamber();
    for (auto _ : state)
        GetKMXExportString(g_VoxelTestChamber, nullptr);
    state.counters["brushes"] = g_ExportStats.world.brushes;
    Factory().Clear();
}
BENCHMARK(BM_CountingPass)->Unit(benchmark::kMillisecond);

static void BM_FullTextExport(benchmark::State& state)
{
    BuildChamber();
    int64_t bytes = 0;
    for (auto _ : state)
    {
        CUtlText text;
        GetKMXExportString(g_VoxelTestChamber, &text);
        bytes += text.CharCount();
    }
    state.SetBytesProcessed(bytes);
    Factory().Clear();
}
BENCHMARK(BM_FullTextExport)->Unit(benchmark::kMillisecond);
