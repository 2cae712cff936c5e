// The light strip: a thin lamp mounted flat on a face. It takes only a band
// of its voxel's mounting face, so other items can share the voxel.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemLightStrip : public CEditorItemBase
{
public:
    CItemLightStrip();

    // One record whose surfaces cover the row (or two rows at a quarter
    // boundary) of sub-cells under the strip.
    void RefreshOccupiedVoxels() override;
};
