#include "cellwright/itemclasses/itemlightbridge.h"

#include <math.h>

#include <initializer_list>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

// The bridge runs until a solid voxel or a barrier's glass: other bridges
// never stop it.
constexpr int kBridgeTraceFlags = COLLIDE_GLASS;
// Height of the bridge's middle in its voxel, where an item stands on it.
constexpr float kMiddleHeight = 0.5f;
// The strip is half a voxel wide and one voxel long per voxel of the bridge.
constexpr float kStripHalfWidth = 0.25f;
constexpr float kStripHalfLength = 0.5f;

// Colours of the strip (alpha is scaled by its strength): filled with edges
// while the bridge starts on, edges alone while it starts off, and the far
// edge at the end.
constexpr ColorRGBA kOnFill{103, 228, 228, 120};
constexpr ColorRGBA kOnEdge{98, 183, 183, 200};
constexpr ColorRGBA kOffEdge{113, 158, 161, 200};
constexpr ColorRGBA kFarEdge{255, 255, 255, 170};
constexpr int kOnEdgeWidth = 1;
constexpr int kOffEdgeWidth = 2;
constexpr int kFarEdgeWidth = 7;
// Selected or a drop target: full strength; else half.
constexpr float kDimStrength = 0.5f;

const char* const kStartOn = "1";
const char* const kStartOff = "0";

ColorRGBA Scaled(ColorRGBA colour, float strength)
{
    colour.a = uint8_t(int(strength * float(colour.a)));
    return colour;
}

void DrawSegments(ImmDrawCodeValue mode, int width, const ColorRGBA& colour, const QVector3D (&ends)[2][2], int count)
{
    g_nLineWidth = width;
    ImmDraw_Begin(mode, count);
    for (int i = 0; i < count; ++i)
        EmitLineSegment(ends[i][0], ends[i][1], colour, colour, true);
    ImmDraw_End();
}

// One voxel's piece of the strip, corners k1 to k4 round it with k1 and k2
// at the far side: a filled piece with thin edges while the bridge is on,
// thick edges alone while it is off; the bridge's last piece closes its far side.
void DrawStripPiece(const QVector3D& k1, const QVector3D& k2, const QVector3D& k3, const QVector3D& k4, bool on,
                    float strength, bool last)
{
    const QVector3D sides[2][2] = {{k1, k4}, {k2, k3}};
    if (on)
    {
        // Both windings, so the fill shows from either side.
        ImmDraw_Begin(IMMDRAW_QUAD, 2);
        ImmDraw_Color4ubv(Scaled(kOnFill, strength));
        for (const QVector3D& corner : {k1, k2, k3, k4, k1, k4, k3, k2})
            ImmDraw_Vertex(corner);
        ImmDraw_End();
        DrawSegments(IMMDRAW_LINE, kOnEdgeWidth, Scaled(kOnEdge, strength), sides, 2);
    }
    else
    {
        DrawSegments(IMMDRAW_QUAD, kOffEdgeWidth, Scaled(kOffEdge, strength), sides, 2);
    }
    if (last)
    {
        const QVector3D farEdge[2][2] = {{k1, k2}, {k1, k2}};
        DrawSegments(IMMDRAW_QUAD, kFarEdgeWidth, Scaled(kFarEdge, strength), farEdge, 1);
    }
}

}  // namespace

CItemLightBridge::CItemLightBridge() : m_EndVoxel(m_VoxelPosition) {}

// ---- Extent and occupied voxels ---------------------------------------------------------------

void CItemLightBridge::TraceEndVoxel()
{
    g_VoxelTestChamber.TraceItemToObstruction(this, &m_EndVoxel, kBridgeTraceFlags, false);
}

