#include "foundation/wholefile.h"

#include <stdint.h>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/hostinterfaces.h"

bool ReadWholeFile(const char* path, CUtlBuffer& buffer)
{
    IHostFileSystem* files = g_pHostFiles;
    FileHandle_t file = files && path ? files->Open(path, "rb", nullptr) : FILESYSTEM_INVALID_HANDLE;
    if (!file)
        return false;
    const unsigned size = files->Size(file);
    bool complete = size <= unsigned(INT32_MAX - 1);
    if (complete)
    {
        buffer.ReserveBytes(int(size));
        char chunk[4096];
        for (unsigned remaining = size; remaining > 0 && complete;)
        {
            const int want = remaining < sizeof(chunk) ? int(remaining) : int(sizeof(chunk));
            const int got = files->Read(chunk, want, file);
            complete = got == want;
            if (got > 0)
            {
                buffer.WriteBytes(chunk, got);
                remaining -= unsigned(got);
            }
        }
    }
    files->Close(file);
    return complete && buffer.IsValid();
}

bool WriteWholeFile(const char* path, const void* data, int size)
{
    if (!g_pHostFiles || !path || (!data && size > 0) || size < 0)
        return false;
    CReplacingFileWriter file(g_pHostFiles, path, nullptr);
    if (!file.IsOpen())
        return false;
    const bool written = size == 0 || g_pHostFiles->Write(data, size, file.Handle()) == size;
    return file.Commit(written);
}
