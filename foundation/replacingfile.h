// Writing a file so that a failed or cut-short write never costs the old one:
// the new content goes to a temporary file beside it, which takes the old
// file's place only once every byte of it was stored.
#pragma once

#include "foundation/pathtools.h"
#include "host/filesystem.h"

class CReplacingFileWriter
{
public:
    // Opens the temporary file in the folder path resolves to on pathId
    // (the folder of the existing file, when there is one).
    CReplacingFileWriter(IHostFileSystem* fileSystem, const char* path, const char* pathId);
    // An uncommitted write is abandoned: the temporary file is removed.
    ~CReplacingFileWriter();
    CReplacingFileWriter(const CReplacingFileWriter&) = delete;
    CReplacingFileWriter& operator=(const CReplacingFileWriter&) = delete;

    bool IsOpen() const { return m_File != FILESYSTEM_INVALID_HANDLE; }
    FileHandle_t Handle() const { return m_File; }

    // With everything written, flushes (to the disk), closes and puts the new
    // file in place; otherwise, or when any of that fails, removes the
    // temporary file and leaves the old one untouched. True when the file
    // holds the new content. An existing file reached through symbolic links
    // is replaced where it lies, the links kept.
    bool Commit(bool everythingWritten);

private:
    void Abandon();

    IHostFileSystem* m_pFileSystem;
    const char* m_pPathId;
    FileHandle_t m_File = FILESYSTEM_INVALID_HANDLE;
    char m_Target[kLongPathBufferSize];
    char m_Temporary[kLongPathBufferSize];
};
