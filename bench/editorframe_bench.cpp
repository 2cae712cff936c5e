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

void BM_EditorFrame(benchmark::State& state)
{
    const int chamber = int(state.range(0));
    const bool mouseMoves = state.range(1) != 0;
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
        game.Render().SetCounting(false);
    }
    if (!folder.LeaveWorkingFolder())
        state.SkipWithError("working folder not restored");
}
BENCHMARK(BM_EditorFrame)
    ->ArgsProduct({{kDefaultSessionChamber, kFullChamber}, {0, 1}})
    ->ArgNames({"full_chamber", "mouse_moves"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, {},
                                   {{"BM_EditorFrame/full_chamber:0/mouse_moves:0", 2.0},
                                    {"BM_EditorFrame/full_chamber:0/mouse_moves:1", 2.0},
                                    {"BM_EditorFrame/full_chamber:1/mouse_moves:0", 2.0},
                                    {"BM_EditorFrame/full_chamber:1/mouse_moves:1", 2.0}});
}
