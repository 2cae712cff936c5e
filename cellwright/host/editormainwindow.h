// The editor's document window. Its per-frame tick keeps the editor clock
// (g_flEditorTime), and it holds the open chamber's PuzzleInfo.
#pragma once

#include "cellwright/core/hostservices.h"
#include "cellwright/core/linkseam.h"

class QEvent;

class CQJqEditorMainWindow
{
public:
    // The close request of the entry object: settles unsaved changes and
    // saves the settings.
    void closeEvent(QEvent* event) CW_LINK_SEAM;
    // Flags the document as changed and refreshes the window title.
    void MarkModified() CW_LINK_SEAM;
    PuzzleInfo& GetPuzzleInfo() CW_LINK_SEAM;
    // Composes the title bar from the puzzle title and the modified mark.
    void UpdateWindowTitle() CW_LINK_SEAM;
};

// The one main window, or null before the plug-in has created it.
CQJqEditorMainWindow* GetEditorMainWindow() CW_LINK_SEAM;

// The "cellwright_play_sounds" switch: whether editor sounds are heard.
bool CellwrightPlaySoundsEnabled(CQJqEditorMainWindow* window) CW_LINK_SEAM;

// The override-cursor stack shared by the window and long file operations:
// each push shows its kind until the matching pop.
void PushOverrideCursor(int kind) CW_LINK_SEAM;
// Drops the top entry and shows the one below; the bottom entry stays.
void PopBusyCursor() CW_LINK_SEAM;
