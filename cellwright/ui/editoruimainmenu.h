// The bar at the top-left of the editor screen: the logo with the File, Edit
// and Help buttons above it, each opening its drop-down menu. It fades with
// the chrome.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorUILabel;
class CEditorUIPushButton;

// The menu bar's buttons: File, Edit, Help.
constexpr int kMainMenuButtonCount = 3;

class CEditorUIMainMenu : public CEditorUIPanel
{
public:
    // Takes no capture on a press: its buttons do.
    CEditorUIMainMenu();
    // Frees its labels, which are its own; the buttons are the manager's.
    ~CEditorUIMainMenu() override;

    // The logo and the three buttons with their labels.
    void Init() override;
    // The logo, always; the bar, its buttons and their texts with the
    // chrome's fade.
    void Paint() override;
    // Sizes the logo, the bar and the buttons after the screen height and
    // the labels' text.
    void Layout(int screenWidth, int screenHeight) override;
    // While a drop-down menu is open, moving onto another button opens its
    // menu without a click.
    void Think() override;
    // The bar shows hovered while the pointer is on it and pressed while held.
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;
    void OnMousePressed(int x, int y, int button) override;
    void OnMouseReleased(int x, int y, int button) override;

    // Where the bar's slanted end stops; the top strip starts there.
    int GetRightEdge() const { return GetX() + GetWidth() + m_nTipWidth; }
    int GetBarBottom() const { return GetY() + m_nBarHeight; }
    // The drop-down menus open here, overlapping the bar a little.
    int GetDropDownTop() const { return GetY() + m_nBarHeight - 4; }
    // File 0, Edit 1, Help 2; null for any other index or before Init.
    CEditorUIPushButton* GetButton(int index) const;
    CEditorUILabel* GetButtonLabel(int index) const;
    // The bar's rectangle widened by its slanted end.
    bool IsPointOver(int x, int y) const;

private:
    // The button under the pointer, or kMainMenuButtonCount for none.
    int FindButtonUnderPointer() const;
    void PaintButtons(float fade) const;
    void PaintBarEnd(float fade) const;

    int m_nLogoTexture = 0;
    int m_nLogoX = 0;
    int m_nLogoY = 0;
    int m_nLogoWidth = 0;
    int m_nLogoHeight = 0;
    int m_nBarHeight = 0;
    // The length of the slanted end of the bar.
    int m_nTipWidth = 0;
    int m_nHoveredButton = kMainMenuButtonCount;
    CEditorUILabel* m_pButtonLabels[kMainMenuButtonCount] = {};  // owned
    CEditorUIPushButton* m_pButtons[kMainMenuButtonCount] = {};
};
