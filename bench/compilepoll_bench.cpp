// What a running compile costs the editor each frame: the entry object's
// poll of the tool slots and the host's read of the compile result, while
// lightcomp runs with 7,100 characters of output collected (the output at
// which its progress estimate shows 1/1.2). The yardstick is one copy of
// that output as a text, which is what the result would cost if it made the
// output text to measure it.
#include <benchmark/benchmark.h>

#include <limits.h>
#include <string.h>

#include <memory>
#include <string>

#include "bench/benchgamefolder.h"
#include "bench/ratioreport.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"
#include "tests/support/toolsfolder.h"

namespace {

constexpr int kLightcompOutput = 7100;

void BM_CompileFramePoll(benchmark::State& state)
{
    ToolsFolder tools;
    tools.MakeWorkingDirectory();
    // The game's content laid out as the game host lays it out, so that the
    // main window reads the shipped item file before its view makes a
    // chamber, as in the game.
    BenchGameFolder folder;
    if (!folder.LayOutShippedContent())
    {
        state.SkipWithError("the shipped content could not be laid out");
        return;
    }
    standin::HeadlessGame& game = folder.Game();
    game.ProcessUtilities().UseScripts(true);
    editorworld::Clear();
    auto window = std::make_unique<CQJqEditorMainWindow>();
    g_pCellwright->m_pMainWindow = window.get();

    // brushcomp and sightcomp end at once; lightcomp keeps running.
    game.ProcessUtilities().QueueScript(standin::ProcessScript());
    game.ProcessUtilities().QueueScript(standin::ProcessScript());
    standin::ProcessScript lightcomp;
    lightcomp.pollsRunning = INT_MAX;
    lightcomp.stdoutChunks = {std::string(kLightcompOutput, 'l')};
    game.ProcessUtilities().QueueScript(lightcomp);
    window->Compile();
    g_pCellwright->PollToolProcesses();
    if (window->GetCompileStep() != kCompileStepLightcomp)
        state.SkipWithError("lightcomp is not running");

    int exitCode = 0, step = 0;
    CUtlText text;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_pCellwright->PollToolProcesses());
        benchmark::DoNotOptimize(g_pCellwright->GetCompileResult(&exitCode, text, &step));
    }

    window->CancelCompile();
    g_pCellwright->m_pMainWindow = nullptr;
    window.reset();
    editorworld::Clear();
}
BENCHMARK(BM_CompileFramePoll)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheOutput(benchmark::State& state)
{
    const std::string output(kLightcompOutput, 'l');
    for (auto _ : state)
    {
        CUtlText copy(output.c_str());
        benchmark::DoNotOptimize(copy.CharCount());
    }
}
BENCHMARK(BM_CopyOfTheOutput)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CompileFramePoll", "BM_CopyOfTheOutput", 1.0}},
                                   {{"BM_CompileFramePoll", 0.05}});
}
