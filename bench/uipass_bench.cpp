// One interface pass, as the host runs it every visible frame: the widget
// tree painted at 1920 x 1080 over the counting host, with the chrome fully
// shown (menu bar, toolbar, camera strips, budget bar with its numbers), the
// palette drawer open and a pop-up menu of three submenus open; the text rows
// the paint queues for the host are counted with the draws.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "bench/benchdrawpass.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/ui/editoruibudgetbar.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kSubMenuCount = 3;
constexpr int kEntriesPerSubMenu = 6;

// A pop-up menu of three titled submenus of six entries each, shown near
// the middle of the screen.
void OpenThreeSubMenuMenu(CEditorUIManager& manager)
{
    CEditorUIMenu* menu = manager.GetContextMenu();
    for (int s = 0; s < kSubMenuCount; ++s)
    {
        auto* subMenu = new CEditorUISubMenu("#QUINDLE2_Trialsmith_ContextMenu_Title");
        for (int e = 0; e < kEntriesPerSubMenu; ++e)
            subMenu->AddEntry(new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_ContextMenu_Entry", subMenu));
        menu->AddSubMenu(subMenu);
    }
    // Shown whole at once, not mid-way through its opening.
    editorworld::SetUIAnimationsEnabled(false);
    menu->ShowAt(kScreenWidth / 2, kScreenHeight / 3, kScreenWidth, kScreenHeight);
    menu->SetActive(true);
    manager.Think();
    editorworld::SetUIAnimationsEnabled(true);
}

void ShowWholeChrome(CEditorUIManager& manager)
{
    editorworld::SetBudgetBarEnabled(true);
    editorworld::SetBudgetNumbersShown(true);
    g_VoxelTestChamber.SetBudgetTotals(900, 1500, 9000, 40);
    manager.GetBudgetBar()->Think();
    editorworld::SetUIAnimationsEnabled(false);
    manager.GetPalette()->Expand();
    editorworld::SetUIAnimationsEnabled(true);
    manager.SetFade(1.0f);
}

}  // namespace

static void BM_UIPass(benchmark::State& state)
{
    benchdraw::DrawWorld world;
    world.game.Render().SetViewport(kScreenWidth, kScreenHeight);
    {
        editorworld::QuietlyStarted<CQJqEditorViewport> view;
        view.resizeGL(kScreenWidth, kScreenHeight);
        CEditorUIManager& manager = view.GetUIManager();
        g_pEditorUIManager = &manager;
        manager.Init(kScreenWidth, kScreenHeight);
        ShowWholeChrome(manager);
        OpenThreeSubMenuMenu(manager);
        world.game.Render().SetCounting(true);
        int64_t draws = 0;
        int64_t textRows = 0;
        for (auto _ : state)
        {
            const standin::RenderContext::DrawCounts counts =
                benchdraw::CountedPassFrame(world.game, RENDER_PASS_NORMAL, [&] { view.PaintUIPass(); });
            draws += counts.draws;
            textRows += manager.GetTextDrawQueue().Count();
        }
        state.counters["draws_per_pass"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
        state.counters["text_rows_per_pass"] =
            benchmark::Counter(double(textRows), benchmark::Counter::kAvgIterations);
        world.game.Render().SetCounting(false);
        g_pEditorUIManager = nullptr;
        g_VoxelTestChamber.SetBudgetTotals(0, 0, 0, 0);
    }
}
BENCHMARK(BM_UIPass)->Unit(benchmark::kMicrosecond);
