/*
 * Serves the host's file calls from real directories through C stdio, with a FILE pointer as the
 * handle. Calls that take a name first turn it into a path with Resolve, which walks the search
 * paths in the order they were added, so relative names need a search path first. Opening for
 * writing, renaming, removing and making folders also ask IsWriteRefused. The injected failures
 * are plain members that Write, Flush, Close, RenameFile and RemoveFile consult as they run.
 * Searches are snapshots: FindFirst stores the sorted names under a handle and FindNext steps
 * through them.
 */
#include "standin/game/filesystem_standin.h"

#include <dirent.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace standin {

void FileSystem::AddSearchPath(const std::string& directory, const std::string& pathId)
{
    // Trailing slashes go because Resolve and ListMatches add their own separator. A lone "/" is
    // kept, so the root does not become an empty string.
    std::string dir = directory;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    m_SearchPaths.push_back(SearchPath{dir, pathId});
}

void FileSystem::ClearSearchPaths()
{
    m_SearchPaths.clear();
}

std::string FileSystem::Normalise(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    for (char& c : name)
    {
        if (c == '\\')
            c = '/';
    }
    return name;
}

namespace {

// Makes paths comparable as text: absolute, with "." and ".." folded and no trailing slash, so
// "a/b/../c/" ends in "a/c". The folding is done on the text alone, so it also works for files
// that do not exist yet, and symbolic links are not followed.
std::string WholeNormalPath(const std::string& path)
{
    std::error_code failure;
    std::string whole = std::filesystem::absolute(path, failure).lexically_normal().string();
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    return whole;
}

}  // namespace

void FileSystem::RefuseWritesBelow(const std::string& folder)
{
    m_ReadOnlyFolders.push_back(WholeNormalPath(folder));
}

bool FileSystem::IsWriteRefused(const std::string& path) const
{
    if (m_ReadOnlyFolders.empty() || path.empty())
        return false;
    const std::string whole = WholeNormalPath(path);
    for (const std::string& folder : m_ReadOnlyFolders)
    {
        // "locked" holds "locked/a" but not "lockedout".
        const bool startsSo = whole.compare(0, folder.size(), folder) == 0;
        if (startsSo && (whole.size() == folder.size() || whole[folder.size()] == '/'))
            return true;
    }
    return false;
}

// A null or empty id selects every search path; otherwise ids match without regard to case. The
// pointers refer into m_SearchPaths and hold only until that list changes.
std::vector<const FileSystem::SearchPath*> FileSystem::PathsFor(const char* pathId) const
{
    std::vector<const SearchPath*> paths;
    for (const SearchPath& path : m_SearchPaths)
    {
        if (!pathId || !*pathId || strcasecmp(path.pathId.c_str(), pathId) == 0)
            paths.push_back(&path);
    }
    return paths;
}

std::string FileSystem::Resolve(const char* fileName, const char* pathId, bool forWriting) const
{
    std::string name = Normalise(fileName);
    if (name.empty())
        return std::string();
    // An absolute name skips the search paths and is returned even if nothing is there, so callers
    // still have to test for existence.
    if (name[0] == '/')
        return name;
    std::vector<const SearchPath*> paths = PathsFor(pathId);
    // An existing file wins for writing too: with folders A and B searched in that order and the
    // name present only in B, a write goes to B. Only a name found nowhere falls to the first
    // folder.
    for (const SearchPath* path : paths)
    {
        std::string candidate = path->directory + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0)
            return candidate;
    }
    if (forWriting && !paths.empty())
        return paths.front()->directory + "/" + name;
    return std::string();
}

FileHandle_t FileSystem::Open(const char* fileName, const char* options, const char* pathId)
{
    // A '+' counts as writing because "r+" can change the file as well.
    bool writing = options && (strchr(options, 'w') || strchr(options, 'a') || strchr(options, '+'));
    std::string path = Resolve(fileName, pathId, writing);
    if (path.empty() || (writing && IsWriteRefused(path)))
        return FILESYSTEM_INVALID_HANDLE;
    FILE* file = fopen(path.c_str(), options ? options : "rb");
    if (file)
        ++m_OpenFiles;
    return file;
}

bool FileSystem::Close(FileHandle_t file)
{
    if (!file)
        return false;
    // The stream is gone after fclose even when it reports an error, so the count drops either
    // way. An injected failure changes only the result.
    const bool closed = fclose(static_cast<FILE*>(file)) == 0;
    --m_OpenFiles;
    return closed && !m_FailCloses;
}

int FileSystem::Read(void* output, int size, FileHandle_t file)
{
    if (!file || size <= 0)
        return 0;
    return int(fread(output, 1, size_t(size), static_cast<FILE*>(file)));
}

