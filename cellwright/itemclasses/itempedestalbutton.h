// The pedestal button: a standing push button that sends its outputs a
// signal, held for its timer delay. Its own work is at export: the timer
// sound follows its antlines, a delay of 0 is held for ever, and a detail
// brush makes the base it stands on.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemPedestalButton : public CEditorItemBase
{
public:
    // The timer sound plays when an antline of the button ends in a timer.
    void PrepareForExport() override;
    // The instance, then the base block; nothing without instances.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;

    // The centre of the base block in map units.
    IntVector3D GetBaseBlockCentre() const;

private:
    void ExportBaseBlock(CExportCounts* counts, CUtlText* output);
};
