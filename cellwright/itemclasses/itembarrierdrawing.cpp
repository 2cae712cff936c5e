// How a glass or grating barrier shows in the 3D view: its model set back
// onto the panel plane, a frame of triangular bars along the border, the
// panels, and two guide lines across it while it is selected.
#include <math.h>

#include <initializer_list>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/itemclasses/itemhandlepicking.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// The model and the guides sit this far behind the voxel centre, on the
// panel; the panels themselves a little further forward.
constexpr float kModelSetBack = 0.45f;
constexpr float kPanelSetBack = 0.42f;

// Frame bar cross-section, in voxels.
constexpr float kBarLift = 0.03f;
constexpr float kBarDepth = 0.5f;
constexpr float kBarInnerDepth = 0.4f;
constexpr float kBarFootInset = 0.45f;
// Where a crossing panel meets the edge, the bar moves in or out of the voxel.
constexpr float kBarReachIn = 0.84f;
constexpr float kBarReachOut = 1.16f;

// The picking name of a panel lying in a voxel whose forward points up.
constexpr unsigned int kUpwardPanelPickName = 10;

constexpr int kGlassAlpha = 120;
constexpr float kUnselectedAlphaScale = 0.3f;

// The three shades of a frame: the bar's top, then its two sloping faces.
struct FrameColours
{
    ColorRGBA base, slope, underside;
};

ColorRGBA Shaded(uint8_t r, uint8_t g, uint8_t b, int lift)
{
    return ColorRGBA{uint8_t(r + lift), uint8_t(g + lift), uint8_t(b + lift), 255};
}

// Bars along each axis are shaded a little differently, so the frame reads
// as solid without lighting.
FrameColours FrameColoursFor(bool blockingError, bool grating, int direction)
{
    const int axis = direction % 3;
    if (blockingError)
        return {{255, 100, 100, 255}, Shaded(190, 100, 100, 30 * axis), Shaded(150, 100, 100, 15 * axis)};
    if (grating)
        return {{150, 150, 150, 150}, Shaded(100, 100, 100, 30 * axis), Shaded(75, 75, 75, 15 * axis)};
    return {{255, 255, 255, 255}, Shaded(190, 190, 190, 30 * axis), Shaded(150, 150, 150, 15 * axis)};
}

// The guide lines' colours: wide under thin, and the ghost of both.
struct GuideColours
{
    ColorRGBA wide, thin, ghost;
};

GuideColours GuideColoursFor(bool grating)
{
    if (grating)
        return {{243, 224, 100, 124}, {246, 239, 224, 225}, {255, 241, 183, 70}};
    return {{97, 190, 237, 115}, {224, 239, 246, 225}, {178, 216, 234, 70}};
}

bool IsPickingPass(const IEditorViewServices& viewport)
{
    return (viewport.GetRenderPassBits() & PASS_BIT_PICKING) != 0;
}

// An item that may stand on barriers is being dragged and may face that way:
// the panels then become its drop targets.
bool IsDropTargetFor(const CEditorItemBase* barrier, const IntVector3D& facing)
{
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    return selected && selected->GetDefinition() && selected->GetDefinition()->canAnchorOnBarriers &&
           selected != barrier && selected->IsValidFacing(facing) && IsDraggingAnItem();
}

// Glass is brighter seen face on, and faint unless highlighted.
ColorRGBA GlassColour(float towardsView, bool highlighted)
{
    const float alphaScale = highlighted ? 1.0f : kUnselectedAlphaScale;
    const float k = 0.75f + 0.25f * fabsf(towardsView);
    return ColorRGBA{uint8_t(58.0f * k), uint8_t(164.0f * k), uint8_t(240.0f * k),
                     uint8_t(alphaScale * float(kGlassAlpha))};
}

void SetQuad(BatchPrimitive& quad, const QVector3D (&corners)[4], const ColorRGBA (&colours)[4], const ColorRGBA& centre)
{
    for (int i = 0; i < 4; ++i)
    {
        quad.vertices[i] = corners[i];
        quad.colors[i] = colours[i];
    }
    quad.centerColor = centre;
}

