// The catapult: launches what touches it along an arc to its target.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/items/base/editoritembase.h"

class CItemCatapult : public CEditorItemBase
{
public:
    // Recomputes the arc height, from newHeight when given (clamped by the
    // catapult's alignment rule and its target), and stores the matching
    // launch speed.
    void UpdateLaunchSpeed(const float* newHeight) CW_LINK_SEAM;
};
