// The editor's key-binding table: keys with modifier masks to action ids.
#pragma once

#include "cellwright/core/linkseam.h"

// The action that leaves the editor for the game view (and back).
constexpr int KEY_ACTION_SWITCH_TO_GAME_VIEW = 12;

// The action of the first row with that key and exactly those modifiers,
// else of the last row with that key and no modifiers, else 0.
int FindKeyBindingAction(int key, int modifiers) CW_LINK_SEAM;
