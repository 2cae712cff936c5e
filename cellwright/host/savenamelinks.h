// The symbolic links at the names a chamber's save writes (its file, its
// thumbnail, its autosave pair), as each name stood when the chamber was
// opened or the name was last written. A save writes through a link only
// when it is the one found there then: a link another program put in the
// file's place since may lead anywhere, so it gives way to the new file and
// what it leads to is left alone.
#pragma once

#include <stdint.h>

#include "foundation/replacingfile.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CSaveNameLinks
{
public:
    // A new or opened chamber starts with no name known.
    void Forget();
    // Notes how the name stands now: right after an open read it or a save
    // wrote it.
    void Note(const CUtlText& path);
    // How a write at the name treats a link there: followed only while it
    // is the link noted, leading to the file it led to then.
    LinkAtName For(const CUtlText& path) const;

private:
    struct NotedLink
    {
        CUtlText path;
        uint64_t linkDevice = 0;
        uint64_t linkNode = 0;
        uint64_t targetDevice = 0;
        uint64_t targetNode = 0;
    };
    int Find(const CUtlText& path) const;

    CUtlDynArray<NotedLink> m_Links;
};
