#include "cellwright/host/fileidentity.h"

#include "foundation/pathtools.h"
#include "host/hostinterfaces.h"

namespace {

bool IsThere(const HostFileStatus& status) { return status.target != HostFileStatus::Missing; }

bool SameTarget(const HostFileStatus& a, const HostFileStatus& b)
{
    return IsThere(a) && IsThere(b) && a.device == b.device && a.node == b.node;
}

CUtlText WithoutTrailingSeparator(const CUtlText& path)
{
    const int count = path.CharCount();
    const bool trailing = count > 1 && IsPathSeparator(path.Text()[count - 1]);
    return trailing ? path.Left(count - 1) : path;
}

// Where the name of a path without a trailing separator starts.
int NameStart(const CUtlText& path) { return int(V_UnqualifiedFileName(path.Text()) - path.Text()); }

// The folder a path names its entry in: "./" for a bare name, which the
// host resolves as it resolves the name.
CUtlText FolderPart(const CUtlText& path)
{
    const int start = NameStart(path);
    return start == 0 ? CUtlText("./") : path.Left(start);
}

CUtlText NamePart(const CUtlText& path) { return path.Slice(NameStart(path)); }

}  // namespace

HostFileStatus FileStatusOf(const CUtlText& path)
{
    if (path.CharCount() == 0 || !g_pHostFiles)
        return HostFileStatus();
    return GetHostFileStatus(g_pHostFiles, WithoutTrailingSeparator(path).Text());
}

bool IsRegularFile(const CUtlText& path) { return FileStatusOf(path).target == HostFileStatus::Regular; }

bool NameSameFile(const CUtlText& a, const CUtlText& b)
{
    const HostFileStatus statusA = FileStatusOf(a);
    const HostFileStatus statusB = FileStatusOf(b);
    if (IsThere(statusA) || IsThere(statusB))
        return SameTarget(statusA, statusB);
    const CUtlText trimmedA = WithoutTrailingSeparator(a);
    const CUtlText trimmedB = WithoutTrailingSeparator(b);
    return NamePart(trimmedA).IsEqual(NamePart(trimmedB)) &&
           SameTarget(FileStatusOf(FolderPart(trimmedA)), FileStatusOf(FolderPart(trimmedB)));
}

bool LiesDirectlyIn(const CUtlText& path, const CUtlText& folder)
{
    const CUtlText trimmed = WithoutTrailingSeparator(path);
    const CUtlText name = NamePart(trimmed);
    // "x/.." or "x/." names a folder, not an entry of x.
    if (name.CharCount() == 0 || name.IsEqual(".") || name.IsEqual(".."))
        return false;
    const HostFileStatus within = FileStatusOf(FolderPart(trimmed));
    const HostFileStatus expected = FileStatusOf(folder);
    return within.target == HostFileStatus::Directory && SameTarget(within, expected);
}
