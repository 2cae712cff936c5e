// The editor widgets' manager: builds the menus and context menus and
// dispatches the mouse to the widget tree.
#pragma once

#include "cellwright/core/linkseam.h"

class CEditorItemBase;

class CEditorUIManager
{
public:
    // Lays the widget tree out again for a screen of that size in pixels.
    void SetScreenSize(int width, int height) CW_LINK_SEAM;
    // The widgets' per-tick step: animations, hover delays, fades.
    void Think() CW_LINK_SEAM;
    // Opens the context menu that asks which kind of connection into the
    // tractor beam to make; choosing an entry creates it between the two.
    void ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver) CW_LINK_SEAM;
};

// The viewport's UI manager, set once the viewport has its drawing context.
extern CEditorUIManager* g_pEditorUIManager CW_LINK_SEAM;
