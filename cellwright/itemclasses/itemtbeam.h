// The tractor beam emitter: projects a beam along its up vector to the next
// obstruction. Standard inputs switch it on and off; polarity inputs reverse
// it. Connecting an item to it asks the player which of the two is meant.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemTBeam : public CEditorItemBase
{
public:
    // Only standard inputs drive the start state; polarity inputs leave it.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // Counts the polarity inputs into their instance variable.
    void PrepareForExport() override;
    // The emitter's instance, then the one at the voxel centre for the kind
    // of wall it is mounted on.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    // The beam preview: three helical strands to the end of the beam, with a
    // thin bright set inside them while the beam starts on.
    void DrawSecondPass() override;

    // The definition's instance written at the voxel centre: 1 on a wall
    // that accepts quindle shots, else 2.
    int GetCenterInstanceIndex() const;
    // Whole voxels from the emitter to the last free voxel of the beam.
    int GetBeamLength() const;
};
