// Reading and writing a whole file through the host file system, which has no call for it.
#pragma once

class CUtlBuffer;

// Appends the whole file (no path id) to the buffer; false for a null path
// or a file that cannot be opened or read to its end.
bool ReadWholeFile(const char* path, CUtlBuffer& buffer);

// Writes size bytes as the whole file (no path id, mode "wb"); false for a
// null path or data, or a file that cannot be opened or takes fewer bytes.
bool WriteWholeFile(const char* path, const void* data, int size);
