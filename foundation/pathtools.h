// String functions on file paths. Both '/' and '\\' separate components
// everywhere; a path is absolute when it starts with a separator or has ':'
// as its second character. Nothing here touches the file system except the
// current-directory functions and V_MakeAbsolutePath, which reads it.
// Output buffers follow the bounded copy and append rules of strtools.h.
#pragma once

// The bytes of a path buffer, the terminator included: the host's own path
// buffers, and the longer ones that take whatever the system hands back
// (full paths, the working folder).
constexpr int kPathBufferSize = 260;
constexpr int kLongPathBufferSize = 1024;

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// ---- Components and extensions ------------------------------------------------------
// The text after the last '.' of the path ("x/file" for "dir.x/file"); null
// when there is none, when the path ends with the '.', or when a separator
// follows it.
const char* V_ExtensionOf(const char* path);
inline char* V_ExtensionOf(char* path)
{
    return const_cast<char*>(V_ExtensionOf(static_cast<const char*>(path)));
}
void V_ExtractFileExtension(const char* path, char* out, int outSize);
// The last component; a trailing separator stays with it ("a/b/" gives "b/").
const char* V_UnqualifiedFileName(const char* path);
// The last component without its extension; empty for a directory path.
void V_BaseNameNoExtension(const char* path, char* out, int outSize);
// The path up to and including the last separator before its final
// character; false when that is empty.
bool V_DirectoryPart(const char* path, char* out, int outSize);
// out may be path itself.
void V_StripExtension(const char* path, char* out, int outSize);
// Appends the extension unless the file name has one already.
void V_DefaultExtension(char* path, const char* extension, int pathSize);
void V_SetExtension(char* path, const char* extension, int pathSize);
// Cuts the path at its last separator.
void V_StripFilename(char* path);
// Cuts the last component, keeping its separator: "a/b/c" gives "a/b/",
// "abc" gives "./"; false when there is nothing to strip.
bool V_StripLastDir(char* path, int size);
// Removes one trailing separator.
void V_TrimTrailingSeparator(char* path);

// ---- Separators and composition ------------------------------------------------------
void V_SetSeparators(char* path, char separator);
// Appends '/' unless the path is empty or ends with a separator; false (and
// a console warning) when there is no room for it.
bool V_AppendSlash(char* path, int size);
// directory + '/' + file, with '/' separators.
void V_ComposeFileName(const char* directory, const char* file, char* out, int outSize);
// Removes one separator of each pair after the first character; returns the
// new length.
int V_FixDoubleSlashes(char* path);
// Collapses separator runs, drops "./" components and resolves ".." against
// the component before it, then writes every separator as separator. False
// when ".." climbs above the start of the path (the path is left as far as
// it got).
bool V_RemoveDotSlashes(char* path, char separator);
// Copy, '/' separators, dot-slashes and double slashes removed, lower case.
void V_FixupPathName(char* out, int outSize, const char* path);
bool V_IsAbsolutePath(const char* path);
// path resolved against base (absolute), else against the current directory
// (followed by base when one is given). False, with a console warning and
// an empty out, when the current directory cannot be read, the result does
// not fit or ".." climbs above the root.
bool V_MakeAbsolutePath(char* out, int outSize, const char* path, const char* base);
// path relative to the directory base ("../x"); false when they share no
// directory or the result does not fit (out is then empty).
bool V_MakeRelativePath(const char* path, const char* base, char* out, int outSize);

// ---- Current directory --------------------------------------------------------------------
bool V_CurrentDirectory(char* buf, int size);
bool V_ChangeDirectory(const char* path);
