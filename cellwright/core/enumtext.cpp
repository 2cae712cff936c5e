/*
 * Translates between enumeration numbers and text by scanning small constant tables from the top.
 * ValueOf and TextOf do the scanning, and the public functions mostly just pick a table and the
 * answer for a miss. A pair of functions shares one table, so a new row serves both directions at
 * once. Surface flags are written by a loop of their own because several words can apply, and cube
 * property texts pass through two tables in turn.
 */
#include "cellwright/core/enumtext.h"

namespace {

// Rows point at string literals, which last for the whole program, so no table owns its text.
struct TextValue
{
    int value;
    const char* text;
};

// N is deduced from the array, so the loop follows the table when rows are added. A miss can look
// like a hit: an unknown handle type returns 0, just as "HANDLE_NONE" does.
template <int N>
int ValueOf(const CUtlText& text, const TextValue (&table)[N], int fallback)
{
    for (const TextValue& entry : table)
        if (text.EqualsCString(entry.text))
            return entry.value;
    return fallback;
}

// Matches the whole number, not its bits, so a combination of flags would miss every row;
// SurfaceFlagsToString exists for that case.
template <int N>
CUtlText TextOf(int value, const TextValue (&table)[N], const char* fallback)
{
    for (const TextValue& entry : table)
        if (entry.value == value)
            return CUtlText(entry.text);
    return CUtlText(fallback);
}

const TextValue kHandleTypes[] = {
    {0, "HANDLE_NONE"},        {1, "HANDLE_4_DIRECTIONS"}, {2, "HANDLE_36_DIRECTIONS"}, {3, "HANDLE_8_POSITIONS"},
    {4, "HANDLE_6_POSITIONS"}, {5, "HANDLE_5_POSITIONS"},  {6, "HANDLE_CATAPULT"},
};

const TextValue kDesiredFacings[] = {
    {0, "DESIRES_ANYTHING"}, {1, "DESIRES_UP"}, {2, "DESIRES_DOWN"}, {3, "DESIRES_HORIZONTAL"},
};

// Also the order in which a flag set is written out.
const TextValue kSurfaceFlags[] = {{2, "CEILING"}, {4, "WALL"}, {1, "FLOOR"}};

const TextValue kGridStyles[] = {
    {0, "1x1"}, {1, "2x1"}, {2, "2x2"}, {3, "4x4"}, {4, "4x4_Checkered"}, {5, "Grid_Default"},
};

// In two's complement -1 has all bits set, so it overlaps every class bit below it.
const TextValue kCollideTypes[] = {
    {-1, "COLLIDE_EVERYTHING"}, {0, "COLLIDE_NOTHING"}, {1, "COLLIDE_SOLID"},
    {2, "COLLIDE_PHYSICS"},     {4, "COLLIDE_ANTLINES"}, {8, "COLLIDE_FIZZLER"},
    {16, "COLLIDE_BRIDGE"},     {32, "COLLIDE_GLASS"},   {64, "COLLIDE_GRATING"},
};

// Each negative direction is its positive one plus 3, as with Y at 1 and 4. The extrusion code
// relies on sides below 3 being the positive ones, so keep this numbering.
const TextValue kOrientations[] = {
    {0, "ORIENTATION_X_POS"}, {1, "ORIENTATION_Y_POS"}, {2, "ORIENTATION_Z_POS"},
    {3, "ORIENTATION_X_NEG"}, {4, "ORIENTATION_Y_NEG"}, {5, "ORIENTATION_Z_NEG"},
};

// The value is the row's index, not the angle: "45" reads as 2.
const TextValue kAngledPanelTypes[] = {{0, "90"}, {1, "60"}, {2, "45"}, {3, "30"}};
const TextValue kCubeTypes[] = {{0, "Standard"}, {1, "Companion"}, {2, "Reflector"}, {3, "Sphere"}};
const TextValue kBarrierHazardTypes[] = {{0, "Fizzler"}, {1, "Laser Field"}};
const TextValue kButtonTypes[] = {{0, "Weighted"}, {1, "Cube"}, {2, "Sphere"}};
const TextValue kPaintFlowTypes[] = {{0, "Light"}, {1, "Medium"}, {2, "Heavy"}, {3, "Drip"}, {4, "Bomb"}};
const TextValue kPaintTypes[] = {{0, "Bounce"}, {1, "Speed"}, {2, "Conversion"}, {3, "Water"}};

// Type 0 has no row here; it gets its item name from the fallback in ButtonTypeToItemType.
const TextValue kButtonItemTypes[] = {{1, "ITEM_BUTTON_CUBE"}, {2, "ITEM_BUTTON_SPHERE"}};

// Cube-type property texts, keyed by text.
const TextValue kCubeItemTypes[] = {
    {0, "ITEM_CUBE_WEIGHTED"}, {1, "ITEM_CUBE_COMPANION"}, {2, "ITEM_CUBE_REFLECTOR"}, {3, "ITEM_CUBE_SPHERE"},
};
const TextValue kCubeTypeValues[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}};

}  // namespace

