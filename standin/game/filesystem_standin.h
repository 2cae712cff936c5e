// Headless file system: real directories searched in order per path id.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/filesystem.h"

namespace standin {

class FileSystem final : public IHostFileSystem
{
public:
    // Appends a directory to the search list of a path id ("GAME", "MOD", "LOCAL", ...).
    void AddSearchPath(const std::string& directory, const std::string& pathId);
    void ClearSearchPaths();

    // The path a name resolves to: the first search path of the id where it
    // exists; for writing, the first search path of the id. Back-slashes are
    // separators. Empty when nothing matches.
    std::string Resolve(const char* fileName, const char* pathId, bool forWriting) const;

    FileHandle_t Open(const char* fileName, const char* options, const char* pathId) override;
    bool Close(FileHandle_t file) override;
    int Read(void* output, int size, FileHandle_t file) override;
    int Write(const void* input, int size, FileHandle_t file) override;
    unsigned Size(FileHandle_t file) override;
    bool Seek(FileHandle_t file, int64_t position) override;
    int64_t Tell(FileHandle_t file) override;
    bool GetOptimalIOConstraints(FileHandle_t file, unsigned* offsetAlign, unsigned* sizeAlign,
                                 unsigned* bufferAlign) override;
    void* AllocOptimalReadBuffer(FileHandle_t file, unsigned size, unsigned offset) override;
    void FreeOptimalReadBuffer(void* buffer) override;
    FileHandle_t OpenEx(const char* fileName, const char* options, unsigned flags, const char* pathId) override;
    bool FileExists(const char* fileName, const char* pathId) override;
    long GetFileTime(const char* fileName, const char* pathId) override;
    bool RelativePathToFullPath(const char* fileName, const char* pathId, char* fullPath, int size) override;
    bool Flush(FileHandle_t file) override;
    bool RenameFile(const char* oldName, const char* newName, const char* pathId) override;
    bool RemoveFile(const char* fileName, const char* pathId) override;
    void CreateDirHierarchy(const char* path, const char* pathId) override;
    // Names are sorted, each once however many search paths hold it;
    // folders are not listed.
    const char* FindFirst(const char* wildCard, FileFindHandle_t* handle) override;
    const char* FindNext(FileFindHandle_t handle) override;

    // Test hooks.
    int OpenFileCount() const { return m_OpenFiles; }
    // Listings begun and not yet run to their end.
    int OpenFindCount() const { return int(m_Finds.size()); }
    // Failures of a full or broken disk, injected at each step of a write.
    // Writes fail once this many more bytes were written (negative: never).
    void FailWritesAfter(long bytes) { m_WriteBudget = bytes; }
    // While set, every Flush reports that the data could not be stored.
    void FailFlushes(bool fail) { m_FailFlushes = fail; }
    // While set, every Close reports that the data could not be stored (the
    // file is closed all the same).
    void FailCloses(bool fail) { m_FailCloses = fail; }
    // While set, every RenameFile fails and leaves both names as they were.
    void FailRenames(bool fail) { m_FailRenames = fail; }
    // While set, every RemoveFile fails and leaves the file where it is, as
    // one that another program holds open.
    void FailRemoves(bool fail) { m_FailRemoves = fail; }
    // A player without write access to the folder: opening a file below it
    // for writing, renaming to or from it, removing and making folders there
    // fail, whoever runs the process (root passes the system's own checks).
    void RefuseWritesBelow(const std::string& folder);

    // The points where a write of a whole file can fail, for tests that try
    // each in turn: its first, second, middle or last byte, its flush, its
    // close or the rename that puts it in place.
    enum class WriteFailure { FirstByte, SecondByte, Middle, LastByte, Flush, Close, Rename };
    static const std::vector<WriteFailure>& EveryWriteFailure();
    static const char* Describe(WriteFailure failure);
    // Arms one failure for writes of totalBytes bytes in all.
    void InjectWriteFailure(WriteFailure failure, long totalBytes);
    void ClearWriteFailures();

private:
    struct SearchPath
    {
        std::string directory;
        std::string pathId;
    };

    static std::string Normalise(const char* fileName);
    // The resolved path lies in or below a folder refused for writing.
    bool IsWriteRefused(const std::string& path) const;
    std::vector<const SearchPath*> PathsFor(const char* pathId) const;

    struct Listing
    {
        std::vector<std::string> names;
        size_t next = 0;
    };
    // The names in the folder of the wild card that match its last part.
    std::vector<std::string> ListMatches(const char* wildCard) const;

    std::vector<SearchPath> m_SearchPaths;
    std::map<FileFindHandle_t, Listing> m_Finds;
    FileFindHandle_t m_nNextFindHandle = 0;
    int m_OpenFiles = 0;
    long m_WriteBudget = -1;
    bool m_FailFlushes = false;
    bool m_FailCloses = false;
    bool m_FailRenames = false;
    bool m_FailRemoves = false;
    std::vector<std::string> m_ReadOnlyFolders;  // whole, normal paths without a trailing '/'
};

}  // namespace standin
