// The far end of a hazard field: it marks how far the field reaches along
// its width and slides only along that line.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/itemclasses/itemownedhandle.h"

class CItemBarrierHazard;
extern template class CItemOwnedHandle<CItemBarrierHazard>;

class CItemBarrierHazardExtent : public CItemOwnedHandle<CItemBarrierHazard>
{
public:
    CItemBarrierHazardExtent();
    ~CItemBarrierHazardExtent() override;

    // Slides along the far end's own forward axis from the hazard's voxel
    // towards the voxel, stopping in front of an obstruction; the normal is
    // not used. Nothing without a hazard.
    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    // A recorded move of the far end, done or undone, reshapes its hazard's
    // field.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset,
                 const IntVector3D& newAngles) override;
    // A link makes the sender this far end's hazard, or none when the sender
    // is no hazard.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    // Never shows an error: it only marks where the field ends.
    void RefreshErrorState() override;
    // Re-slides the far end onto a place it can reach, recorded, once the
    // walls under the field changed.
    void UpdateAnchorOffset() override;
    // While dragged: pick strips along the field that name the voxel ahead,
    // the current one and the one behind.
    void DrawWhileEditing() override;

    // The far-end emitter model, facing back to the emitter, while any part
    // of the field is selected.
    void DrawExtentModel();

    // Recomputes the field centre from the hazard's column and this far
    // end's place along the field.
    void UpdateModelPosition();

    CItemBarrierHazard* GetHazard() const { return m_pOwner; }
    // In voxel units, corner-based.
    const QVector3D& GetModelPosition() const { return m_ModelPosition; }

private:
    // The handle model of every far end is its emitter model.
    void DrawHandle() override { DrawExtentModel(); }

    QVector3D m_ModelPosition;
};
