// The editor's whole frame as the host drives it while the editor is shown:
// the entry object's update (input, the main window's tick, the view) and
// the three render operations (the scene with its depth shadow map and
// flashlight pass, the glow pass, the interface pass). The entry object
// starts over the shipped content as in the game, reading the item file
// (content/editoritems.txt, laid out where the game keeps it) and loading
// the models of content/models, and draws the chamber the default session
// leaves and the largest chamber with 200 items and a block selected. With the mouse
// still, and with the mouse moving every frame, as it does while the player
// looks around: each move picks what lies under the pointer. The host only
// counts the draws, so that the time is the editor's.
#include <benchmark/benchmark.h>
#include <math.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/benchentry.h"
#include "bench/benchgamefolder.h"
#include "bench/ratioreport.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/shippedchambers.h"

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 720;
constexpr float kFrameSeconds = 0.016f;  // a 60 Hz frame
constexpr float kShadowMapSize = 1024.0f;
// Far beyond any run, so that only the first frame autosaves.
constexpr int kAutosaveNeverDue = 1 << 30;
// Frames run before the measured ones: the first visible frame autosaves
// with its thumbnail, the chamber's caches are rebuilt a slice a frame after
// the items were placed, and the wires search their routes one at a time,
// each over frames of its own; the measure is of the frames after that, as
// the editor runs between edits.
constexpr int kWarmUpFrames = 120;
constexpr int kMostWarmUpFrames = 5000;
// The pointer circles the middle of the screen, over floor, walls and items,
// a new pixel every frame.
constexpr int kPointerPathPoints = 360;
constexpr double kPointerPathRadius = 200.0;

ScreenPoint PointerAt(int frame)
{
    const double angle = 2.0 * M_PI * double(frame % kPointerPathPoints) / double(kPointerPathPoints);
    return ScreenPoint{kScreenWidth / 2 + int(lround(kPointerPathRadius * cos(angle))),
                       kScreenHeight / 2 + int(lround(kPointerPathRadius * sin(angle)))};
}

bool IsAWireRouting()
{
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
        if (g_EditorItemFactory.GetConnection(i)->NeedsUpdate())
            return true;
    return false;
}

// One frame as the host runs it: the update, then the three render
// operations.
void RunEditorFrame(standin::HeadlessGame& game, CCellwright& entry, BenchFlashlight& flashlight)
{
    game.Frame().NextFrame(kFrameSeconds);
    entry.Update(false);
    flashlight.RenderScene(entry);
    entry.RenderCellwrightGlow();
    entry.RenderCellwrightUI(0, 0);
}

// A measured frame, with the pointer's move before it when it moves. Kept
// out of line, so that a profiler can collect the measured frames alone,
// without the warm-up (callgrind --toggle-collect='*RunMeasuredFrame*').
[[gnu::noinline]] void RunMeasuredFrame(standin::HeadlessGame& game, CCellwright& entry, BenchFlashlight& flashlight,
                                        const ScreenPoint* pointer)
{
    if (pointer)
    {
        game.InputState().SetCursorPos(pointer->x, pointer->y);
        entry.MouseMove(pointer->x, pointer->y);
    }
    RunEditorFrame(game, entry, flashlight);
}

// The chambers drawn, the benchmark's first argument.
constexpr int kDefaultSessionChamber = 0;
constexpr int kFullChamber = 1;

// The chamber built from the item file the entry object read; in the
// largest one a block in the middle, a voxel above its floor, is selected,
// so that the carat takes part.
void BuildChamber(int chamber)
{
    if (chamber == kDefaultSessionChamber)
    {
        shippedchambers::BuildDefaultSessionChamber();
        return;
    }
    shippedchambers::BuildFullChamber();
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    selection.SetStart(SelectionCorner_t{IntVector3D(10, 10, 2), 2});
    selection.SetEnd(SelectionCorner_t{IntVector3D(13, 12, 4), 5});
}

