// The key-binding table: the default rows, their key texts and the lookups.
#include "cellwright/host/keybindings.h"

#include "cellwright/core/qevents.h"
#include "foundation/strtools.h"

CUtlDynArray<KeyBinding> g_KeyBindings;

namespace {

constexpr int SHIFT = Qt::ShiftModifier;
constexpr int CTRL = Qt::ControlModifier;

constexpr int FunctionKey(int number) { return Qt::Key_F1 + number - 1; }
constexpr int KEY_PRINT = 0x01000009;

// A default row; its key text is composed when the active table is filled.
struct KeyBindingDefault
{
    int actionId;
    const char* actionName;
    int key;
    int modifiers;
};

// The editor's keyboard vocabulary. The first row of an action gives its key
// text, so the order matters.
constexpr KeyBindingDefault KeyBindingDefaults[] = {
    {2, "file_save_as", 'S', CTRL | SHIFT},
    {1, "file_save", 'S', CTRL},
    {3, "file_open", 'O', CTRL},
    {4, "file_new", 'N', CTRL},
    {5, "export_preview", FunctionKey(9), 0},
    {6, "export_again", FunctionKey(11), 0},
    {7, "quit", 'Q', CTRL},
    {8, "undo", 'Z', CTRL},
    {9, "redo", 'Z', CTRL | SHIFT},
    {10, "select_all", 'A', CTRL},
    {11, "cancel_current_action", Qt::Key_Escape, 0},
    {KEY_ACTION_SWITCH_TO_GAME_VIEW, "switch_to_game_view", Qt::Key_Tab, 0},
    {13, "context_menu", Qt::Key_Menu, 0},
    {14, "make_solid", '+', 0},
    {14, "make_solid", '=', 0},
    {14, "make_solid", Qt::Key_Enter, 0},
    {15, "make_void", '-', 0},
    {15, "make_void", '-', SHIFT},
    {15, "make_void", '_', 0},
    {16, "quindleable_toggle", 'P', 0},
    {17, "quindleable_invert", 'O', 0},
    {18, "quindleable_true", '[', 0},
    {19, "quindleable_false", ']', 0},
    {20, "delete_selected_items", Qt::Key_Delete, 0},
    {20, "delete_selected_items", Qt::Key_Backspace, 0},
    {21, "connect_selected_to", 'K', 0},
    {21, "connect_selected_to", '*', 0},
    {21, "connect_selected_to", '8', SHIFT},
    {22, "cursor_left", Qt::Key_Left, 0},
    {23, "cursor_right", Qt::Key_Right, 0},
    {24, "cursor_up", Qt::Key_Up, 0},
    {25, "cursor_down", Qt::Key_Down, 0},
    {26, "cursor_in", Qt::Key_PageUp, 0},
    {27, "cursor_out", Qt::Key_PageDown, 0},
    {28, "view_reset", Qt::Key_Home, 0},
    {28, "view_reset", 'H', 0},
    {29, "view_up", 'W', 0},
    {30, "view_down", 'S', 0},
    {31, "view_left", 'A', 0},
    {32, "view_right", 'D', 0},
    {33, "view_orbit_up", 'R', 0},
    {34, "view_orbit_down", 'F', 0},
    {35, "view_orbit_left", 'Q', 0},
    {36, "view_orbit_right", 'E', 0},
    {37, "item_0", '0', 0},
    {38, "item_1", '1', 0},
    {39, "item_2", '2', 0},
    {40, "item_3", '3', 0},
    {41, "item_4", '4', 0},
    {42, "item_5", '5', 0},
    {43, "item_6", '6', 0},
    {44, "item_7", '7', 0},
    {45, "item_8", '8', 0},
    {46, "item_9", '9', 0},
    {47, "item_duplicate", 'D', CTRL},
    {47, "item_duplicate", 'C', 0},
    {54, "toggle_debug_info", FunctionKey(3), SHIFT},
    {51, "toggle_ambient_floor", FunctionKey(4), SHIFT},
    {52, "toggle_ambient_walls", FunctionKey(5), SHIFT},
    {48, "toggle_vertical_cue", FunctionKey(6), SHIFT},
    {53, "toggle_fog", FunctionKey(7), SHIFT},
    {50, "toggle_profile_lines", FunctionKey(8), SHIFT},
    {49, "toggle_drop_shadows", FunctionKey(9), SHIFT},
    {55, "toggle_visible_selection", FunctionKey(12), SHIFT},
};
static_assert(sizeof(KeyBindingDefaults) / sizeof(KeyBindingDefaults[0]) == KEY_BINDING_DEFAULT_COUNT,
              "the default table has a fixed row count");

struct SpecialKeyName
{
    int key;
    const char* name;
};

constexpr SpecialKeyName SpecialKeyNames[] = {
    {Qt::Key_Escape, "Escape"}, {Qt::Key_Tab, "Tab"},        {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Enter, "Enter"},   {Qt::Key_Insert, "Insert"},  {Qt::Key_Delete, "Delete"},
    {Qt::Key_Pause, "Pause"},   {KEY_PRINT, "Print"},       {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},       {Qt::Key_Left, "Left"},      {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},   {Qt::Key_Down, "Down"},      {Qt::Key_PageUp, "PageUp"},
    {Qt::Key_PageDown, "PageDown"}, {Qt::Key_Shift, "Shift"}, {Qt::Key_Control, "Control"},
    {Qt::Key_Alt, "Alt"},       {Qt::Key_Menu, "Menu"},
};

constexpr int FIRST_PRINTABLE_KEY = 32;
constexpr int LAST_PRINTABLE_KEY = 95;
const char* const UNNAMED_KEY = "key";

void AppendKeyName(CUtlText& text, int key)
{
    if (key >= FIRST_PRINTABLE_KEY && key <= LAST_PRINTABLE_KEY)
    {
        text.AppendChar(char(key));
        return;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    {
        text.AppendChar('F');
        text.AppendInt(key - Qt::Key_F1 + 1);
        return;
    }
    for (const SpecialKeyName& special : SpecialKeyNames)
    {
        if (special.key == key)
        {
            text.AppendCString(special.name);
            return;
        }
    }
    text.AppendCString(UNNAMED_KEY);
}

}  // namespace

CUtlText FormatKeyBindingText(int key, int modifiers)
{
    CUtlText text;
    if (modifiers & Qt::ControlModifier)
        text.AppendCString("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text.AppendCString("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text.AppendCString("Shift+");
    if (modifiers & KEY_MODIFIER_SPACE)
        text.AppendCString("Space+");
    AppendKeyName(text, key);
    return text;
}

void BuildKeyBindingTable()
{
    // The rows are composed afresh, so a second fill cannot double them.
    FreeKeyBindingTable();
    for (const KeyBindingDefault& row : KeyBindingDefaults)
    {
        const KeyBinding binding = {row.actionId, row.actionName, row.key, row.modifiers,
                                    FormatKeyBindingText(row.key, row.modifiers)};
        g_KeyBindings.AddToTail(binding);
    }
}

void FreeKeyBindingTable()
{
    g_KeyBindings.Purge();
}

int FindKeyBindingAction(int key, int modifiers)
{
    int candidate = 0;
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        const KeyBinding& row = g_KeyBindings[i];
        if (row.m_nKey != key)
            continue;
        // A later row without modifiers replaces an earlier one; a row with
        // modifiers answers only on an exact match.
        if (row.m_nModifiers == 0)
            candidate = row.m_nActionId;
        else if (row.m_nModifiers == modifiers)
            return row.m_nActionId;
    }
    return candidate;
}

int FindKeyBindingByName(const char* name)
{
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        if (V_CompareNoCase(g_KeyBindings[i].m_pszActionName, name) == 0)
            return g_KeyBindings[i].m_nActionId;
    }
    return 0;
}

CUtlText GetKeyBindingText(int actionId)
{
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        if (g_KeyBindings[i].m_nActionId == actionId)
            return g_KeyBindings[i].m_KeyText;
    }
    return CUtlText(UNNAMED_KEY);
}
