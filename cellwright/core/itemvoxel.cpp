/*
 * Fills and copies the records of the space an item occupies, either a whole voxel or single cells
 * of its faces. Adding a surface clears the whole flag, and the bulk path that bypasses AddSurface
 * clears it itself. The face builders take their in-plane axes from PositiveFaceAxes and step cell
 * indices 0 to 3 along them.
 */
#include "cellwright/core/itemvoxel.h"

#include <cmath>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"

namespace {

// The face axes of the normal's orientation, both turned to point towards
// positive coordinates, so that cell indices grow along them.
void PositiveFaceAxes(const IntVector3D& normal, IntVector3D& u, IntVector3D& v)
{
    GetOrientationAxes(OrientationFromNormal(normal), u, v);
    u = AbsAxis(u);
    v = AbsAxis(v);
}

// The cell range along one face axis for AddSurfaceBlock.
void BlockRange(int sideAlongAxis, int extent, int& first, int& end)
{
    // With extent 1, a side of -1 gives cell 3, a side of 1 gives cell 0, and a side of 0 gives
    // all of 0 to 3.
    first = sideAlongAxis < 0 ? kVoxelSubCells - extent : 0;
    end = sideAlongAxis <= 0 ? kVoxelSubCells : extent;
}

}  // namespace

bool IsSubCellRowUnder(float place, int row)
{
    // A little over half a cell, so that a strip on a boundary takes both rows.
    constexpr float kRowReach = 0.15f;
    constexpr float kCellSize = 1.0f / float(kVoxelSubCells);
    // Row centres are 0.125, 0.375, 0.625 and 0.875. A place of 0.25 is 0.125 from the first two
    // and matches both; a place of 0.125 matches row 0 alone.
    return std::fabs(place - kCellSize * (float(row) + 0.5f)) <= kRowReach;
}

ItemVoxel_t::ItemVoxel_t(const ItemVoxel_t& other)
    : position(other.position),
      whole(other.whole),
      anchor(other.anchor),
      embedded(other.embedded),
      collideAgainst(other.collideAgainst),
      collideType(other.collideType)
{
    CopySurfacesFrom(other);
}

ItemVoxel_t& ItemVoxel_t::operator=(const ItemVoxel_t& other)
{
    // CopySurfacesFrom empties this list before reading the other, so copying a record onto itself
    // would lose its surfaces.
    if (this == &other)
        return *this;
    CopyPlainFieldsFrom(other);
    CopySurfacesFrom(other);
    return *this;
}

void ItemVoxel_t::TakeFrom(ItemVoxel_t& other)
{
    if (this == &other)
        return;
    CopyPlainFieldsFrom(other);
    // Emptied before the swap, so that the other record receives an empty list and not this
    // record's old surfaces.
    surfaces.RemoveAll();
    surfaces.Swap(other.surfaces);
}

void ItemVoxel_t::CopyPlainFieldsFrom(const ItemVoxel_t& other)
{
    position = other.position;
    whole = other.whole;
    anchor = other.anchor;
    embedded = other.embedded;
    collideAgainst = other.collideAgainst;
    collideType = other.collideType;
}

void ItemVoxel_t::CopySurfacesFrom(const ItemVoxel_t& other)
{
    surfaces.RemoveAll();
    // One block for the copy: a hazard field's voxels hold hundreds each.
    surfaces.EnsureCapacity(other.surfaces.Count());
    for (int i = 0; i < other.surfaces.Count(); ++i)
        surfaces.AddToTail(other.surfaces[i]);
}

void ItemVoxel_t::AddSurface(const IntVector3D& normal, const IntVector3D& cell)
{
    whole = false;
    surfaces.AddToTail(ItemVoxelSurface_t{normal, cell});
}

void ItemVoxel_t::AddSurfaceAllNormals(const IntVector3D& cell)
{
    for (const IntVector3D& normal : g_OrientationNormals)
        AddSurface(normal, cell);
}

void ItemVoxel_t::AddFaceGrid(const IntVector3D& normal)
{
    whole = false;
    IntVector3D u, v;
    PositiveFaceAxes(normal, u, v);
    // Moves the grid to the far layer for a negative normal: (0, 0, -1) times -3 gives the base
    // (0, 0, 3).
    const IntVector3D base = IsPositiveAxis(normal) ? IntVector3D() : normal * -(kVoxelSubCells - 1);
    for (int i = 0; i < kVoxelSubCells; ++i)
        for (int j = 0; j < kVoxelSubCells; ++j)
            AddSurface(normal, base + u * i + v * j);
}

void ItemVoxel_t::AddSurfaceBlock(ItemVoxel_t& record, const IntVector3D& base, const IntVector3D& normal,
                                  const IntVector3D& side, int extent)
{
    IntVector3D u, v;
    PositiveFaceAxes(normal, u, v);
    int firstI, endI, firstJ, endJ;
    BlockRange(side.Dot(u), extent, firstI, endI);
    BlockRange(side.Dot(v), extent, firstJ, endJ);
    // Each range is clamped at 0 before multiplying, since two negative lengths would give a
    // positive count.
    const int cells = (endI > firstI ? endI - firstI : 0) * (endJ > firstJ ? endJ - firstJ : 0);
    // Written straight into one block grown once, in AddSurfaceAllNormals'
    // order: a hazard field's voxels take hundreds of surfaces each.
    const int first = record.surfaces.Count();
    // If the list cannot grow in one step, the surfaces are added one at a time. With no cells the
    // loops add nothing and whole keeps its value.
    if (cells == 0 || !record.surfaces.AddElementsToTail(cells * kOrientationCount))
    {
        for (int i = firstI; i < endI; ++i)
            for (int j = firstJ; j < endJ; ++j)
                record.AddSurfaceAllNormals(base + u * i + v * j);
        return;
    }
    record.whole = false;
    // The pointer is taken after growing, because growth can move the block. A full face writes 16
    // cells times 6 normals, 96 surfaces.
    ItemVoxelSurface_t* out = record.surfaces.Base() + first;
    for (int i = firstI; i < endI; ++i)
        for (int j = firstJ; j < endJ; ++j)
        {
            const IntVector3D cell = base + u * i + v * j;
            for (const IntVector3D& normal : g_OrientationNormals)
                *out++ = ItemVoxelSurface_t{normal, cell};
        }
}

void ItemVoxel_t::AddFaceSurfaces(ItemVoxel_t& record, const IntVector3D& base, const IntVector3D& normal)
{
    IntVector3D u, v;
    PositiveFaceAxes(normal, u, v);
    // With side u and extent 4, the range along u is 0 to 3; v is across side, so its range is
    // full as well.
    AddSurfaceBlock(record, base, normal, u, kVoxelSubCells);
}
