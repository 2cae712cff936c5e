/*
 * Puts chamber folder paths together, the absolute form by setting the game folder before the
 * relative one.
 */
#include "cellwright/host/puzzlesfolder.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/host/editormainwindow.h"

CUtlText RelativePuzzlesFolderOf(const CUtlText& folder) { return g_PuzzlesFolder.Concat(folder); }

CUtlText PuzzlesFolderOf(const CUtlText& folder) { return g_GameDir.Concat(RelativePuzzlesFolderOf(folder)); }
