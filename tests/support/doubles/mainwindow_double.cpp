// Double of the main window: the editor clock, which tests set directly, and
// the one window, which tests may take away.
#include "cellwright/host/editormainwindow.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

double g_flEditorTime = 0.0;
double g_flEditorFrameDelta = 0.0;

namespace {

CQJqEditorMainWindow g_MainWindow;
bool g_MainWindowExists = true;
int g_nModifiedCount = 0;

}  // namespace

CQJqEditorMainWindow* GetEditorMainWindow() { return g_MainWindowExists ? &g_MainWindow : nullptr; }

void CQJqEditorMainWindow::MarkModified() { ++g_nModifiedCount; }

namespace editorworld {

void SetMainWindowExists(bool exists) { g_MainWindowExists = exists; }

int MainWindowModifiedCount() { return g_nModifiedCount; }

}  // namespace editorworld

namespace editorworld_detail {

void ResetMainWindow()
{
    g_MainWindowExists = true;
    g_nModifiedCount = 0;
}

}  // namespace editorworld_detail
