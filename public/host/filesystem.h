// The game's file system as the plug-in sees it.
#pragma once

#include <stdint.h>

typedef void* FileHandle_t;
#define FILESYSTEM_INVALID_HANDLE (static_cast<FileHandle_t>(nullptr))

// A running listing of FindFirst and FindNext.
typedef int FileFindHandle_t;
constexpr FileFindHandle_t FILESYSTEM_INVALID_FIND_HANDLE = -1;

class CUtlBuffer;

// What a name stands for on the disk, told without opening it: opening a
// FIFO or a device to read it can keep the reader waiting for ever.
struct HostFileStatus
{
    enum Kind { Missing, Regular, Directory, Link, Other };
    // The name itself: Link when it is a symbolic link.
    Kind kind = Missing;
    // What the name leads to through its links; Missing for a broken link.
    Kind target = Missing;
    // The file the name leads to, the same for every name of one file;
    // meaningful while target is not Missing.
    uint64_t device = 0;
    uint64_t node = 0;
    // When that file last changed, in nanoseconds since 1970, as finely as
    // the disk keeps it: the host's GetFileTime gives whole seconds only,
    // which cannot tell two writes of one second apart.
    int64_t modifiedNanoseconds = 0;
    // The name's own entry: for a link the link itself, which a link put in
    // its place later is not; meaningful while kind is not Missing.
    uint64_t nameDevice = 0;
    uint64_t nameNode = 0;
};

class IHostFileSystem
{
public:
    virtual ~IHostFileSystem() = default;

    // Mode "rb", "wb" (or any fopen mode); pathId selects the search path
    // ("GAME", "MOD", ...), null for a plain path relative to the game folder.
    virtual FileHandle_t Open(const char* fileName, const char* options, const char* pathId = nullptr) = 0;
    // False when what was still buffered could not be stored: a write is
    // known to be complete only once its file closed well.
    virtual bool Close(FileHandle_t file) = 0;
    virtual int Read(void* output, int size, FileHandle_t file) = 0;
    virtual int Write(const void* input, int size, FileHandle_t file) = 0;
    virtual unsigned Size(FileHandle_t file) = 0;
    // Seeks from the start; false when it could not.
    virtual bool Seek(FileHandle_t file, int64_t position) = 0;
    virtual int64_t Tell(FileHandle_t file) = 0;

    // Read buffers aligned to the file's preferred I/O alignment.
    virtual bool GetOptimalIOConstraints(FileHandle_t file, unsigned* offsetAlign, unsigned* sizeAlign,
                                         unsigned* bufferAlign) = 0;
    virtual void* AllocOptimalReadBuffer(FileHandle_t file, unsigned size, unsigned offset) = 0;
    virtual void FreeOptimalReadBuffer(void* buffer) = 0;

    // Extended open with a two-letter mode ("rb", "wb", "ab") and option flags.
    virtual FileHandle_t OpenEx(const char* fileName, const char* options, unsigned flags, const char* pathId) = 0;

    virtual bool FileExists(const char* fileName, const char* pathId = nullptr) = 0;
    // Seconds since 1970 of the file's last change; 0 when it does not exist.
    virtual long GetFileTime(const char* fileName, const char* pathId = nullptr) = 0;
    // The full path a relative name resolves to on the search path; false when absent.
    virtual bool RelativePathToFullPath(const char* fileName, const char* pathId, char* fullPath, int size) = 0;

    // Pushes what was written to an open file out to the disk and waits
    // until the disk holds it; false when some of it could not be stored (a
    // full disk often shows only here).
    virtual bool Flush(FileHandle_t file) = 0;
    // Gives an existing file a new name on the same search path, replacing a
    // file of that name in one step: readers see the old file or the new one,
    // never a mix. False when it could not.
    virtual bool RenameFile(const char* oldName, const char* newName, const char* pathId = nullptr) = 0;
    // Deletes a file; false when there was none or it could not be deleted.
    virtual bool RemoveFile(const char* fileName, const char* pathId = nullptr) = 0;
    // Makes the folder and every missing folder above it.
    virtual void CreateDirHierarchy(const char* path, const char* pathId = nullptr) = 0;

    // Lists the file names (without their folder) that match the last part
    // of a wild-card path such as "puzzles/mine/*.jqc", over every search
    // path: the first name, or null when none matches, and the listing's
    // handle for FindNext. A name stays valid until the next call on its
    // handle.
    virtual const char* FindFirst(const char* wildCard, FileFindHandle_t* handle) = 0;
    // The listing's next name; null once it is exhausted, which also ends
    // the listing.
    virtual const char* FindNext(FileFindHandle_t handle) = 0;
};

// The status of a name, asked of the system for the full path the file
// system resolves it to (RelativePathToFullPath), so that no call of the
// game's interface is needed beyond those it has; Missing when the file
// system gives no full path for the name.
HostFileStatus GetHostFileStatus(IHostFileSystem* files, const char* fileName, const char* pathId = nullptr);
