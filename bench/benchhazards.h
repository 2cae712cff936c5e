// Hazard fields for the benchmarks: fizzlers and laser fields standing on the
// floor of the largest chamber, each reaching across its whole width with
// its two far ends.
#pragma once

#include <string.h>

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utlbuffer.h"
#include "tests/support/shippedchambers.h"

namespace benchhazards {

inline const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BARRIER_HAZARD
        ItemClass ItemBarrierHazard
        Properties { HazardType { DefaultValue "0" } StartEnabled { DefaultValue "1" } }
        Exporting
        {
            Instances
            {
                "0" { Name "instances/bench/hazard.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
                "1" { Name "instances/bench/emitter.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
            }
            TargetName "hazard"
            Offset "64 0 64"
            Inputs
            {
                CONNECTION_HAZARD_MODEL { Activate "instance:emitter;Enable" Deactivate "instance:emitter;Disable" }
                CONNECTION_HAZARD_BRUSH { Activate "brush;Enable" Deactivate "brush;Disable" }
            }
            Outputs { CONNECTION_HAZARD { Activate "instance:hazard;Enable" Deactivate "instance:hazard;Disable" } }
        }
    }
    Item
    {
        Type ITEM_BARRIER_HAZARD_EXTENT
        ItemClass ItemBarrierHazardExtent
    }
})";

// Adds the field and far-end definitions to those read; the classes are
// those of a cleared editor world.
inline void ReadDefinitions()
{
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    g_EditorItemFactory.ReadItemDefinitions(text);
}

// count fields on the floor, one every other row from y = firstRow, facing
// +y so that each spans the chamber along x; fizzlers and laser fields in
// turn.
inline std::vector<CItemBarrierHazard*> PlaceFields(int firstRow, int count)
{
    const int middle = (g_VoxelTestChamber.ChamberSize().x - 1) / 2;
    std::vector<CItemBarrierHazard*> fields;
    for (int i = 0; i < count; ++i)
        if (CItemBarrierHazard* field =
                shippedchambers::AddHazardField(IntVector3D(middle, firstRow + 2 * i, 0), IntVector3D(0, 1, 0), i % 2,
                                                middle))
            fields.push_back(field);
    return fields;
}

}  // namespace benchhazards
