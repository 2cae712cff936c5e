// What a name stands for on the disk, told without opening it: opening a
// FIFO or a device to read it can keep the reader waiting for ever.
#include <string.h>
#include <sys/stat.h>

#include "host/filesystem.h"

namespace {

// Room for any full path the system takes; one that fills it may have been
// cut, and a cut path would name another file.
constexpr int kFullPathSize = 4096;

HostFileStatus::Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return HostFileStatus::Regular;
    if (S_ISDIR(mode))
        return HostFileStatus::Directory;
    if (S_ISLNK(mode))
        return HostFileStatus::Link;
    return HostFileStatus::Other;
}

}  // namespace

HostFileStatus GetHostFileStatus(IHostFileSystem* files, const char* fileName, const char* pathId)
{
    HostFileStatus status;
    char path[kFullPathSize];
    if (!files || !fileName || !files->RelativePathToFullPath(fileName, pathId, path, kFullPathSize))
        return status;
    size_t length = strnlen(path, kFullPathSize);
    if (length == 0 || length >= size_t(kFullPathSize - 1))
        return status;
    // A trailing separator would make the system follow a link to a folder.
    while (length > 1 && path[length - 1] == '/')
        path[--length] = '\0';
    // The 64-bit forms: a 32-bit build's plain ones give up on large inode
    // numbers.
    struct stat64 info;
    if (lstat64(path, &info) != 0)
        return status;
    status.kind = KindOf(info.st_mode);
    status.nameDevice = uint64_t(info.st_dev);
    status.nameNode = uint64_t(info.st_ino);
    if (status.kind == HostFileStatus::Link && stat64(path, &info) != 0)
        return status;
    status.target = KindOf(info.st_mode);
    status.device = uint64_t(info.st_dev);
    status.node = uint64_t(info.st_ino);
    status.modifiedNanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    return status;
}
