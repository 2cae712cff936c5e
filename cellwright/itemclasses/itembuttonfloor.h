// The floor button in its three kinds (weighted, cube, sphere). Its map
// instance depends on the kind and on whether the floor under it accepts
// quindle shots.
#pragma once

#include "cellwright/items/editoritembase.h"

// The button type property's values, in the order of the instance table's rows.
constexpr int kFloorButtonWeighted = 0;
constexpr int kFloorButtonCube = 1;
constexpr int kFloorButtonSphere = 2;

class CItemButtonFloor : public CEditorItemBase
{
public:
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;

    // The definition's instance for the button's type and floor; a type
    // outside the table exports as a weighted button.
    int GetInstanceIndex() const;
};
