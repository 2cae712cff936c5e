// The tick the editor pays every frame while it is shown: one visible update
// of the entry object (no autosave due) with 100 items in the largest
// chamber: the tools' poll, the input drain, the main window's tick (items,
// chamber cache slice and budget, undo history, view) and the view size.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchgamefolder.h"
#include "bench/benchitems.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kItemCount = 100;
constexpr int kConnectionCount = 20;
constexpr float kFrameSeconds = 0.016f;  // a 60 Hz frame
// Far beyond any run, so that only the first frame autosaves.
constexpr int kAutosaveNeverDue = 1 << 30;

void BM_EntryVisibleUpdate(benchmark::State& state)
{
    BenchGameFolder folder;
    if (!folder.LayOutShippedContent() || !folder.EnterAsWorkingFolder())
    {
        state.SkipWithError("no working folder with the shipped content");
        return;
    }
    editorworld::Clear();
    CCellwright* const previousEntry = g_pCellwright;
    auto entry = std::make_unique<CCellwright>();
    g_pCellwright = entry.get();
    entry->m_pHostPanel = &folder.Game().Panel();
    entry->m_pMainWindow = new CQJqEditorMainWindow();
    entry->m_pMainWindow->SetAutosaveInterval(kAutosaveNeverDue);
    benchitems::PlaceItems(kItemCount, kConnectionCount);

    // Shown at once; this first visible frame autosaves.
    entry->m_bInitialised = true;
    entry->SetShowing(true);
    folder.Game().Frame().NextFrame(kFrameSeconds);
    entry->Update(true);

    for (auto _ : state)
    {
        folder.Game().Frame().NextFrame(kFrameSeconds);
        benchmark::DoNotOptimize(entry->Update(false));
    }

    entry.reset();
    g_pCellwright = previousEntry;
    editorworld::Clear();
    if (!folder.LeaveWorkingFolder())
        state.SkipWithError("working folder not restored");
}
BENCHMARK(BM_EntryVisibleUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
