// The glass or grating barrier: an anchor item whose panels span the voxels
// out to its extents.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/items/base/editoritembase.h"

class CItemBarrierAnchor : public CEditorItemBase
{
public:
    // The frame pieces around the border of every barrier and one lighting
    // entity per barrier; run once after every item has been exported.
    static void ExportBarrierRuns(CUtlText* output) CW_LINK_SEAM;
};