int HandleTypeFromString(const CUtlText& text) { return ValueOf(text, kHandleTypes, 0); }
CUtlText HandleTypeToString(int value) { return TextOf(value, kHandleTypes, "HANDLE_NONE"); }

int DesiredFacingFromString(const CUtlText& text) { return ValueOf(text, kDesiredFacings, 0); }
CUtlText DesiredFacingToString(int value) { return TextOf(value, kDesiredFacings, "DESIRES_ANYTHING"); }

int SurfaceFlagFromString(const CUtlText& text) { return ValueOf(text, kSurfaceFlags, 0); }

CUtlText SurfaceFlagsToString(int flags)
{
    CUtlText words;
    for (const TextValue& entry : kSurfaceFlags)
    {
        // Each row holds a single bit, and bits without a row are ignored: 5 gives "WALL FLOOR", 8
        // gives no words.
        if (!(flags & entry.value))
            continue;
        if (words.CharCount() > 0)
            words.AppendChar(' ');
        words.AppendCString(entry.text);
    }
    return words;
}

int GridStyleFromString(const CUtlText& text) { return ValueOf(text, kGridStyles, 5); }
CUtlText GridStyleToString(int value) { return TextOf(value, kGridStyles, "Grid_Default"); }

int CollideTypeFromString(const CUtlText& text) { return ValueOf(text, kCollideTypes, 0); }

// The miss value is -1 because 0 is already a real direction, ORIENTATION_X_POS.
int OrientationFromString(const CUtlText& text) { return ValueOf(text, kOrientations, -1); }
CUtlText OrientationToString(int value) { return TextOf(value, kOrientations, "UNKNOWN_ORIENTATION!"); }

int AngledPanelTypeFromString(const CUtlText& text) { return ValueOf(text, kAngledPanelTypes, 0); }
CUtlText AngledPanelTypeToString(int value) { return TextOf(value, kAngledPanelTypes, "90"); }

int CubeTypeFromString(const CUtlText& text) { return ValueOf(text, kCubeTypes, 0); }
CUtlText CubeTypeToString(int value) { return TextOf(value, kCubeTypes, "Standard"); }

int BarrierHazardTypeFromString(const CUtlText& text) { return ValueOf(text, kBarrierHazardTypes, 0); }
CUtlText BarrierHazardTypeToString(int value) { return TextOf(value, kBarrierHazardTypes, "Fizzler"); }

int ButtonTypeFromString(const CUtlText& text) { return ValueOf(text, kButtonTypes, 0); }
CUtlText ButtonTypeToString(int value) { return TextOf(value, kButtonTypes, "Weighted"); }

// Unknown text becomes "Medium", not the first row as in most of the other tables.
int PaintFlowTypeFromString(const CUtlText& text) { return ValueOf(text, kPaintFlowTypes, 1); }
CUtlText PaintFlowTypeToString(int value) { return TextOf(value, kPaintFlowTypes, ""); }

int PaintTypeFromString(const CUtlText& text) { return ValueOf(text, kPaintTypes, 3); }
CUtlText PaintTypeToString(int value) { return TextOf(value, kPaintTypes, ""); }

CUtlText ButtonTypeToItemType(int value) { return TextOf(value, kButtonItemTypes, "ITEM_BUTTON_WEIGHTED"); }

CUtlText CubeTypeValueToItemType(const CUtlText& value)
{
    // The inner miss value must stay outside kCubeItemTypes: "2" becomes 2 and then
    // "ITEM_CUBE_REFLECTOR", while "7" becomes -1, misses again and yields the fallback. With 0
    // instead, unknown text would come out as "ITEM_CUBE_WEIGHTED".
    return TextOf(ValueOf(value, kCubeTypeValues, -1), kCubeItemTypes, "ITEM_CUBE_STANDARD");
}
