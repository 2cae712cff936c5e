// Doubles of the compile chain's steps that follow a finished tool: each
// records its call, finishes its slot's run as the real step does first, and
// hands over to the test's follow-up.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/host/editormainwindow.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

std::vector<editorworld::ToolStepCall> g_ToolStepCalls;
std::function<void(const std::string& step)> g_ToolStepFollowUp;

void RunStep(CQJqEditorMainWindow& window, const char* step, ToolSlot slot, const char* toolName, int exitCode)
{
    g_ToolStepCalls.push_back({step, exitCode});
    window.FinishToolProcess(slot, toolName, exitCode);
    if (g_ToolStepFollowUp)
        g_ToolStepFollowUp(step);
}

}  // namespace

void CQJqEditorMainWindow::CompileMapVis(int exitCode)
{
    RunStep(*this, "CompileMapVis", TOOL_SLOT_GEOMETRY, "BRUSHCOMP", exitCode);
}

void CQJqEditorMainWindow::CompileMapLight(int exitCode)
{
    RunStep(*this, "CompileMapLight", TOOL_SLOT_VISIBILITY, "SIGHTCOMP", exitCode);
}

void CQJqEditorMainWindow::CopyToGameMaps(int exitCode)
{
    RunStep(*this, "CopyToGameMaps", TOOL_SLOT_LIGHTING, "LIGHTCOMP", exitCode);
}

void CQJqEditorMainWindow::PublishToNimbrelFinished(int exitCode)
{
    RunStep(*this, "PublishToNimbrelFinished", TOOL_SLOT_PUBLISHING, "PublishToNimbrel", exitCode);
}

namespace editorworld {

const std::vector<ToolStepCall>& ToolStepCalls() { return g_ToolStepCalls; }

void SetToolStepFollowUp(std::function<void(const std::string& step)> followUp)
{
    g_ToolStepFollowUp = std::move(followUp);
}

}  // namespace editorworld

namespace editorworld_detail {

void ResetToolSteps()
{
    g_ToolStepCalls.clear();
    g_ToolStepFollowUp = nullptr;
}

}  // namespace editorworld_detail
