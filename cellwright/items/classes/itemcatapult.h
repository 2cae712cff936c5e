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
    bool IsFullyFormed() override;
    void SaveExtraKeys(KeyValues* node) override;
    void LoadExtraKeys(KeyValues* node) override;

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

    CEditorItemBase* GetTarget() const { return m_pTarget; }
    bool IsVerticallyAligned() const;
    float GetArcHeight() const { return m_flArcHeight; }
    // Ignores a height that is not a finite number.
    void SetArcHeight(float height);
    float GetDragStartArcHeight() const { return m_flDragStartArcHeight; }
    void CaptureDragStartArcHeight() { m_flDragStartArcHeight = m_flArcHeight; }

private:
    // Centres of the faces the catapult and its target stand on, voxel units.
    QVector3D GetLaunchFaceCenter() const;
    QVector3D GetTargetFaceCenter() const;
    // The target stands straight out from the catapult's face, facing it.
    bool IsTargetOnFacingRay() const;
    // The launch speed the item's property holds; 0 when it is not a
    // positive finite number.
    float GetStoredLaunchSpeed() const;

    CEditorItemBase* m_pTarget = nullptr;
    float m_flArcHeight = kDefaultCatapultArcHeight;
    float m_flDragStartArcHeight = kDefaultCatapultArcHeight;
};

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
