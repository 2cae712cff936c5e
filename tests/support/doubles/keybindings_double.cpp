// Double of the key-binding table: its game-view row (Tab, no modifiers),
// looked up by the table's rule.
#include "cellwright/core/qevents.h"
#include "cellwright/host/keybindings.h"

int FindKeyBindingAction(int key, int /*modifiers*/)
{
    // A row without modifiers answers whatever modifiers are held.
    return key == Qt::Key_Tab ? KEY_ACTION_SWITCH_TO_GAME_VIEW : 0;
}
