// The far end of a hazard field: it marks how far the field reaches along
// its width and slides only along that line.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/items/base/editoritembase.h"

class CItemBarrierHazard;

class CItemBarrierHazardExtent : public CEditorItemBase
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
    // A link from a hazard makes the sender this far end's hazard.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    // A far end is whole only while its hazard is linked.
    bool IsFullyFormed() override;
    // Never shows an error: it only marks where the field ends.
    void RefreshErrorState() override;
    // Re-slides the far end onto a place it can reach, recorded, once the
    // walls under the field changed.
    void UpdateAnchorOffset() override;
    // Dragging starts with the chamber selection on the far end's own face.
    void OnDragStart() override;
    // A dropped far end leaves the whole field selected through its hazard.
    void OnPlaced() override;
    // The far end shows its model only in the picking pass here; the
    // translucent passes draw it through DrawSecondPass and DrawThirdPass.
    void DrawModel() override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    // While dragged: pick strips along the field that name the voxel ahead,
    // the current one and the one behind.
    void DrawWhileEditing() override;

    // The far-end emitter model, facing back to the emitter, while any part
    // of the field is selected.
    void DrawExtentModel();

    // Recomputes the field centre from the hazard's column and this far
    // end's place along the field.
    void UpdateModelPosition();

    CItemBarrierHazard* GetHazard() const { return m_pHazard; }
    // In voxel units, corner-based.
    const QVector3D& GetModelPosition() const { return m_ModelPosition; }

protected:
    CItemBarrierHazard* m_pHazard = nullptr;
    QVector3D m_ModelPosition;
};
