// Writing and reading chamber files against plain fwrite and fread of the
// same bytes: the largest chamber with every cell holding a pattern of set
// and clear flags and no items, and the chambers that stand for a user's,
// built from the shipped item file (the one the default editing session
// leaves, and the largest one with 200 items and 40 wires). Every C++
// allocation goes to the host allocator, as in the plug-in, and each open
// and save reports the blocks it allocated.
//
// Each open is a user's: between two of them the editor's ticks have built
// the open chamber's wall graph and searched its wires' routes (outside the
// measured time), which the open frees before it reads. Opened again with no
// tick between, the file would find nothing of that to free after its first
// open, and cost less than any open a user makes.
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
#include "bench/ratioreport.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

namespace {

// The chamber file and the plain copy that the yardsticks read and write.
constexpr const char* kChamberFileName = "largest.jqc";
constexpr const char* kPlainFileName = "plain.bin";

// The chambers, the benchmarks' argument.
constexpr int kPatternedVoxels = 0;
constexpr int kDefaultSessionChamber = 1;
constexpr int kFullChamber = 2;

// The most an open and a save may take, in times an fread and an fwrite of
// the file's bytes.
constexpr double kOpenTargetRatio = 10.0;
constexpr double kSaveTargetRatio = 10.0;

int64_t AllocationsSoFar() { return keeltest::GetAllocStats().totalAllocs; }

// The blocks the measured calls allocated, per call.
void ReportAllocations(benchmark::State& state, int64_t allocations)
{
    state.counters["allocs"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

void FillWithPatternedVoxels(CVoxelTestChamber& chamber)
{
    g_EditorItemFactory.Clear();
    chamber.ResetGrid();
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

// The chamber to write and read; its items from the shipped item file.
void BuildChamber(int chamber)
{
    if (chamber == kPatternedVoxels)
    {
        FillWithPatternedVoxels(g_VoxelTestChamber);
        return;
    }
    shippedchambers::ReadShippedItemDefinitions();
    if (chamber == kDefaultSessionChamber)
    {
        shippedchambers::BuildDefaultSessionChamber();
        shippedchambers::RouteWires();
    }
    else
        shippedchambers::BuildFullChamber();
}

// The measured save and open, kept out of line so that a profiler can count
// their calls alone (callgrind's calls to them).
[[gnu::noinline]] bool MeasuredSave(const CUtlText& path) { return g_VoxelTestChamber.WriteFile(path); }
[[gnu::noinline]] bool MeasuredOpen(const CUtlText& path) { return g_VoxelTestChamber.ReadFile(path); }

// The bytes of the chamber's file, written once.
std::vector<char> ChamberFileBytes(const BenchGameFolder& folder, int chamber)
{
    BuildChamber(chamber);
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

void BM_FwriteChamberBytes(benchmark::State& state)
{
    BenchGameFolder folder(MemoryFolderParent());
    const std::vector<char> bytes = ChamberFileBytes(folder, int(state.range(0)));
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

void BM_FreadChamberBytes(benchmark::State& state)
{
    BenchGameFolder folder(MemoryFolderParent());
    const std::vector<char> bytes = ChamberFileBytes(folder, int(state.range(0)));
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

void BM_WriteChamberFile(benchmark::State& state)
{
    BenchGameFolder folder(MemoryFolderParent());
    BuildChamber(int(state.range(0)));
    const CUtlText path(folder.PathOf(kChamberFileName).c_str());
    const int64_t allocationsBefore = AllocationsSoFar();
    for (auto _ : state)
    {
        if (!MeasuredSave(path))
            state.SkipWithError("the chamber file could not be written");
    }
    ReportAllocations(state, AllocationsSoFar() - allocationsBefore);
}

void BM_ReadChamberFile(benchmark::State& state)
{
    BenchGameFolder folder(MemoryFolderParent());
    BuildChamber(int(state.range(0)));
    const int itemCount = g_EditorItemFactory.GetItemCount();
    const int connectionCount = g_EditorItemFactory.GetConnectionCount();
    const CUtlText path(folder.PathOf(kChamberFileName).c_str());
    if (!g_VoxelTestChamber.WriteFile(path))
        state.SkipWithError("the chamber file could not be written");
    int64_t allocations = 0;
    for (auto _ : state)
    {
        // The editor's ticks since the last open, not measured.
        state.PauseTiming();
        if (!shippedchambers::RouteWires())
            state.SkipWithError("the wires are still searching their routes");
        const int64_t allocationsBefore = AllocationsSoFar();
        state.ResumeTiming();
        if (!MeasuredOpen(path))
            state.SkipWithError("the chamber file could not be read");
        allocations += AllocationsSoFar() - allocationsBefore;
    }
    ReportAllocations(state, allocations);
    if (g_EditorItemFactory.GetItemCount() != itemCount || g_EditorItemFactory.GetConnectionCount() != connectionCount)
        state.SkipWithError("the items did not read back");
    state.counters["items"] = itemCount;
}

// ---- Right after an open, against the same once settled --------------------------------
//
// A save, an export or a compile first settles every wire and counts the
// budget (the item manager's SettleWiresForWriting), so one that comes right
// after an open does the work of the ticks that would have followed it: the
// items' grid, the wall graph and every wire's route search. Each case below
// is measured on the largest chamber right after a user's open (the open not
// measured), and again once the ticks have settled it. A save is what the
// main window's save does: settle, write the file; an export what its export
// does: check the items, settle, write the map source.

constexpr const char* kExportFileName = "largest.kmx";
// The most a settle right after an open may cost, in settled exports.
constexpr double kSettleTargetRatio = 2.0;

[[gnu::noinline]] void MeasuredSettle() { g_EditorItemFactory.FinishPendingRouteSearches(); }

[[gnu::noinline]] bool MeasuredSettleAndSave(const CUtlText& path)
{
    g_EditorItemFactory.SettleWiresForWriting();
    return g_VoxelTestChamber.WriteFile(path);
}

[[gnu::noinline]] bool MeasuredSettleAndExport(const CUtlText& path)
{
    if (!g_EditorItemFactory.ValidateItems())
        return false;
    g_EditorItemFactory.SettleWiresForWriting();
    return g_VoxelTestChamber.ExportFile(path);
}

// The largest chamber built and saved; false when it could not be.
bool SaveFullChamber(const CUtlText& path)
{
    BuildChamber(kFullChamber);
    return g_VoxelTestChamber.WriteFile(path);
}

// The states the cases start from, the benchmarks' argument.
constexpr int kRightAfterOpen = 0;
constexpr int kSettled = 1;

// The measured call is given the folder to write into.
template <class Measured>
void RunAfterOpenCase(benchmark::State& state, Measured measured)
{
    BenchGameFolder folder(MemoryFolderParent());
    const CUtlText path(folder.PathOf(kChamberFileName).c_str());
    if (!SaveFullChamber(path))
        state.SkipWithError("the chamber file could not be written");
    // Each measured call leaves the chamber settled, as the ticks would: the
    // next open is a user's.
    const bool afterOpen = state.range(0) == kRightAfterOpen;
    for (auto _ : state)
    {
        if (afterOpen)
        {
            state.PauseTiming();
            if (!g_VoxelTestChamber.ReadFile(path))
                state.SkipWithError("the chamber file could not be read");
            state.ResumeTiming();
        }
        if (!measured(folder))
            state.SkipWithError("the measured call failed");
    }
    state.counters["routed_wires"] = shippedchambers::CountRoutedWires();
}

void BM_SettleWires(benchmark::State& state)
{
    RunAfterOpenCase(state, [](const BenchGameFolder&) {
        MeasuredSettle();
        return true;
    });
}

void BM_SaveSettlingWires(benchmark::State& state)
{
    RunAfterOpenCase(state, [](const BenchGameFolder& folder) {
        return MeasuredSettleAndSave(CUtlText(folder.PathOf(kPlainFileName).c_str()));
    });
}

void BM_ExportSettlingWires(benchmark::State& state)
{
    RunAfterOpenCase(state, [](const BenchGameFolder& folder) {
        return MeasuredSettleAndExport(CUtlText(folder.PathOf(kExportFileName).c_str()));
    });
}

void AfterOpenArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(kRightAfterOpen)->Arg(kSettled)->ArgName("settled");
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SettleWires)->Apply(AfterOpenArguments);
BENCHMARK(BM_SaveSettlingWires)->Apply(AfterOpenArguments);
BENCHMARK(BM_ExportSettlingWires)->Apply(AfterOpenArguments);

// Each chamber in turn: the patterned voxels, the default session's, the
// full one.
void ChamberArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(kPatternedVoxels)->Arg(kDefaultSessionChamber)->Arg(kFullChamber)->ArgName("chamber");
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FwriteChamberBytes)->Apply(ChamberArguments);
BENCHMARK(BM_FreadChamberBytes)->Apply(ChamberArguments);
BENCHMARK(BM_WriteChamberFile)->Apply(ChamberArguments);
BENCHMARK(BM_ReadChamberFile)->Apply(ChamberArguments);

}  // namespace

int main(int argc, char** argv)
{
    // No main window, and so no view, is open.
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    g_flEditorFrameDelta = 0.016;  // a 60 Hz frame
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_ReadChamberFile/chamber:0", "BM_FreadChamberBytes/chamber:0", kOpenTargetRatio, true},
         {"BM_WriteChamberFile/chamber:0", "BM_FwriteChamberBytes/chamber:0", kSaveTargetRatio, true},
         {"BM_ReadChamberFile/chamber:1", "BM_FreadChamberBytes/chamber:1", kOpenTargetRatio, true},
         {"BM_WriteChamberFile/chamber:1", "BM_FwriteChamberBytes/chamber:1", kSaveTargetRatio, true},
         {"BM_ReadChamberFile/chamber:2", "BM_FreadChamberBytes/chamber:2", kOpenTargetRatio, true},
         {"BM_WriteChamberFile/chamber:2", "BM_FwriteChamberBytes/chamber:2", kSaveTargetRatio, true},
         {"BM_SettleWires/settled:0", "BM_ExportSettlingWires/settled:1", kSettleTargetRatio, true},
         {"BM_SaveSettlingWires/settled:0", "BM_SaveSettlingWires/settled:1", 0.0, true},
         {"BM_ExportSettlingWires/settled:0", "BM_ExportSettlingWires/settled:1", 0.0, true}});
}
