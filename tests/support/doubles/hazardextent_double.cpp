// Double of the hazard field's far end: it links to the hazard that sends it
// a far-end connection, slides along its own forward axis from the hazard's
// voxel as far as the open space lets it, reshapes the hazard's field when
// its moves are done or undone, and keeps the middle of the hazard's column
// carried along the field as its model position.
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itembarrierhazard.h"
#include "cellwright/items/classes/itembarrierhazardextent.h"
#include "tests/support/doubles/doubles_internal.h"

void CItemBarrierHazardExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D&)
{
    if (!m_pHazard)
        return;
    const IntVector3D along = m_ForwardVector;
    const IntVector3D& hazardVoxel = m_pHazard->GetVoxelPosition();
    const IntVector3D step = (voxel - hazardVoxel).Dot(along) > 0 ? along : -along;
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
    const IntVector3D& hazardForward = m_pHazard->GetForwardVector();
    if (dragged && (cursor.Dot(hazardForward) != hazardVoxel.Dot(hazardForward) ||
                    (cursor - hazardVoxel).Dot(along) < 0))
        return;
    m_VoxelPosition = m_VoxelPosition - along * m_VoxelPosition.Dot(along) + along * cursor.Dot(along);
    m_pHazard->InvalidateOccupiedVoxels();
}

void CItemBarrierHazardExtent::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                       const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                       const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    if (m_pHazard)
        m_pHazard->InvalidateOccupiedVoxels();
    UpdateModelPosition();
}

void CItemBarrierHazardExtent::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    m_pHazard = dynamic_cast<CItemBarrierHazard*>(connection->GetSender());
    UpdateModelPosition();
}

void CItemBarrierHazardExtent::UpdateModelPosition()
{
    if (!m_pHazard)
        return;
    IntVector3D low, high;
    const IntVector3D& hazardVoxel = m_pHazard->GetVoxelPosition();
    m_pHazard->ComputeFieldColumn(hazardVoxel, &low, &high);
    const IntVector3D along = m_ForwardVector;
    const float offset = float((m_VoxelPosition - hazardVoxel).Dot(along));
    const QVector3D middle = (ToQVector3D(low) + ToQVector3D(high)) * 0.5f;
    m_ModelPosition = middle + ToQVector3D(along) * offset;
}

namespace editorworld_detail {

void RegisterHazardExtentDouble()
{
    g_EditorItemFactory.RegisterItemClass("itembarrierhazardextent",
                                          &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazardExtent>);
}

}  // namespace editorworld_detail
