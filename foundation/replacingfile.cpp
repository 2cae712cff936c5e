#include "foundation/replacingfile.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

const char kTemporarySuffix[] = ".tmp";

// An existing file reached through symbolic links is replaced where it lies:
// renaming over the link would turn the link into a copy and leave the file
// it names stale. False when the file's own path does not fit the buffer.
bool FollowLinks(char* path, int size)
{
    // Only a link as the last component changes where the file lies: linked
    // folders before it lead the temporary file and the rename to the same
    // folder as the file. One lstat spares resolving every component.
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISLNK(info.st_mode))
        return true;
    char target[PATH_MAX];
    // A path the system cannot resolve is not a local file: used as given.
    if (!realpath(path, target))
        return true;
    return snprintf(path, size_t(size), "%s", target) < size;
}

}  // namespace

CReplacingFileWriter::CReplacingFileWriter(IHostFileSystem* fileSystem, const char* path, const char* pathId,
                                           LinkAtName linkAtName)
    : m_pFileSystem(fileSystem), m_pPathId(pathId)
{
    m_Target[0] = '\0';
    m_Temporary[0] = '\0';
    if (!fileSystem || !path)
        return;
    // An existing file may sit on a later search path than the one a new
    // file would go to; the replacement must land beside it, where it is read.
    if (fileSystem->FileExists(path, pathId) &&
        fileSystem->RelativePathToFullPath(path, pathId, m_Target, kLongPathBufferSize))
    {
        m_pPathId = nullptr;
        // Not followed, a link is renamed over like any file: the rename
        // replaces the link, never what it leads to.
        if (linkAtName == LinkAtName::Follow && !FollowLinks(m_Target, kLongPathBufferSize))
            return;
    }
    else if (snprintf(m_Target, kLongPathBufferSize, "%s", path) >= kLongPathBufferSize)
    {
        return;
    }
    if (snprintf(m_Temporary, kLongPathBufferSize, "%s%s", m_Target, kTemporarySuffix) >= kLongPathBufferSize)
        return;
    m_File = fileSystem->Open(m_Temporary, "wb", m_pPathId);
}

CReplacingFileWriter::~CReplacingFileWriter()
{
    if (IsOpen())
        Abandon();
}

void CReplacingFileWriter::Abandon()
{
    m_pFileSystem->Close(m_File);
    m_File = FILESYSTEM_INVALID_HANDLE;
    m_pFileSystem->RemoveFile(m_Temporary, m_pPathId);
}

bool CReplacingFileWriter::Commit(bool everythingWritten)
{
    if (!IsOpen())
        return false;
    // The new file must be on the disk before it takes the old one's name: a
    // crash after the rename must not leave a name with nothing behind it.
    if (!everythingWritten || !m_pFileSystem->Flush(m_File))
    {
        Abandon();
        return false;
    }
    const bool closed = m_pFileSystem->Close(m_File);
    m_File = FILESYSTEM_INVALID_HANDLE;
    if (closed && m_pFileSystem->RenameFile(m_Temporary, m_Target, m_pPathId))
        return true;
    m_pFileSystem->RemoveFile(m_Temporary, m_pPathId);
    return false;
}
