// Reading and writing a whole file through the host file system, which has no call for it.
#pragma once

#include "foundation/replacingfile.h"

class CUtlBuffer;

// Appends the whole file (no path id) to the buffer; false for a null path,
// for anything but a regular file (a FIFO or a device is never opened: the
// read could wait for ever) or a file that cannot be opened or read to its
// end.
bool ReadWholeFile(const char* path, CUtlBuffer& buffer);

// Writes size bytes as the whole file (no path id). The old file is replaced
// only once every byte is stored; false, with any old file left as it was,
// for a null path or data or a file that cannot be written to its end. A
// link at the path is followed or replaced as linkAtName says.
bool WriteWholeFile(const char* path, const void* data, int size, LinkAtName linkAtName = LinkAtName::Follow);
