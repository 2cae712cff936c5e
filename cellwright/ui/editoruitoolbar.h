// The image buttons at the top centre of the editor screen: build and play,
// undo, redo and back to the game view, with a tooltip under the hovered
// one. It fades with the chrome.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorUIToolbar : public CEditorUIPanel
{
public:
    // Takes no capture on a press: its buttons do.
    CEditorUIToolbar();

    // The bar centred at the top, its buttons a thirtieth of the screen
    // height tall (32 pixels at least); the widget's own rectangle also
    // covers the slants at both ends.
    void Layout(int screenWidth, int screenHeight) override;

private:
    int m_nBarX = 0;
    int m_nBarY = 0;
    int m_nBarWidth = 0;
    int m_nBarHeight = 0;
    int m_nTipWidth = 0;
};