// The entry object started over the shipped content as the host starts it,
// the chamber built and shown, and the warm-up frames run until every wire
// is routed (the host only counting its draws); then run(folder, entry,
// flashlight), and the working folder left again.
template <class Run>
void WithShownChamber(benchmark::State& state, int chamber, Run run)
{
    BenchGameFolder folder;
    if (!folder.LayOutShippedContent() || !folder.EnterAsWorkingFolder())
    {
        state.SkipWithError("no working folder with the shipped content");
        return;
    }
    standin::HeadlessGame& game = folder.Game();
    game.Engine().SetScreenSize(kScreenWidth, kScreenHeight);
    game.Render().SetViewport(kScreenWidth, kScreenHeight);
    {
        BenchEntry bench(game);
        CCellwright& entry = bench.Entry();
        entry.m_pMainWindow->SetAutosaveInterval(kAutosaveNeverDue);
        entry.LoadAssets();
        BuildChamber(chamber);
        // Shown at once, input on; this first visible frame autosaves.
        entry.SetShowing(true);
        entry.FinishInit();
        BenchFlashlight flashlight(entry, kShadowMapSize);

        game.Render().SetCounting(true);
        for (int frame = 0; frame < kMostWarmUpFrames && (frame < kWarmUpFrames || IsAWireRouting()); ++frame)
            RunEditorFrame(game, entry, flashlight);
        // A skipped benchmark runs no iteration.
        if (IsAWireRouting())
            state.SkipWithError("the wires are still searching their routes");
        game.Render().ClearRecording();
        run(folder, entry, flashlight);
        game.Render().SetCounting(false);
    }
    if (!folder.LeaveWorkingFolder())
        state.SkipWithError("working folder not restored");
}

void BM_EditorFrame(benchmark::State& state)
{
    const bool mouseMoves = state.range(1) != 0;
    WithShownChamber(state, int(state.range(0)), [&](BenchGameFolder& folder, CCellwright& entry,
                                                     BenchFlashlight& flashlight) {
        standin::HeadlessGame& game = folder.Game();
        int frame = 0;
        for (auto _ : state)
        {
            const ScreenPoint pointer = PointerAt(frame);
            RunMeasuredFrame(game, entry, flashlight, mouseMoves ? &pointer : nullptr);
            ++frame;
        }
        state.counters["draws_per_frame"] =
            benchmark::Counter(double(game.Render().Counts().draws), benchmark::Counter::kAvgIterations);
        state.counters["items"] = g_EditorItemFactory.GetItemCount();
        state.counters["routed_wires"] = shippedchambers::CountRoutedWires();
    });
}
BENCHMARK(BM_EditorFrame)
    ->ArgsProduct({{kDefaultSessionChamber, kFullChamber}, {0, 1}})
    ->ArgNames({"full_chamber", "mouse_moves"})
    ->Unit(benchmark::kMillisecond);

// ---- The frames after an open ---------------------------------------------------------------
//
// A user's open of the largest chamber through the main window (which also
// resets the view), with the mouse still: the ticks
// after it rebuild the item grid and the wall graph a slice a frame and
// search the wires' routes one wire a frame, each within the frame's
// budget. Measured: how many frames it takes until every wire is routed
// again (the first frame after the open counted), and what the median and
// the worst of them cost against a settled frame, each frame's time taken
// on its own. Under callgrind each frame is counted on its own too
// (scripts/bench-figures: --dump-after the two frame functions below).

constexpr const char* kOpenedChamberName = "largest.jqc";
// Settled frames measured after each open, for the frame to compare with.
constexpr int kSettledFrames = 30;
// The most a frame on the way may cost, in settled frames.
constexpr double kFrameOnTheWayTarget = 3.0;

// What one open's frames took: CPU and real milliseconds of each frame
// until every wire was routed, and of the settled frames after them.
struct FramesAfterOpen
{
    std::vector<double> cpuOnTheWay, realOnTheWay, cpuSettled, realSettled;
};
std::vector<FramesAfterOpen> g_FramesAfterOpen;

double ProcessCpuMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double RealMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frames, out of line so that callgrind can count each on its own, and
// kept apart from each other (noipa: the optimiser would fold the two
// bodies, which are alike, into one). The barrier after the frame keeps it
// a call: a jump into it would leave the function, for callgrind, before
// the frame has run.
[[gnu::noipa]] void RunFrameAfterOpen(standin::HeadlessGame& game, CCellwright& entry, BenchFlashlight& flashlight)
{
    RunEditorFrame(game, entry, flashlight);
    benchmark::ClobberMemory();
}

[[gnu::noipa]] void RunSettledFrame(standin::HeadlessGame& game, CCellwright& entry, BenchFlashlight& flashlight)
{
    RunEditorFrame(game, entry, flashlight);
    benchmark::ClobberMemory();
}

bool IsTheWallGraphBuilt() { return g_VoxelTestChamber.IsSurfacePassDone(1) && g_VoxelTestChamber.IsSurfacePassDone(2); }

