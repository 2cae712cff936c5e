// The space an item takes up in the voxel grid: whole voxels, or single cells
// of a voxel's faces on a 4 x 4 grid. A definition holds these records in
// item-local form, a placed item in world form.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

// The collide kinds of CollideAgainst and CollideType, as bits.
constexpr int COLLIDE_EVERYTHING = -1;
constexpr int COLLIDE_NOTHING = 0;
constexpr int COLLIDE_SOLID = 1;
constexpr int COLLIDE_PHYSICS = 2;
constexpr int COLLIDE_ANTLINES = 4;
constexpr int COLLIDE_FIZZLER = 8;
constexpr int COLLIDE_BRIDGE = 16;
constexpr int COLLIDE_GLASS = 32;
constexpr int COLLIDE_GRATING = 64;
// The trace mask that every barrier panel, glass or grating, and every
// light bridge stops: what falling cubes and projected beams cannot pass.
constexpr int COLLIDE_BARRIERS_AND_BRIDGES = COLLIDE_GLASS | COLLIDE_GRATING | COLLIDE_BRIDGE;

// Cells per voxel edge of the sub-voxel grid.
constexpr int kVoxelSubCells = 4;

// Whether a strip running along a voxel at place across it (0 to 1) lies
// over the row of cells row (0 to kVoxelSubCells - 1) along the same axis:
// one row, or two where the place falls on a quarter boundary.
bool IsSubCellRowUnder(float place, int row);

// One occupied cell of a voxel face.
struct ItemVoxelSurface_t
{
    IntVector3D normal;  // unit axis of the face
    IntVector3D pos;     // the cell on the voxel's 4 x 4 x 4 grid, 0..3 each
};

// One voxel an item occupies.
struct ItemVoxel_t
{
    ItemVoxel_t() = default;
    // Copies own their surface list.
    ItemVoxel_t(const ItemVoxel_t& other);
    ItemVoxel_t& operator=(const ItemVoxel_t& other);
    // Becomes the other record, taking over its surface list rather than
    // copying it; the other is left without surfaces.
    void TakeFrom(ItemVoxel_t& other);

    // One surface: the face with that normal at the cell.
    void AddSurface(const IntVector3D& normal, const IntVector3D& cell);
    // Six surfaces at the cell, one per direction in orientation order.
    void AddSurfaceAllNormals(const IntVector3D& cell);
    // The 16 cells of the face with that normal; a face towards a negative
    // axis lies in the far layer of cells.
    void AddFaceGrid(const IntVector3D& normal);
    // AddSurfaceAllNormals over a block of the face plane with that normal:
    // along each face axis the whole 4 cells when side points against or
    // across it, else extent cells, counted from the end side points to.
    static void AddSurfaceBlock(ItemVoxel_t& record, const IntVector3D& base, const IntVector3D& normal,
                                const IntVector3D& side, int extent);
    // AddSurfaceBlock over the whole 4 x 4 face.
    static void AddFaceSurfaces(ItemVoxel_t& record, const IntVector3D& base, const IntVector3D& normal);

    IntVector3D position;
    bool whole = true;      // the item fills the voxel; false once a surface is added
    bool anchor = true;     // takes part in the anchoring tests of chamber edits
    bool embedded = false;  // sunk into the solid behind the item
    int collideAgainst = 0;
    int collideType = 0;
    CUtlDynArray<ItemVoxelSurface_t> surfaces;

private:
    void CopyPlainFieldsFrom(const ItemVoxel_t& other);
    void CopySurfacesFrom(const ItemVoxel_t& other);
};
