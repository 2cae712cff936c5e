// The editor's key-binding table: keys with modifier masks to action ids.
//
// The rows are fixed: the defaults are built at load, and the main window's
// constructor copies them into the active table once. Until then every lookup
// answers 0 (and every key text "key").
#pragma once

#include "cellwright/core/editorcommands.h"
#include "cellwright/core/qevents.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

// The action that leaves the editor for the game view (and back).
constexpr int KEY_ACTION_SWITCH_TO_GAME_VIEW = EDITOR_COMMAND_SWITCH_TO_GAME_VIEW;

// Modifier bit beyond Shift, Ctrl and Alt; shown as "Space+" in key texts.
constexpr int KEY_MODIFIER_SPACE = Qt::SpaceHeldModifier;

// Number of rows the table is built with.
constexpr int KEY_BINDING_DEFAULT_COUNT = 64;

struct KeyBinding
{
    int m_nActionId;            // the viewport's command number, 1 to 55
    const char* m_pszActionName;
    int m_nKey;                 // key code: printable keys by character, special keys 0x01000000 and up
    int m_nModifiers;           // 0, or a sum of Shift, Ctrl, Alt and KEY_MODIFIER_SPACE
    CUtlText m_KeyText;         // display text, e.g. "Ctrl+Shift+S"
};

// The active table that every lookup searches.
extern CUtlDynArray<KeyBinding> g_KeyBindings;

// Fills the active table with the default rows and their key texts. The main
// window's constructor calls it; calling it again leaves one copy of the rows.
void BuildKeyBindingTable();
// Empties the active table and frees its memory (as at unload).
void FreeKeyBindingTable();

// The action of the first row with that key and exactly those modifiers,
// else of the last row with that key and no modifiers, else 0.
int FindKeyBindingAction(int key, int modifiers);
// The action of the first row whose action name equals name ignoring case; 0 when none.
int FindKeyBindingByName(const char* name);
// The key text of the first row of that action; "key" when it has no row.
CUtlText GetKeyBindingText(int actionId);

// The display text of a key with a modifier mask: "Ctrl+", "Alt+", "Shift+",
// "Space+" for the bits held, in that order, then the key's name.
CUtlText FormatKeyBindingText(int key, int modifiers);
