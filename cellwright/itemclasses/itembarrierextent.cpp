/*
 * Keeps a barrier's extent handle on the line running forward from its anchor, and draws it. While
 * the selected handle is dragged, DrawWhileEditing lays named strips along that line, each tied to
 * a voxel, and OrientToSurface accepts a voxel only if it lies on the line. A move then requests
 * an anchor update, from which the barrier's span follows. Placement and both drawing methods
 * depend on m_pOwner and do nothing while it is null.
 */
#include "cellwright/itemclasses/itembarrierextent.h"

#include "cellwright/core/editorutils.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itemhandlepicking.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemlog.h"

namespace {

// The handle model sits a quarter voxel back from the extent's spot, down
// onto the barrier's plane.
constexpr float kHandleInset = 0.25f;
const ColorRGBA kOwnVoxelStripColour{0, 0, 0, 255};
const ColorRGBA kNeighbourStripColour{255, 0, 255, 255};

}  // namespace

// Compiles the template's members for the barrier anchor here, so their definitions must be
// visible at this point.
template class CItemOwnedHandle<CItemBarrierAnchor>;

// The two texts are halves of one sentence about the connection's source, so reword them together.
CItemBarrierExtent::CItemBarrierExtent()
    : CItemOwnedHandle("Barrier extent ignores its barrier connection from", ": that is not a barrier")
{
}

// ---- Placement ------------------------------------------------------------------------------

void CItemBarrierExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D& /*normal*/)
{
    if (!m_pOwner)
        return;
    // The offset is split along the extent's own axes. With forward (1,0,0), an offset of (3,0,0)
    // passes, while (3,1,0) and (-1,0,0) leave the extent where it was. Zero passes too, so the
    // extent may share its anchor's voxel.
    const IntVector3D offset = voxel - m_pOwner->GetVoxelPosition();
    const bool onPlane = offset.Dot(m_UpVector) == 0;
    const bool onAxis = offset.Dot(GetRightVector()) == 0;
    const bool ahead = offset.Dot(m_ForwardVector) >= 0;
    if (onPlane && onAxis && ahead)
        SetVoxelPosition(voxel);
}

void CItemBarrierExtent::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                 const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                 const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    // The anchor's span follows once the anchors are next brought up to date.
    g_EditorItemFactory.RequestAnchorUpdate();
}

void CItemBarrierExtent::OnPlaced()
{
    // The extent takes the base's placement (its sound, the batch's flush)
    // before its anchor is selected.
    CEditorItemBase::OnPlaced();
    CItemOwnedHandle::OnPlaced();
}

// A refresh leaves the extent with no placement errors of its own.
void CItemBarrierExtent::RefreshErrorState() { ClearPlacementErrors(); }

// ---- Drawing --------------------------------------------------------------------------------

void CItemBarrierExtent::DrawHandle()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !m_pOwner)
        return;
    // Selecting either end of the barrier shows the handle.
    if (m_nSelectionState != kItemSelected && m_pOwner->GetSelectionState() != kItemSelected)
        return;
    const ColorRGBA colour{255, 255, 255, uint8_t(GetExtentHandleAlpha(this))};
    IntVector3D angles;
    IntAxesToAngles(-m_ForwardVector, m_UpVector, angles);
    const QVector3D position = GetPosition() - ToQVector3D(m_UpVector) * kHandleInset -
                               ToQVector3D(m_ForwardVector) * kHandleInset;
    int modelInfo[3];
    GetSubTypeModelInfo(0, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], colour, position, angles,
                           RENDER_NAME_GHOST_MODEL, m_nID, 0, 0.0f);
}

void CItemBarrierExtent::DrawWhileEditing()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !m_pOwner || m_nSelectionState != kItemSelected || !IsDraggingAnItem())
        return;
    const QVector3D centre = VoxelCenter(m_VoxelPosition) + m_pOwner->GetLocalOffset();
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    // The cross product is at right angles to both the view and the barrier's axis, which turns
    // the strip's width towards the camera.
    const QVector3D& view = viewport->GetMainCamera().m_Forward;
    Vec3 across;
    Vec3Cross(view, forward, across);
    const QVector3D side = QVector3D(across) * kPickStripHalfWidth;

    const int face = OrientationFromNormal(m_UpVector);
    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    // Strips must show even behind other geometry; the depth test goes back to IMMDRAW_LESS
    // afterwards, or later drawing would ignore depth too.
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    DrawPickStrip(centre, forward, side, -0.5f, 1.0f, face, m_VoxelPosition, kOwnVoxelStripColour);
    for (const int direction : {1, -1})
    {
        // The added 0.25 makes these strips start where the first one ends: 0.75 + 0.25 = 1.0
        // ahead and -0.75 + 0.25 = -0.5 behind. Each names the adjacent voxel along its whole
        // length.
        const float s = float(direction);
        DrawPickStrip(centre, forward, side, 0.75f * s + 0.25f, kPickStripReach * s + 0.25f,
                      face, m_VoxelPosition + m_ForwardVector * direction, kNeighbourStripColour);
    }
    ImmDraw_DepthFunc(IMMDRAW_LESS);
}
