/*
 * Lets file calls succeed when the path they are given differs in letter case from the name on
 * disk. The wrappers at the end build a CResolvedPath, which runs ResolvePathCase, and hand its
 * Path() to the system call while that object is alive. ResolvePathCase tries cheap whole-path
 * probes first and leaves the rest to DescendPathCase, which rewrites a private copy in place, one
 * component per recursion level. A path that cannot be matched goes to the system call as passed,
 * so the caller sees the usual error. The trace switch, set once under pthread_once, is the only
 * state shared between calls.
 */
#include "foundation/pathmatch.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include "keel/dbg.h"
#include "keel/platform.h"

// The C library still exports its versioned stat entries but no longer
// declares them.
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
extern "C" {
int __xstat(int version, const char* path, struct stat* buffer);
int __lxstat(int version, const char* path, struct stat* buffer);
int __xstat64(int version, const char* path, struct stat64* buffer);
int __lxstat64(int version, const char* path, struct stat64* buffer);
}
#endif

namespace {

// ---- Trace switch ----------------------------------------------------------------

pthread_once_t g_TraceSwitchOnce = PTHREAD_ONCE_INIT;
const char* g_pTraceSwitch = nullptr;  // the value of DBG_PATHMATCH as first read; null when unset

void ReadTraceSwitch()
{
    // A copy: later changes to the environment are not seen.
    if (const char* value = getenv("DBG_PATHMATCH"))
        g_pTraceSwitch = strdup(value);
}

bool IsTracing()
{
    return g_pTraceSwitch != nullptr;
}

void Trace(const char* format, ...) KEEL_PRINTF(1, 2);
void Trace(const char* format, ...)
{
    if (!IsTracing())
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// The switch's value doubles as a list of paths to stop at in a debugger.
void BreakIfRequested(const char* path)
{
    // The requested path is what is searched for, inside the switch's value: with the value
    // "maps/a.bsp,cfg/b.cfg", a request for "CFG/b.cfg" stops here.
    if (!IsTracing() || !strcasestr(g_pTraceSwitch, path))
        return;
    fprintf(stderr, "Breaking '%s' in '%s'\n", path, g_pTraceSwitch);
    // Without a debugger the trap would end the process, so only the message is printed then.
    if (Plat_IsInDebugSession())
        __asm__ volatile("int3");
}

// ---- Working copy --------------------------------------------------------------

// Ends the text at position for as long as the object lives.
class TemporaryCut
{
public:
    // Lets a system call see a prefix of the path without another copy. With "data/maps" and
    // position 4 the text reads "data" until the destructor puts the '/' back.
    explicit TemporaryCut(char* position) : m_pPosition(position), m_Saved(*position) { *position = '\0'; }
    ~TemporaryCut() { *m_pPosition = m_Saved; }
    TemporaryCut(const TemporaryCut&) = delete;
    TemporaryCut& operator=(const TemporaryCut&) = delete;

private:
    char* m_pPosition;
    char m_Saved;
};

// access follows symbolic links, so a link whose target is gone counts as missing here.
bool Exists(const char* path)
{
    return access(path, F_OK) == 0;
}

// Lower-cases the text in the current locale; answers where its last
// component starts.
size_t LowerInPlace(char* text)
{
    size_t lastComponent = 0;
    for (size_t i = 0; text[i]; ++i)
    {
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
        // undefined. One byte replaces one byte, so indexes into the copy also fit the original.
        text[i] = char(tolower(static_cast<unsigned char>(text[i])));
        if (text[i] == '/')
            lastComponent = i + 1;
    }
    return lastComponent;
}

// The directory that holds the component after separatorIndex.
DIR* OpenParentDirectory(char* path, int separatorIndex)
{
    if (separatorIndex != 0)
    {
        // The cut is undone only after opendir has returned. For "data/maps" and index 4 this
        // opens "data".
        TemporaryCut cut(path + separatorIndex);
        return opendir(path);
    }
    // At index 0 there is no directory text to cut out: "/maps" is searched for in the root,
    // "maps" in the current directory.
    return opendir(path[0] == '/' ? "/" : ".");
}

void TraceUnmatchedDirectory(size_t depth, char* path, int separatorIndex, int componentStart, int componentEnd)
{
    if (!IsTracing())
        return;
    TemporaryCut cutComponent(path + componentEnd);
    if (separatorIndex == 0)
    {
        Trace("(%zu) readdir failed to find '%s' in '%s'\n", depth, path + componentStart, path[0] == '/' ? "/" : ".");
        return;
    }
    TemporaryCut cutDirectory(path + separatorIndex);
    Trace("(%zu) readdir failed to find '%s' in '%s'\n", depth, path + componentStart, path);
}

}  // namespace

// ---- Resolution ------------------------------------------------------------------

bool DescendPathCase(char* path, int separatorIndex, bool mayCreate, size_t depth)
{
    const int s = separatorIndex;
    Trace("(%zu) Descend: %s, (%s), %s\n", depth, path, path + s, mayCreate ? "true" : "false ");
    // Nothing left to match (path[s] is only the terminator for an empty path).
    if (path[s] == '\0' || path[s + 1] == '\0')
        return true;

    // A relative path's first component starts at index 0, any other one
    // just after its separator.
    const int componentStart = (s == 0 && path[0] != '/') ? 0 : s + 1;
    // For "data/maps/x" the nested calls get s = 0, 4 and 9 and handle the components at 0 to 4, 5
    // to 9 and 10 to 11, end exclusive.
    int componentEnd = s + 1;
    while (path[componentEnd] != '\0' && path[componentEnd] != '/')
        ++componentEnd;
    const bool isDirectory = path[componentEnd] == '/';

    // The letter case the component has now is preferred.
    bool exists;
    {
        TemporaryCut cut(path + componentEnd);
        exists = Exists(path);
    }
    // For a directory, existing is not enough: when the rest cannot be matched below it, the scan
    // goes on to the other spellings, so both "maps" and "Maps" may be searched.
    if (exists && (!isDirectory || DescendPathCase(path, componentEnd, mayCreate, depth + 1)))
        return true;

    DIR* directory = OpenParentDirectory(path, s);
    bool matched = false;
    if (directory)
    {
        errno = 0;
        while (!matched)
        {
            // The large-file form: in 32-bit builds plain readdir stops with
            // EOVERFLOW on file systems whose inode numbers or offsets need
            // 64 bits.
            const dirent64* entry = readdir64(directory);
            if (!entry)
                break;
            {
                TemporaryCut cut(path + componentEnd);
                const char* component = path + componentStart;
                Trace("\t(%zu) comparing %s with %s\n", depth, entry->d_name, component);
                // The exact letter case was tried above.
                if (strcasecmp(entry->d_name, component) != 0 || strcmp(entry->d_name, component) == 0)
                    continue;
                // A name that differs only in letter case has the same length, so it fits exactly
                // over the component and does not touch the cut position.
                memcpy(path + componentStart, entry->d_name, size_t(componentEnd - componentStart));
            }
            // The cut has to be undone by now, because the deeper call reads past componentEnd.
            // When that call fails, the loop moves on to the next entry; spellings it left in
            // later components can still match, as names are compared without regard to case.
            matched = !isDirectory || DescendPathCase(path, componentEnd, mayCreate, depth + 1);
        }
        closedir(directory);
    }
    if (matched)
        return true;
    if (isDirectory)
    {
        TraceUnmatchedDirectory(depth, path, s, componentStart, componentEnd);
        return false;
    }
    // A missing last component is fine when the call may create it.
    return mayCreate;
}

int ResolvePathCase(const char* path, char** resolved, bool mayCreate, char* scratch, size_t scratchSize)
{
    pthread_once(&g_TraceSwitchOnce, ReadTraceSwitch);
    *resolved = nullptr;
    if (Exists(path))
        return PATHMATCH_EXACT;

    const size_t length = strlen(path);
    // The length must be below scratchSize to leave room for the terminator: with 512 bytes, 511
    // characters go to scratch and 512 to strdup. strncpy fills the rest of scratch with zeros,
    // which ends the text.
    char* copy = (scratch && length < scratchSize) ? strncpy(scratch, path, scratchSize) : strdup(path);
    if (!copy)
        return PATHMATCH_UNMATCHED;

    // "Maps/Test.BSP" becomes "maps/test.bsp" and lastComponent is 5. With mayCreate the last part
    // is later put back from there, giving "maps/Test.BSP".
    const size_t lastComponent = LowerInPlace(copy);
    if (Exists(copy))
    {
        *resolved = copy;
        Trace("Lowered '%s' -> '%s'\n", path, copy);
        return PATHMATCH_LOWERED;
    }
    // A component about to be created keeps the letter case it was given.
    if (mayCreate)
        memcpy(copy + lastComponent, path + lastComponent, length - lastComponent);

    BreakIfRequested(path);
    // The search starts from the lowered copy, so the spelling it tries first for a directory is
    // lower case, not the one that was passed.
    if (!DescendPathCase(copy, 0, mayCreate, 0))
    {
        // The failed search may have left tried spellings in the copy, so it is dropped and
        // *resolved stays null; Path() then gives the requested text.
        Trace("Unmatched %s\n", path);
        if (copy != scratch)
            free(copy);
        return PATHMATCH_UNMATCHED;
    }
    *resolved = copy;
    Trace("Matched '%s' -> '%s'\n", path, copy);
    return PATHMATCH_MATCHED;
}

// The failed probes of resolution are not the wrapped call's: errno is put
// back on both sides of it.
CResolvedPath::CResolvedPath(const char* requested, bool mayCreate) : m_pRequested(requested), m_pResolved(nullptr)
{
    const int callerErrno = errno;
    m_Result = ResolvePathCase(requested, &m_pResolved, mayCreate, m_Scratch, sizeof(m_Scratch));
    errno = callerErrno;
}

CResolvedPath::~CResolvedPath()
{
    if (!m_pResolved || m_pResolved == m_pRequested || m_pResolved == m_Scratch)
        return;
    // The wrapped call has already set errno by now, and free may change it.
    const int callErrno = errno;
    free(m_pResolved);
    errno = callErrno;
}

// ---- Wrappers ----------------------------------------------------------------------

namespace {

// "r+" also answers true, although fopen creates nothing for it; a missing file is then reported
// by fopen itself.
bool ModeMayCreate(const char* mode)
{
    return strpbrk(mode, "wa+") != nullptr;
}

// Goes by the access mode: O_RDWR answers true even without O_CREAT, and the system call then
// reports a missing file.
bool FlagsMayCreate(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY;
}

// Calls function (resolved path, arguments...).
template <class Function, class... Arguments>
auto CallResolvingCase(Function function, const char* path, bool mayCreate, Arguments... arguments)
{
    // The path must stay valid during the call. The return value is computed first; then the
    // destructor releases the path and keeps errno.
    CResolvedPath resolved(path, mayCreate);
    return function(resolved.Path(), arguments...);
}

// Calls function (first resolved path, second resolved path, arguments...).
template <class Function, class... Arguments>
auto CallResolvingCase(Function function, const char* first, bool firstMayCreate, const char* second,
                       bool secondMayCreate, Arguments... arguments)
{
    // Each object has its own scratch buffer, so both resolved texts exist side by side during the
    // call.
    CResolvedPath resolvedFirst(first, firstMayCreate);
    CResolvedPath resolvedSecond(second, secondMayCreate);
    return function(resolvedFirst.Path(), resolvedSecond.Path(), arguments...);
}

// The versioned stat entries take their version first.
template <class Buffer>
int CallVersionedStatResolvingCase(int (*entry)(int, const char*, Buffer*), int version, const char* path,
                                   Buffer* buffer)
{
    CResolvedPath resolved(path, false);
    return entry(version, resolved.Path(), buffer);
}

}  // namespace

FILE* OpenFileResolvingCase(const char* path, const char* mode)
{
    return CallResolvingCase(fopen, path, ModeMayCreate(mode), mode);
}

FILE* OpenFile64ResolvingCase(const char* path, const char* mode)
{
    return CallResolvingCase(fopen64, path, ModeMayCreate(mode), mode);
}

FILE* ReopenFileResolvingCase(const char* path, const char* mode, FILE* stream)
{
    return CallResolvingCase(freopen, path, ModeMayCreate(mode), mode, stream);
}

int OpenResolvingCase(const char* path, int flags, mode_t mode)
{
    return CallResolvingCase(open, path, FlagsMayCreate(flags), flags, mode);
}

int Open64ResolvingCase(const char* path, int flags, mode_t mode)
{
    return CallResolvingCase(open64, path, FlagsMayCreate(flags), flags, mode);
}

// creat is defined as open with these flags. O_WRONLY makes FlagsMayCreate answer true, so a new
// name keeps its letter case.
int CreateResolvingCase(const char* path, mode_t mode)
{
    return OpenResolvingCase(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int AccessResolvingCase(const char* path, int mode)
{
    return CallResolvingCase(access, path, false, mode);
}

int StatResolvingCase(const char* path, struct stat* buffer)
{
    return CallResolvingCase(stat, path, false, buffer);
}

int LstatResolvingCase(const char* path, struct stat* buffer)
{
    return CallResolvingCase(lstat, path, false, buffer);
}

// The version tells the C library which struct stat layout the caller was built for, so it is
// passed on untouched.
int XstatResolvingCase(int version, const char* path, struct stat* buffer)
{
    return CallVersionedStatResolvingCase(__xstat, version, path, buffer);
}

int LxstatResolvingCase(int version, const char* path, struct stat* buffer)
{
    return CallVersionedStatResolvingCase(__lxstat, version, path, buffer);
}

int Xstat64ResolvingCase(int version, const char* path, struct stat64* buffer)
{
    return CallVersionedStatResolvingCase(__xstat64, version, path, buffer);
}

int Lxstat64ResolvingCase(int version, const char* path, struct stat64* buffer)
{
    return CallVersionedStatResolvingCase(__lxstat64, version, path, buffer);
}

int ScanDirResolvingCase(const char* directory, struct dirent*** entries, int (*filter)(const struct dirent*),
                         int (*compare)(const struct dirent**, const struct dirent**))
{
    return CallResolvingCase(scandir, directory, false, entries, filter, compare);
}

DIR* OpenDirResolvingCase(const char* directory)
{
    return CallResolvingCase(opendir, directory, false);
}

int ChmodResolvingCase(const char* path, mode_t mode)
{
    return CallResolvingCase(chmod, path, false, mode);
}

int ChownResolvingCase(const char* path, uid_t owner, gid_t group)
{
    return CallResolvingCase(chown, path, false, owner, group);
}

int LchownResolvingCase(const char* path, uid_t owner, gid_t group)
{
    return CallResolvingCase(lchown, path, false, owner, group);
}

int UnlinkResolvingCase(const char* path)
{
    return CallResolvingCase(unlink, path, false);
}

int RmdirResolvingCase(const char* path)
{
    return CallResolvingCase(rmdir, path, false);
}

int UtimeResolvingCase(const char* path, const struct utimbuf* times)
{
    return CallResolvingCase(utime, path, false, times);
}

int UtimesResolvingCase(const char* path, const struct timeval times[2])
{
    return CallResolvingCase(utimes, path, false, times);
}

// With only "Maps" on disk, a request for "maps" resolves to "Maps", so mkdir fails with EEXIST
// instead of adding a second directory.
int MkdirResolvingCase(const char* path, mode_t mode)
{
    return CallResolvingCase(mkdir, path, true, mode);
}

int MkfifoResolvingCase(const char* path, mode_t mode)
{
    return CallResolvingCase(mkfifo, path, true, mode);
}

int MknodResolvingCase(const char* path, mode_t mode, dev_t device)
{
    return CallResolvingCase(mknod, path, true, mode, device);
}

char* RealpathResolvingCase(const char* path, char* buffer)
{
    return CallResolvingCase(realpath, path, true, buffer);
}

// The old name must exist, the new one need not. If the new name exists only in another letter
// case, that entry is the one replaced.
int RenameResolvingCase(const char* oldPath, const char* newPath)
{
    return CallResolvingCase(rename, oldPath, false, newPath, true);
}

int LinkResolvingCase(const char* oldPath, const char* newPath)
{
    return CallResolvingCase(link, oldPath, false, newPath, true);
}

// The target is looked up from the current directory, not from the link's. If nothing matches, the
// link stores its text as passed.
int SymlinkResolvingCase(const char* target, const char* linkPath)
{
    return CallResolvingCase(symlink, target, false, linkPath, true);
}

int MountResolvingCase(const char* source, const char* target, const char* type, unsigned long flags,
                       const void* data)
{
    return CallResolvingCase(mount, source, false, target, false, type, flags, data);
}
