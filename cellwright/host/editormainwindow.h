// The editor's document window and the editor clock its per-frame tick keeps.
#pragma once

#include <stdint.h>

#include "cellwright/core/linkseam.h"
#include "foundation/utltext.h"

class QEvent;

// Seconds of editor time: the sum of the frame steps of the main window's
// tick, each at most 0.1 s; 0 at load.
extern double g_flEditorTime CW_LINK_SEAM;
// Seconds the last tick stepped the editor clock by, at most 0.1.
extern double g_flEditorFrameDelta CW_LINK_SEAM;

// What the window knows of the open chamber besides its voxels and items:
// the texts shown to players and the chamber's identity on the online service.
struct PuzzleInfo
{
    CUtlText title;
    CUtlText description;
    uint64_t createdTime = 0;   // seconds since 1970
    uint64_t modifiedTime = 0;  // seconds since 1970; stamped on every save
    uint64_t fileID = 0;        // 0 until the chamber is published
    uint8_t coop = 0;           // non-zero: a two-player chamber
};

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

// Editor cursor kinds shown over the host's cursor.
constexpr int kBusyCursorKind = 2;

// The override-cursor stack shared by the window and long file operations:
// each push shows its kind until the matching pop.
void PushOverrideCursor(int kind) CW_LINK_SEAM;
// Drops the top entry and shows the one below; the bottom entry stays.
void PopBusyCursor() CW_LINK_SEAM;
