// Writing a file so that a failed or cut-short write never costs the old one:
// the new content goes to a temporary file beside it, which takes the old
// file's place only once every byte of it was stored.
#pragma once

#include "foundation/pathtools.h"
#include "host/filesystem.h"

// What replacing a file does with a symbolic link that stands at its name.
enum class LinkAtName
{
    // The file the link leads to is replaced where it lies; the link stays.
    Follow,
    // The link itself gives way to the new file; what it led to is left
    // alone. For a link the writer did not find there before: it may lead
    // anywhere.
    Replace,
};

class CReplacingFileWriter
{
public:
    // Opens the temporary file in the folder path resolves to on pathId
    // (the folder of the existing file, when there is one; with Follow, the
    // folder of the file a link at path leads to).
    CReplacingFileWriter(IHostFileSystem* fileSystem, const char* path, const char* pathId,
                         LinkAtName linkAtName = LinkAtName::Follow);
    // An uncommitted write is abandoned: the temporary file is removed.
    ~CReplacingFileWriter();
    CReplacingFileWriter(const CReplacingFileWriter&) = delete;
    CReplacingFileWriter& operator=(const CReplacingFileWriter&) = delete;

    bool IsOpen() const { return m_File != FILESYSTEM_INVALID_HANDLE; }
    FileHandle_t Handle() const { return m_File; }

    // With everything written, flushes (to the disk), closes and puts the new
    // file in place; otherwise, or when any of that fails, removes the
    // temporary file and leaves the old one untouched. True when the file
    // holds the new content. A file reached through linked folders is
    // replaced where it lies; a link at the name itself as linkAtName says.
    bool Commit(bool everythingWritten);

private:
    void Abandon();

    IHostFileSystem* m_pFileSystem;
    const char* m_pPathId;
    FileHandle_t m_File = FILESYSTEM_INVALID_HANDLE;
    char m_Target[kLongPathBufferSize];
    char m_Temporary[kLongPathBufferSize];
};
