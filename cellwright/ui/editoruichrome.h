// What the strips of chrome along the screen edges share.
#pragma once

#include "cellwright/ui/editoruipanel.h"

// The bar fill of the top chrome at rest, under the pointer and pressed.
constexpr ColorRGBA kChromeBarNormal = {0, 0, 0, 28};
constexpr ColorRGBA kChromeBarHovered = {0, 0, 0, 52};
constexpr ColorRGBA kChromeBarPressed = {0, 0, 0, 88};

// Gives the widget the bar fills as its normal, hovered and pressed colours.
inline void SetChromeBarColors(CEditorUIPanel& widget)
{
    widget.SetColor(UI_COLOR_NORMAL, kChromeBarNormal);
    widget.SetColor(UI_COLOR_HOVERED, kChromeBarHovered);
    widget.SetColor(UI_COLOR_PRESSED, kChromeBarPressed);
}
