// Which file a path names, told by the file itself rather than by the
// path's spelling: '/' or '\\', relative to the game folder or full, "."
// and "..", and links all lead to the same answer.
#pragma once

#include "foundation/utltext.h"
#include "host/filesystem.h"

// The path's status as the host resolves it; one trailing separator is
// ignored.
HostFileStatus FileStatusOf(const CUtlText& path);

// The path leads to a regular file, through links or not. Only such a file
// is opened to be read: a FIFO or a device could keep the editor waiting.
bool IsRegularFile(const CUtlText& path);

// Both paths name one file: the same file on the disk when either is
// there, otherwise the same name in the same folder.
bool NameSameFile(const CUtlText& a, const CUtlText& b);

// The path names an entry directly in the folder, the folder told by
// identity too.
bool LiesDirectlyIn(const CUtlText& path, const CUtlText& folder);
