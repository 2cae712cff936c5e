#include "cellwright/itemclasses/itembarrierhazardextent.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itemhandlepicking.h"
#include "cellwright/itemclasses/itemhandlemoves.h"

namespace {

// The far-end model stands half a voxel back towards the emitter, lifted a
// little off the field's plane.
constexpr float kModelSetBack = 0.5f;
constexpr float kModelLift = 0.16f;
// The pick strips: the middle one spans this far either side of a point
// this far ahead of the far end, the neighbours from there to the reach.
constexpr float kPickStripMiddle = 0.6f;
constexpr float kPickStripLead = 0.25f;

IntVector3D TruncatedVoxel(const QVector3D& position)
{
    return IntVector3D(int(position.x), int(position.y), int(position.z));
}

}  // namespace

template class CItemOwnedHandle<CItemBarrierHazard>;

// A far end takes any sender as its hazard (see AddInputConnection), so these
// texts are never logged.
CItemBarrierHazardExtent::CItemBarrierHazardExtent() : CItemOwnedHandle("", "") {}

// Defined here so that the class's type information lives with the item
// classes.
CItemBarrierHazardExtent::~CItemBarrierHazardExtent() = default;

void CItemBarrierHazardExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D&)
{
    if (!m_pOwner)
        return;
    const IntVector3D along = m_ForwardVector;
    const IntVector3D& hazardVoxel = m_pOwner->GetVoxelPosition();
    const IntVector3D step = (voxel - hazardVoxel).Dot(along) > 0 ? along : -along;
    // Walk from the emitter so that a wall across the field stops the far
    // end at the last cell it can reach, however far beyond it was asked.
    IntVector3D cursor = hazardVoxel;
    while (cursor.Dot(along) != voxel.Dot(along))
    {
        IntVector3D next;
        if (!FindOpenCellAlongLine(cursor, step, GetRightVector(), next))
            break;
        cursor = next;
    }
    const bool dragged = m_nSelectionState == kItemSelected &&
                         (g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG);
    const IntVector3D& hazardForward = m_pOwner->GetForwardVector();
    if (dragged && (cursor.Dot(hazardForward) != hazardVoxel.Dot(hazardForward) ||
                    (cursor - hazardVoxel).Dot(along) < 0))
        return;
    m_VoxelPosition = m_VoxelPosition - along * m_VoxelPosition.Dot(along) + along * cursor.Dot(along);
    m_pOwner->InvalidateOccupiedVoxels();
}

void CItemBarrierHazardExtent::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                       const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                       const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    // The hazard owns the field's voxels, which this far end bounds.
    if (m_pOwner)
        m_pOwner->InvalidateOccupiedVoxels();
    UpdateModelPosition();
}

void CItemBarrierHazardExtent::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    m_pOwner = dynamic_cast<CItemBarrierHazard*>(connection->GetSender());
    UpdateModelPosition();
}

void CItemBarrierHazardExtent::RefreshErrorState()
{
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, false);
    UpdateModelPosition();
}

void CItemBarrierHazardExtent::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    UpdateModelPosition();
    RecordHandleReslide(*this);
}

void CItemBarrierHazardExtent::UpdateModelPosition()
{
    if (!m_pOwner)
        return;
    IntVector3D low, high;
    const IntVector3D& hazardVoxel = m_pOwner->GetVoxelPosition();
    m_pOwner->FindFieldColumn(hazardVoxel, low, high);
    const IntVector3D along = m_ForwardVector;
    const float offset = float((m_VoxelPosition - hazardVoxel).Dot(along));
    const QVector3D middle = (ToQVector3D(low) + ToQVector3D(high)) * 0.5f;
    m_ModelPosition = middle + ToQVector3D(along) * offset;
}

// ---- Drawing --------------------------------------------------------------------------------

void CItemBarrierHazardExtent::DrawExtentModel()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !m_pOwner || !m_pOwner->IsGroupSelected())
        return;
    const QVector3D position = m_ModelPosition + m_pOwner->GetLocalOffset() -
                               ToQVector3D(m_ForwardVector) * kModelSetBack + ToQVector3D(m_UpVector) * kModelLift;
    IntVector3D angles;
    IntAxesToAngles(-m_ForwardVector, m_UpVector, angles);
    const ColorRGBA colour{255, 255, 255, uint8_t(GetExtentHandleAlpha(this))};
    int modelInfo[3];
    GetSubTypeModelInfo(0, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], colour, position, angles,
                           RENDER_NAME_GHOST_MODEL, m_nID, 0, 0.0f);
}

void CItemBarrierHazardExtent::DrawWhileEditing()
{
    if (!m_pOwner || m_nSelectionState != kItemSelected || !IsDraggingAnItem())
        return;
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    const QVector3D centre = m_ModelPosition + QVector3D(0.5f, 0.5f, 0.5f) + m_pOwner->GetLocalOffset() +
                             forward * kPickStripLead;
    const QVector3D side = ToQVector3D(GetRightVector()) * kPickStripHalfWidth;
    const int face = OrientationFromNormal(m_UpVector);

    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    DrawPickStrip(centre, forward, side, -kPickStripMiddle, kPickStripMiddle, face, TruncatedVoxel(m_ModelPosition),
                  kWhite);
    for (const int direction : {1, -1})
    {
        const float s = float(direction);
        DrawPickStrip(centre, forward, side, kPickStripMiddle * s, kPickStripReach * s, face,
                      TruncatedVoxel(m_ModelPosition + forward * s), kWhite);
    }
    ImmDraw_DepthFunc(IMMDRAW_LESS);
}
