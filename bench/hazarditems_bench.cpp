// Two costs of the hazard items in the largest chamber. Goo: the rebuild that
// every move, deletion or change of validity of a goo item runs, clearing
// the chamber and flooding again from all 20 items, against the flood of a
// single pit. Turrets: one normal pass drawing the field-of-view fans of 30
// turrets of one type while one of them is selected, against the fan of the
// selected turret alone.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/ratioreport.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemgoo.h"
#include "cellwright/itemclasses/itemturret.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace {

const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_GOO
        ItemClass ItemGoo
        Editor { SubType { Name "Goo" } OccupiesVoxel "0" }
    }
    Item
    {
        Type ITEM_TURRET
        ItemClass ItemTurret
        Editor { SubType { Name "Turret" } }
    }
})";

// The floor's solid layers; its top surface lies at z = kFloorDepth.
constexpr int kFloorDepth = 4;
constexpr int kPitSize = 4;  // voxels across
constexpr int kPitColumns = 5;
constexpr int kPitRows = 4;
constexpr int kTurretCount = 30;

// A cleared editor world, the largest chamber with a thick floor, and the
// bench's item definitions. Drawing needs the main window, which holds the
// viewport; without it the goo's chamber-changed notices cost nothing.
void StartWorld(bool mainWindow)
{
    editorworld::Clear();
    editorworld::SetMainWindowExists(mainWindow);
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    for (int x = 0; x < kMaxChamberSize; ++x)
        for (int y = 0; y < kMaxChamberSize; ++y)
            for (int z = 0; z < kFloorDepth; ++z)
                editorworld::SetSolid(IntVector3D(x, y, z), true);
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    g_EditorItemFactory.ReadItemDefinitions(text);
}

IntVector3D FloorAngles()
{
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
    return angles;
}

// 20 pits three voxels deep dug into the floor, each with a goo item on a
// ledge in its corner, one below the floor's top, so that each item floods
// its whole pit.
std::vector<CItemGoo*> DigPitsWithGoo()
{
    StartWorld(false);
    std::vector<CItemGoo*> items;
    const CUtlText type("ITEM_GOO");
    for (int column = 0; column < kPitColumns; ++column)
        for (int row = 0; row < kPitRows; ++row)
        {
            const IntVector3D corner(1 + column * (kPitSize + 1), 1 + row * (kPitSize + 1), 1);
            for (int x = 0; x < kPitSize; ++x)
                for (int y = 0; y < kPitSize; ++y)
                    for (int z = 0; z < kFloorDepth - 1; ++z)
                        editorworld::SetSolid(corner + IntVector3D(x, y, z), x == 0 && y == 0 && z < 2);
            auto* goo = dynamic_cast<CItemGoo*>(
                g_EditorItemFactory.CreateItemByType(type, corner + IntVector3D(0, 0, 2), FloorAngles()));
            if (goo)
                items.push_back(goo);
        }
    CEditorActionManager::GetInstance()->Clear();
    return items;
}

}  // namespace

static void BM_RefreshAllGooTwentyPits(benchmark::State& state)
{
    const std::vector<CItemGoo*> items = DigPitsWithGoo();
    for (auto _ : state)
        items.front()->RefreshAllGoo(true);
    state.counters["goo_items"] = double(items.size());
    g_EditorItemFactory.Clear();
}
BENCHMARK(BM_RefreshAllGooTwentyPits)->Unit(benchmark::kMicrosecond);

static void BM_FloodOnePit(benchmark::State& state)
{
    const std::vector<CItemGoo*> items = DigPitsWithGoo();
    const IntVector3D start = items.front()->GetVoxelPosition();
    for (auto _ : state)
    {
        g_VoxelTestChamber.ClearGoo();
        g_VoxelTestChamber.FloodFillGoo(start);
    }
    g_EditorItemFactory.Clear();
}
BENCHMARK(BM_FloodOnePit)->Unit(benchmark::kMicrosecond);

namespace {

// Turrets on the floor's top in rows of six; the first is selected.
std::vector<CItemTurret*> PlaceTurrets()
{
    StartWorld(true);
    std::vector<CItemTurret*> turrets;
    const CUtlText type("ITEM_TURRET");
    for (int i = 0; i < kTurretCount; ++i)
    {
        const IntVector3D voxel(2 + (i % 6) * 4, 2 + (i / 6) * 4, kFloorDepth);
        auto* turret = dynamic_cast<CItemTurret*>(g_EditorItemFactory.CreateItemByType(type, voxel, FloorAngles()));
        if (!turret)
            continue;
        turret->SetPlaced(true);
        turrets.push_back(turret);
    }
    if (!turrets.empty())
        g_EditorItemFactory.SelectItem(turrets.front());
    CEditorActionManager::GetInstance()->Clear();
    return turrets;
}

// One normal pass of the turrets' second phase; the host only counts the draws.
void MeasureFans(benchmark::State& state, int turretsDrawn)
{
    standin::HeadlessGame game;
    game.Bind();
    game.Render().SetViewport(1280, 720);
    const std::vector<CItemTurret*> turrets = PlaceTurrets();
    game.Render().SetCounting(true);
    int64_t draws = 0;
    for (auto _ : state)
    {
        ImmDraw_BeginContext();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
        for (int i = 0; i < turretsDrawn && i < int(turrets.size()); ++i)
            turrets[size_t(i)]->DrawSecondPass();
        editorworld::SetRenderPassBits(0);
        ImmDraw_EndContext();
        draws += game.Render().Counts().draws;
        game.Render().ClearRecording();
    }
    state.counters["draws_per_pass"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    g_EditorItemFactory.Clear();
    editorworld::Clear();
    game.Unbind();
}

}  // namespace

static void BM_TurretFansThirtyOfOneType(benchmark::State& state) { MeasureFans(state, kTurretCount); }
BENCHMARK(BM_TurretFansThirtyOfOneType)->Unit(benchmark::kMicrosecond);

static void BM_TurretFanSelectedOnly(benchmark::State& state) { MeasureFans(state, 1); }
BENCHMARK(BM_TurretFanSelectedOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RefreshAllGooTwentyPits", "BM_FloodOnePit", 0.0},
                                    {"BM_TurretFansThirtyOfOneType", "BM_TurretFanSelectedOnly", 0.0}});
}
