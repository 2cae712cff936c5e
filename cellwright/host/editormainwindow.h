// The editor's document window and the editor clock its per-frame tick keeps.
#pragma once

#include "cellwright/core/linkseam.h"

class QEvent;

// Seconds of editor time: the sum of the frame steps of the main window's
// tick, each at most 0.1 s; 0 at load.
extern double g_flEditorTime CW_LINK_SEAM;
// Seconds the last tick stepped the editor clock by, at most 0.1.
extern double g_flEditorFrameDelta CW_LINK_SEAM;

class CQJqEditorMainWindow
{
public:
    // The close request of the entry object: settles unsaved changes and
    // saves the settings.
    void closeEvent(QEvent* event) CW_LINK_SEAM;
    // Flags the document as changed and refreshes the window title.
    void MarkModified() CW_LINK_SEAM;
};

// The one main window, or null before the plug-in has created it.
CQJqEditorMainWindow* GetEditorMainWindow() CW_LINK_SEAM;
