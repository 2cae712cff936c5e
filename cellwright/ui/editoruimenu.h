// A pop-up menu: submenus stacked top to bottom, 8 pixels apart, sharing one
// width. It opens beside a point where the screen has room, takes the mouse
// before every other widget while it is open, and closes at its next Think
// when asked, so that an entry's callback may close the menu it runs in.
#pragma once

#include "cellwright/ui/editoruipanel.h"
#include "foundation/utldynarray.h"

class CEditorUISubMenu;

// Pixels between two submenus of a menu.
constexpr int kSubMenuGap = 8;

class CEditorUIMenu : public CEditorUIPanel
{
public:
    // Empty, in the idle colour state; its own rectangle only anchors its
    // placement and is never painted.
    CEditorUIMenu();
    // Clears the menu.
    ~CEditorUIMenu() override;

    // Every submenu, then their flyouts over all of them.
    void Paint() override;
    void Layout(int screenWidth, int screenHeight) override;
    void SetActive(bool active) override;
    // The menu's own step, then every submenu's.
    void HandleMouse(const UIMouseState& state) override;
    // On any submenu or open flyout.
    bool IsPointInside(int px, int py) const override;
    // The submenus' steps; then the close asked for since the last one.
    void Think() override;

    // The menu owns the submenu from now on; null is ignored.
    void AddSubMenu(CEditorUISubMenu* subMenu);
    // Opens at the point: right of and below it where the screen has room,
    // else left of or above it, else centred on that axis.
    void ShowAt(int x, int y, int screenWidth, int screenHeight);
    // The menu is cleared at its next Think, while it is active.
    void Close();
    // Each submenu's closing callback, then every submenu is destroyed; the
    // menu ends empty and inactive.
    void Clear();
    // Inactive, its submenus kept.
    void Hide();
    // The menu's size (the widest submenu, the submenus' heights without the
    // gaps) and the widest columns of all its submenus.
    void ComputeLayout();
    // Stacks the submenus down from (x, y) and opens each, growing in the
    // directions given.
    void PlaceSubMenus(int x, int y, int directionX, int directionY);

    const CUtlDynArray<CEditorUISubMenu*>& GetSubMenus() const { return m_SubMenus; }
    bool IsCloseRequested() const { return m_bCloseRequested; }

private:
    int m_nColumn1Width = 0;
    int m_nColumn2Width = 0;
    bool m_bCloseRequested = false;
    CUtlDynArray<CEditorUISubMenu*> m_SubMenus;  // owned, in display order
};
