// Paths as the host's file system resolves them, split into their parts.
#pragma once

#include "cellwright/core/hostservices.h"
#include "cellwright/ui/chamberfilelist.h"
#include "foundation/utltext.h"

// The path made full under the "GAME" search path (an absolute path stays
// itself; one the host cannot place is taken as given) and split into its
// folder, base name, extension and file name.
FoundFileInfo_t ResolveGamePath(const CUtlText& path);
// Where the thumbnail of the chamber file at savePath goes: beside it, named
// after it, with ".jpg". A chamber in the record's folder below the game's
// puzzles folder has it spelled from the game folder; a chamber elsewhere
// (one saved in the start-up folder and opened again, once the record names
// the host's chamber folder) beside the file the host finds at savePath.
CUtlText ChamberThumbnailPath(const CUtlText& savePath, const CUtlText& folder);

// Where a screenshot of the chamber the record describes goes: its thumbnail
// when it is named after a chamber that has a file, else the folder's
// "untitled.jpg".
CUtlText ScreenshotPathOf(const PuzzleInfo& info, bool nameAfterChamber);