void DrawQuadsNow(const QVector3D (*quads)[4], int count)
{
    ImmDraw_Begin(IMMDRAW_QUAD, count);
    for (int q = 0; q < count; ++q)
        for (int i = 0; i < 4; ++i)
            ImmDraw_Vertex(quads[q][i]);
    ImmDraw_End();
}

// How the barriers of the chamber meet one voxel's edge towards its
// neighbour: a barrier like this one carries the panel on into the
// neighbour, or (where this one covers the neighbour too) a crossing panel
// leaves outwards through the neighbour or inwards through the voxel.
struct FrameEdgeNeighbours
{
    bool same = false;
    bool out = false;
    bool in = false;
};

FrameEdgeNeighbours FindFrameEdgeNeighbours(const CItemBarrierAnchor& self,
                                            const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel,
                                            const IntVector3D& d)
{
    const IntVector3D& forward = self.GetForwardVector();
    const IntVector3D neighbour = voxel + d;
    const bool selfCoversNeighbour = self.ContainsVoxel(neighbour);
    FrameEdgeNeighbours found;
    for (int i = 0; i < barriers.Count(); ++i)
    {
        const CItemBarrierAnchor* b = dynamic_cast<const CItemBarrierAnchor*>(barriers[i]);
        if (!b || (b != &self && !b->HasNoBlockingErrors()))
            continue;
        found.same = found.same || (b->GetSubType() == self.GetSubType() && b->GetForwardVector() == forward &&
                                    b->ContainsVoxel(neighbour));
        found.out = found.out || (selfCoversNeighbour && b->GetForwardVector() == d && b->ContainsVoxel(neighbour));
        found.in = found.in || (selfCoversNeighbour && b->GetForwardVector() == -d && b->ContainsVoxel(voxel));
    }
    return found;
}

// The three faces of the triangular bar along the voxel's edge in
// direction dv, which runs along s; reach moves the bar in or out of the
// voxel where a crossing panel meets the edge.
void BuildFrameBarQuads(const QVector3D& centre, const QVector3D& f, const QVector3D& dv, const QVector3D& s,
                        float reach, QVector3D (&quads)[3][4])
{
    QVector3D a[5], b[5];  // points 1 to 4 at the +s end, then the -s end
    for (const float g : {1.0f, -1.0f})
    {
        QVector3D* p = g > 0.0f ? a : b;
        const QVector3D edge = centre + s * (0.5f * g) + f * kBarLift;
        p[1] = edge + dv * (0.5f * reach);
        p[2] = p[1] - f * kBarDepth;
        p[3] = p[1] - f * kBarInnerDepth;
        p[4] = edge + dv * (kBarFootInset * reach) - f * kBarFootInset;
    }
    const QVector3D faces[3][4] = {
        {b[4], b[2], a[2], a[4]},
        {a[4], a[3], b[3], b[4]},
        {a[3], a[2], b[2], b[3]},
    };
    for (int q = 0; q < 3; ++q)
        for (int i = 0; i < 4; ++i)
            quads[q][i] = faces[q][i];
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------

void CItemBarrierAnchor::DrawModel()
{
    DrawModelMesh(GetPosition() - ToQVector3D(m_ForwardVector) * kModelSetBack, m_Angles, 0, 0.0f);
    DrawFrame();
}

void CItemBarrierAnchor::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) == 0)
        return;
    DrawPanels();
    DrawSpanGuides(false);
}

void CItemBarrierAnchor::DrawThirdPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (viewport && (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) != 0)
        DrawSpanGuides(true);
}

void CItemBarrierAnchor::DrawWhileEditing() { DrawPanels(); }

// Unlike the export, a barrier with a blocking error still shows its own
// voxels, in its error colours.
bool CItemBarrierAnchor::DrawsVoxel(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel) const
{
    const CItemBarrierAnchor* owner = FindVoxelOwner(barriers, voxel, m_ForwardVector, this);
    return !owner || owner == this;
}

// ---- Frame ------------------------------------------------------------------------------

void CItemBarrierAnchor::DrawFrame()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    const bool picking = IsPickingPass(*viewport);
    CUtlDynArray<CEditorItemBase*> barriers;
    CollectLiveBarriers(barriers);
    ImmDraw_LoadName(RENDER_NAME_NO_MOVE_MODEL);
    if (picking)
        ImmDraw_Color4ubv(kWhite);
    CBatchGeometryQuadPrivate bars;
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        if (DrawsVoxel(barriers, voxel))
            DrawFrameBars(barriers, voxel, picking, bars);
    });
    bars.FlushAll();
}

