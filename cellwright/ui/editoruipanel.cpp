#include "cellwright/ui/editoruipanel.h"

bool UIMouseState::AnyButtonDown() const { return buttons[0] || buttons[1] || buttons[2]; }
