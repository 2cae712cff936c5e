// The selection box: two corners, each a voxel and one of its faces, from
// which a box of voxels or a flat patch of wall faces is derived.
#pragma once

#include "cellwright/core/editorvector.h"

// A corner of the selection: a voxel and one of its faces 0..5 (face f is
// the wall whose normal g_OrientationNormals[f] points into the voxel).
struct SelectionCorner_t
{
    IntVector3D voxel;
    int face;

    bool operator==(const SelectionCorner_t& o) const { return voxel == o.voxel && face == o.face; }
    bool operator!=(const SelectionCorner_t& o) const { return !(*this == o); }
};

// Both corners of a cleared selection lie at this voxel.
constexpr IntVector3D kUnsetSelectionVoxel(-2147483647, -2147483647, -2147483647);

class CVoxelSelection
{
public:
    CVoxelSelection();

    // Store a corner; the box is recomputed when next asked for.
    void SetStart(const SelectionCorner_t& corner);
    void SetEnd(const SelectionCorner_t& corner);

    // Recomputes mins, maxs and the surface flag from the corners after a
    // corner changed.
    void UpdateBounds() const;

    const SelectionCorner_t& GetStart() const;
    const SelectionCorner_t& GetEnd() const;
    // The box, both corners inclusive.
    const IntVector3D& GetMins() const;
    const IntVector3D& GetMaxs() const;
    // A flat patch of wall faces rather than a block of voxels.
    bool IsSurface() const;
    // False only for a cleared selection.
    bool IsSet() const;

private:
    SelectionCorner_t m_Start;
    SelectionCorner_t m_End;
    // Derived lazily from the corners.
    mutable IntVector3D m_Mins;
    mutable IntVector3D m_Maxs;
    mutable bool m_bSurface;
    mutable bool m_bDirty;
};
