// The catapult: launches what touches it along an arc to its target.
#pragma once

#include "cellwright/core/editoractions.h"
#include "cellwright/core/linkseam.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/itemhandle.h"

class CItemCatapult : public CEditorItemBase
{
public:
    // Recomputes the arc height, from newHeight when given (clamped by the
    // catapult's alignment rule and its target), and stores the matching
    // launch speed.
    void UpdateLaunchSpeed(const float* newHeight) CW_LINK_SEAM;
    // The top of the flight to the target, in voxel units: where the
    // target's handle is drawn and grabbed. The face centre without a target.
    QVector3D GetTrajectoryApex() CW_LINK_SEAM;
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
