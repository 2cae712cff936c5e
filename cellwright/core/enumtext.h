// Conversions between the editor's enumerations and their text forms: the
// keywords of the item definition file, orientation names and the texts of
// item variants. Text to value compares exactly and case-sensitively in table
// order; every conversion has a fixed answer for input outside its table and
// never fails.
#pragma once

#include "foundation/utltext.h"

// Movement handles: HANDLE_NONE 0 .. HANDLE_CATAPULT 6. Unknown: 0 / "HANDLE_NONE".
int HandleTypeFromString(const CUtlText& text);
CUtlText HandleTypeToString(int value);

// DESIRES_ANYTHING 0, _UP 1, _DOWN 2, _HORIZONTAL 3. Unknown: 0 / "DESIRES_ANYTHING".
int DesiredFacingFromString(const CUtlText& text);
CUtlText DesiredFacingToString(int value);

// Surface bits FLOOR 1, CEILING 2, WALL 4. One word to its bit (0 when
// unknown); a bit set to its words in the order CEILING, WALL, FLOOR joined
// by one blank (empty for no bits).
int SurfaceFlagFromString(const CUtlText& text);
CUtlText SurfaceFlagsToString(int flags);

// Texture grids "1x1" 0 .. "4x4_Checkered" 4, "Grid_Default" 5; unknown: 5 / "Grid_Default".
int GridStyleFromString(const CUtlText& text);
CUtlText GridStyleToString(int value);

// Collision class masks, COLLIDE_EVERYTHING being every bit; unknown: 0.
int CollideTypeFromString(const CUtlText& text);

// ORIENTATION_X_POS 0 .. ORIENTATION_Z_NEG 5; unknown: -1 / "UNKNOWN_ORIENTATION!".
int OrientationFromString(const CUtlText& text);
CUtlText OrientationToString(int value);

// Item variant texts, each with its fallbacks.
int AngledPanelTypeFromString(const CUtlText& text);   // "90" "60" "45" "30"; unknown 0
CUtlText AngledPanelTypeToString(int value);           // unknown "90"
int CubeTypeFromString(const CUtlText& text);          // "Standard" "Companion" "Reflector" "Sphere"; unknown 0
CUtlText CubeTypeToString(int value);                  // unknown "Standard"
int BarrierHazardTypeFromString(const CUtlText& text); // "Fizzler" "Laser Field"; unknown 0
CUtlText BarrierHazardTypeToString(int value);         // unknown "Fizzler"
int ButtonTypeFromString(const CUtlText& text);        // "Weighted" "Cube" "Sphere"; unknown 0
CUtlText ButtonTypeToString(int value);                // unknown "Weighted"
int PaintFlowTypeFromString(const CUtlText& text);     // "Light" "Medium" "Heavy" "Drip" "Bomb"; unknown 1
CUtlText PaintFlowTypeToString(int value);             // unknown empty
int PaintTypeFromString(const CUtlText& text);         // "Bounce" "Speed" "Conversion" "Water"; unknown 3
CUtlText PaintTypeToString(int value);                 // unknown empty

// Item type names: floor button 1 "ITEM_BUTTON_CUBE", 2 "ITEM_BUTTON_SPHERE",
// else "ITEM_BUTTON_WEIGHTED"; cube-type property text "0".."3" to its cube
// item, else "ITEM_CUBE_STANDARD".
CUtlText ButtonTypeToItemType(int value);
CUtlText CubeTypeValueToItemType(const CUtlText& value);