void CItemBarrierAnchor::DrawFrameBars(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel,
                                       bool picking, CBatchGeometry& bars) const
{
    const IntVector3D& forward = m_ForwardVector;
    const QVector3D f = ToQVector3D(forward);
    const QVector3D centre = VoxelCenter(voxel);
    const bool voxelSolid = g_VoxelTestChamber.IsSolid(voxel);
    for (int direction = 0; direction < kOrientationCount; ++direction)
    {
        const IntVector3D& d = g_OrientationNormals[direction];
        if (d.Dot(forward) != 0)
            continue;
        const FrameEdgeNeighbours edge = FindFrameEdgeNeighbours(*this, barriers, voxel, d);
        // The panel runs on into a voxel as open as this one: no edge there.
        if (edge.same && !edge.out && !edge.in && g_VoxelTestChamber.IsSolid(voxel + d) == voxelSolid)
            continue;

        const float reach = edge.in ? kBarReachIn : (edge.out ? kBarReachOut : 1.0f);
        QVector3D quads[3][4];
        BuildFrameBarQuads(centre, f, ToQVector3D(d), ToQVector3D(d.Cross(forward)), reach, quads);
        if (picking)
        {
            const PickNameScope names({unsigned(m_nID), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z), 0u,
                                       unsigned(OrientationFromNormal(-d))});
            DrawQuadsNow(quads, 3);
            continue;
        }
        const FrameColours c = FrameColoursFor(!HasNoBlockingErrors(), GetBarrierType() != BARRIER_TYPE_GLASS, direction);
        const ColorRGBA colours[3][4] = {
            {c.base, c.slope, c.slope, c.base},
            {c.slope, c.underside, c.underside, c.slope},
            {c.underside, c.slope, c.slope, c.underside},
        };
        const ColorRGBA centres[3] = {c.base, c.slope, c.underside};
        for (int q = 0; q < 3; ++q)
            if (BatchPrimitive* quad = bars.AddPrimitive(0))
                SetQuad(*quad, quads[q], colours[q], centres[q]);
    }
}

// ---- Panels -----------------------------------------------------------------------------

void CItemBarrierAnchor::DrawPanels()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    const bool picking = IsPickingPass(*viewport);
    const float towardsView = Vec3Dot(ToQVector3D(m_ForwardVector), viewport->GetMainCamera().m_Forward);
    const IntVector3D facing = towardsView > 0.0f ? -m_ForwardVector : m_ForwardVector;
    const bool dropTarget = IsDropTargetFor(this, facing);
    if (picking && !dropTarget)
        return;
    if (picking)
        ImmDraw_Color4ubv(kWhite);

    ImmDraw_DepthMask(false);
    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    CBatchGeometrySurfaceTexturePrivate textured;
    CBatchGeometryQuadPrivate coloured;
    if (picking)
        DrawPanelPickTargets(facing);
    else if (GetBarrierType() == BARRIER_TYPE_GLASS)
        BatchGlassPanels(GlassColour(towardsView, IsAnyPartSelected() || dropTarget), coloured);
    else
        BatchGratingPanels(viewport->GetGrateTextureId(), textured);
    coloured.FlushAll();
    textured.FlushAll();
    ImmDraw_DepthMask(true);
}

template <class Fn>
void CItemBarrierAnchor::ForEachDrawnPanel(Fn fn)
{
    const QVector3D r = ToQVector3D(GetRightVector()) * 0.5f;
    const QVector3D u = ToQVector3D(m_UpVector) * 0.5f;
    const QVector3D back = ToQVector3D(m_ForwardVector) * kPanelSetBack;
    CUtlDynArray<CEditorItemBase*> barriers;
    CollectLiveBarriers(barriers);
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        if (!DrawsVoxel(barriers, voxel))
            return;
        const QVector3D c = VoxelCenter(voxel) - back;
        const QVector3D k1 = c + r + u, k2 = c + r - u, k3 = c - r - u, k4 = c - r + u;
        const QVector3D faces[2][4] = {{k1, k2, k3, k4}, {k1, k4, k3, k2}};
        fn(voxel, faces);
    });
}

