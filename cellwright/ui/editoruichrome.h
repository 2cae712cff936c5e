// What the strips of chrome along the screen edges share.
#pragma once

#include "cellwright/ui/editoruipanel.h"

// The bar fill of the top chrome at rest, under the pointer and pressed.
constexpr ColorRGBA kChromeBarNormal = {0, 0, 0, 28};
constexpr ColorRGBA kChromeBarHovered = {0, 0, 0, 52};
constexpr ColorRGBA kChromeBarPressed = {0, 0, 0, 88};

// The highlight under the pointer: over a bar's hovered button, with its
// outline, and as a drop-down menu item's hovered fill.
constexpr ColorRGBA kHighlightFill = {158, 255, 248, 128};
constexpr ColorRGBA kHighlightOutline = {0, 0, 0, 255};

// The chrome ends its bars in 15-degree slants: a slant across a bar of
// thickness t runs (int)(t / kChromeSlantCosine) pixels along it. The value
// is cos 15 degrees as a float holds it, which the slant lengths depend on.
constexpr float kChromeSlantCosine = 0.9659258f;

// Gives the widget the bar fills as its normal, hovered and pressed colours.
inline void SetChromeBarColors(CEditorUIPanel& widget)
{
    widget.SetColor(UI_COLOR_NORMAL, kChromeBarNormal);
    widget.SetColor(UI_COLOR_HOVERED, kChromeBarHovered);
    widget.SetColor(UI_COLOR_PRESSED, kChromeBarPressed);
}

// The pixel length of the slant that ends a bar that many pixels thick.
inline int ChromeSlantLength(int thickness) { return int(float(thickness) / kChromeSlantCosine); }

// The colour with its alpha scaled by the chrome's fade (0..1), truncated.
inline ColorRGBA FadedChromeColor(const ColorRGBA& colour, float fade)
{
    return ColorRGBA{colour.r, colour.g, colour.b, uint8_t(int(float(colour.a) * fade))};
}
