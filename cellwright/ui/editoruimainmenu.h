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

    // Where the bar's slanted end stops; the top strip starts there.
    int GetRightEdge() const { return GetX() + GetWidth() + m_nTipWidth; }
    int GetBarBottom() const { return GetY() + m_nBarHeight; }
    // The bar's rectangle widened by its slanted end.
    bool IsPointOver(int x, int y) const CW_LINK_SEAM;

private:
    int m_nBarHeight = 0;
    // The length of the slanted end of the bar.
    int m_nTipWidth = 0;
};
