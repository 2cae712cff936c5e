/*
 * Derives an inclusive voxel box, or a flat patch of wall faces, from two corners. Setting a
 * corner only stores it and marks the box dirty; the getters call UpdateBounds, which does the
 * work once and caches the result in mutable members. Even a const getter may therefore write to
 * the object.
 */
#include "cellwright/core/voxelselection.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"

namespace {

int& Component(IntVector3D& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
int Component(const IntVector3D& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// With an invalid face on both corners, the zero normal makes the dot product in UpdateBounds 0,
// so the selection counts as a surface.
IntVector3D FaceNormalOrZero(int face)
{
    return IsOrientation(face) ? g_OrientationNormals[face] : IntVector3D();
}

// One axis of the box between corners on different faces. A corner whose
// face looks into the box from that axis leaves its own layer out.
void CornerAxisRange(int start, int end, int startFace, int endFace, int axis, int& lo, int& hi)
{
    const int lowWallFace = axis;       // normal along +axis: wall on the voxel's low side
    const int highWallFace = axis + 3;  // normal along -axis: wall on the voxel's high side
    if (start == end)
    {
        lo = hi = end;
    }
    else if (start < end)
    {
        // On axis 0, start 2 with face 3 and end 5 with face 0 give 3..4, the layers between the
        // two walls.
        lo = startFace == highWallFace ? start + 1 : start;
        hi = endFace == lowWallFace ? end - 1 : end;
    }
    else
    {
        lo = endFace == highWallFace ? end + 1 : end;
        hi = startFace == lowWallFace ? start - 1 : start;
    }
}

}  // namespace

CVoxelSelection::CVoxelSelection()
    : m_Start{IntVector3D(), 0}, m_End{IntVector3D(), 0}, m_bSurface(true), m_bDirty(false)
{
}

void CVoxelSelection::SetStart(const SelectionCorner_t& corner)
{
    m_Start = corner;
    m_bDirty = true;
}

void CVoxelSelection::SetEnd(const SelectionCorner_t& corner)
{
    m_End = corner;
    m_bDirty = true;
}

void CVoxelSelection::UpdateBounds() const
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    m_bSurface = false;
    const IntVector3D& s = m_Start.voxel;
    const IntVector3D& e = m_End.voxel;
    if (m_Start.face == m_End.face)
    {
        m_Mins = IntVector3DMin(s, e);
        m_Maxs = IntVector3DMax(s, e);
        // The walls bound the box along the normal, so one end layer drops out. For x from 2 to 5,
        // face 0 gives 2..4 and face 3 gives 3..5.
        const IntVector3D normal = FaceNormalOrZero(m_Start.face);
        if ((m_Maxs - m_Mins).Dot(normal) == 0)
            m_bSurface = true;  // both corners lie in one wall plane
        else if (IsPositiveAxis(normal))
            m_Maxs -= normal;
        else
            m_Mins -= normal;
        return;
    }
    // Corners on different faces are never a surface, even within one voxel.
    for (int axis = 0; axis < 3; ++axis)
        CornerAxisRange(Component(s, axis), Component(e, axis), m_Start.face, m_End.face, axis,
                        Component(m_Mins, axis), Component(m_Maxs, axis));
}

const SelectionCorner_t& CVoxelSelection::GetStart() const
{
    UpdateBounds();
    return m_Start;
}

const SelectionCorner_t& CVoxelSelection::GetEnd() const
{
    UpdateBounds();
    return m_End;
}

const IntVector3D& CVoxelSelection::GetMins() const
{
    UpdateBounds();
    return m_Mins;
}

const IntVector3D& CVoxelSelection::GetMaxs() const
{
    UpdateBounds();
    return m_Maxs;
}

bool CVoxelSelection::IsSurface() const
{
    UpdateBounds();
    return m_bSurface;
}

bool CVoxelSelection::IsSet() const
{
    UpdateBounds();
    // Corners at the same voxel give equal mins and maxs whatever their faces, so a cleared
    // selection is recognised by its box alone.
    return !(m_Mins == kUnsetSelectionVoxel && m_Maxs == kUnsetSelectionVoxel);
}
