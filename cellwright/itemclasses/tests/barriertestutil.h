// The world the barrier export and drawing tests share: a 6 x 6 x 4 chamber
// over a solid floor layer with the project's item definitions, and glass or
// grating barriers standing on its floor.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace barriertest {

const IntVector3D kUp(0, 0, 1);
const IntVector3D kEast(1, 0, 0);
// The right vector of a barrier facing east on the floor.
const IntVector3D kEastRight(0, -1, 0);

inline void BuildWorld()
{
    editorworld::ResetChamber(IntVector3D(6, 6, 4));
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(5, 5, 0),
                      [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); });
    g_EditorItemFactory.ClearItemDefinitions();
    CUtlBuffer buffer;
    const std::string text = ReadSourceFile("content/editoritems.txt");
    buffer.WriteBytes(text.data(), int(text.size()));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

// A barrier standing on the floor at the voxel, its extents that many voxels
// out to the right, up and to the left, its span and errors up to date.
inline CItemBarrierAnchor* AddBarrier(const IntVector3D& voxel, int type = BARRIER_TYPE_GLASS,
                                      const IntVector3D& forward = kEast, std::vector<int> distances = {0, 0, 0})
{
    IntVector3D angles;
    IntAxesToAngles(forward, kUp, angles);
    auto* anchor =
        dynamic_cast<CItemBarrierAnchor*>(g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_BARRIER"), voxel, angles));
    EXPECT_NE(anchor, nullptr);
    if (!anchor)
        return nullptr;
    anchor->CreateLinkedItems();
    anchor->SetSubType(type);
    anchor->PlaceExtents(distances.data(), false);
    anchor->RefreshOccupiedVoxels();
    anchor->UpdateErrorState();
    return anchor;
}

}  // namespace barriertest
