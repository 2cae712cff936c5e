// Counting what an instance map brings into a compiled map: entities,
// brushes and the brush sides the compiler makes of them, through every
// instance the map names in turn.
//
// An instance map is read as tree text from "../sdk_content/maps/" plus the
// func_instance entity's "file" value. A "file" that is absolute or climbs
// out of that folder is not read, nor is a map already being counted (a map
// that names itself, directly or through others, in any spelling of its
// path); both say so on the console and count nothing. Nor is a map nested
// too deep or beyond the number of maps one count may open, with a console
// line each (the latter once per count).
#pragma once

#include "foundation/utltext.h"

class KeyValues;

// The tree of one instance map, "InstanceData", read for as long as the
// object lives; no tree (Root null) when the file is missing, its name is
// refused or the map is already being counted further out.
class CInstanceMapTree
{
public:
    // file: the name under the maps folder, as a func_instance gives it.
    explicit CInstanceMapTree(const char* file);
    ~CInstanceMapTree();
    CInstanceMapTree(const CInstanceMapTree&) = delete;
    CInstanceMapTree& operator=(const CInstanceMapTree&) = delete;

    KeyValues* Root() const { return m_pRoot; }

private:
    void Load(const CUtlText& path);

    KeyValues* m_pRoot = nullptr;
};

// The keys of that name (letter case as written) in the sibling chain from
// first and below it, those in named instance maps included; with
// onlyParents, only keys that have children count. Keys named "hidden" and
// everything under them are left out.
int CountKMXKeys(KeyValues* first, const CUtlText& keyName, bool onlyParents);

// The sides the compiler gives every "solid" in the same scope, bevel planes
// included. A side whose "plane" does not hold three points of three numbers
// still counts, as a plane through three zero points, with the warning
// "Failed to read plane.".
int CountKMXBrushSides(KeyValues* first);
