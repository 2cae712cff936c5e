/*
 * Takes path text apart, normalises it and joins it, in buffers that the caller owns. Many
 * functions rest on LastSeparatorBefore, whose exclusive end lets them choose whether a trailing
 * separator counts. V_RemoveDotSlashes does the main normalising as a series of in-place passes
 * whose order matters, and V_FixupPathName and V_MakeAbsolutePath build on it. V_MakeAbsolutePath
 * joins first and reduces afterwards, while V_MakeRelativePath compares both texts as given,
 * without reducing them. The process's current directory is the only state outside the arguments.
 */
#include "foundation/pathtools.h"

#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/strtools.h"
#include "keel/dbg.h"

namespace {

// Index of the last separator among path[0..end), or -1.
int LastSeparatorBefore(const char* path, int end)
{
    for (int i = end - 1; i >= 0; --i)
    {
        if (IsPathSeparator(path[i]))
            return i;
    }
    return -1;
}

// Appends text bounded; true when all of it fitted.
bool AppendAll(char* dest, const char* text, int destSize)
{
    // Measured before the append changes dest. The sum must stay below destSize to leave a byte
    // for the terminator: "abc" and "de" need 6.
    const bool fits = V_SafeLength(dest) + V_SafeLength(text) < destSize;
    V_AppendBounded(dest, text, destSize);
    return fits;
}

// Drops every separator that follows another one.
void CollapseSeparatorRuns(char* path)
{
    char* out = path;
    for (const char* in = path; *in; ++in)
    {
        if (IsPathSeparator(*in) && out > path && IsPathSeparator(out[-1]))
            continue;
        *out++ = *in;
    }
    *out = '\0';
}

// Drops every "./" component.
void DropDotComponents(char* path)
{
    char* out = path;
    for (const char* in = path; *in;)
    {
        // Judged by the text written so far, so repeated components all go: "././a" becomes "a".
        // In "../a" a second dot follows the first, so nothing is dropped.
        const bool componentStart = out == path || IsPathSeparator(out[-1]);
        if (componentStart && in[0] == '.' && IsPathSeparator(in[1]))
        {
            in += 2;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

// Index of the first ".." component, or -1.
int FindParentComponent(const char* path)
{
    for (int i = 0; path[i]; ++i)
    {
        // path[i + 2] is only read once path[i + 1] is known not to end the text.
        if (path[i] != '.' || path[i + 1] != '.')
            continue;
        const bool componentStart = i == 0 || IsPathSeparator(path[i - 1]);
        const bool componentEnd = !path[i + 2] || IsPathSeparator(path[i + 2]);
        if (componentStart && componentEnd)
            return i;
    }
    return -1;
}

// Length of the root of an absolute path: "/" or "c:/"; 0 for a relative one.
int RootLength(const char* path)
{
    if (IsPathSeparator(path[0]))
        return 1;
    return (path[0] && path[1] == ':' && IsPathSeparator(path[2])) ? 3 : 0;
}

// Removes the ".." component at dots with the component before it; false
// when there is none to remove (start of the path, the root, a drive).
bool RemoveParentComponent(char* path, int dots)
{
    if (dots < 2)
        return false;  // ".." starts the path, or follows only the root separator
    // For "a/b/../c", dots is 4, after points at "/c" and separator is 1, the one before "b";
    // moving the rest there gives "a/c".
    const char* after = path + dots + 2;
    const int separator = LastSeparatorBefore(path, dots - 1);
    if (separator < 0)
    {
        // The first component of a relative path: the rest starts after "../".
        if (path[1] == ':')
            return false;  // a drive has nothing above it
        if (IsPathSeparator(*after))
            ++after;
        memmove(path, after, strlen(after) + 1);
        return true;
    }
    // Keep the root when nothing follows: "/a/.." is "/", "c:/a/.." is "c:/".
    const int root = RootLength(path);
    const int cut = (separator + 1 == root && !*after) ? root : separator;
    memmove(path + cut, after, strlen(after) + 1);
    return true;
}

}  // namespace

// ---- Components and extensions ------------------------------------------------------

const char* V_ExtensionOf(const char* path)
{
    // The first character tested is the one before the last, so "name." has no extension. The
    // result points into path and lives only as long as it.
    for (int i = V_SafeLength(path) - 1; i >= 1; --i)
    {
        if (path[i - 1] == '.')
            return IsPathSeparator(path[i]) ? nullptr : path + i;
    }
    return nullptr;
}

// out is emptied before path is read, so the two must not be the same buffer.
void V_ExtractFileExtension(const char* path, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    out[0] = '\0';
    if (const char* extension = V_ExtensionOf(path))
        V_CopyBounded(out, extension, outSize);
}

// The last character is left out of the search, so a trailing separator stays with its component:
// "x/maps/" gives "maps/". The result points into path.
const char* V_UnqualifiedFileName(const char* path)
{
    const int length = V_SafeLength(path);
    if (length <= 1)
        return path;
    return path + LastSeparatorBefore(path, length - 1) + 1;
}

void V_BaseNameNoExtension(const char* path, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    out[0] = '\0';
    const int length = V_SafeLength(path);
    const int lastSeparator = LastSeparatorBefore(path, length);
    if (length == 0 || lastSeparator == length - 1)
        return;
    const int start = lastSeparator + 1;
    int end = length;  // exclusive
    const char* dot = nullptr;
    // Stays within the last component and stops at its last dot: "x/a.tar.gz" gives "a.tar". Index
    // 0 is not tested, which is why ".name" needs the separate case below.
    for (int i = length - 1; i >= 1 && i > lastSeparator && !dot; --i)
        dot = path[i] == '.' ? path + i : nullptr;
    if (dot)
        end = int(dot - path);
    else if (path[0] == '.' && lastSeparator < 0)
        return;  // ".name" is all extension
    const int count = end - start;
    if (count > 0)
        V_CopyBounded(out, path + start, std::min(count + 1, outSize));
}

bool V_DirectoryPart(const char* path, char* out, int outSize)
{
    if (!out || outSize < 1)
        return false;
    out[0] = '\0';
    const int length = V_SafeLength(path);
    if (length < 2)
        return false;
    // The separator is kept and a trailing one is passed over: "maps/a.bsp" gives "maps/" and
    // "x/maps/" gives "x/". A longer result is cut to outSize - 1 characters without a warning.
    const int separator = LastSeparatorBefore(path, length - 1);
    if (separator < 0)
        return false;
    const int count = std::min(separator + 1, outSize - 1);
    memcpy(out, path, size_t(count));
    out[count] = '\0';
    return count > 0;
}

void V_StripExtension(const char* path, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    if (!path)
    {
        out[0] = '\0';
        return;
    }
    for (int i = V_SafeLength(path) - 1; i >= 1; --i)
    {
        if (IsPathSeparator(path[i]))
            break;
        // i characters and the terminator fit only while i < outSize. memmove allows out to be
        // path itself, as V_SetExtension needs. The scan has stopped at any separator, so "a.b/c"
        // keeps its dot.
        if (path[i] == '.' && i < outSize)
        {
            memmove(out, path, size_t(i));
            out[i] = '\0';
            return;
        }
        if (path[i] == '.')
            break;
    }
    if (out != path)
        V_CopyBounded(out, path, outSize);
}

void V_DefaultExtension(char* path, const char* extension, int pathSize)
{
    if (!path || !extension)
        return;
    for (int i = V_SafeLength(path) - 1; i >= 1 && !IsPathSeparator(path[i]); --i)
    {
        if (path[i] == '.')
            return;
    }
    if (extension[0] == '.')
    {
        V_AppendBounded(path, extension, pathSize);
        return;
    }
    char dotted[261];  // '.' and up to 259 characters of extension
    V_FormatBounded(dotted, sizeof(dotted), ".%s", extension);
    V_AppendBounded(path, dotted, pathSize);
}

// V_DefaultExtension adds nothing when it finds a dot, so the old extension has to go first:
// "a.bsp" with "nav" becomes "a", then "a.nav".
void V_SetExtension(char* path, const char* extension, int pathSize)
{
    V_StripExtension(path, path, pathSize);
    V_DefaultExtension(path, extension, pathSize);
}

void V_StripFilename(char* path)
{
    const int length = V_SafeLength(path);
    if (length <= 1)
        return;
    const int separator = LastSeparatorBefore(path, length);
    path[separator > 0 ? separator : 0] = '\0';
}

bool V_StripLastDir(char* path, int size)
{
    if (!path || !*path || strcmp(path, "./") == 0 || strcmp(path, ".\\") == 0)
        return false;
    // A trailing separator is passed over so that a whole component goes. Repeated calls turn
    // "a/b/" into "a/", then into "./", and then return false.
    int end = V_SafeLength(path);
    if (IsPathSeparator(path[end - 1]))
        --end;
    const int separator = LastSeparatorBefore(path, end);
    if (separator >= 0)
    {
        path[separator + 1] = '\0';
        V_SetSeparators(path, '/');
        return true;
    }
    if (memchr(path, ':', size_t(end)))
    {
        path[0] = '\0';
        return false;
    }
    V_FormatBounded(path, size, ".%c", '/');
    return true;
}

void V_TrimTrailingSeparator(char* path)
{
    const int length = V_SafeLength(path);
    if (length > 0 && IsPathSeparator(path[length - 1]))
        path[length - 1] = '\0';
}

// ---- Separators and composition ------------------------------------------------------

void V_SetSeparators(char* path, char separator)
{
    for (char* p = path; p && *p; ++p)
    {
        if (IsPathSeparator(*p))
            *p = separator;
    }
}

bool V_AppendSlash(char* path, int size)
{
    const int length = V_SafeLength(path);
    // An empty path stays empty, because a lone '/' would turn a relative path into the root.
    if (length == 0 || IsPathSeparator(path[length - 1]))
        return true;
    if (length + 1 >= size)
    {
        Warning("V_AppendSlash: ran out of space on %s.\n", path);
        return false;
    }
    path[length] = '/';
    path[length + 1] = '\0';
    return true;
}

void V_ComposeFileName(const char* directory, const char* file, char* out, int outSize)
{
    V_CopyBounded(out, directory, outSize);
    V_SetSeparators(out, '/');
    V_AppendSlash(out, outSize);
    V_AppendBounded(out, file, outSize);
    V_SetSeparators(out, '/');
}

int V_FixDoubleSlashes(char* path)
{
    int length = V_SafeLength(path);
    if (length <= 2)
        return length;
    // Starts at 1, so a leading pair is kept: "//a//b" becomes "//a/b". The length - i bytes moved
    // include the terminator.
    for (int i = 1; i < length - 1; ++i)
    {
        if (IsPathSeparator(path[i]) && IsPathSeparator(path[i + 1]))
        {
            memmove(path + i, path + i + 1, size_t(length - i));
            --length;
        }
    }
    return length;
}

bool V_RemoveDotSlashes(char* path, char separator)
{
    if (!path)
        return false;
    // Runs must be collapsed first: ".//x" would otherwise lose its "./" and become the absolute
    // path "/x".
    CollapseSeparatorRuns(path);
    DropDotComponents(path);
    const int length = V_SafeLength(path);
    if (length > 2 && IsPathSeparator(path[length - 2]) && path[length - 1] == '.')
        path[length - 2] = '\0';
    // Each removal shortens the text, so the loop ends. Taking the first ".." each time resolves
    // chains: "a/b/../../c" becomes "a/../c", then "c". When it returns false, path keeps the
    // changes made so far.
    for (int dots; (dots = FindParentComponent(path)) >= 0;)
    {
        if (!RemoveParentComponent(path, dots))
            return false;
    }
    V_SetSeparators(path, separator);
    return true;
}

void V_FixupPathName(char* out, int outSize, const char* path)
{
    V_CopyBounded(out, path, outSize);
    V_SetSeparators(out, '/');
    // The result is not checked, so a ".." with nothing before it simply stays: "../maps/./a"
    // becomes "../maps/a".
    V_RemoveDotSlashes(out, '/');
    V_FixDoubleSlashes(out);
    V_LowerInPlace(out);
}

bool V_IsAbsolutePath(const char* path)
{
    if (!path || !path[0])
        return false;
    return path[0] == '\\' || path[0] == '/' || path[1] == ':';
}

bool V_MakeAbsolutePath(char* out, int outSize, const char* path, const char* base)
{
    if (!out || outSize <= 0)
        return false;
    // Neither path nor base may be the out buffer, which is emptied before they are read.
    out[0] = '\0';
    if (!path)
        path = "";

    bool fits = true;
    if (V_IsAbsolutePath(path))
    {
        fits = AppendAll(out, path, outSize);
    }
    else
    {
        if (base && *base && V_IsAbsolutePath(base))
        {
            fits = AppendAll(out, base, outSize);
        }
        else
        {
            if (!V_CurrentDirectory(out, outSize))
            {
                // getcwd leaves the buffer's content undefined when it fails.
                out[0] = '\0';
                Warning("V_MakeAbsolutePath: _getcwd failed.\n");
                return false;
            }
            if (base)
                fits = V_AppendSlash(out, outSize) && AppendAll(out, base, outSize);
        }
        // With "/game" as the current directory, base "maps" and path "../a.cfg", out first holds
        // "/game/maps/../a.cfg" and ends as "/game/a.cfg". outSize must cover the longer,
        // unreduced text.
        fits = fits && V_AppendSlash(out, outSize) && AppendAll(out, path, outSize);
    }
    if (!fits)
    {
        out[0] = '\0';
        Warning("V_MakeAbsolutePath: \"%s\" does not fit in %d bytes.\n", path, outSize);
        return false;
    }
    if (!V_RemoveDotSlashes(out, '/'))
    {
        out[0] = '\0';
        Warning("V_MakeAbsolutePath: tried to \"..\" past the root.\n");
        return false;
    }
    V_SetSeparators(out, '/');
    return true;
}

bool V_MakeRelativePath(const char* path, const char* base, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return false;
    out[0] = '\0';
    if (!path || !*path || !base)
        return false;

    // Position after the last separator the two share.
    int common = -1;
    // A separator in path that meets the end of base counts as shared, so "/game" and "/game/"
    // work alike as base. For "/game/maps/a.bsp" and base "/game/cfg", common ends at 6. Letter
    // case is ignored.
    for (int i = 0;; ++i)
    {
        const char p = path[i];
        const char b = base[i];
        if (IsPathSeparator(p) && (IsPathSeparator(b) || !b))
            common = i + 1;
        if (!p || !b)
            break;
        const bool same = (IsPathSeparator(p) && IsPathSeparator(b)) ||
                          tolower(static_cast<unsigned char>(p)) == tolower(static_cast<unsigned char>(b));
        if (!same)
            break;
    }
    if (common < 0)
        return false;

    // When base ended at the match, common is one past its terminator; the minimum keeps the
    // pointer on the terminator, which gives no levels.
    const char* baseRest = base + std::min(common, V_SafeLength(base));
    const int baseRestLength = V_SafeLength(baseRest);
    int levels = 0;
    for (const char* p = baseRest; *p; ++p)
        levels += IsPathSeparator(*p) ? 1 : 0;
    // A last component without a separator behind it is a level too: "cfg" counts one, which leads
    // to "../maps/a.bsp".
    if (baseRestLength > 0 && !IsPathSeparator(baseRest[baseRestLength - 1]))
        ++levels;

    bool fits = true;
    for (int i = 0; i < levels && fits; ++i)
        fits = AppendAll(out, "../", outSize);
    const int restStart = V_SafeLength(out);
    fits = fits && AppendAll(out, path + common, outSize);
    if (!fits)
    {
        out[0] = '\0';
        return false;
    }
    V_SetSeparators(out + restStart, '/');
    return true;
}

// ---- Current directory --------------------------------------------------------------------

bool V_CurrentDirectory(char* buf, int size)
{
    return buf && size > 0 && getcwd(buf, size_t(size)) != nullptr;
}

// The current directory belongs to the whole process, so a change also moves the starting point of
// V_MakeAbsolutePath for other threads.
bool V_ChangeDirectory(const char* path) { return path && chdir(path) == 0; }
