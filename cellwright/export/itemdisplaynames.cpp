/*
 * Fills the constant table that turns an item's type name, and for some types the text of one
 * property, into the name shown to people. Types whose variants have names of their own get one
 * row per variant, told apart by the property value; the others get a single row that asks for no
 * property. It holds data only, so the matching is left to whoever reads the table.
 */
#include "cellwright/export/itemdisplaynames.h"

#include "cellwright/items/itemtables.h"

namespace {

// Rows with this index leave propertyValue empty, since they have no value to compare. The header
// documents the number as -1, so the two must change together.
constexpr int kNoProperty = -1;

}  // namespace

// A cube whose ITEM_PROPERTY_CUBE_TYPE is "2" is a Reflector Cube, while a dropper with the same
// value is a Reflector Cube Dropper, so type and value must both match. Display names are not
// unique: the CENTER and OFFSET laser types share theirs. Change the header's count with the rows:
// an extra row does not compile, but a missing one leaves a blank entry whose propertyIndex is 0,
// not kNoProperty.
const ItemTypeDisplayName_t g_ItemTypeDisplayNames[kItemTypeDisplayNameCount] = {
    {"ITEM_BUTTON_PEDESTAL", "Pedestal Button", kNoProperty, ""},
    {"ITEM_BUTTON_FLOOR", "Button", ITEM_PROPERTY_BUTTON_TYPE, "0"},
    {"ITEM_BUTTON_FLOOR", "Cube Button", ITEM_PROPERTY_BUTTON_TYPE, "1"},
    {"ITEM_BUTTON_FLOOR", "Sphere Button", ITEM_PROPERTY_BUTTON_TYPE, "2"},
    {"ITEM_CUBE", "Weighted Cube", ITEM_PROPERTY_CUBE_TYPE, "0"},
    {"ITEM_CUBE", "Marked Cube", ITEM_PROPERTY_CUBE_TYPE, "1"},
    {"ITEM_CUBE", "Reflector Cube", ITEM_PROPERTY_CUBE_TYPE, "2"},
    {"ITEM_CUBE", "Sphere", ITEM_PROPERTY_CUBE_TYPE, "3"},
    {"ITEM_CUBE", "Turret Cube", ITEM_PROPERTY_CUBE_TYPE, "4"},
    {"ITEM_TBEAM", "Tractor Beam", kNoProperty, ""},
    {"ITEM_CATAPULT", "Catapult", kNoProperty, ""},
    {"ITEM_LIGHT_BRIDGE", "Light Bridge", kNoProperty, ""},
    {"ITEM_BARRIER_HAZARD", "Fizzler", ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "0"},
    {"ITEM_BARRIER_HAZARD", "Laser Field", ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "1"},
    {"ITEM_BARRIER", "Glass", ITEM_PROPERTY_BARRIER_TYPE, "0"},
    {"ITEM_BARRIER", "Grating", ITEM_PROPERTY_BARRIER_TYPE, "1"},
    {"ITEM_PISTON_PLATFORM", "Piston Platform", kNoProperty, ""},
    {"ITEM_RAIL_PLATFORM", "Rail Platform", kNoProperty, ""},
    {"ITEM_LASER_EMITTER_CENTER", "Laser Emitter", kNoProperty, ""},
    {"ITEM_LASER_EMITTER_OFFSET", "Laser Emitter", kNoProperty, ""},
    {"ITEM_LASER_CATCHER_CENTER", "Laser Catcher", kNoProperty, ""},
    {"ITEM_LASER_CATCHER_OFFSET", "Laser Catcher", kNoProperty, ""},
    {"ITEM_LASER_RELAY_CENTER", "Laser Relay", kNoProperty, ""},
    {"ITEM_LASER_RELAY_OFFSET", "Laser Relay", kNoProperty, ""},
    {"ITEM_PANEL_CLEAR", "Glass Panel", kNoProperty, ""},
    {"ITEM_PANEL_ANGLED", "Angled Panel", kNoProperty, ""},
    {"ITEM_PANEL_FLIP", "Flip Panel", kNoProperty, ""},
    {"ITEM_PANEL_STAIRS", "Stairs", kNoProperty, ""},
    {"ITEM_TURRET", "Turret", kNoProperty, ""},
    {"ITEM_GOO", "Goo", kNoProperty, ""},
    {"ITEM_PAINT_SPLAT", "Bounce Gel", ITEM_PROPERTY_PAINT_TYPE, "0"},
    {"ITEM_PAINT_SPLAT", "Speed Gel", ITEM_PROPERTY_PAINT_TYPE, "1"},
    {"ITEM_PAINT_SPLAT", "Conversion Gel", ITEM_PROPERTY_PAINT_TYPE, "2"},
    {"ITEM_PAINT_SPLAT", "Cleansing Gel", ITEM_PROPERTY_PAINT_TYPE, "3"},
    {"ITEM_DROPPER_CUBE", "Weighted Cube Dropper", ITEM_PROPERTY_CUBE_TYPE, "0"},
    {"ITEM_DROPPER_CUBE", "Marked Cube Dropper", ITEM_PROPERTY_CUBE_TYPE, "1"},
    {"ITEM_DROPPER_CUBE", "Reflector Cube Dropper", ITEM_PROPERTY_CUBE_TYPE, "2"},
    {"ITEM_DROPPER_CUBE", "Sphere Dropper", ITEM_PROPERTY_CUBE_TYPE, "3"},
    {"ITEM_DROPPER_CUBE", "Turret Cube Dropper", ITEM_PROPERTY_CUBE_TYPE, "4"},
};
