/*
 * Holds the fixed rows behind the property and connection-type numbers and answers lookups between
 * number and name. The two build methods copy the constant rows into the factory's own tables, and
 * each lookup reads those copies, so building has to come first. Name lookups share one linear
 * search that logs a miss and returns -1; number lookups check the range and fall back to a blank
 * entry.
 */
#include "cellwright/items/itemtables.h"

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"

namespace {

// The constant form of a property row, in plain C strings, which BuildPropertyTable turns into an
// ItemPropertyInfo_t.
struct PropertyRow
{
    const char* key;  // after "ITEM_PROPERTY_"
    const char* instanceVariable;
    const char* itemFileKey;
    const char* defaultValue;
    int flags;
};

// Row order must match the ItemProperty enum, as nothing but position ties a row to its number:
// DROPPER_ENABLED is the eighth row and ITEM_PROPERTY_DROPPER_ENABLED is 7. A property added to
// the enum needs its row at the same place; with a row too few, the array still compiles and its
// last row holds null pointers.
const PropertyRow kPropertyRows[ITEM_PROPERTY_COUNT] = {
    {"CONNECTION_COUNT", "connectioncount", "ConnectionCount", "0", PROPERTY_FLAG_REBUILD_ITEM_GRID},
    {"CONNECTION_COUNT_POLARITY", "connectioncount_polarity", "ConnectionCountPolarity", "0", 0},
    {"BUTTON_TYPE", "", "ButtonType", "0", 0},
    {"ANGLED_PANEL_TYPE", "", "AngledPanelType", "2", 0},
    {"PAINT_TYPE", "", "PaintType", "3", 0},
    {"BARRIER_HAZARD_TYPE", "", "HazardType", "0", 0},
    {"CUBE_TYPE", "cube_type", "CubeType", "0", 0},
    {"DROPPER_ENABLED", "", "DropperEnabled", "1", PROPERTY_FLAG_ALL},
    {"ALLOW_STREAK_PAINT", "", "AllowStreak", "1", 0},
    {"DROPPER_FALL_STRAIGHT_DOWN", "item_fall_straight_down", "ItemFallStraightDown", "1", 0},
    {"PAINT_FLOW_TYPE", "", "PaintFlowType", "1", 0},
    {"START_ENABLED", "start_enabled", "StartEnabled", "0", PROPERTY_FLAG_REBUILD_ITEM_GRID},
    {"START_DEPLOYED", "start_deployed", "StartDeployed", "1", PROPERTY_FLAG_REBUILD_ITEM_GRID},
    {"START_OPEN", "start_open", "StartOpen", "1", PROPERTY_FLAG_REBUILD_ITEM_GRID},
    {"START_REVERSED", "start_reversed", "StartReversed", "0", 0},
    {"AUTO_DROP_CUBE", "disable_autodrop", "AutoDrop", "0", 0},
    {"AUTO_RESPAWN_CUBE", "disable_autorespawn", "AutoRespawn", "0", 0},
    {"TIMER_DELAY", "timer_delay", "TimerDelay", "3", 0},
    {"TIMER_SOUND", "timer_sound", "TimerSound", "0", 0},
    {"CATAPULT_SPEED", "catapult_speed", "CatapultSpeed", "500", 0},
    {"TARGET_NAME", "target_name", "TargetName", "0", 0},
    {"QUINDLEABLE", "", "Quindleable", "0", 0},
    {"INDICATOR_NAME", "indicator_name", "IndicatorName", "", 0},
    {"ANGLED_PANEL_ANIMATION", "animation", "AngledPanelAnimation", "ramp_45_deg_open", 0},
    {"PISTON_LIFT_BOTTOM_LEVEL", "bottom_level", "BottomLevel", "0", 0},
    {"PISTON_LIFT_TOP_LEVEL", "top_level", "TopLevel", "1", 0},
    {"PISTON_LIFT_START_UP", "start_up", "StartUp", "1", 0},
    {"VERTICAL_ALIGNMENT", "", "VerticalAlignment", "0", 0},
    {"RAIL_OSCILLATE", "", "Oscillate", "1", 0},
    {"RAIL_STARTING_POSITION", "starting_position", "StartingPosition", "0", 0},
    {"RAIL_TRAVEL_DISTANCE", "travel_distance", "TravelDistance", "0", 0},
    {"RAIL_SPEED", "speed", "Speed", "100", 0},
    {"RAIL_TRAVEL_DIRECTION", "travel_direction", "TravelDirection", "1", 0},
    {"RAIL_START_ACTIVE", "start_active", "StartActive", "0", 0},
    {"PAINT_EXPORT_TYPE", "paint_type", "PaintExportType", "4", 0},
    {"IS_PANEL_TIMER", "is_timer", "IsTimer", "0", 0},
    {"BARRIER_TYPE", "", "BarrierType", "0", PROPERTY_FLAG_REBUILD_ITEM_GRID | PROPERTY_FLAG_INVALIDATE_VOXELS},
    {"HELPER_RADIUS", "helper_radius", "HelperRadius", "64", 0},
    {"USE_HELPER_ANGLES", "use_helper_angles", "UseHelperAngles", "0", 0},
    {"FORCE_PLACEMENT", "force_placement", "ForcePlacement", "0", 0},
    {"PISTON_ALLOW_AUTO_TRIGGER", "allow_auto_trigger", "AutoTrigger", "1", 0},
    {"DOOR_INSTANCE_ID", "door_instance_id", "DoorInstanceID", "-1", 0},
    {"DOOR_IS_COOP", "", "CoopDoor", "0", 0},
    {"COOP_EXIT_STARTS_LOCKED", "start_locked", "StartLocked", "0", 0},
};

// Ordered as the ConnectionType enum, so CONNECTION_HAZARD at position 4 is type 4. Unlike the
// property keys, these names are written out with their prefix.
const char* const kConnectionTypeNames[CONNECTION_TYPE_COUNT] = {
    "CONNECTION_STANDARD",     "CONNECTION_CATAPULT_TARGET", "CONNECTION_BOX_DROPPER",
    "CONNECTION_PAINT_DROPPER", "CONNECTION_HAZARD",          "CONNECTION_HAZARD_MODEL",
    "CONNECTION_HAZARD_BRUSH", "CONNECTION_BARRIER_ANCHOR_TO_EXTENT", "CONNECTION_TBEAM_POLARITY",
};

// The first row whose name is exactly the name; -1 and the message with the
// name when none is.
template <class RowName>
int FindRowByName(int count, const CUtlText& name, const char* message, RowName rowName)
{
    // Should two rows share a name, the lower number wins.
    for (int i = 0; i < count; ++i)
        if (rowName(i).IsEqual(name))
            return i;
    LogItemMessage({message, name.Text()});
    return -1;
}

}  // namespace

