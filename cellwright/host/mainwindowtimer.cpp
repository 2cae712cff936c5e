// The main window outside its document commands: the editor clock's tick,
// the settings, the busy-cursor stack and the host console switches. The
// autosave files have their own file (autosavefiles.cpp).
#include <algorithm>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convarref.h"
#include "foundation/pathtools.h"
#include "foundation/profilescope.h"
#include "foundation/strtools.h"
#include "keel/dbg.h"
#include "keel/platform.h"

bool g_bUIAnimations = true;

namespace {

// A frame longer than this (the editor was hidden, or the host stalled) moves
// the animations on by this much only.
constexpr double kMaxFrameDelta = 0.1;
constexpr int kNormalCursor = 0;

// Trims one trailing separator and turns the others into '/'.
void TidySeparators(char* path)
{
    V_TrimTrailingSeparator(path);
    V_SetSeparators(path, '/');
}

// The working directory as an absolute path with a trailing '/'; empty, with
// a warning, when it cannot be read.
CUtlText WorkingFolder()
{
    char current[kLongPathBufferSize];
    if (!V_CurrentDirectory(current, kLongPathBufferSize))
    {
        Warning("[QUINDLE2 CELLWRIGHT] The working directory could not be read; the tools folder is empty\n");
        return CUtlText("");
    }
    TidySeparators(current);
    char absolute[kLongPathBufferSize];
    if (!V_MakeAbsolutePath(absolute, kLongPathBufferSize, current, nullptr))
        V_CopyBounded(absolute, current, kLongPathBufferSize);
    TidySeparators(absolute);
    CUtlText folder(absolute);
    folder.AppendChar('/');
    return folder;
}

void ShowCursorShape(int shape)
{
    if (IEditorHostServices* host = GetEditorHostServices())
        host->SetCursorShape(shape);
}

bool ConsoleSwitch(ConVarRef& variable) { return variable.GetInt() != 0; }

}  // namespace

void CQJqEditorMainWindow::UpdateMainTimer()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorMainWindow::UpdateMainTimer");
    m_flPreviousFrameTime = m_flCurrentFrameTime;
    m_flCurrentFrameTime = Plat_FloatTime();
    const double delta = std::min(m_flCurrentFrameTime - m_flPreviousFrameTime, kMaxFrameDelta);
    g_flEditorFrameDelta = delta;
    g_flEditorTime += delta;
    // The frame's time budget starts with the tick, not with the first slice
    // of work that asks for it: the item grid rebuilt after an open or an
    // edit then leaves that much less time to the wall graph and the routes.
    IsWithinFrameTimeBudget();
    g_EditorItemFactory.Update();
    g_VoxelTestChamber.Update();
    if (g_pActionManager)
        g_pActionManager->FlushIfRequested();
    m_pViewport->UpdateFrame();
}

void CQJqEditorMainWindow::ResetFrameTimes() { m_flCurrentFrameTime = m_flPreviousFrameTime = Plat_FloatTime(); }

void CQJqEditorMainWindow::LoadSettings()
{
    m_MapSourcePath = "";
    m_SettingsText = "";
    m_nAutosaveInterval = 60;
    m_bRestoreAutosave = true;
    m_bAutosavePresent = true;
    const bool defaultOptions[5] = {true, false, false, false, false};
    std::copy(defaultOptions, defaultOptions + 5, m_Options);
    g_bUIAnimations = true;
    g_ToolsDir = WorkingFolder();
    g_GameDir = g_ToolsDir;
    g_GameDir.AppendCString("quindle2/");
    m_MapSourcePath = g_ToolsDir;
    m_MapSourcePath.AppendCString("sdk_content\\maps\\preview.kmx");
}

void CQJqEditorMainWindow::SetAutosaveInterval(int seconds)
{
    m_nAutosaveInterval = seconds;
    SaveSettings();
}


namespace {

// A function-local static: it exists from the first push or pop whatever the
// order of the static initialisers, and is freed when the plug-in unloads.
CUtlDynArray<int>& MutableBusyCursorStack()
{
    static CUtlDynArray<int> g_BusyCursorStack;
    return g_BusyCursorStack;
}

}  // namespace

const CUtlDynArray<int>& BusyCursorStack() { return MutableBusyCursorStack(); }

void PushBusyCursor(int shape)
{
    CUtlDynArray<int>& stack = MutableBusyCursorStack();
    if (stack.IsEmpty())
        stack.AddToTail(kNormalCursor);
    stack.AddToTail(shape);
    ShowCursorShape(shape);
}

void PopBusyCursor()
{
    CUtlDynArray<int>& stack = MutableBusyCursorStack();
    if (stack.IsEmpty())
        stack.AddToTail(kNormalCursor);
    if (stack.Count() > 1)
        stack.Remove(stack.Count() - 1);
    ShowCursorShape(stack.Tail());
}

bool CellwrightPlaySoundsEnabled()
{
    static ConVarRef variable("cellwright_play_sounds");
    return ConsoleSwitch(variable);
}

bool CellwrightShowBudgetNumbers()
{
    static ConVarRef variable("cellwright_show_budget_numbers");
    return ConsoleSwitch(variable);
}

bool CellwrightBudgetBarEnabled()
{
    static ConVarRef variable("cellwright_enable_budget_bar");
    return ConsoleSwitch(variable);
}
