// The counting export that every editor tick runs for the budget bar, of a
// chamber of the largest size holding 20 rail platforms side by side on the
// floor, each on a rail of 20 voxels, against the same platforms with their
// rails pulled in: what walking the rails adds to a tick, and how much of it
// is the platforms' own preparation and instances.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/ratioreport.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/items/editoritemfactory.h"
#include "bench/benchitems.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kPlatformCount = 20;
constexpr int kRailVoxels = 20;
constexpr int kFirstColumn = 2;
constexpr int kFirstRow = 2;

const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_RAIL_PLATFORM
        ItemClass ItemRailPlatform
        Editor { SubType { Name "Rail Platform" } MovementHandle HANDLE_4_DIRECTIONS }
        Properties
        {
            ConnectionCount { Index "1" }
            Oscillate { DefaultValue "1" Index "2" }
            StartingPosition { DefaultValue "0" Index "3" }
            TravelDistance { DefaultValue "0" Index "4" }
            Speed { DefaultValue "100" Index "5" }
            TravelDirection { DefaultValue "1" Index "6" }
            StartActive { DefaultValue "1" Index "7" }
        }
        Exporting
        {
            Instances
            {
                "0" { Name "instances/bench/rail_pocket.kmx" EntityCount "1" BrushCount "0" BrushSideCount "0" }
                "1" { Name "instances/bench/rail_end_low.kmx" EntityCount "1" BrushCount "0" BrushSideCount "0" }
                "2" { Name "instances/bench/rail_middle.kmx" EntityCount "1" BrushCount "0" BrushSideCount "0" }
                "3" { Name "instances/bench/rail_end_high.kmx" EntityCount "1" BrushCount "0" BrushSideCount "0" }
                "4" { Name "instances/bench/rail_lift.kmx" EntityCount "3" BrushCount "1" BrushSideCount "6" }
                "5" { Name "instances/bench/rail_lift_osc.kmx" EntityCount "3" BrushCount "1" BrushSideCount "6" }
                "6" { Name "instances/bench/rail_platform.kmx" EntityCount "1" BrushCount "0" BrushSideCount "0" }
            }
            Offset "64 64 64"
        }
    }
    Item
    {
        Type ITEM_RAIL_PLATFORM_EXTENT
        ItemClass ItemRailPlatformExtent
        Editor { SubType { Name "Rail Extent" } PseudoHandle "1" OccupiesVoxel "0" }
    }
})";

// The platforms on the floor of a cleared editor world without a main
// window, one a row facing +y, so that each one's right-hand handle pulls
// its rail out along +x; with pulled set, out to a rail of kRailVoxels.
void BuildChamber(bool pulled)
{
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    editorworld::SetFloorSlab(kMaxChamberSize, kMaxChamberSize);
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    CEditorItemFactory& factory = g_EditorItemFactory;
    factory.ReadItemDefinitions(text);
    benchitems::ReadExportTypeDefinitions();

    const int definition = factory.FindItemDefinitionIndex(CUtlText("ITEM_RAIL_PLATFORM"));
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(0, 1, 0), IntVector3D(0, 0, 1), angles);
    for (int i = 0; i < kPlatformCount; ++i)
    {
        const IntVector3D voxel(kFirstColumn, kFirstRow + i, 1);
        auto* platform = dynamic_cast<CItemRailPlatform*>(factory.CreateItemFromPalette(definition, 0, voxel));
        if (!platform)
            continue;
        platform->SetAngles(angles);
        platform->SetPlaced(true);
        const int distances[CItemRailPlatform::kExtentCount] = {0, pulled ? kRailVoxels - 1 : 0, 0, 0};
        platform->SetExtentDistances(distances, false);
    }
    CEditorActionManager::GetInstance()->Clear();
}

void MeasureCountingExport(benchmark::State& state, bool pulled)
{
    BuildChamber(pulled);
    g_VoxelTestChamber.GetKMXExportString(nullptr);  // warm
    for (auto _ : state)
        g_VoxelTestChamber.GetKMXExportString(nullptr);
    const int definition = g_EditorItemFactory.FindItemDefinitionIndex(CUtlText("ITEM_RAIL_PLATFORM"));
    state.counters["platform_entities"] = g_ExportStats.CountsAt(definition)->entities;
    g_EditorItemFactory.Clear();
}

}  // namespace

// Only the platforms' share of the pass: each prepares its travel values,
// then counts its rail pieces and lift.
static void BM_PlatformsOwnCounting(benchmark::State& state)
{
    BuildChamber(true);
    std::vector<CEditorItemBase*> platforms;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        if (dynamic_cast<CItemRailPlatform*>(g_EditorItemFactory.GetItem(i)))
            platforms.push_back(g_EditorItemFactory.GetItem(i));
    CExportCounts counts{};
    for (auto _ : state)
    {
        for (CEditorItemBase* platform : platforms)
            platform->PrepareForExport();
        for (CEditorItemBase* platform : platforms)
            platform->Export(&counts, nullptr);
    }
    benchmark::DoNotOptimize(counts);
    state.counters["platform_entities"] = double(counts.entities) / double(state.iterations());
    g_EditorItemFactory.Clear();
}
BENCHMARK(BM_PlatformsOwnCounting)->Unit(benchmark::kMillisecond);

static void BM_CountingExportRails(benchmark::State& state) { MeasureCountingExport(state, true); }
BENCHMARK(BM_CountingExportRails)->Unit(benchmark::kMillisecond);

static void BM_CountingExportNoRails(benchmark::State& state) { MeasureCountingExport(state, false); }
BENCHMARK(BM_CountingExportNoRails)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CountingExportRails", "BM_CountingExportNoRails", 0.0},
                                    {"BM_PlatformsOwnCounting", "BM_CountingExportRails", 0.0}},
                                   {{"BM_CountingExportRails", 0.0}, {"BM_CountingExportNoRails", 0.0}});
}
