// The chamber files of a folder, as the File menu and the main window list
// them through the host's file system.
#pragma once

#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

// One file found by ListChamberFiles.
struct FoundFileInfo_t
{
    FoundFileInfo_t() = default;
    FoundFileInfo_t(const FoundFileInfo_t&) = default;
    FoundFileInfo_t& operator=(const FoundFileInfo_t&) = default;
    ~FoundFileInfo_t();

    CUtlText directory;  // of the full path, without a trailing separator
    CUtlText baseName;   // without folder and extension
    CUtlText extension;  // after the last "."
    CUtlText fileName;   // base name and extension
    CUtlText fullPath;
};

// Empties out, then appends every file the host's file system finds for the
// directory followed by each pattern in turn ("/*.jqc"), with its full path
// on the "GAME" search path.
void ListChamberFiles(CUtlDynArray<FoundFileInfo_t>& out, const CUtlText& directory,
                      const CUtlDynArray<CUtlText>& patterns);
