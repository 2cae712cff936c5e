// Writing and reading the chamber file of the largest chamber, every cell
// holding a pattern of set and clear flags, against plain fwrite and fread of
// the same bytes: once with the voxels alone and once with 150 items wired in
// pairs besides. Every C++ allocation goes to the host allocator, as in the
// plug-in, and each open and save reports the blocks it allocated.
//
// The files lie on a memory file system where there is one, and the ratios
// are of CPU time: a save syncs its file before it replaces the old one,
// which a plain fwrite does not, so real time would compare the disk's wait
// with none.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "bench/benchgamefolder.h"
#include "bench/benchitems.h"
#include "bench/ratioreport.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

// The chamber file and the plain copy that the yardsticks read and write.
constexpr const char* kChamberFileName = "largest.jqc";
constexpr const char* kPlainFileName = "plain.bin";

constexpr int kItemCount = 150;

// The most an open and a save may take, in times an fread and an fwrite of
// the file's bytes.
constexpr double kOpenTargetRatio = 10.0;
constexpr double kSaveTargetRatio = 10.0;

int64_t AllocationsSoFar() { return keeltest::GetAllocStats().totalAllocs; }

void ReportAllocations(benchmark::State& state, int64_t allocationsBefore)
{
    state.counters["allocs"] =
        benchmark::Counter(double(AllocationsSoFar() - allocationsBefore) / double(state.iterations()));
}

void FillLargestChamber(CVoxelTestChamber& chamber, int itemCount)
{
    benchitems::PlaceItems(itemCount, itemCount / 2);
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    for (int x = 0; x <= kMaxChamberSize; ++x)
        for (int y = 0; y <= kMaxChamberSize; ++y)
            for (int z = 0; z <= kMaxChamberSize; ++z)
            {
                VoxelCell_t& cell = chamber.CellAt(IntVector3D(x, y, z));
                cell.solid = (x + y + z) % 3 == 0;
                for (int wall = 0; wall < 3; ++wall)
                    cell.quindleable[wall] = (x * 7 + y * 3 + z + wall) % 5 < 2;
            }
}

// The bytes of the largest chamber's file, written once.
std::vector<char> LargestChamberFileBytes(const BenchGameFolder& folder, int itemCount)
{
    FillLargestChamber(g_VoxelTestChamber, itemCount);
    std::vector<char> bytes;
    if (!g_VoxelTestChamber.WriteFile(CUtlText(folder.PathOf(kChamberFileName).c_str())))
        return bytes;
    if (FILE* file = fopen(folder.PathOf(kChamberFileName).c_str(), "rb"))
    {
        char block[65536];
        size_t read;
        while ((read = fread(block, 1, sizeof(block), file)) > 0)
            bytes.insert(bytes.end(), block, block + read);
        fclose(file);
    }
    return bytes;
}

void FwriteChamberBytes(benchmark::State& state, int itemCount)
{
    BenchGameFolder folder(MemoryFolderParent());
    const std::vector<char> bytes = LargestChamberFileBytes(folder, itemCount);
    for (auto _ : state)
    {
        FILE* file = fopen(folder.PathOf(kPlainFileName).c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            state.SkipWithError("the bytes could not be written");
        if (file)
            fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void FreadChamberBytes(benchmark::State& state, int itemCount)
{
    BenchGameFolder folder(MemoryFolderParent());
    const std::vector<char> bytes = LargestChamberFileBytes(folder, itemCount);
    std::vector<char> readBack(bytes.size());
    for (auto _ : state)
    {
        FILE* file = fopen(folder.PathOf(kChamberFileName).c_str(), "rb");
        if (!file || fread(readBack.data(), 1, readBack.size(), file) != readBack.size())
            state.SkipWithError("the bytes could not be read");
        if (file)
            fclose(file);
        benchmark::DoNotOptimize(readBack.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void WriteLargestChamberFile(benchmark::State& state, int itemCount)
{
    BenchGameFolder folder(MemoryFolderParent());
    FillLargestChamber(g_VoxelTestChamber, itemCount);
    const CUtlText path(folder.PathOf(kChamberFileName).c_str());
    const int64_t allocationsBefore = AllocationsSoFar();
    for (auto _ : state)
    {
        if (!g_VoxelTestChamber.WriteFile(path))
            state.SkipWithError("the chamber file could not be written");
    }
    ReportAllocations(state, allocationsBefore);
}

void ReadLargestChamberFile(benchmark::State& state, int itemCount)
{
    BenchGameFolder folder(MemoryFolderParent());
    FillLargestChamber(g_VoxelTestChamber, itemCount);
    const CUtlText path(folder.PathOf(kChamberFileName).c_str());
    if (!g_VoxelTestChamber.WriteFile(path))
        state.SkipWithError("the chamber file could not be written");
    const int64_t allocationsBefore = AllocationsSoFar();
    for (auto _ : state)
    {
        if (!g_VoxelTestChamber.ReadFile(path))
            state.SkipWithError("the chamber file could not be read");
    }
    ReportAllocations(state, allocationsBefore);
    if (g_EditorItemFactory.GetItemCount() != itemCount || g_EditorItemFactory.GetConnectionCount() != itemCount / 2)
        state.SkipWithError("the items did not read back");
}

}  // namespace

// The full chamber alone, then with its items.
BENCHMARK_CAPTURE(FwriteChamberBytes, Voxels, 0)->Name("BM_FwriteChamberBytes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreadChamberBytes, Voxels, 0)->Name("BM_FreadChamberBytes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteLargestChamberFile, Voxels, 0)
    ->Name("BM_WriteLargestChamberFile")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLargestChamberFile, Voxels, 0)
    ->Name("BM_ReadLargestChamberFile")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FwriteChamberBytes, Items, kItemCount)
    ->Name("BM_FwriteChamberBytesWithItems")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreadChamberBytes, Items, kItemCount)
    ->Name("BM_FreadChamberBytesWithItems")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteLargestChamberFile, Items, kItemCount)
    ->Name("BM_WriteLargestChamberFileWithItems")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLargestChamberFile, Items, kItemCount)
    ->Name("BM_ReadLargestChamberFileWithItems")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    g_flEditorFrameDelta = 0.016;  // a 60 Hz frame
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_ReadLargestChamberFile", "BM_FreadChamberBytes", kOpenTargetRatio, true},
         {"BM_WriteLargestChamberFile", "BM_FwriteChamberBytes", kSaveTargetRatio, true},
         {"BM_ReadLargestChamberFileWithItems", "BM_FreadChamberBytesWithItems", kOpenTargetRatio, true},
         {"BM_WriteLargestChamberFileWithItems", "BM_FwriteChamberBytesWithItems", kSaveTargetRatio, true}});
}
