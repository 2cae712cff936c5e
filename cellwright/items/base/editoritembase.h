// The base of every placed puzzle item. The editor core holds items only by
// pointer; the item manager creates, owns and destroys them.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"
#include "cellwright/items/base/itemtables.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemConnection;
struct ItemVoxel_t;

class CEditorItemBase
{
public:
    virtual ~CEditorItemBase() = default;

    // The empty voxel the item stands in.
    const IntVector3D& GetVoxelPosition() const { return m_VoxelPosition; }
    // The normal of the surface the item stands on.
    const IntVector3D& GetUpVector() const { return m_UpVector; }
    // The item's place inside its voxel, in voxel units.
    const QVector3D& GetLocalOffset() const { return m_LocalOffset; }
    // Deletable by the player: the definition allows it and the item is not
    // a handle of another one.
    bool IsDeletable() const CW_LINK_SEAM;
    // The item's definition lets it stand on the top surface of goo.
    bool CanAnchorOnGoo() const CW_LINK_SEAM;
    // The item is in the item manager's removed list.
    bool IsDeleted() const CW_LINK_SEAM;
    // Records the removal of every connection of the item of that type
    // (CONNECTION_ANY: every type), outputs first.
    void DisconnectAllOfType(int type) CW_LINK_SEAM;
    // A copy of the value text of that property row; empty when the item
    // lacks the property.
    CUtlText GetPropertyValue(int property) const CW_LINK_SEAM;
    // Stores the value of a property the item has and applies its side effects.
    void SetPropertyValue(int property, const CUtlText& value, bool notify) CW_LINK_SEAM;
    // The index of the item's handle position.
    int GetHandlePosition() const { return m_nHandlePosition; }
    // Sets the handle position and marks the occupied voxels out of date.
    void ApplyHandlePosition(int index) CW_LINK_SEAM;
    int GetConnectionVisibility() const CW_LINK_SEAM;
    void SetConnectionVisibility(int visibility) CW_LINK_SEAM;
    // Integer Euler angles in degrees.
    const IntVector3D& GetAngles() const { return m_Angles; }
    // The "Type" name of the item's definition.
    CUtlText GetTypeName() const CW_LINK_SEAM;
    // Stores the placement and marks the occupied voxels out of date.
    void SetPosition(const IntVector3D& voxel, const QVector3D& offset) CW_LINK_SEAM;
    // Stores the angles and recomputes the forward and up vectors.
    void SetAngles(const IntVector3D& angles) CW_LINK_SEAM;
    // Told after a recorded move of the item was done or undone; item
    // classes that drag linked items along override it.
    virtual void OnMoved(const IntVector3D& /*oldVoxel*/, const QVector3D& /*oldOffset*/,
                         const IntVector3D& /*oldAngles*/, const IntVector3D& /*newVoxel*/,
                         const QVector3D& /*newOffset*/, const IntVector3D& /*newAngles*/)
    {
    }
    // The voxel position plus the local offset.
    QVector3D GetPosition() const { return ToQVector3D(m_VoxelPosition) + m_LocalOffset; }
    // 0 none, 2 selected, 3 marked by a box selection.
    int GetSelectionState() const { return m_nSelectionState; }
    void SetSelectionState(int state) { m_nSelectionState = state; }

    // Connections whose receiver, respectively sender, is this item, in the
    // order they were added. The item manager owns the connections.
    const CUtlDynArray<CEditorItemConnection*>& GetInputConnections() const { return m_InputConnections; }
    const CUtlDynArray<CEditorItemConnection*>& GetOutputConnections() const { return m_OutputConnections; }

    // Whether one more standard connection may leave, respectively reach,
    // this item; unless the limit is ignored, a full list refuses.
    bool CanAcceptOutput(bool ignoreLimit) const CW_LINK_SEAM;
    bool CanAcceptInput(bool ignoreLimit) const CW_LINK_SEAM;
    // One of the two items can send to the other and they are not linked
    // that way yet.
    bool CanConnectWith(CEditorItemBase* other, bool ignoreLimits);

    // Told after the wall under the item changed whether it accepts quindle
    // shots; items that care override it.
    virtual void OnSurfaceChanged() {}
    // Deletes the item's partner items and creates its linked items anew.
    void RecreateLinkedItems() CW_LINK_SEAM;

    // ---- Placing and tracing -------------------------------------------------------------

    // Stores the item's place inside its voxel.
    void SetLocalOffset(const QVector3D& offset) { m_LocalOffset = offset; }
    // Puts the item at that voxel, standing on the surface whose normal is
    // up, and refreshes what depends on its position.
    virtual void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& up)
    {
        SetPosition(voxel, m_LocalOffset);
        m_UpVector = up;
    }
    // Told once a newly added item has been placed.
    virtual void OnPlaced() {}
    // Whether the item stops a trace stepping from current to next under
    // those trace flags; out receives a detail code. Items that fill space
    // with fields or bridges answer for themselves; the base stops nothing.
    virtual bool TestChamberEdit(const IntVector3D& /*current*/, const IntVector3D& /*next*/, int* out,
                                 int /*flags*/)
    {
        if (out)
            *out = 0;
        return false;
    }

    // ---- Occupied voxels, for the chamber's block moves ----
    // The voxels the item takes up, recomputed first when out of date.
    const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxels() CW_LINK_SEAM;
    // One of the item's anchor voxels lies in the box (bounds inclusive).
    bool OccupiesVoxelInBox(const IntVector3D& mins, const IntVector3D& maxs) CW_LINK_SEAM;
    // The item's definition makes it a handle of another item, which moves
    // it itself.
    bool IsPseudoHandle() const CW_LINK_SEAM;

protected:
    IntVector3D m_VoxelPosition;
    IntVector3D m_UpVector = IntVector3D(0, 0, 1);
    QVector3D m_LocalOffset;
    IntVector3D m_Angles;
    int m_nHandlePosition = 0;
    int m_nSelectionState = 0;
    CUtlDynArray<CEditorItemConnection*> m_InputConnections;
    CUtlDynArray<CEditorItemConnection*> m_OutputConnections;
};
