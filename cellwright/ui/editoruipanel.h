// The editor widgets' view of the mouse.
#pragma once

#include <stdint.h>

// The polled mouse state handed to the widgets on every mouse event: screen
// pixels from the top-left, and one byte per button (0 left, 1 right,
// 2 middle), 1 while held.
struct UIMouseState
{
    int x;
    int y;
    uint8_t buttons[3];

    bool AnyButtonDown() const;
};