int FileSystem::Write(const void* input, int size, FileHandle_t file)
{
    if (!file || size <= 0)
        return 0;
    // An armed budget cuts a write short as a full disk would: with 5 bytes left, a write of 8
    // stores 5 and returns 5, and the next one stores none. The budget stops at 0, since a
    // negative value means no limit.
    int allowed = size;
    if (m_WriteBudget >= 0)
    {
        if (m_WriteBudget < size)
            allowed = int(m_WriteBudget);
        m_WriteBudget -= allowed;
    }
    return int(fwrite(input, 1, size_t(allowed), static_cast<FILE*>(file)));
}

unsigned FileSystem::Size(FileHandle_t file)
{
    if (!file)
        return 0;
    FILE* stream = static_cast<FILE*>(file);
    // Bytes still in the stdio buffer are not in the size fstat reports, so they are pushed out
    // first.
    fflush(stream);
    struct stat info;
    if (fstat(fileno(stream), &info) != 0)
        return 0;
    return unsigned(info.st_size);
}

bool FileSystem::Seek(FileHandle_t file, int64_t position)
{
    return file && fseeko(static_cast<FILE*>(file), off_t(position), SEEK_SET) == 0;
}

int64_t FileSystem::Tell(FileHandle_t file)
{
    return file ? int64_t(ftello(static_cast<FILE*>(file))) : -1;
}

// An alignment of 1 lets callers read at any offset and size into any buffer.
bool FileSystem::GetOptimalIOConstraints(FileHandle_t, unsigned* offsetAlign, unsigned* sizeAlign,
                                         unsigned* bufferAlign)
{
    if (offsetAlign)
        *offsetAlign = 1;
    if (sizeAlign)
        *sizeAlign = 1;
    if (bufferAlign)
        *bufferAlign = 1;
    return false;
}

void* FileSystem::AllocOptimalReadBuffer(FileHandle_t, unsigned size, unsigned)
{
    // malloc(0) may return null, which a caller could take for a failed allocation, so at least
    // one byte is requested.
    return malloc(size ? size : 1);
}

void FileSystem::FreeOptimalReadBuffer(void* buffer)
{
    free(buffer);
}

FileHandle_t FileSystem::OpenEx(const char* fileName, const char* options, unsigned, const char* pathId)
{
    return Open(fileName, options, pathId);
}

