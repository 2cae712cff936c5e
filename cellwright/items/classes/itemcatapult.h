// The catapult: launches what touches it along an arc to its target.
#pragma once

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/itemhandle.h"

// The definition type of the landing target a catapult creates for itself.
constexpr const char* kCatapultTargetItemType = "ITEM_CATAPULT_TARGET";
// The arc height a catapult starts with, in voxels; also what a chamber file
// without one gives.
constexpr float kDefaultCatapultArcHeight = 3.0f;

class CItemCatapult : public CEditorItemBase
{
public:
    // ---- Overridden item operations ---------------------------------------------------
    // A catapult-target link makes its receiver the target.
    void AddOutputConnection(CEditorItemConnection* connection) override;
    // The target whose link goes is forgotten: it may be destroyed next.
    void RemoveOutputConnection(CEditorItemConnection* connection) override;
    CEditorItemBase* GetLinkedItem() override;
    void UpdateErrorState() override;
    bool IsFullyFormed() override;
    // The target goes with the catapult, in the same undo step.
    void OnDeleted() override;
    // Also turns the catapult towards the place it launches to.
    void RefreshErrorState() override;
    void UpdateAnchorOffset() override;
    // A drag keeps the arc height it started with for the undo step its
    // drop records; a move keeps a vertical target in line.
    void OnDragStart() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void SaveExtraKeys(KeyValues* node) override;
    void LoadExtraKeys(KeyValues* node) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    void CopyStateFrom(CEditorItemBase* source) override;

    // ---- The launch ------------------------------------------------------------------

    // Launch speed in map units per second for that arc height, for the
    // player (who lands a quarter voxel lower) or for physics objects; 0
    // without a target.
    float ComputeLaunchSpeed(float height, bool forPlayer) const;
    // Recomputes the arc height, from newHeight when given (clamped by the
    // catapult's alignment rule and its target), and stores the matching
    // launch speed.
    void UpdateLaunchSpeed(const float* newHeight);
    // The top of the flight to the target, in voxel units: where the
    // target's handle is drawn and grabbed. The face centre without a target
    // or without a usable launch speed.
    QVector3D GetTrajectoryApex() const;
    // The arc height whose flight passes over the point the user drags the
    // handle to; the current arc height where the point cannot say.
    float ArcHeightForPoint(const QVector3D& point) const;

    // ---- The pair --------------------------------------------------------------------

    // Creates the landing target on the catapult's voxel, linked and
    // recorded; off the ceiling the user is handed it to drop.
    void CreateTarget();
    // Moves the target, recorded, onto the wall straight out from the
    // catapult's face, facing back at it.
    void AlignTargetWithFacing();
    // The predicted flight, or the error line while the pair is misplaced.
    void DrawTrajectory();

    CEditorItemBase* GetTarget() const { return m_pTarget; }
    bool IsVerticallyAligned() const;
    float GetArcHeight() const { return m_flArcHeight; }
    // Ignores a height that is not a finite number.
    void SetArcHeight(float height);
    float GetDragStartArcHeight() const { return m_flDragStartArcHeight; }
    void CaptureDragStartArcHeight() { m_flDragStartArcHeight = m_flArcHeight; }

    // ---- Map export ------------------------------------------------------------------

    // The disabled trigger that relaunches along the catapult's normal, or at
    // launchTarget when one is named.
    void ExportAssistTrigger(const CUtlText& name, const CUtlText& launchTarget, CExportCounts* counts,
                             CUtlText* out) const;
    // The trigger that launches at launchTarget.
    void ExportLaunchTrigger(const CUtlText& name, const CUtlText& launchTarget, CExportCounts* counts,
                             CUtlText* out) const;

private:
    // Centres of the faces the catapult and its target stand on, voxel units.
    QVector3D GetLaunchFaceCenter() const;
    QVector3D GetTargetFaceCenter() const;
    // The target stands straight out from the catapult's face, facing it.
    bool IsTargetOnFacingRay() const;
    // The launch speed the item's property holds; 0 when it is not a
    // positive finite number.
    float GetStoredLaunchSpeed() const;
    // Brings the launch speed up to date for where the target stands now,
    // as an undoable property change: a move that tells the target nothing
    // would leave it stale.
    void RecordLaunchSpeedUpdate();
    // The instance name the catapult's entities are named after.
    CUtlText GetInstanceName() const;
    // The trigger brush at the origin (map units).
    void ExportTriggerBrush(const IntVector3D& origin, CExportCounts* counts, CUtlText* out) const;

    CEditorItemBase* m_pTarget = nullptr;
    float m_flArcHeight = kDefaultCatapultArcHeight;
    float m_flDragStartArcHeight = kDefaultCatapultArcHeight;
};

// Creates the other item of a catapult pair on the item's voxel, linked
// catapult to target, and records both; null when none could be made.
CEditorItemBase* CreateCatapultPartner(const char* type, CEditorItemBase* item, bool itemIsCatapult);

// Changes a catapult's arc height.
class CAdjustCatapultHeight : public IEditorAction
{
public:
    CAdjustCatapultHeight(CItemCatapult* catapult, float oldHeight, float newHeight)
        : m_Catapult(catapult), m_flOldHeight(oldHeight), m_flNewHeight(newHeight)
    {
    }

    void Do() override { Apply(m_flNewHeight); }
    void Undo() override { Apply(m_flOldHeight); }
    CUtlText GetName() const override { return "CAdjustCatapultHeight"; }
    // Heights 0.01 or less apart count as the same.
    bool HasEffect() const override;
    void OnDiscard() override {}

private:
    void Apply(float height) const;

    CItemHandle m_Catapult;  // always a catapult
    float m_flOldHeight;
    float m_flNewHeight;
};
