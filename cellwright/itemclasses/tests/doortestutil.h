// What the door tests share: a chamber over the project's item definitions,
// the places of the default chamber's doors, door pairs made as a new
// chamber makes them, and how an undo snapshot describes a door.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itemdoor.h"
#include "cellwright/itemclasses/itemdoorexit.h"
#include "cellwright/itemclasses/tests/projectitemstest.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/strtools.h"
#include "tests/support/editorworld.h"

namespace doortest {

// The chamber: 8 x 8 voxels, 6 high. The doors stand where a new chamber
// puts them: the entrance on the wall at y 0, the exit on the wall at y 7.
const IntVector3D kChamber(8, 8, 6);
const IntVector3D kEntryVoxel(1, 0, 0);
const IntVector3D kEntryAngles(-90, -90, 0);
const IntVector3D kExitVoxel(6, 7, 0);
const IntVector3D kExitAngles(-90, 90, 0);

inline CEditorActionManager& History() { return *CEditorActionManager::GetInstance(); }
inline CEditorItemFactory& Factory() { return g_EditorItemFactory; }

inline std::string Property(const CEditorItemBase* item, int property)
{
    return item->GetPropertyValue(property).Text();
}

// A door of the type with its partner, as a new chamber or the palette
// makes them, as one closed undo step.
template <typename Door = CItemBaseDoor>
Door* AddPair(const char* type, const IntVector3D& voxel, const IntVector3D& angles)
{
    auto* door = dynamic_cast<Door*>(Factory().CreateItemByType(CUtlText(type), voxel, angles));
    EXPECT_NE(door, nullptr) << type;
    if (!door)
        return nullptr;
    door->CreateLinkedItems();
    History().FlushBatches();
    return door;
}

inline CItemExitDoor* AddExitPair() { return AddPair<CItemExitDoor>("ITEM_EXIT_DOOR", kExitVoxel, kExitAngles); }

inline CItemEntranceDoor* AddEntrancePair()
{
    return AddPair<CItemEntranceDoor>("ITEM_ENTRY_DOOR", kEntryVoxel, kEntryAngles);
}

// A floor button linked to the item by a standard connection, as
// connection mode records it.
inline CEditorItemConnection* ConnectButton(CEditorItemBase* receiver, const IntVector3D& voxel)
{
    CEditorItemBase* button = Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), voxel, IntVector3D());
    EXPECT_NE(button, nullptr);
    if (!button)
        return nullptr;
    History().RecordAction(new CAddObject(true, button));
    CEditorItemConnection* link = Factory().CreateConnection(button, receiver, CONNECTION_STANDARD, false, true);
    History().RecordAction(new CPlaceConnection(link, true));
    History().FlushBatches();
    return link;
}

inline void Disconnect(CEditorItemConnection* link)
{
    History().RecordAction(new CPlaceConnection(link, false));
    History().FlushBatches();
}

// What a snapshot holds of one item: type, placement, properties, links
// and, for a door, whether it is enabled and its style.
inline std::string DescribeItem(CEditorItemBase* item)
{
    // A disabled door stands nowhere: the switch puts it on the enabled
    // door's voxel before it shows again.
    const auto* door = dynamic_cast<const CItemBaseDoor*>(item);
    std::string text = item->GetTypeName().Text();
    if (!door || door->IsEnabled())
        text += std::string(" at ") + IntVector3DToText(item->GetVoxelPosition()).Text() + " " +
                IntVector3DToText(item->GetAngles()).Text();
    // The coop flag is the switch's last request, not the door's state: the
    // menu's switch, run back by undo, sets it on the other door.
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
        if (const CUtlText* value = item->GetPropertyMap().Find(property))
            if (property != ITEM_PROPERTY_DOOR_IS_COOP)
                text += " p" + std::to_string(property) + "=" + value->Text();
    for (int i = 0; i < item->GetOutputConnections().Count(); ++i)
    {
        const CEditorItemConnection* link = item->GetOutputConnections()[i];
        text += " link" + std::to_string(link->GetType()) + " to " + link->GetReceiver()->GetTypeName().Text();
    }
    text += " inputs " + std::to_string(item->GetInputCount());
    if (door)
        text += std::string(door->IsEnabled() ? " enabled" : " disabled") + " style " +
                std::to_string(door->GetDoorInstanceID());
    return text;
}

// Every item described, sorted: what a step must restore.
inline std::vector<std::string> Snapshot()
{
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        items.push_back(DescribeItem(Factory().GetItem(i)));
    std::sort(items.begin(), items.end());
    return items;
}

// A world over the project's definitions.
class DoorTest : public ProjectItemsTest
{
protected:
    DoorTest() : ProjectItemsTest(kChamber) {}

    void TearDown() override
    {
        keeltest::SetRandomSequence(nullptr, 0);
        ProjectItemsTest::TearDown();
    }
};

}  // namespace doortest
