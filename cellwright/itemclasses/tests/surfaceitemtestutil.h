// What the tests of the tractor beam, flip panel, pedestal button and stairs
// share: items of our own definitions stood on a surface, and connections
// made as connection mode and the connection menus record them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"
#include "tests/support/editorworld.h"

namespace surfaceitemtest {

const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);
const IntVector3D kUp(0, 0, 1);

// A 5 x 5 x 4 room over a solid floor layer with a solid wall at x = 0, so
// that panels have a wall voxel inside the chamber behind them.
inline void BuildWalledRoom()
{
    editorworld::ResetChamber(IntVector3D(5, 5, 4));
    const auto solid = [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); };
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(4, 4, 0), solid);
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(0, 4, 3), solid);
}

inline CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

// An item of the type standing on the surface below up, facing forward.
template <class Item = CEditorItemBase>
Item* Create(const char* type, const IntVector3D& voxel, const IntVector3D& forward = kEast,
             const IntVector3D& up = kUp)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    auto* item = dynamic_cast<Item*>(g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles));
    EXPECT_NE(item, nullptr) << type;
    return item;
}

// A connection of the type, recorded as one undo step.
inline CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver,
                                      int type = CONNECTION_STANDARD)
{
    CEditorItemConnection* link = g_EditorItemFactory.CreateConnection(sender, receiver, type, false, true);
    EXPECT_NE(link, nullptr);
    if (link)
        Actions().RecordAction(new CPlaceConnection(link, true));
    Actions().FlushBatches();
    return link;
}

inline void Disconnect(CEditorItemConnection* link)
{
    Actions().RecordAction(new CPlaceConnection(link, false));
    Actions().FlushBatches();
}

// The wall, floor or ceiling the item stands on takes quindle shots or not.
inline void SetSurfaceQuindleable(const CEditorItemBase* item, bool quindleable)
{
    g_VoxelTestChamber.SetQuindleable(item->GetVoxelPosition(), OrientationFromNormal(item->GetUpVector()),
                                      quindleable);
}

inline std::string Property(const CEditorItemBase* item, int property)
{
    return item->GetPropertyValue(property).Text();
}

// Writes the items as a chamber file holds them and reads them back in
// their place, with nothing left to undo.
inline void RereadItems()
{
    KeyValues* root = new KeyValues("quindle2_puzzle");
    g_EditorItemFactory.WriteItems(root);
    Actions().Clear();
    g_EditorItemFactory.ReadItems(root);
    KeyValues::Destroy(root);
    Actions().FlushBatches();
    EXPECT_EQ(Actions().GetUndoCount(), 0);
}

// The value of the property on each live item of the class, in list order.
template <class Item>
std::vector<std::string> PropertyOfEach(int property)
{
    std::vector<std::string> values;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        if (const auto* item = dynamic_cast<const Item*>(g_EditorItemFactory.GetItem(i)))
            values.push_back(Property(item, property));
    return values;
}

// Our own definitions over the walled room, export ids afresh.
class WalledRoomTest : public HazardFieldTest<FreshExportIdsTest<EditorWorldTest>>
{
protected:
    void SetUp() override
    {
        // Built before the test's allocations are counted.
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        HazardFieldTest::SetUp();
        BuildWalledRoom();
    }

    // The item's map text, written once counting and once for real.
    static std::string Export(CEditorItemBase* item, CExportCounts* counts = nullptr)
    {
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { item->ExportInstance(&c, out); }, counts);
    }
};

}  // namespace surfaceitemtest
