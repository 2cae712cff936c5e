// Goo: the liquid that fills the lower part of the room, its flood fill and
// its drawing.
#include <bitset>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "foundation/profilescope.h"
#include "foundation/utldynarray.h"

namespace {

constexpr ColorRGBA kGooColour{129, 158, 167, 150};
// The goo's top lies a quarter voxel below the top of its voxel.
constexpr float kTopSideWallHeight = 0.75f;
// Drawn just in front of the wall so that it wins the depth test.
constexpr float kGooWallOffset = 0.001f;

constexpr size_t kGooReachCells = size_t(kVoxelGridCells) * kVoxelGridCells * kVoxelGridCells;

// Voxels inside the voxel grid only.
size_t GooReachIndex(const IntVector3D& voxel)
{
    return (size_t(voxel.x) * kVoxelGridCells + size_t(voxel.y)) * kVoxelGridCells + size_t(voxel.z);
}

bool IsDraggingItemThatAnchorsOnGoo()
{
    if (g_InteractionState != INTERACTION_ITEM_DRAG && g_InteractionState != INTERACTION_COPY_DRAG)
        return false;
    return ChamberItems().CanCurrentItemAnchorOnGoo();
}

}  // namespace

void CVoxelTestChamber::FloodFillGoo(const IntVector3D& start)
{
    // The walk goes on through goo it does not mark again (filled goo below
    // the start's level), so that a higher pool reaches every voxel of its
    // basin whatever lower pools lie between, and the pools of several goo
    // items do not depend on the order they flood in. A start already in goo
    // lies in a pool at least as high, which holds all this fill could reach.
    if (CanGooFill(start, start) && !IsGoo(start))
    {
        std::bitset<kGooReachCells> reached;
        CUtlDynArray<IntVector3D> pending;
        reached.set(GooReachIndex(start));
        pending.AddToTail(start);
        while (pending.Count() > 0)
        {
            const IntVector3D voxel = pending[pending.Count() - 1];
            pending.Remove(pending.Count() - 1);
            if (CanGooFill(voxel, start))
                CellAt(voxel).gooState = voxel.z == start.z ? kGooTop : kGooFilled;
            for (const IntVector3D& normal : g_OrientationNormals)
            {
                const IntVector3D next = voxel + normal;
                if (next.z > start.z || IsSolid(next) || reached.test(GooReachIndex(next)))
                    continue;
                reached.set(GooReachIndex(next));
                pending.AddToTail(next);
            }
        }
        pending.Purge();
    }
    ChamberItems().RequestItemGridRebuild();
}

void CVoxelTestChamber::RenderGooSurfaces() const
{
    PANELKIT_PROFILE_SCOPE("CVoxelTestChamber::RenderGooSurfaces");
    const int passBits = GetEditorViewServices()->GetRenderPassBits();
    if (passBits & PASS_BIT_NORMAL)
        DrawGooWalls();
    else if ((passBits & PASS_BIT_PICKING) && IsDraggingItemThatAnchorsOnGoo())
        DrawGooPickingSquares();
}

void CVoxelTestChamber::DrawGooWalls() const
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    ImmDraw_Enable(IMMDRAW_BLEND);
    CBatchGeometryQuadPrivate quads;
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
        const VoxelCell_t& cell = CellAt(voxel);
        if (cell.faceBits == 0 || cell.gooState == 0)
            return;
        const bool top = cell.gooState == kGooTop;
        for (int face = 0; face < kOrientationCount; ++face)
        {
            if ((top && face == ORIENTATION_CEILING) || !viewport->GetFaceCameraFacing(voxel, face, nullptr))
                continue;
            const float height = top && g_OrientationNormals[face].z == 0 ? kTopSideWallHeight : 1.0f;
            IntVector3D u, w;
            GetOrientationAxes(face, u, w);
            const IntVector3D s = VoxelToSurfaceCoords(u, w, voxel, face);
            BatchPrimitive* quad = quads.AddPrimitive(0);
            if (!quad)
                continue;
            ComputePlaneRectCorners(u, w, float(s.x), float(s.y) + height, float(s.x + 1), float(s.y),
                                    float(s.z) + kGooWallOffset, quad->vertices);
            for (ColorRGBA& colour : quad->colors)
                colour = kGooColour;
        }
    });
    // The last rows are drawn while blending is still on: the goo is
    // translucent however few walls it has.
    quads.FlushAll();
    ImmDraw_Disable(IMMDRAW_BLEND);
}

// A pick on one of these squares reports a chamber surface at the voxel
// above the goo.
void CVoxelTestChamber::DrawGooPickingSquares() const
{
    ImmDraw_LoadName(RENDER_NAME_SURFACE);
    IntVector3D u, w;
    GetOrientationAxes(ORIENTATION_FLOOR, u, w);
    const ColorRGBA white{255, 255, 255, 255};
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
        if (CellAt(voxel).gooState != kGooTop)
            return;
        ImmDraw_PushName(ORIENTATION_FLOOR);
        ImmDraw_PushName(unsigned(voxel.x));
        ImmDraw_PushName(unsigned(voxel.y));
        ImmDraw_PushName(unsigned(voxel.z + 1));
        const IntVector3D s = VoxelToSurfaceCoords(u, w, voxel, ORIENTATION_FLOOR);
        QVector3D corners[4];
        ComputePlaneRectCorners(u, w, float(s.x), float(s.y + 1), float(s.x + 1), float(s.y), float(s.z + 1),
                                corners);
        DrawQuad(corners, white);
        for (int i = 0; i < 4; ++i)
            ImmDraw_PopName();
    });
}
