// The image buttons at the top centre of the editor screen: build and play,
// undo, redo and back to the game view, with a tooltip under the hovered
// one. It fades with the chrome.
#pragma once

#include "cellwright/ui/editoruipanel.h"
#include "foundation/utltext.h"

class CEditorUILabel;
class CEditorUIPushButton;

// Play, undo, redo and view.
constexpr int kToolbarButtonCount = 4;

class CEditorUIToolbar : public CEditorUIPanel
{
public:
    // Takes no capture on a press: its buttons do.
    CEditorUIToolbar();

    // The four buttons, inactive until the chrome shows, and the tooltip.
    void Init() override;
    // The bar and the hovered button's highlight and tooltip, with the
    // chrome's fade; the buttons follow the fade too.
    void Paint() override;
    // The bar centred at the top, its buttons a thirtieth of the screen
    // height tall (32 pixels at least); the widget's own rectangle also
    // covers the slants at both ends.
    void Layout(int screenWidth, int screenHeight) override;
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;

    // Play 0, undo 1, redo 2, view 3; null for any other index or before
    // Init.
    CEditorUIPushButton* GetButton(int index) const;
    CEditorUILabel* GetTooltipLabel() const { return m_pTooltipLabel; }

private:
    // Gives the buttons their state colours at the fade and shows them
    // while the chrome does.
    void FadeButtons(float fade) const;
    // The first button under the pointer, or -1.
    int FindHoveredButton() const;
    void PaintBar(float fade) const;
    void PaintTooltip(int button, float fade) const;

    CEditorUIPushButton* m_pButtons[kToolbarButtonCount] = {};
    CUtlText m_TooltipTokens[kToolbarButtonCount];
    CEditorUILabel* m_pTooltipLabel = nullptr;
    int m_nBarX = 0;
    int m_nBarY = 0;
    int m_nBarWidth = 0;
    int m_nBarHeight = 0;
    int m_nTipWidth = 0;
};