bool FileSystem::FileExists(const char* fileName, const char* pathId)
{
    // An absolute name resolves to itself whether or not it is there.
    const std::string path = Resolve(fileName, pathId, false);
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

long FileSystem::GetFileTime(const char* fileName, const char* pathId)
{
    std::string path = Resolve(fileName, pathId, false);
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return 0;
    return long(info.st_mtime);
}

// An unresolved name gives false and, if size is positive, an empty string. A path longer than the
// buffer is cut but still terminated.
bool FileSystem::RelativePathToFullPath(const char* fileName, const char* pathId, char* fullPath, int size)
{
    std::string path = Resolve(fileName, pathId, false);
    if (size > 0)
        snprintf(fullPath, size_t(size), "%s", path.c_str());
    return !path.empty();
}

bool FileSystem::Flush(FileHandle_t file)
{
    if (!file)
        return false;
    FILE* stream = static_cast<FILE*>(file);
    // fflush hands the buffer to the system and fsync then waits for the disk, so the order
    // matters. ferror brings up an earlier failed write on the same stream. The injected failure
    // is tested last, after the real work is done.
    return fflush(stream) == 0 && !ferror(stream) && fsync(fileno(stream)) == 0 && !m_FailFlushes;
}

bool FileSystem::RenameFile(const char* oldName, const char* newName, const char* pathId)
{
    std::string from = Resolve(oldName, pathId, false);
    // The target is resolved as for writing, so an existing file of that name is the one replaced,
    // in whichever search path it lies. A new name lands in the first folder of the id.
    std::string to = Resolve(newName, pathId, true);
    if (from.empty() || to.empty() || m_FailRenames || IsWriteRefused(from) || IsWriteRefused(to))
        return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::RemoveFile(const char* fileName, const char* pathId)
{
    std::string path = Resolve(fileName, pathId, false);
    return !path.empty() && !m_FailRemoves && !IsWriteRefused(path) && remove(path.c_str()) == 0;
}

void FileSystem::CreateDirHierarchy(const char* path, const char* pathId)
{
    // Starting at 1 keeps the leading slash of an absolute path from giving an empty name: "/a/b"
    // makes "/a", then "/a/b". mkdir's result is ignored because upper folders usually exist
    // already.
    const std::string full = Resolve(path, pathId, true);
    // Each folder on the way down, the last one included.
    for (size_t end = 1; end <= full.size(); ++end)
    {
        if ((end == full.size() || full[end] == '/') && !IsWriteRefused(full.substr(0, end)))
            mkdir(full.substr(0, end).c_str(), 0755);
    }
}

// Only the last part of the wild card is a pattern; the folder before it is taken literally. A
// relative folder is looked up below each search path, whatever its id.
std::vector<std::string> FileSystem::ListMatches(const char* wildCard) const
{
    const std::string query = Normalise(wildCard);
    const size_t slash = query.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : query.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? query : query.substr(slash + 1);

    std::vector<std::string> folders;
    if (!folder.empty() && folder[0] == '/')
        folders.push_back(folder);
    else
        for (const SearchPath* path : PathsFor(nullptr))
            folders.push_back(folder.empty() ? path->directory : path->directory + "/" + folder);

    std::vector<std::string> names;
    for (const std::string& directory : folders)
    {
        DIR* listing = opendir(directory.c_str());
        if (!listing)
            continue;
        // The 64-bit forms: a 32-bit build's plain ones give up on large
        // inode numbers.
        while (const dirent64* entry = readdir64(listing))
        {
            struct stat64 info;
            const std::string path = directory + "/" + entry->d_name;
            if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0 && stat64(path.c_str(), &info) == 0 &&
                S_ISREG(info.st_mode))
                names.push_back(entry->d_name);
        }
        closedir(listing);
    }
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Without a handle to fill there is nothing to continue from, so null is returned even if names
// match. The handle is set to invalid first, so it stays so when nothing matches.
const char* FileSystem::FindFirst(const char* wildCard, FileFindHandle_t* handle)
{
    if (handle)
        *handle = FILESYSTEM_INVALID_FIND_HANDLE;
    std::vector<std::string> names = ListMatches(wildCard);
    if (names.empty() || !handle)
        return nullptr;
    *handle = m_nNextFindHandle++;
    Listing& listing = m_Finds[*handle];
    listing.names = std::move(names);
    // Name 0 is returned right here, so FindNext continues at 1.
    listing.next = 1;
    return listing.names[0].c_str();
}

// The returned text belongs to the stored listing and lasts until the call that returns null. With
// two names, FindFirst gives one, the first FindNext the other, and the second erases the listing;
// later calls with that handle find nothing and return null as well.
const char* FileSystem::FindNext(FileFindHandle_t handle)
{
    const auto found = m_Finds.find(handle);
    if (found == m_Finds.end())
        return nullptr;
    Listing& listing = found->second;
    if (listing.next >= listing.names.size())
    {
        // Nobody closes a listing: running it to its end frees it.
        m_Finds.erase(found);
        return nullptr;
    }
    return listing.names[listing.next++].c_str();
}

// Listed by hand in the order a write goes through them. A new WriteFailure value has to be added
// here, in Describe and in InjectWriteFailure.
const std::vector<FileSystem::WriteFailure>& FileSystem::EveryWriteFailure()
{
    static const std::vector<WriteFailure> all = {WriteFailure::FirstByte, WriteFailure::SecondByte,
                                                  WriteFailure::Middle,    WriteFailure::LastByte,
                                                  WriteFailure::Flush,     WriteFailure::Close,
                                                  WriteFailure::Rename};
    return all;
}

const char* FileSystem::Describe(WriteFailure failure)
{
    switch (failure)
    {
    case WriteFailure::FirstByte: return "first byte";
    case WriteFailure::SecondByte: return "second byte";
    case WriteFailure::Middle: return "middle";
    case WriteFailure::LastByte: return "last byte";
    case WriteFailure::Flush: return "flush";
    case WriteFailure::Close: return "close";
    case WriteFailure::Rename: return "rename";
    }
    return "?";
}

// Earlier failures are cleared first, so just one is armed. For 10 bytes, Middle lets 5 through
// and LastByte 9. With a total of 0, LastByte uses 0, because -1 would lift the limit instead.
void FileSystem::InjectWriteFailure(WriteFailure failure, long totalBytes)
{
    ClearWriteFailures();
    switch (failure)
    {
    case WriteFailure::FirstByte: FailWritesAfter(0); break;
    case WriteFailure::SecondByte: FailWritesAfter(1); break;
    case WriteFailure::Middle: FailWritesAfter(totalBytes / 2); break;
    case WriteFailure::LastByte: FailWritesAfter(totalBytes > 0 ? totalBytes - 1 : 0); break;
    case WriteFailure::Flush: FailFlushes(true); break;
    case WriteFailure::Close: FailCloses(true); break;
    case WriteFailure::Rename: FailRenames(true); break;
    }
}

// FailRemoves and the folders refused for writing are not touched here and stay as the test set
// them.
void FileSystem::ClearWriteFailures()
{
    FailWritesAfter(-1);
    FailFlushes(false);
    FailCloses(false);
    FailRenames(false);
}

}  // namespace standin
