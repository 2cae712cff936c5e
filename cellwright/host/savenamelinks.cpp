#include "cellwright/host/savenamelinks.h"

#include "cellwright/host/fileidentity.h"
#include "host/filesystem.h"

void CSaveNameLinks::Forget() { m_Links.RemoveAll(); }

int CSaveNameLinks::Find(const CUtlText& path) const
{
    for (int i = 0; i < m_Links.Count(); ++i)
        if (m_Links[i].path.IsEqual(path))
            return i;
    return -1;
}

void CSaveNameLinks::Note(const CUtlText& path)
{
    const int known = Find(path);
    if (known >= 0)
        m_Links.Remove(known);
    const HostFileStatus status = FileStatusOf(path);
    // A link that leads nowhere is written over like a missing file anyway.
    if (status.kind != HostFileStatus::Link || status.target == HostFileStatus::Missing)
        return;
    NotedLink link;
    link.path = path;
    link.linkDevice = status.nameDevice;
    link.linkNode = status.nameNode;
    link.targetDevice = status.device;
    link.targetNode = status.node;
    m_Links.AddToTail(link);
}

LinkAtName CSaveNameLinks::For(const CUtlText& path) const
{
    const int known = Find(path);
    if (known < 0)
        return LinkAtName::Replace;
    // The link itself and the file it leads to, both as noted: a new link,
    // or the old one's file swapped for another, is not what was opened.
    const HostFileStatus status = FileStatusOf(path);
    const NotedLink& link = m_Links[known];
    const bool same = status.kind == HostFileStatus::Link && status.target != HostFileStatus::Missing &&
                      status.nameDevice == link.linkDevice && status.nameNode == link.linkNode &&
                      status.device == link.targetDevice && status.node == link.targetNode;
    return same ? LinkAtName::Follow : LinkAtName::Replace;
}
