#include "foundation/wholefile.h"

#include <stdint.h>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/hostinterfaces.h"

namespace {

// The rest of the file in pieces through a staging block, for a buffer whose
// memory cannot take the whole file at its put position.
bool ReadInChunks(IHostFileSystem* files, FileHandle_t file, unsigned size, CUtlBuffer& buffer)
{
    char chunk[4096];
    for (unsigned remaining = size; remaining > 0;)
    {
        const int want = remaining < sizeof(chunk) ? int(remaining) : int(sizeof(chunk));
        const int got = files->Read(chunk, want, file);
        if (got > 0)
        {
            buffer.WriteBytes(chunk, got);
            remaining -= unsigned(got);
        }
        if (got != want)
            return false;
    }
    return true;
}

// The whole file with one read straight into the buffer's memory; the bytes
// of a short read are kept, as the chunked read keeps them.
bool ReadInOneCall(IHostFileSystem* files, FileHandle_t file, unsigned size, CUtlBuffer& buffer)
{
    char* put = static_cast<char*>(buffer.Base()) + buffer.TellPut();
    const int got = files->Read(put, int(size), file);
    if (got > 0)
        buffer.MoveWritePosition(CUtlBuffer::SEEK_CURRENT, got);
    return got == int(size);
}

// Only a regular file is opened to be read, through links or not: opening a
// FIFO or a device can keep the reader waiting for ever.
bool IsRegularFile(IHostFileSystem* files, const char* path)
{
    return GetHostFileStatus(files, path).target == HostFileStatus::Regular;
}

}  // namespace

bool ReadWholeFile(const char* path, CUtlBuffer& buffer)
{
    IHostFileSystem* files = g_pHostFiles;
    FileHandle_t file =
        files && path && IsRegularFile(files, path) ? files->Open(path, "rb", nullptr) : FILESYSTEM_INVALID_HANDLE;
    if (!file)
        return false;
    const unsigned size = files->Size(file);
    bool complete = size <= unsigned(INT32_MAX - 1);
    if (complete)
    {
        buffer.ReserveBytes(int(size));
        // The buffer's own memory, growing in place and with room for the
        // whole file, is filled directly.
        const bool direct = size > 0 && buffer.GrowsInMemory() && !buffer.IsExternallyAllocated() &&
                            buffer.TellPut() <= INT32_MAX - 1 - int(size) && buffer.CanWrite(int(size));
        complete = direct ? ReadInOneCall(files, file, size, buffer) : ReadInChunks(files, file, size, buffer);
    }
    files->Close(file);
    return complete && buffer.IsValid();
}

bool WriteWholeFile(const char* path, const void* data, int size, LinkAtName linkAtName)
{
    if (!g_pHostFiles || !path || (!data && size > 0) || size < 0)
        return false;
    CReplacingFileWriter file(g_pHostFiles, path, nullptr, linkAtName);
    if (!file.IsOpen())
        return false;
    const bool written = size == 0 || g_pHostFiles->Write(data, size, file.Handle()) == size;
    return file.Commit(written);
}
