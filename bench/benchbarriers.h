// Ten barriers across the largest chamber for the export and drawing
// benchmarks: five glass walls standing on the floor, each spanning the
// chamber's width and height, and five grating floors crossing them, each
// spanning the chamber's width and depth.
#pragma once

#include <string.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/shippedchambers.h"

namespace benchbarriers {

inline const char* const kDefinitions = R"(ItemData
{
Item
{
Type "ITEM_BARRIER"
ItemClass "ItemBarrier"
Exporting
{
Instances
{
"0" { Name "instances/bench/barrier.kmx" EntityCount "4" BrushCount "0" BrushSideCount "0" }
"1" { Name "instances/bench/frame_1.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"2" { Name "instances/bench/frame_2.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"3" { Name "instances/bench/frame_3.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"4" { Name "instances/bench/frame_4.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"5" { Name "instances/bench/frame_5.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"6" { Name "instances/bench/frame_6.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"7" { Name "instances/bench/frame_7.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
"8" { Name "instances/bench/frame_8.kmx" EntityCount "1" BrushCount "1" BrushSideCount "6" }
}
TargetName "barrier"
}
}
Item
{
Type "ITEM_BARRIER_EXTENT"
ItemClass "ItemBarrierExtent"
}
}
)";

// Adds the two barrier definitions to those read; the classes are those of
// a cleared editor world.
inline void ReadDefinitions()
{
    CUtlBuffer text;
    text.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    g_EditorItemFactory.ReadItemDefinitions(text);
}

// A barrier at the voxel facing forward on a surface with normal up, its
// extents out to the right, top and left.
inline CItemBarrierAnchor* AddBarrier(const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up,
                                      int type, int right, int top, int left)
{
    return shippedchambers::AddBarrier(voxel, forward, up, type, right, top, left);
}

// The ten barriers of the largest chamber, or the first pairs of them; the
// creation of their extents is not kept for undo.
inline void PlaceBarriers(int pairs = 5)
{
    const int last = kMaxChamberSize - 1;
    const int middle = kMaxChamberSize / 2;
    for (int i = 0; i < pairs && i < 5; ++i)
    {
        // Facing +x on the floor, right is -y.
        AddBarrier(IntVector3D(3 + 5 * i, middle, 0), IntVector3D(1, 0, 0), IntVector3D(0, 0, 1),
                   BARRIER_TYPE_GLASS, middle, last, last - middle);
        // Facing +z on the wall at x = 0, right is +y and up is +x.
        AddBarrier(IntVector3D(0, middle, 4 + 5 * i), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0),
                   BARRIER_TYPE_GRATING, last - middle, last, middle);
    }
    CEditorActionManager::GetInstance()->Clear();
}

}  // namespace benchbarriers
