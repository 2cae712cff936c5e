#include "foundation/wholefile.h"

#include <stdint.h>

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
    IHostFileSystem* files = g_pHostFiles;
    if (!files || !path || (!data && size > 0) || size < 0)
        return false;
    FileHandle_t file = files->Open(path, "wb", nullptr);
    if (!file)
        return false;
    const bool complete = size == 0 || files->Write(data, size, file) == size;
    files->Close(file);
    return complete;
}
