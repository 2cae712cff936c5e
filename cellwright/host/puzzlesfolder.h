// The game's puzzles folder and the chamber folders below it, the one place
// their paths are spelled: "puzzles\" and the folder, below the game folder
// or relative to it as the editor names its chamber files.
#pragma once

#include "foundation/utltext.h"

// "puzzles\" + folder, relative to the game folder; the folder is empty or
// ends in its separator.
CUtlText RelativePuzzlesFolderOf(const CUtlText& folder);
// The same below the game folder g_GameDir; not made when missing.
CUtlText PuzzlesFolderOf(const CUtlText& folder);
