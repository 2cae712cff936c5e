// Case-insensitive file access. Paths handed to the library may differ in
// letter case from the names on disk; on a case-sensitive file system every
// file call of the library goes through one of the wrappers below, which
// first resolves the path to the letter case that exists on disk and then
// makes the system call with it.
//
// Resolution prefers the path as passed (one access call), then its
// all-lower-case form, then a directory-by-directory search that compares
// names case-insensitively. Setting the environment variable "DBG_PATHMATCH"
// (read once per process) traces the search on standard error; a requested
// path that its value contains (case-insensitively) also breaks into an
// attached debugger.
//
// The resolver works on the system heap (strdup and free), not the host
// allocator; nothing it allocates outlives a call.
#pragma once

#include <dirent.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <utime.h>

// Result codes of ResolvePathCase.
enum PathMatchResult
{
    PATHMATCH_EXACT = 0,      // exists as passed; no copy made
    PATHMATCH_LOWERED = 1,    // the all-lower-case form exists
    PATHMATCH_MATCHED = 2,    // a case variant was found by the directory search
    PATHMATCH_UNMATCHED = 3,  // nothing found, or no copy could be made
};

// Resolves the letter case of path. For codes 1 and 2 *resolved is the copy
// holding the resolved path: scratch when the path is shorter than
// scratchSize, else a strdup block the caller frees with free. It is null for
// codes 0 and 3. mayCreate: the last component need not exist (the call may
// create it); when it does not, it keeps the letter case it was passed with.
int ResolvePathCase(const char* path, char** resolved, bool mayCreate, char* scratch, size_t scratchSize);

// The directory search: rewrites, in place, the letter case of the
// component after the separator at separatorIndex (0 at the start) and of
// every component after it, backtracking over directory components. depth
// only numbers the trace lines.
bool DescendPathCase(char* path, int separatorIndex, bool mayCreate, size_t depth);

// A path resolved for one call: the resolved form when there is one, else
// the requested path as it was passed.
class CResolvedPath
{
public:
    static constexpr size_t kScratchSize = 512;

    CResolvedPath(const char* requested, bool mayCreate);
    ~CResolvedPath();
    CResolvedPath(const CResolvedPath&) = delete;
    CResolvedPath& operator=(const CResolvedPath&) = delete;

    const char* Path() const { return m_pResolved ? m_pResolved : m_pRequested; }
    int Result() const { return m_Result; }

private:
    const char* m_pRequested;
    char* m_pResolved;
    char m_Scratch[kScratchSize];
    int m_Result;
};

// ---- The file-call wrappers --------------------------------------------------
// Each returns what the system function returns, with errno as it left it.
// Paths that the call may create are resolved with mayCreate.
FILE* OpenFileResolvingCase(const char* path, const char* mode);
FILE* OpenFile64ResolvingCase(const char* path, const char* mode);
FILE* ReopenFileResolvingCase(const char* path, const char* mode, FILE* stream);
int OpenResolvingCase(const char* path, int flags, mode_t mode = 0);
int Open64ResolvingCase(const char* path, int flags, mode_t mode = 0);
int CreateResolvingCase(const char* path, mode_t mode);
int AccessResolvingCase(const char* path, int mode);
int StatResolvingCase(const char* path, struct stat* buffer);
int LstatResolvingCase(const char* path, struct stat* buffer);
// The versioned stat entries of the C library.
int XstatResolvingCase(int version, const char* path, struct stat* buffer);
int LxstatResolvingCase(int version, const char* path, struct stat* buffer);
int Xstat64ResolvingCase(int version, const char* path, struct stat64* buffer);
int Lxstat64ResolvingCase(int version, const char* path, struct stat64* buffer);
int ScanDirResolvingCase(const char* directory, struct dirent*** entries, int (*filter)(const struct dirent*),
                         int (*compare)(const struct dirent**, const struct dirent**));
DIR* OpenDirResolvingCase(const char* directory);
int ChmodResolvingCase(const char* path, mode_t mode);
int ChownResolvingCase(const char* path, uid_t owner, gid_t group);
int LchownResolvingCase(const char* path, uid_t owner, gid_t group);
int UnlinkResolvingCase(const char* path);
int RmdirResolvingCase(const char* path);
int UtimeResolvingCase(const char* path, const struct utimbuf* times);
int UtimesResolvingCase(const char* path, const struct timeval times[2]);
int MkdirResolvingCase(const char* path, mode_t mode);
int MkfifoResolvingCase(const char* path, mode_t mode);
int MknodResolvingCase(const char* path, mode_t mode, dev_t device);
char* RealpathResolvingCase(const char* path, char* buffer);
int RenameResolvingCase(const char* oldPath, const char* newPath);
int LinkResolvingCase(const char* oldPath, const char* newPath);
int SymlinkResolvingCase(const char* target, const char* linkPath);
int MountResolvingCase(const char* source, const char* target, const char* type, unsigned long flags,
                       const void* data);