void CItemLightBridge::RefreshOccupiedVoxels()
{
    TraceEndVoxel();
    const IntVector3D across = AbsAxis(m_ForwardVector);
    const float place = Dot(across, m_LocalOffset + QVector3D(0.5f, 0.5f, 0.5f));
    CUtlDynArray<IntVector3D> rows;
    for (int row = 0; row < kVoxelSubCells; ++row)
        if (IsSubCellRowUnder(place, row))
            rows.AddToTail(across * row);

    CUtlDynArray<ItemVoxel_t> voxels;
    ItemVoxel_t emitter;
    emitter.position = m_VoxelPosition;
    emitter.anchor = true;
    emitter.embedded = false;
    emitter.collideType = COLLIDE_SOLID;
    emitter.collideAgainst = COLLIDE_EVERYTHING;
    for (int i = 0; i < rows.Count(); ++i)
        ItemVoxel_t::AddSurfaceBlock(emitter, rows[i], m_ForwardVector, m_UpVector, 1);
    voxels.AddToTail(emitter);

    // Along the bridge it collides with nothing: it only offers surfaces.
    const int length = abs((m_EndVoxel - m_VoxelPosition).Dot(m_UpVector));
    for (int k = 0; k <= length; ++k)
    {
        ItemVoxel_t cell;
        cell.position = m_VoxelPosition + m_UpVector * k;
        cell.anchor = false;
        cell.embedded = false;
        cell.collideType = COLLIDE_NOTHING;
        cell.collideAgainst = COLLIDE_NOTHING;
        for (int i = 0; i < rows.Count(); ++i)
            ItemVoxel_t::AddFaceSurfaces(cell, rows[i], m_ForwardVector);
        voxels.AddToTail(cell);
    }
    SetOccupiedVoxels(voxels);
}

// ---- Resting on the bridge and stopping traces ------------------------------------------------

float CItemLightBridge::GetSurfaceHeight() const
{
    if (m_LocalOffset.z == 0.0f)
        return kMiddleHeight;
    const float height = kMiddleHeight - fabsf(m_LocalOffset.z);
    return m_ForwardVector.z < 0 ? -height : height;
}

bool CItemLightBridge::TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* height,
                                       int flags)
{
    if ((flags & COLLIDE_BRIDGE) == 0 || !IsHorizontal())
        return false;
    // Traced afresh: items re-anchored in the same update as a move of the
    // bridge or an edit of the walls in its way may be asked first.
    TraceEndVoxel();
    if ((voxel - m_VoxelPosition).Dot(m_UpVector) < 0 || (voxelBehind - m_EndVoxel).Dot(m_UpVector) > 0)
        return false;
    const IntVector3D right = GetRightVector();
    if ((voxel - m_VoxelPosition).Dot(right) != 0 || (voxelBehind - m_VoxelPosition).Dot(right) != 0)
        return false;
    // The row the step crosses into lies on the side of the offset; with no
    // offset the bridge is at mid-height and items rest in its own row.
    const int side = m_LocalOffset.z > 0.0f ? 1 : -1;
    if (height)
        *height = GetSurfaceHeight();
    const int row = m_VoxelPosition.z;
    return (voxelBehind.z == row && voxel.z == row + side) || (voxel.z == row && voxelBehind.z == row + side);
}

// ---- Power -------------------------------------------------------------------------------------

void CItemLightBridge::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    // A chamber file already holds the start state its author chose.
    if (!fromFile && GetInputCount() == 1)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText(kStartOff));
}

void CItemLightBridge::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    if (GetInputCount() == 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText(kStartOn));
}

// ---- Errors, moves and re-anchoring ------------------------------------------------------------

void CItemLightBridge::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    if (!g_VoxelTestChamber.IsGoo(m_VoxelPosition))
        SetErrorFlag(ITEM_ERROR_IN_GOO, false);
}

void CItemLightBridge::RefreshErrorState()
{
    InvalidateOccupiedVoxels();
    CEditorItemBase::RefreshErrorState();
    TraceEndVoxel();
}