void CItemBarrierAnchor::DrawPanelPickTargets(const IntVector3D& facing)
{
    const unsigned int upwardName = m_ForwardVector.z > 0 ? kUpwardPanelPickName : 0u;
    ForEachDrawnPanel([&](const IntVector3D& voxel, const QVector3D (&faces)[2][4]) {
        // Named by the voxel on the viewer's side, where a dropped item lands.
        const IntVector3D named = facing == m_ForwardVector ? voxel : voxel + facing;
        const PickNameScope names({unsigned(OrientationFromNormal(facing)), unsigned(named.x), unsigned(named.y),
                                   unsigned(named.z), upwardName});
        DrawQuadsNow(faces, 2);
    });
}

void CItemBarrierAnchor::BatchGlassPanels(const ColorRGBA& colour, CBatchGeometry& batch)
{
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    ForEachDrawnPanel([&](const IntVector3D&, const QVector3D (&faces)[2][4]) {
        for (const auto& face : faces)
            if (BatchPrimitive* quad = batch.AddPrimitive(0))
                SetQuad(*quad, face, colours, colour);
    });
}

void CItemBarrierAnchor::BatchGratingPanels(int grateRow, CBatchGeometry& batch)
{
    // The texture runs the same way on both faces.
    static const float kTexCoords[2][4][2] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
    };
    const ColorRGBA colours[4] = {kWhite, kWhite, kWhite, kWhite};
    ForEachDrawnPanel([&](const IntVector3D&, const QVector3D (&faces)[2][4]) {
        for (int side = 0; side < 2; ++side)
        {
            BatchPrimitive* quad = batch.AddPrimitive(grateRow);
            if (!quad)
                continue;
            SetQuad(*quad, faces[side], colours, kWhite);
            for (int i = 0; i < 4; ++i)
            {
                quad->texcoords[i][0] = kTexCoords[side][i][0];
                quad->texcoords[i][1] = kTexCoords[side][i][1];
            }
        }
    });
}

// ---- Guides -----------------------------------------------------------------------------

void CItemBarrierAnchor::DrawSpanGuides(bool ghost)
{
    if (!HasAllExtents() || !IsAnyPartSelected())
        return;
    const CItemBarrierExtent* right = m_pHandles[FindExtentByForward(GetRightVector())];
    const CItemBarrierExtent* top = m_pHandles[FindExtentByForward(m_UpVector)];
    const CItemBarrierExtent* left = m_pHandles[FindExtentByForward(-GetRightVector())];
    const QVector3D lift = QVector3D(0.5f, 0.5f, 0.5f) - ToQVector3D(m_ForwardVector) * kModelSetBack + m_LocalOffset;
    // The middle of an extent's outer edge, on the panel.
    const auto edgeOf = [&](const CEditorItemBase* extent) {
        return ToQVector3D(extent->GetVoxelPosition()) + lift + ToQVector3D(extent->GetForwardVector()) * 0.5f;
    };
    const QVector3D acrossFrom = edgeOf(right), acrossTo = edgeOf(left);
    const QVector3D upFrom = ToQVector3D(m_VoxelPosition) + lift - ToQVector3D(m_UpVector) * 0.5f;
    const QVector3D upTo = edgeOf(top);
    const GuideColours colours = GuideColoursFor(GetSubType() == BARRIER_TYPE_GRATING);

    const auto drawBoth = [&](int width, ImmDrawCodeValue mode, const ColorRGBA& colour) {
        g_nLineWidth = width;
        ImmDraw_Begin(mode, 2);
        EmitLineSegment(acrossFrom, acrossTo, colour, colour, true);
        EmitLineSegment(upFrom, upTo, colour, colour, true);
        ImmDraw_End();
    };
    ImmDraw_LoadName(RENDER_NAME_NONE);
    if (ghost)
    {
        drawBoth(2, IMMDRAW_QUAD, colours.ghost);
        return;
    }
    drawBoth(4, IMMDRAW_QUAD, colours.wide);
    drawBoth(1, IMMDRAW_LINE, colours.thin);
}
