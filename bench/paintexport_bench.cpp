// The counting export that every editor tick runs for the budget bar, of a
// chamber holding 40 paint pairs (20 pouring from the ceiling, 20 shooting
// out of a wall, every other one of those a bomb with its catapult), against
// the same chamber without them: what the pairs' launches, flows and
// placement markers add to a tick.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/benchitems.h"
#include "bench/ratioreport.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// Builds one chamber in two variants, with and without paint pairs, and times the export call on
// each. Each benchmark goes through MeasureCountingExport, which has BuildChamber reset the world,
// load the definitions and place the pairs through AddPair. The chamber, the item factory and the
// export statistics are globals shared by both benchmarks, so each run must rebuild them first and
// read its counters before clearing the factory. The count is also bounded by the layout: wall
// pairs take one row each, and the chamber is 20 rows deep.
constexpr int kPairsPerKind = 20;
const IntVector3D kChamberSize(20, 20, 8);
// The highest voxel layer, one less than the chamber's height of 8; the two must change together.
constexpr int kTopZ = 7;
constexpr int kWallDropperZ = 5;

// Must be read into the factory before AddPair creates items by type. Dropper and splat carry the
// same property block, whose PaintFlowType of 1 AddPair replaces on the dropper.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_DROPPER_PAINT
        ItemClass ItemPaintDropper
        Editor { SubType { Name "Paint Dropper" } InvalidSurface "FLOOR" }
        Properties
        {
            ConnectionCount { Index "1" }
            DropperEnabled { DefaultValue "1" }
            PaintType { DefaultValue "3" }
            PaintFlowType { DefaultValue "1" }
            AllowStreak { DefaultValue "1" }
            PaintExportType { DefaultValue "4" Index "2" }
            StartEnabled { DefaultValue "1" Index "3" }
        }
        Exporting
        {
            Instances
            {
                "0" { Name "instances/bench/dropper_paint.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
                "1" { Name "instances/bench/dropper_paint_bomb.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
            }
            TargetName "paint_dropper"
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_SOLID" CollideAgainst "COLLIDE_SOLID" } }
        }
    }
    Item
    {
        Type ITEM_PAINT_SPLAT
        ItemClass ItemPaintSplat
        Editor { SubType { Name "Paint Splat" } }
        Properties
        {
            ConnectionCount { Index "1" }
            DropperEnabled { DefaultValue "1" }
            PaintType { DefaultValue "3" }
            PaintFlowType { DefaultValue "1" }
            AllowStreak { DefaultValue "1" }
            PaintExportType { DefaultValue "4" Index "2" }
            StartEnabled { DefaultValue "1" Index "3" }
        }
        Exporting
        {
            Instances
            {
                "0" { Name "instances/bench/paint_splat.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
            }
            TargetName "paint_splat"
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_NOTHING" CollideAgainst "COLLIDE_NOTHING" } }
        }
    }
    Item
    {
        Type ITEM_PLACEMENT_HELPER
        ItemClass ItemBase
        Editor { SubType { Name "Placement Helper" } Deletable "0" Copyable "0" }
        Properties
        {
            HelperRadius { DefaultValue "64" Index "1" }
            UseHelperAngles { DefaultValue "0" Index "2" }
            ForcePlacement { DefaultValue "0" Index "3" }
        }
        Exporting
        {
            Instances
            {
                "0" { Name "instances/bench/placement_helper.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
            }
            TargetName "helper"
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideType "COLLIDE_NOTHING" CollideAgainst "COLLIDE_NOTHING" } }
        }
    }
})";

// Turns the normal of the surface an item sits on into its angles. The forward axis has to be
// perpendicular to up, so floor and ceiling use +x while walls, where up.z is 0, use -z.
IntVector3D AnglesOn(const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(up.z != 0 ? IntVector3D(1, 0, 0) : IntVector3D(0, 0, -1), up, angles);
    return angles;
}

