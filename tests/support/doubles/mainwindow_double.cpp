// Double of the main window: the editor clock, which tests set directly, and
// the one window, which tests may take away.
#include "cellwright/host/editormainwindow.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

#include <vector>

namespace {

CQJqEditorMainWindow g_MainWindow;
bool g_MainWindowExists = true;
int g_nModifiedCount = 0;
PuzzleInfo g_PuzzleInfo;
int g_nTitleUpdates = 0;
std::vector<int> g_CursorStack;
bool g_bPlaySounds = true;

}  // namespace

CQJqEditorMainWindow* GetEditorMainWindow() { return g_MainWindowExists ? &g_MainWindow : nullptr; }

bool CellwrightPlaySoundsEnabled(CQJqEditorMainWindow*) { return g_bPlaySounds; }

void CQJqEditorMainWindow::MarkModified() { ++g_nModifiedCount; }

PuzzleInfo& CQJqEditorMainWindow::GetPuzzleInfo() { return g_PuzzleInfo; }

void CQJqEditorMainWindow::UpdateWindowTitle() { ++g_nTitleUpdates; }

void PushOverrideCursor(int kind)
{
    if (g_CursorStack.empty())
        g_CursorStack.push_back(0);
    g_CursorStack.push_back(kind);
}

void PopBusyCursor()
{
    if (g_CursorStack.size() > 1)
        g_CursorStack.pop_back();
}

namespace editorworld {

void SetMainWindowExists(bool exists) { g_MainWindowExists = exists; }

void SetPlaySoundsEnabled(bool enabled) { g_bPlaySounds = enabled; }

int MainWindowModifiedCount() { return g_nModifiedCount; }

int WindowTitleUpdateCount() { return g_nTitleUpdates; }

const std::vector<int>& CursorStack() { return g_CursorStack; }

}  // namespace editorworld

namespace editorworld_detail {

void ResetMainWindow()
{
    g_MainWindowExists = true;
    g_bPlaySounds = true;
    g_nModifiedCount = 0;
    // The texts release their memory, so tests see balanced allocations.
    g_PuzzleInfo.title.Purge();
    g_PuzzleInfo.description.Purge();
    g_PuzzleInfo.createdTime = g_PuzzleInfo.modifiedTime = g_PuzzleInfo.fileID = 0;
    g_PuzzleInfo.coop = 0;
    g_nTitleUpdates = 0;
    g_CursorStack.clear();
}

}  // namespace editorworld_detail
