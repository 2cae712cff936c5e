// The main window's tool slots: starting a run, finishing it with its console
// report, and the entry object's per-frame poll that moves each finished run
// on to the step that follows it.
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/toolprocess.h"
#include "foundation/convarref.h"
#include "foundation/strtools.h"
#include "keel/dbg.h"

namespace {

using NextToolStep = void (CQJqEditorMainWindow::*)(int exitCode);

// Indexed by ToolSlot.
const NextToolStep kNextToolSteps[TOOL_SLOT_COUNT] = {
    &CQJqEditorMainWindow::CompileMapVis,
    &CQJqEditorMainWindow::CompileMapLight,
    &CQJqEditorMainWindow::CopyToGameMaps,
    &CQJqEditorMainWindow::PublishToNimbrelFinished,
};

bool IsDeveloperMode()
{
    static ConVarRef developer("developer");
    return developer.GetInt() >= 1;
}

void ReportToolRun(const char* toolName, bool failed, CToolProcess& run)
{
    Warning("\n%s %s.\n\n", toolName, failed ? "failed" : "succeeded");
    const CUtlText output = run.GetOutputText();
    const CSplitText lines(output.Text(), "\n");
    for (int i = 0; i < lines.Count(); ++i)
        Warning("%s\n", lines[i]);
    Warning("\n\n");
}

}  // namespace

void CQJqEditorMainWindow::StartToolProcess(ToolSlot slot, const CUtlText& program,
                                            const CUtlDynArray<CUtlText>& arguments,
                                            const CUtlText& workingDirectory, const char* /*nextStepLabel*/)
{
    // A run left in the slot would otherwise go on unwatched and never be freed.
    DropToolProcess(slot);
    CToolProcess* run = new CToolProcess;
    m_ToolProcesses[slot] = run;
    run->m_WorkingDirectory = workingDirectory;
    run->Start(program, arguments);
}

void CQJqEditorMainWindow::FinishToolProcess(ToolSlot slot, const char* toolName, int exitCode)
{
    CToolProcess* run = m_ToolProcesses[slot];
    if (!run)
        return;
    const bool failed = exitCode != 0;
    if (failed || IsDeveloperMode())
        ReportToolRun(toolName ? toolName : "", failed, *run);
    if (failed)
    {
        m_bCompileFailed = true;
        m_nFailedExitCode = exitCode;
        m_FailedToolName = toolName ? toolName : "";
        m_nCompileStep = 0;
    }
    DropToolProcess(slot);
}

void CQJqEditorMainWindow::DropToolProcess(ToolSlot slot)
{
    delete m_ToolProcesses[slot];  // ends a tool that still runs
    m_ToolProcesses[slot] = nullptr;
}

bool CQJqEditorMainWindow::IsCompileRunning() const
{
    return m_ToolProcesses[TOOL_SLOT_GEOMETRY] || m_ToolProcesses[TOOL_SLOT_VISIBILITY] ||
           m_ToolProcesses[TOOL_SLOT_LIGHTING];
}

void CQJqEditorMainWindow::RunNextToolStep(ToolSlot slot, int exitCode)
{
    // A slot outside the table has no step; the step is taken out of the
    // table before the call, which the optimiser can follow.
    const int index = int(slot);
    if (index < 0 || index >= TOOL_SLOT_COUNT)
        return;
    const NextToolStep next = kNextToolSteps[index];
    (this->*next)(exitCode);
}

bool CCellwright::PollToolProcesses()
{
    CQJqEditorMainWindow* window = GetMainWindow();
    if (!window)
        return false;
    // A step may start the next slot's tool, which this pass then polls too.
    for (int slot = 0; slot < TOOL_SLOT_COUNT; ++slot)
    {
        CToolProcess* run = window->GetToolProcess(ToolSlot(slot));
        if (run && run->Update() == TOOL_PROCESS_NONE)
            window->RunNextToolStep(ToolSlot(slot), run->m_nExitCode);
    }
    // A tool that ends here is released now and moves on in the next frame.
    for (int slot = 0; slot < TOOL_SLOT_COUNT; ++slot)
    {
        CToolProcess* run = window->GetToolProcess(ToolSlot(slot));
        if (run && run->Update() == TOOL_PROCESS_RUNNING)
            return true;
    }
    return false;
}
