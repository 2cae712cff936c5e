// The item set the item benchmarks share: buttons and doors on the floor of
// the largest chamber, in rows, every other one a door, each button wired to
// the door after it.
#pragma once

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"

namespace benchitems {

// A button that sends and a door that receives, each a voxel on the floor
// with a property that chamber files carry.
inline const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BUTTON
        Properties { TimerDelay { DefaultValue 3 } }
        Exporting
        {
            Outputs { CONNECTION_STANDARD { Activate "OnPressed" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
        }
    }
    Item
    {
        Type ITEM_DOOR
        Properties { StartOpen { DefaultValue 0 } }
        Exporting
        {
            Inputs { CONNECTION_STANDARD { Activate "Open" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
        }
    }
})";

// The types the map export itself looks up or places (goo, point lights,
// indicator toggles), as the shipped item file defines them; a benchmark
// whose world reads an item file of its own reads these too, as the game's
// item file holds them, so that the export finds every type it asks for.
inline const char* const kExportTypeDefinitions = R"(ItemData
{
    Item { Type ITEM_GOO ItemClass ItemGoo Editor { SubType { Name "Goo" } } }
    Item { Type ITEM_POINT_LIGHT ItemClass ItemBase Editor { SubType { Name "Point Light" } } }
    Item { Type ITEM_INDICATOR_TOGGLE ItemClass ItemBase Editor { SubType { Name "indicator_toggle" } } }
})";

inline void ReadExportTypeDefinitions()
{
    CUtlBuffer text;
    text.WriteBytes(kExportTypeDefinitions, int(std::string(kExportTypeDefinitions).size()));
    g_EditorItemFactory.ReadItemDefinitions(text);
}

// Whether the item manager holds a definition of the type; unlike its own
// look-up, a missing one is no error here.
inline bool DefinesItemType(const CEditorItemFactory& manager, const char* type)
{
    for (int i = 0; i < manager.GetItemDefinitionCount(); ++i)
        if (manager.GetItemDefinition(i)->type.IsEqual(CUtlText::Borrowed(type)))
            return true;
    return false;
}

// Replaces every item with itemCount items and connectionCount standard
// connections (at most one per button), in a chamber of the largest size.
// The item classes and tables are those of a cleared editor world, or of an
// entry object that read the shipped item file; the two types placed join
// the definitions it holds.
inline void PlaceItems(int itemCount, int connectionCount)
{
    CEditorItemFactory& manager = g_EditorItemFactory;
    manager.Clear();
    if (!DefinesItemType(manager, "ITEM_DOOR"))
    {
        CUtlBuffer text;
        text.WriteBytes(kDefinitions, int(std::string(kDefinitions).size()));
        manager.ReadItemDefinitions(text);
    }
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    for (int i = 0; i < itemCount; ++i)
    {
        const IntVector3D voxel((i % 12) * 2, (i / 12) * 2, 0);
        manager.CreateItemByType(CUtlText(i % 2 ? "ITEM_DOOR" : "ITEM_BUTTON"), voxel, IntVector3D());
    }
    for (int i = 0; i < connectionCount && 2 * i + 1 < itemCount; ++i)
        manager.CreateConnection(manager.GetItem(2 * i), manager.GetItem(2 * i + 1), CONNECTION_STANDARD, false,
                                 false);
}

// The frame benchmarks' chamber: the largest one with itemCount items spread
// over its whole floor, every pair wired, and a block selected in the
// middle, so that the carat takes part; its cached faces are built.
inline void PlaceSceneItems(int itemCount)
{
    PlaceItems(0, 0);
    CEditorItemFactory& manager = g_EditorItemFactory;
    for (int i = 0; i < itemCount; ++i)
    {
        const IntVector3D voxel(i % kMaxChamberSize, (i / kMaxChamberSize) * 3, 0);
        manager.CreateItemByType(CUtlText(i % 2 ? "ITEM_DOOR" : "ITEM_BUTTON"), voxel, IntVector3D());
    }
    for (int i = 0; i + 1 < itemCount; i += 2)
        manager.CreateConnection(manager.GetItem(i), manager.GetItem(i + 1), CONNECTION_STANDARD, false, false);
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    selection.SetStart(SelectionCorner_t{IntVector3D(10, 10, 1), 2});
    selection.SetEnd(SelectionCorner_t{IntVector3D(13, 12, 3), 5});
    g_VoxelTestChamber.UpdateVoxelCachedData();
}

}  // namespace benchitems
