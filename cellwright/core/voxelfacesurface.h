// The route-search grid on one wall of an open voxel: 8 x 8 nodes, linked to
// their neighbours on the same wall and across its edges. Antline routes run
// over these nodes.
#pragma once

#include <stdint.h>

#include <atomic>

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

struct CVoxelFaceSurface;
struct VoxelCell_t;

// The distance of a node the route search has not reached.
constexpr int32_t kUnreachedNodeDistance = 2147483647;

struct SurfacePathNode_t
{
    int32_t distance;             // route-search distance; kUnreachedNodeDistance until reached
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
    CVoxelFaceSurface() { s_nLive.fetch_add(1, std::memory_order_relaxed); }
    ~CVoxelFaceSurface() { s_nLive.fetch_sub(1, std::memory_order_relaxed); }
    CVoxelFaceSurface(const CVoxelFaceSurface&) = delete;
    CVoxelFaceSurface& operator=(const CVoxelFaceSurface&) = delete;

    // Surfaces in existence anywhere. While there are none, no cell can hold
    // one, and a reset of the grid need not read the cells' surface pointers.
    static int LiveCount() { return s_nLive.load(std::memory_order_relaxed); }

    int32_t face = 0;  // the wall's face 0..5 of its voxel
    // 8 rows of 8 nodes; no rows while the voxel holds goo.
    CUtlDynArray<CUtlDynArray<SurfacePathNode_t>> rows;
    CVoxelFaceSurface* neighbours[4] = {};  // the walls across the edges toward +u, +w, -u, -w
    VoxelCell_t* cell = nullptr;

private:
    static inline std::atomic<int> s_nLive{0};
};
