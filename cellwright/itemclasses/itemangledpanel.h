// The angled panel: a wall, floor or ceiling tile on an arm that opens to a
// fixed angle (90, 60, 45 or 30 degrees); a property says whether it starts
// open. Connecting a first input makes it start retracted.
#pragma once

#include "cellwright/items/editoritembase.h"

// The angle property's values, in the order of the model table's columns.
constexpr int kAngledPanel90Degrees = 0;
constexpr int kAngledPanel60Degrees = 1;
constexpr int kAngledPanel45Degrees = 2;
constexpr int kAngledPanel30Degrees = 3;
constexpr int kAngledPanelAngleCount = 4;

// The model rows of the panel's subtype; the entry is row * 4 + angle.
constexpr int kAngledPanelRowDeployedOnQuindleable = 0;
constexpr int kAngledPanelRowDeployed = 1;
constexpr int kAngledPanelRowRetracted = 2;

// The one item type whose panel carries the wall's tile as a brush.
constexpr const char* kAngledPanelItemType = "ITEM_PANEL_ANGLED";

class CItemAngledPanel : public CEditorItemBase
{
public:
    // Nothing beyond the base item's construction: the panel's state is its
    // properties.
    CItemAngledPanel() = default;

    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override;
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    void UpdateErrorState() override;
    void OnCreated() override;
    void OnSurfaceChanged() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    bool IsStandardItem() override;
    void DrawModel() override;
    void DrawWhileEditing() override;
    void RefreshOccupiedVoxels() override;

    // Keeps the quindleable property in step with the wall, unrecorded.
    void UpdateQuindleableProperty();
    // The opening animation of the angle property, unrecorded.
    void UpdateAnimationProperty();
    // The entry of the subtype's twelve models for the panel's start state,
    // wall and angle; an angle outside 0..3 shows the 45 degree models.
    int GetModelIndex() const;
    // A 90 degree wall panel turned so that it faces down, with open space
    // above its voxel: the top of its voxel is a ledge other items may stand on.
    bool IsLedgePanel() const;
    // The brush that carries the wall's tile on the panel, and the logic
    // entity that fastens it to the instance's arm once the map starts.
    void ExportPanelSurface(CExportCounts* counts, CUtlText* output);

private:
    // The angle property as a number.
    int GetAngle() const;
    // The start state through the undoable property change.
    void RecordStartDeployed(const char* value);
};
