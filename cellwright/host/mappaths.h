// Paths as the host's file system resolves them, split into their parts.
#pragma once

#include "cellwright/ui/chamberfilelist.h"
#include "foundation/utltext.h"

// The path made full under the "GAME" search path (an absolute path stays
// itself; one the host cannot place is taken as given) and split into its
// folder, base name, extension and file name.
FoundFileInfo_t ResolveGamePath(const CUtlText& path);
