// Reading a whole file through the host file system, which has no call for it.
#pragma once

class CUtlBuffer;

// Appends the whole file (no path id) to the buffer; false for a null path
// or a file that cannot be opened or read to its end.
bool ReadWholeFile(const char* path, CUtlBuffer& buffer);
