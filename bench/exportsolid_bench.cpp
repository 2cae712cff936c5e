// The counting pass of every editor tick builds and counts a thin inset hull
// for each embedded voxel face: six planes cut to polygons and the bevels
// the compiler would add. These measure one hull, and the cheaper box that
// needs no polygon work.
#include <benchmark/benchmark.h>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"

namespace {

// The hull over a floor hole at a voxel well inside a large chamber.
void BuildFloorHull(CExportSolid& hull)
{
    hull.BuildFromAxes(QVector3D(12 * 128 + 64, 7 * 128 + 64, 3 * 128), QVector3D(0, 0, 1), QVector3D(0, 1, 0),
                       QVector3D(128, 128, 4), true);
}

}  // namespace

static void BM_BuildAndCountInsetHull(benchmark::State& state)
{
    CExportCounts counts{};
    for (auto _ : state)
    {
        g_VoxelTestChamber.ResetExportIDs();
        CExportSolid hull;
        BuildFloorHull(hull);
        hull.Export(counts, nullptr);
    }
    benchmark::DoNotOptimize(counts);
}
BENCHMARK(BM_BuildAndCountInsetHull);

static void BM_CountInsetHullSides(benchmark::State& state)
{
    CExportSolid hull;
    BuildFloorHull(hull);
    for (auto _ : state)
        benchmark::DoNotOptimize(hull.CountCompiledSides());
}
BENCHMARK(BM_CountInsetHullSides);

static void BM_BuildAndCountBox(benchmark::State& state)
{
    CExportCounts counts{};
    for (auto _ : state)
    {
        g_VoxelTestChamber.ResetExportIDs();
        CExportSolid box;
        box.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
        box.Export(counts, nullptr);
    }
    benchmark::DoNotOptimize(counts);
}
BENCHMARK(BM_BuildAndCountBox);
