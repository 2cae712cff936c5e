// The bar at the top-left of the editor screen: the logo with the File, Edit
// and Help buttons above it, each opening its drop-down menu. It fades with
// the chrome.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorUIMainMenu : public CEditorUIPanel
{
public:
    // Takes no capture on a press: its buttons do.
    CEditorUIMainMenu();

    // The bar's rectangle widened by its slanted end.
    bool IsPointOver(int x, int y) const CW_LINK_SEAM;
};
