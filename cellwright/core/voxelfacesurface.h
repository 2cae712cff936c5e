// The route-search grid on one wall of an open voxel: 8 x 8 nodes, linked to
// their neighbours on the same wall and across its edges. Antline routes run
// over these nodes.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

struct CVoxelFaceSurface;
struct VoxelCell_t;

struct SurfacePathNode_t
{
    int32_t distance;             // route-search distance; 2147483647 until reached
    bool closed;                  // expanded by the route search
    int32_t arrival;              // orientation of the step that reached it, -1 for none
    SurfacePathNode_t* previous;  // node it was reached from
    bool blockedA;
    bool blockedB;
    SurfacePathNode_t* links[4];  // neighbours toward +u, +w, -u, -w
    CVoxelFaceSurface* surface;
    QVector3D position;  // the node's point on the wall, in voxel units
};

// Owned by the chamber through the surface pointers of its cells; allocated
// with new and released with delete, rows included.
struct CVoxelFaceSurface
{
    int32_t face = 0;  // the wall's face 0..5 of its voxel
    // 8 rows of 8 nodes; no rows while the voxel holds goo.
    CUtlDynArray<CUtlDynArray<SurfacePathNode_t>> rows;
    CVoxelFaceSurface* neighbours[4] = {};  // the walls across the edges toward +u, +w, -u, -w
    VoxelCell_t* cell = nullptr;
};
