// Item properties and connection types are stored as numbers by items,
// connections, undo actions, chamber files and the map export. These are
// the numbers, and the row record of the property table that gives each
// property its names, default and side effects.
#pragma once

#include "foundation/utltext.h"

// Property numbers: the rows of the property table.
enum ItemProperty
{
    ITEM_PROPERTY_CONNECTION_COUNT = 0,
    ITEM_PROPERTY_CONNECTION_COUNT_POLARITY,
    ITEM_PROPERTY_BUTTON_TYPE,
    ITEM_PROPERTY_ANGLED_PANEL_TYPE,
    ITEM_PROPERTY_PAINT_TYPE,
    ITEM_PROPERTY_BARRIER_HAZARD_TYPE,
    ITEM_PROPERTY_CUBE_TYPE,
    ITEM_PROPERTY_DROPPER_ENABLED,
    ITEM_PROPERTY_ALLOW_STREAK_PAINT,
    ITEM_PROPERTY_DROPPER_FALL_STRAIGHT_DOWN,
    ITEM_PROPERTY_PAINT_FLOW_TYPE,
    ITEM_PROPERTY_START_ENABLED,
    ITEM_PROPERTY_START_DEPLOYED,
    ITEM_PROPERTY_START_OPEN,
    ITEM_PROPERTY_START_REVERSED,
    ITEM_PROPERTY_AUTO_DROP_CUBE,
    ITEM_PROPERTY_AUTO_RESPAWN_CUBE,
    ITEM_PROPERTY_TIMER_DELAY,
    ITEM_PROPERTY_TIMER_SOUND,
    ITEM_PROPERTY_CATAPULT_SPEED,
    ITEM_PROPERTY_TARGET_NAME,
    ITEM_PROPERTY_QUINDLEABLE,
    ITEM_PROPERTY_INDICATOR_NAME,
    ITEM_PROPERTY_ANGLED_PANEL_ANIMATION,
    ITEM_PROPERTY_PISTON_LIFT_BOTTOM_LEVEL,
    ITEM_PROPERTY_PISTON_LIFT_TOP_LEVEL,
    ITEM_PROPERTY_PISTON_LIFT_START_UP,
    ITEM_PROPERTY_VERTICAL_ALIGNMENT,
    ITEM_PROPERTY_RAIL_OSCILLATE,
    ITEM_PROPERTY_RAIL_STARTING_POSITION,
    ITEM_PROPERTY_RAIL_TRAVEL_DISTANCE,
    ITEM_PROPERTY_RAIL_SPEED,
    ITEM_PROPERTY_RAIL_TRAVEL_DIRECTION,
    ITEM_PROPERTY_RAIL_START_ACTIVE,
    ITEM_PROPERTY_PAINT_EXPORT_TYPE,
    ITEM_PROPERTY_IS_PANEL_TIMER,
    ITEM_PROPERTY_BARRIER_TYPE,
    ITEM_PROPERTY_HELPER_RADIUS,
    ITEM_PROPERTY_USE_HELPER_ANGLES,
    ITEM_PROPERTY_FORCE_PLACEMENT,
    ITEM_PROPERTY_PISTON_ALLOW_AUTO_TRIGGER,
    ITEM_PROPERTY_DOOR_INSTANCE_ID,
    ITEM_PROPERTY_DOOR_IS_COOP,
    ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED,
    ITEM_PROPERTY_COUNT
};

// The properties that count an item's wires. No copy or partner takes them
// over, as each item counts its own wires: the standard count follows the
// item's inputs, and an open writes it over the file's value; the polarity
// count is read from the file as it stands and worked out again at export.
inline bool IsWireCountProperty(int property)
{
    return property == ITEM_PROPERTY_CONNECTION_COUNT || property == ITEM_PROPERTY_CONNECTION_COUNT_POLARITY;
}

// Connection types: the rows of the connection-type table, and the index of
// a definition's Inputs and Outputs.
enum ConnectionType
{
    CONNECTION_STANDARD = 0,
    CONNECTION_CATAPULT_TARGET,
    CONNECTION_BOX_DROPPER,
    CONNECTION_PAINT_DROPPER,
    CONNECTION_HAZARD,
    CONNECTION_HAZARD_MODEL,
    CONNECTION_HAZARD_BRUSH,
    CONNECTION_BARRIER_ANCHOR_TO_EXTENT,
    CONNECTION_TBEAM_POLARITY,
    CONNECTION_TYPE_COUNT
};

// The connection types drawn and exported as ant lines.
inline bool IsAntLineType(int type) { return type == CONNECTION_STANDARD || type == CONNECTION_TBEAM_POLARITY; }

// The connection types that join an item to the partners it cannot be without
// (a catapult's target, a dropper's cube or splat, a field's, a barrier's or
// a platform's far ends, a door's partner). The ant lines are the player's
// own wires, a tractor beam's polarity wire too: they join no partners, so
// that nothing that takes an item's partners along takes a wired item.
inline bool IsPartnerLinkType(int type) { return !IsAntLineType(type); }

// Given where a connection type is looked for, matches every type.
constexpr int CONNECTION_ANY = 10;

// What a change of a property's value on an item sets off.
constexpr int PROPERTY_FLAG_REBUILD_ITEM_GRID = 1;
constexpr int PROPERTY_FLAG_INVALIDATE_VOXELS = 2;
constexpr int PROPERTY_FLAG_GEOMETRY_CHANGED = 4;
constexpr int PROPERTY_FLAG_ALL = -1;

// One row of the property table.
struct ItemPropertyInfo_t
{
    CUtlText key;               // "ITEM_PROPERTY_..." in chamber files
    CUtlText instanceVariable;  // the map export's instance variable; empty when never written so
    CUtlText itemFileKey;       // the name in a definition's "Properties"
    CUtlText defaultValue;
    int flags = 0;              // PROPERTY_FLAG_* bits
};