void CEditorItemFactory::BuildPropertyTable()
{
    for (int i = 0; i < ITEM_PROPERTY_COUNT; ++i)
    {
        const PropertyRow& row = kPropertyRows[i];
        ItemPropertyInfo_t& info = m_PropertyTable[i];
        // Assigning the prefix before appending starts the key afresh, so a second build does not
        // lengthen it: "BUTTON_TYPE" becomes "ITEM_PROPERTY_BUTTON_TYPE" each time.
        info.key = "ITEM_PROPERTY_";
        info.key.AppendCString(row.key);
        info.instanceVariable = row.instanceVariable;
        info.itemFileKey = row.itemFileKey;
        info.defaultValue = row.defaultValue;
        info.flags = row.flags;
    }
}

// Matches the name used in an item definition, not the chamber file's key: "CubeType" gives 6,
// while "ITEM_PROPERTY_CUBE_TYPE" is logged and gives -1. That -1 may go straight to
// GetPropertyInfo, which answers with its blank row.
int CEditorItemFactory::FindPropertyIndex(const CUtlText& itemFileKey) const
{
    // The lambda spells out its reference return type, since a deduced one would copy the text for
    // every row compared.
    return FindRowByName(ITEM_PROPERTY_COUNT, itemFileKey, "Unrecognised property type:",
                         [this](int i) -> const CUtlText& { return m_PropertyTable[i].itemFileKey; });
}

const ItemPropertyInfo_t& CEditorItemFactory::GetPropertyInfo(int property) const
{
    // A number outside the table reads as a row without names or effects.
    static const ItemPropertyInfo_t kNoProperty;
    // The blank row is static because a reference to it is returned. Its flags are 0, so a caller
    // testing them finds no side effect to set off.
    return property >= 0 && property < ITEM_PROPERTY_COUNT ? m_PropertyTable[property] : kNoProperty;
}

void CEditorItemFactory::BuildConnectionTypeTable()
{
    for (int i = 0; i < CONNECTION_TYPE_COUNT; ++i)
        m_ConnectionTypeNames[i] = kConnectionTypeNames[i];
}

// The result also indexes a definition's Inputs and Outputs, so callers must rule out -1 before
// using it there.
int CEditorItemFactory::FindConnectionTypeIndex(const CUtlText& name) const
{
    return FindRowByName(CONNECTION_TYPE_COUNT, name, "Unrecognised connection type:",
                         [this](int i) -> const CUtlText& { return m_ConnectionTypeNames[i]; });
}

const CUtlText& CEditorItemFactory::GetConnectionTypeName(int type) const
{
    static const CUtlText kNoName;
    // CONNECTION_ANY, which is 10, lies past the last type, 8, and so gets kNoName.
    return type >= 0 && type < CONNECTION_TYPE_COUNT ? m_ConnectionTypeNames[type] : kNoName;
}