void CItemLightBridge::UpdateAnchorOffset()
{
    InvalidateOccupiedVoxels();
    CEditorItemBase::UpdateAnchorOffset();
    TraceEndVoxel();
}

void CItemLightBridge::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                               const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles)
{
    g_EditorItemFactory.RequestAnchorUpdate();
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
}

void CItemLightBridge::OnDeleted()
{
    g_EditorItemFactory.RequestAnchorUpdate();
    CEditorItemBase::OnDeleted();
}

void CItemLightBridge::OnRestored()
{
    g_EditorItemFactory.RequestAnchorUpdate();
    CEditorItemBase::OnRestored();
}

// ---- Drawing -----------------------------------------------------------------------------------

void CItemLightBridge::DrawSecondPass() { DrawBridgeSurface(); }

void CItemLightBridge::DrawWhileEditing() { DrawBridgeSurface(); }

bool CItemLightBridge::IsDropTargetFor(const IntVector3D& face) const
{
    if (!GetPropertyValue(ITEM_PROPERTY_START_ENABLED).EqualsCString(kStartOn) || !IsHorizontal())
        return false;
    if (g_InteractionState != INTERACTION_ITEM_DRAG && g_InteractionState != INTERACTION_COPY_DRAG)
        return false;
    const CEditorItemBase* dragged = g_EditorItemFactory.GetSelectedItem();
    return dragged && dragged->GetDefinition() && dragged->GetDefinition()->canAnchorOnBarriers &&
           dragged->IsValidFacing(face);
}

void CItemLightBridge::DrawBridgeSurface()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    const QVector3D& view = viewport->GetMainCamera().m_Forward;
    const IntVector3D face = Dot(m_ForwardVector, view) > 0.0f ? -m_ForwardVector : m_ForwardVector;
    const bool on = GetPropertyValue(ITEM_PROPERTY_START_ENABLED).EqualsCString(kStartOn);
    const bool dropTarget = IsDropTargetFor(face);
    // A preview in the normal pass; in the picking pass only a drop target.
    const int pass = viewport->GetRenderPassBits();
    if ((pass & PASS_BIT_PICKING) != 0 ? !dropTarget : (pass & PASS_BIT_NORMAL) == 0)
        return;

    TraceEndVoxel();
    const float strength = m_nSelectionState != kItemNotSelected || dropTarget ? 1.0f : kDimStrength;
    const QVector3D across = ToQVector3D(GetRightVector()) * kStripHalfWidth;
    const QVector3D along = ToQVector3D(m_UpVector) * kStripHalfLength;
    // A strip lifted into the voxel above reads as that voxel's floor.
    const IntVector3D pickLift = face == IntVector3D(0, 0, 1) && m_LocalOffset.z > 0.0f ? face : IntVector3D();
    const unsigned pickHeight = unsigned(int(GetSurfaceHeight() * kPickUnitsPerVoxel));
    const int length = abs((m_EndVoxel - m_VoxelPosition).Dot(m_UpVector));

    ImmDraw_DepthMask(false);
    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    for (int k = 0; k <= length; ++k)
    {
        const IntVector3D cur = m_VoxelPosition + m_UpVector * k;
        const IntVector3D picked = cur + pickLift;
        const QVector3D c = ToQVector3D(cur) + QVector3D(0.5f, 0.5f, 0.5f) + m_LocalOffset;
        ImmDraw_PushName(unsigned(OrientationFromNormal(face)));
        ImmDraw_PushName(unsigned(picked.x));
        ImmDraw_PushName(unsigned(picked.y));
        ImmDraw_PushName(unsigned(picked.z));
        ImmDraw_PushName(pickHeight);
        DrawStripPiece(c + along + across, c + along - across, c - along - across, c - along + across, on, strength,
                       k == length);
        for (int name = 0; name < 5; ++name)
            ImmDraw_PopName();
    }
    ImmDraw_DepthMask(true);
}
