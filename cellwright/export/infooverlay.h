// The info_overlay entity of a decal lying flat on chamber walls: its
// projection basis, texture range, corners and the ids of the brush sides
// it lies on.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

struct CExportCounts;
struct ItemOverlay_t;

// An overlay over a material and target name that outlive it, made without
// copying them: the counting pass writes such overlays on every tick.
ItemOverlay_t BorrowedOverlay(const char* material, const char* targetName, const IntVector3D& dimensions);

// The overlay centred on origin (map units) on the wall whose outward unit
// normal is given, its V axis along up before the overlay's own rotation.
// Counts one entity and one overlay, with or without output.
void WriteKMXInfoOverlay(const ItemOverlay_t& overlay, const IntVector3D& origin, const IntVector3D& normal,
                         const IntVector3D& up, float extentU, float extentV, CExportCounts& counts, CUtlText* output);

// The voxels and side ids an overlay covers.
struct KMXOverlayLists
{
    CUtlDynArray<IntVector3D> voxels;
    CUtlDynArray<int> sideIDs;
};

// While one lives, the overlays written share its lists instead of
// allocating their own: an export writes all its overlays under one.
class CKMXOverlayListsScope
{
public:
    CKMXOverlayListsScope();
    ~CKMXOverlayListsScope();
    CKMXOverlayListsScope(const CKMXOverlayListsScope&) = delete;
    CKMXOverlayListsScope& operator=(const CKMXOverlayListsScope&) = delete;

private:
    KMXOverlayLists m_Lists;
    KMXOverlayLists* m_pOuterLists;
};
