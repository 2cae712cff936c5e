// The catapult: launches what touches it along an arc to its target.
#pragma once

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempair.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemhandle.h"

// The definition type of the landing target a catapult creates for itself.
constexpr const char* kCatapultTargetItemType = "ITEM_CATAPULT_TARGET";
// The arc height a catapult starts with, in voxels; also what a chamber file
// without one gives.
constexpr float kDefaultCatapultArcHeight = 3.0f;
// The vertical alignment property's values, shared by catapult and target.
constexpr const char* kVerticalAlignmentOn = "1";
constexpr const char* kVerticalAlignmentOff = "0";

// What a catapult and its target do alike as the two ends of one pair: they
// go together, and each makes and places its own new partner when it is
// copied.
template <class PairEnd>
class CItemCatapultPairEnd : public PairEnd
{
public:
    // The partner goes too, in the same undo step.
    void OnDeleted() override;
    // Each end's own state copy makes its new partner and places it; the
    // original partner's state is not copied onto it, which would move this
    // end onto that partner.
    void CopyFrom(CEditorItemBase* source) override { CEditorItemBase::CopyFrom(source); }

protected:
    using PairEnd::PairEnd;

    // The partner takes this end's voxel and angles.
    void PlacePartnerHere();
    // Moves the partner, recorded, onto the surface straight out from this
    // end's face, facing back at it.
    void PutPartnerOnFacingRay();
};

// The catapult sends the pair's link; its receiver, of whatever class, is the
// target.
using CItemCatapultEnd = CItemCatapultPairEnd<CItemPairSender<CEditorItemBase, CEditorItemBase>>;

class CItemCatapult : public CItemCatapultEnd
{
public:
    CItemCatapult();

    // ---- Overridden item operations ---------------------------------------------------
    void UpdateErrorState() override;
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
    // launch speed, both as one recorded change: undo gives back the height
    // and the speed the pair had, wherever its items stood on the way.
    // During an undo or redo it records nothing: without a new height it
    // does nothing, and a new height goes to ApplyArcHeight.
    void UpdateLaunchSpeed(const float* newHeight);
    // The height action's own change: the same, but recorded by that action.
    // A replayed height is kept as it was recorded, unclamped, and the speed
    // is worked out again from it for where the pair stands at that point of
    // the replay. Without a target, or with both faces at one point, nothing
    // changes.
    void ApplyArcHeight(float height);
    // The top of the flight to the target, in voxel units: where the
    // target's handle is drawn and grabbed. The face centre without a target
    // or without a usable launch speed.
    QVector3D GetTrajectoryApex() const;
    // The arc height whose flight passes over the point the user drags the
    // handle to; the current arc height where the point cannot say.
    float ArcHeightForPoint(const QVector3D& point) const;

    // ---- The pair --------------------------------------------------------------------

    // A new target on the catapult's voxel, linked and recorded; null when
    // none could be made.
    CEditorItemBase* AddLinkedTarget();
    // Creates the landing target on the catapult's voxel, linked and
    // recorded; off the ceiling the user is handed it to drop.
    void CreateTarget();
    // A catapult read without its target makes one where a drop that leaves
    // it in place puts it, straight out from the catapult's face, and keeps
    // the arc height and speed it was read with where they still hold.
    void MakeMissingPartners() override;
    // Moves the target, recorded, onto the wall straight out from the
    // catapult's face, facing back at it.
    void AlignTargetWithFacing();
    // The catapult's vertical alignment, which its target shows, changed
    // from either end: the target takes it, and the launch follows it.
    void FollowAlignment();
    // The predicted flight, or the error line while the pair is misplaced.
    void DrawTrajectory();

    CEditorItemBase* GetTarget() const { return m_pPartner; }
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
    // The target shows the catapult's alignment from the moment they are
    // linked: a copy, a new target and a chamber file all agree with it.
    void OnPartnerLinked() override;
    // The arc height kept for that height (the current one when null) and
    // the launch speed text for it; false when the pair's faces meet, which
    // leaves both as they are.
    bool WorkOutLaunch(const float* newHeight, float& height, CUtlText& speed) const;
    // The instance name the catapult's entities are named after.
    CUtlText GetInstanceName() const;
    // The trigger brush at the origin (map units).
    void ExportTriggerBrush(const IntVector3D& origin, CExportCounts* counts, CUtlText* out) const;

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

// Defined out of the class as CItemPairEnd's members are, for the same reason.

template <class PairEnd>
void CItemCatapultPairEnd<PairEnd>::OnDeleted()
{
    PairEnd::OnDeleted();
    if (this->m_pPartner)
        CEditorActionManager::GetInstance()->RecordAction(new CAddObject(false, this->m_pPartner));
}

template <class PairEnd>
void CItemCatapultPairEnd<PairEnd>::PutPartnerOnFacingRay()
{
    IntVector3D landing;
    g_VoxelTestChamber.TraceItemToObstruction(this, &landing, 0, false);
    this->RecordPartnerMove(landing, -this->m_UpVector);
}

template <class PairEnd>
void CItemCatapultPairEnd<PairEnd>::PlacePartnerHere()
{
    this->m_pPartner->SetVoxelPosition(this->m_VoxelPosition);
    this->m_pPartner->SetAngles(this->m_Angles);
    this->m_pPartner->InvalidateOccupiedVoxels();
}

extern template class CItemPairEnd<CEditorItemBase, CEditorItemBase>;
extern template class CItemPairSender<CEditorItemBase, CEditorItemBase>;
extern template class CItemCatapultPairEnd<CItemPairSender<CEditorItemBase, CEditorItemBase>>;