// Runs one frame, adding its CPU and real milliseconds to the lists.
template <class Frame>
void TimeFrame(Frame frame, std::vector<double>& cpu, std::vector<double>& real)
{
    const double cpuBefore = ProcessCpuMilliseconds(), realBefore = RealMilliseconds();
    frame();
    cpu.push_back(ProcessCpuMilliseconds() - cpuBefore);
    real.push_back(RealMilliseconds() - realBefore);
}

void BM_FramesAfterOpen(benchmark::State& state)
{
    WithShownChamber(state, kFullChamber, [&state](BenchGameFolder& folder, CCellwright& entry,
                                                   BenchFlashlight& flashlight) {
        standin::HeadlessGame& game = folder.Game();
        const CUtlText path(folder.PathOf(kOpenedChamberName).c_str());
        if (!g_VoxelTestChamber.WriteFile(path))
            state.SkipWithError("the settled chamber could not be saved");
        for (auto _ : state)
        {
            FramesAfterOpen frames;
            if (!entry.m_pMainWindow->OpenFile(path))
                state.SkipWithError("the chamber could not be opened");
            // Every wire reset by the open's first tick, then routed again.
            do
                TimeFrame([&] { RunFrameAfterOpen(game, entry, flashlight); }, frames.cpuOnTheWay, frames.realOnTheWay);
            while (int(frames.cpuOnTheWay.size()) < kMostWarmUpFrames && (IsAWireRouting() || !IsTheWallGraphBuilt()));
            for (int frame = 0; frame < kSettledFrames; ++frame)
                TimeFrame([&] { RunSettledFrame(game, entry, flashlight); }, frames.cpuSettled, frames.realSettled);
            if (IsAWireRouting())
                state.SkipWithError("the wires are still searching their routes");
            state.counters["frames"] = double(frames.cpuOnTheWay.size());
            state.counters["routed_wires"] = shippedchambers::CountRoutedWires();
            g_FramesAfterOpen.push_back(std::move(frames));
        }
    });
}
// One open a repetition: each runs its frames until every wire is routed.
BENCHMARK(BM_FramesAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
    return benchratio::SpreadOf(std::move(values)).median;
}

double Worst(const std::vector<double>& values) { return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()); }

// Each figure over the opens measured, as its median with the least and
// the greatest.
void PrintFramesAfterOpen()
{
    if (g_FramesAfterOpen.empty())
        return;
    std::vector<double> frames, medianCpu, worstCpu, settledCpu, medianRatio, worstRatio, worstRealRatio;
    for (const FramesAfterOpen& open : g_FramesAfterOpen)
    {
        const double settled = Median(open.cpuSettled);
        frames.push_back(double(open.cpuOnTheWay.size()));
        medianCpu.push_back(Median(open.cpuOnTheWay));
        worstCpu.push_back(Worst(open.cpuOnTheWay));
        settledCpu.push_back(settled);
        medianRatio.push_back(Median(open.cpuOnTheWay) / settled);
        worstRatio.push_back(Worst(open.cpuOnTheWay) / settled);
        worstRealRatio.push_back(Worst(open.realOnTheWay) / Median(open.realSettled));
    }
    // Each figure as text before it, then its spread in the format.
    const auto print = [](const char* before, const std::vector<double>& values, const char* format) {
        printf("%s", before);
        benchratio::PrintSpread(benchratio::SpreadOf(values), format);
    };
    print("frames after open BM_FramesAfterOpen = ", frames, "%.0f");
    print(" until every wire is routed\ntime frames after open BM_FramesAfterOpen: CPU median ", medianCpu, "%.2f ms");
    print(", worst ", worstCpu, "%.2f ms");
    print(", settled frame ", settledCpu, "%.2f ms");
    print("\nCPU-time ratio median frame after open / settled frame = ", medianRatio, "%.2fx");
    print("\nCPU-time ratio worst frame after open / settled frame = ", worstRatio, "%.2fx");
    printf(" (target at most %gx)\n", kFrameOnTheWayTarget);
    print("ratio worst frame after open / settled frame = ", worstRealRatio, "%.2fx");
    printf(" (real time)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithRatios(argc, argv, {},
                                               {{"BM_EditorFrame/full_chamber:0/mouse_moves:0", 2.0},
                                                {"BM_EditorFrame/full_chamber:0/mouse_moves:1", 2.0},
                                                {"BM_EditorFrame/full_chamber:1/mouse_moves:0", 2.0},
                                                {"BM_EditorFrame/full_chamber:1/mouse_moves:1", 2.0}});
    PrintFramesAfterOpen();
    return result;
}
