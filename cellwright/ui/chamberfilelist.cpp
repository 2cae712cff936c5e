#include "cellwright/ui/chamberfilelist.h"

#include <string.h>

#include "foundation/pathtools.h"
#include "host/hostinterfaces.h"

namespace {

// The position of the last '/' or '\\' in text, or -1.
int FindLastSeparator(const char* text)
{
    const char* slash = strrchr(text, '/');
    const char* backslash = strrchr(text, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? int(last - text) : -1;
}

// The record of one found file from its full path.
FoundFileInfo_t DescribeFile(const CUtlText& fullPath)
{
    FoundFileInfo_t info;
    info.fullPath = fullPath;
    const int separator = FindLastSeparator(fullPath.Text());
    info.directory = separator >= 0 ? fullPath.Left(separator) : CUtlText();
    const CUtlText name = fullPath.Slice(separator + 1);
    const char* dot = strrchr(name.Text(), '.');
    if (dot)
    {
        const int dotIndex = int(dot - name.Text());
        info.baseName = name.Left(dotIndex);
        info.extension = name.Slice(dotIndex + 1);
    }
    else
    {
        info.baseName = name;
    }
    // A name without an extension keeps its own form rather than gaining a dot.
    info.fileName = dot ? info.baseName.Concat(".").Concat(info.extension.Text()) : name;
    return info;
}

// The full path of a name the listing of query returned. The listing gives
// bare names, so the name is looked up in the query's folder; a path the
// search paths do not resolve stays as it was asked.
CUtlText FullPathOfFound(const CUtlText& query, const char* name)
{
    const int separator = FindLastSeparator(query.Text());
    const CUtlText relative = separator >= 0 ? query.Left(separator + 1).Concat(name) : CUtlText(name);
    char fullPath[kLongPathBufferSize] = {};
    if (!g_pHostFiles->RelativePathToFullPath(relative.Text(), "GAME", fullPath, sizeof(fullPath)) || !fullPath[0])
        return relative;
    return CUtlText(fullPath);
}

}  // namespace

FoundFileInfo_t::~FoundFileInfo_t() = default;

void ListChamberFiles(CUtlDynArray<FoundFileInfo_t>& out, const CUtlText& directory,
                      const CUtlDynArray<CUtlText>& patterns)
{
    out.RemoveAll();
    if (!g_pHostFiles)
        return;
    for (int i = 0; i < patterns.Count(); ++i)
    {
        const CUtlText query = directory.Concat(patterns[i].Text());
        FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
        for (const char* name = g_pHostFiles->FindFirst(query.Text(), &handle); name;
             name = g_pHostFiles->FindNext(handle))
            out.AddToTail(DescribeFile(FullPathOfFound(query, name)));
    }
}
