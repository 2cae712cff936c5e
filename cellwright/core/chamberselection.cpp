// The chamber's measures of its selection box and the selection edits.
#include <stdint.h>

#include <initializer_list>

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"

namespace {

int64_t VoxelCountOfBox(const IntVector3D& mins, const IntVector3D& maxs)
{
    return (int64_t(maxs.x) - mins.x + 1) * (int64_t(maxs.y) - mins.y + 1) * (int64_t(maxs.z) - mins.z + 1);
}

// The part of the box within lo..hi on every axis. Voxels of the box beyond
// that contribute nothing to what is being counted, so the count never reads
// outside the grid and stays short for far-away boxes.
void ClipBox(const IntVector3D& mins, const IntVector3D& maxs, int lo, int hi, IntVector3D& clippedMins,
             IntVector3D& clippedMaxs)
{
    clippedMins = IntVector3DMax(mins, IntVector3D(lo, lo, lo));
    clippedMaxs = IntVector3DMin(maxs, IntVector3D(hi, hi, hi));
}

}  // namespace

float CVoxelTestChamber::GetQuindleableFraction(const IntVector3D& mins, const IntVector3D& maxs,
                                                bool allFaces) const
{
    if (!(mins <= maxs))
        return 0.0f;  // an empty box
    const int64_t voxels = VoxelCountOfBox(mins, maxs);
    int64_t count = 0;
    IntVector3D lo, hi;
    if (allFaces)
    {
        // Every voxel's three low walls in its own cell and its three high
        // walls in the next cells up; a wall between two voxels of the box
        // counts from both sides. Only voxels -1..25 touch a grid cell.
        auto flagAt = [this](const IntVector3D& cell, int axis) {
            return IsGridIndex(cell) && CellAt(cell).quindleable[axis];
        };
        ClipBox(mins, maxs, -1, kVoxelGridCells - 1, lo, hi);
        ForEachVoxelInBox(lo, hi, [&](const IntVector3D& voxel) {
            for (int axis = 0; axis < 3; ++axis)
                count += flagAt(voxel, axis) + flagAt(voxel + g_OrientationNormals[axis], axis);
        });
        return float(count) / float(6 * voxels);
    }
    // Only the selection's end face; walls beyond the chamber's neighbours
    // are never quindleable.
    const int face = m_Selection.GetEnd().face;
    ClipBox(mins, maxs, -1, kMaxChamberSize, lo, hi);
    ForEachVoxelInBox(lo, hi, [&](const IntVector3D& voxel) { count += IsQuindleable(voxel, face); });
    return float(count) / float(voxels);
}

float CVoxelTestChamber::GetSelectionQuindleableFraction(bool allFaces) const
{
    return GetQuindleableFraction(m_Selection.GetMins(), m_Selection.GetMaxs(), allFaces);
}

float CVoxelTestChamber::GetSelectionSolidFraction() const
{
    const IntVector3D& mins = m_Selection.GetMins();
    const IntVector3D& maxs = m_Selection.GetMaxs();
    if (!(mins <= maxs))
        return 0.0f;
    // Voxels outside the chamber are solid: count the open ones inside.
    const int64_t voxels = VoxelCountOfBox(mins, maxs);
    int64_t open = 0;
    IntVector3D lo, hi;
    ClipBox(mins, maxs, 0, kMaxChamberSize - 1, lo, hi);
    ForEachVoxelInBox(lo, hi, [&](const IntVector3D& voxel) { open += !IsSolid(voxel); });
    return float(voxels - open) / float(voxels);
}

int CVoxelTestChamber::CountItemsInSelection() const
{
    CUtlDynArray<CEditorItemBase*> items;
    ChamberItems().CollectItemsInBox(m_Selection.GetMins(), m_Selection.GetMaxs(), items);
    return items.Count();
}

void CVoxelTestChamber::SelectCoplanarSurface() { SelectCoplanarSurfaceWorker(); }

void CVoxelTestChamber::SelectCoplanarSurfaceWorker()
{
    const SelectionCorner_t end = m_Selection.GetEnd();
    const int face = end.face;
    if (face < 0 || face >= kOrientationCount)
        return;
    IntVector3D u, w;
    GetOrientationAxes(face, u, w);
    const IntVector3D normal = g_OrientationNormals[face];

    // Flood over the open voxels whose wall on that face has solid behind it.
    CUtlDynArray<IntVector3D> stack;
    CUtlDynArray<IntVector3D> visited;
    stack.AddToTail(end.voxel);
    IntVector3D mins(9999, 9999, 9999);
    IntVector3D maxs(-1, -1, -1);
    while (!stack.IsEmpty())
    {
        const IntVector3D voxel = stack.Tail();
        stack.Remove(stack.Count() - 1);
        if (visited.Find(voxel) >= 0)
            continue;
        visited.AddToTail(voxel);
        if (IsSolid(voxel) || !IsSolid(voxel - normal))
            continue;
        mins = IntVector3DMin(mins, voxel);
        maxs = IntVector3DMax(maxs, voxel);
        for (const IntVector3D& next : {voxel + u, voxel - u, voxel + w, voxel - w})
            stack.AddToTail(next);
    }
    if (mins != IntVector3D(9999, 9999, 9999) && maxs != IntVector3D(-1, -1, -1))
        SetSelectionWithUndo(mins, face, maxs, face);
}

void CVoxelTestChamber::SetSelectionWithUndo(const IntVector3D& startVoxel, int startFace,
                                             const IntVector3D& endVoxel, int endFace)
{
    CEditorActionManager::GetInstance()->RecordAction(new CMoveCarat(m_Selection.GetStart(), m_Selection.GetEnd(),
                                                                      SelectionCorner_t{startVoxel, startFace},
                                                                      SelectionCorner_t{endVoxel, endFace}));
}
