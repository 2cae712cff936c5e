// Double of the main window: the editor clock, which tests set directly, and
// the one window, which tests may take away.
#include "cellwright/host/editormainwindow.h"
#include "tests/support/editorworld.h"

double g_flEditorTime = 0.0;

namespace {

CQJqEditorMainWindow g_MainWindow;
bool g_MainWindowExists = true;

}  // namespace

CQJqEditorMainWindow* GetEditorMainWindow() { return g_MainWindowExists ? &g_MainWindow : nullptr; }

namespace editorworld {

void SetMainWindowExists(bool exists) { g_MainWindowExists = exists; }

}  // namespace editorworld