// Places a dropper on the given surface and a splat facing up, then connects them and sets the
// flow on the dropper. If either item can't be created, the pair is skipped without a message, and
// the items counter comes out lower.
void AddPair(const IntVector3D& dropperVoxel, const IntVector3D& dropperUp, const IntVector3D& splatVoxel,
             const char* flow)
{
    CEditorItemFactory& factory = g_EditorItemFactory;
    CEditorItemBase* dropper =
        factory.CreateItemByType(CUtlText(kPaintDropperItemType), dropperVoxel, AnglesOn(dropperUp));
    CEditorItemBase* splat =
        factory.CreateItemByType(CUtlText(kPaintSplatItemType), splatVoxel, AnglesOn(IntVector3D(0, 0, 1)));
    if (!dropper || !splat)
        return;
    factory.CreateConnection(splat, dropper, CONNECTION_PAINT_DROPPER, true, false);
    dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText(flow), true);
}

// A cleared editor world without a main window; with pairs set, 20 ceiling
// pairs in two rows and 20 wall pairs along the west wall.
void BuildChamber(bool pairs)
{
    // Both benchmarks run in one process, and the library may call each several times while
    // settling its iteration count, so the build can't rely on an empty world.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    editorworld::ResetChamber(kChamberSize);
    CUtlBuffer text;
    // strlen leaves out the terminating zero, so only the text itself enters the buffer.
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    g_EditorItemFactory.ReadItemDefinitions(text);
    benchitems::ReadExportTypeDefinitions();
    if (pairs)
    {
        for (int i = 0; i < kPairsPerKind; ++i)
        {
            // Ten columns to a row, at x 8 to 17 and y 4 or 8. For i = 13 the column is (11, 8,
            // 0): its dropper hangs at (11, 8, 7) directly above the splat, and the wall pair of
            // the same pass has its dropper at (0, 13, 5), its splat at (5, 13, 0) and flow 4, as
            // i is odd.
            const IntVector3D column(8 + i % 10, 4 + 4 * (i / 10), 0);
            AddPair(column + IntVector3D(0, 0, kTopZ), IntVector3D(0, 0, -1), column, "1");
            AddPair(IntVector3D(0, i, kWallDropperZ), IntVector3D(1, 0, 0), IntVector3D(5, i, 0), i % 2 ? "4" : "2");
        }
        // Runs once, after the last pair is in place, so the grid is rebuilt from the full set of
        // items.
        g_EditorItemFactory.RebuildItemGrid();
    }
    CEditorActionManager::GetInstance()->Clear();
}

// The first export runs outside the timed loop, so work done only once after a build doesn't count
// towards the ticks.
void MeasureCountingExport(benchmark::State& state, bool pairs)
{
    BuildChamber(pairs);
    g_VoxelTestChamber.GetKMXExportString(nullptr);  // warm
    for (auto _ : state)
        g_VoxelTestChamber.GetKMXExportString(nullptr);
    state.counters["items"] = g_EditorItemFactory.GetItemCount();
    // Sums over the item types in the statistics as the last export left them, which shows how
    // many entities the timing covers.
    int entities = 0;
    for (int i = 0; i < g_ExportStats.itemTypes.Count(); ++i)
        entities += g_ExportStats.itemTypes[i].entities;
    state.counters["item_entities"] = entities;
    // Comes after the counters, since GetItemCount reads the factory that this empties.
    g_EditorItemFactory.Clear();
}

}  // namespace

static void BM_CountingExportPaintPairs(benchmark::State& state) { MeasureCountingExport(state, true); }
BENCHMARK(BM_CountingExportPaintPairs)->Unit(benchmark::kMillisecond);

static void BM_CountingExportNoPairs(benchmark::State& state) { MeasureCountingExport(state, false); }
BENCHMARK(BM_CountingExportNoPairs)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The benchmarks are paired by name, so these strings have to follow any renaming of the two
    // functions above.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CountingExportPaintPairs", "BM_CountingExportNoPairs", 0.0}});
}
