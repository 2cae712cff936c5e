/*
 * Runs a stack of submenus as one pop-up, passing painting, layout, mouse input and thinking down
 * a single list in display order. Opening has a fixed sequence: the submenus are measured, the
 * total size picks a corner and a growth direction on each axis, and only then are they placed and
 * opened. Closing takes two steps: a request is only recorded at first, and the submenus are
 * destroyed in Think after their own steps have returned.
 */
#include "cellwright/ui/editoruimenu.h"

#include "cellwright/ui/editoruisubmenu.h"

namespace {

// Where a menu of size length opens along one screen axis from point, and
// which way it grows: after the point when it fits, centred when it fits on
// neither side, else before the point.
void PlaceOnAxis(int point, int length, int screenLength, int* start, int* direction)
{
    // On a screen 100 long, a menu of 50 opened at 30 starts at 31. Opened at 90 it has 10 left
    // and starts at 39, growing backwards. A menu of 70 opened at 40 fits on neither side and
    // starts at 15.
    if (length <= screenLength - point)
    {
        *start = point + 1;
        *direction = 1;
    }
    else if (point < length)
    {
        *start = screenLength / 2 - length / 2;
        *direction = 1;
    }
    else
    {
        *start = point - length - 1;
        *direction = -1;
    }
}

}  // namespace

CEditorUIMenu::CEditorUIMenu() { SetColorState(UI_COLOR_IDLE); }

CEditorUIMenu::~CEditorUIMenu()
{
    Clear();
    m_SubMenus.Purge();
}

void CEditorUIMenu::Paint()
{
    if (!IsVisible() || !IsActive() || m_SubMenus.IsEmpty())
        return;
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        m_SubMenus[i]->Paint();
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        m_SubMenus[i]->PaintFlyouts();
}

void CEditorUIMenu::Layout(int screenWidth, int screenHeight)
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        m_SubMenus[i]->Layout(screenWidth, screenHeight);
}

void CEditorUIMenu::SetActive(bool active)
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        m_SubMenus[i]->SetActive(active);
    CEditorUIPanel::SetActive(active);
}

void CEditorUIMenu::HandleMouse(const UIMouseState& state)
{
    CEditorUIPanel::HandleMouse(state);
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        m_SubMenus[i]->HandleMouse(state);
}

bool CEditorUIMenu::IsPointInside(int px, int py) const
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        if (m_SubMenus[i]->IsPointInside(px, py))
            return true;
    return false;
}

void CEditorUIMenu::Think()
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
        if (m_SubMenus[i]->IsActive())
            m_SubMenus[i]->Think();
    // Tested after the loop above because Clear deletes the submenus, which must not happen while
    // one of them is still in its Think.
    if (!m_bCloseRequested)
        return;
    Clear();
    m_bCloseRequested = false;
}

void CEditorUIMenu::AddSubMenu(CEditorUISubMenu* subMenu)
{
    if (!subMenu)
        return;
    m_SubMenus.AddToTail(subMenu);
    subMenu->SetOwnerMenu(this);
}

void CEditorUIMenu::ShowAt(int x, int y, int screenWidth, int screenHeight)
{
    // Must come first: the size it stores is what GetWidth and GetHeight hand to the placement
    // below.
    ComputeLayout();
    int left, top, directionX, directionY;
    PlaceOnAxis(x, GetWidth(), screenWidth, &left, &directionX);
    PlaceOnAxis(y, GetHeight(), screenHeight, &top, &directionY);
    PlaceSubMenus(left, top, directionX, directionY);
    CEditorUIPanel::SetPos(left, top);
}

void CEditorUIMenu::Close()
{
    if (IsActive())
        m_bCloseRequested = true;
}

void CEditorUIMenu::Clear()
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
    {
        // The callback is a call on the submenu, so it has to run before the delete.
        m_SubMenus[i]->FireCloseCallback();
        delete m_SubMenus[i];
    }
    m_SubMenus.RemoveAll();
    CEditorUIPanel::SetActive(false);
}

void CEditorUIMenu::Hide() { SetActive(false); }

void CEditorUIMenu::ComputeLayout()
{
    int width = 0, height = 0;
    // Started from zero on each call, so the columns can shrink again once a wider submenu is
    // gone.
    m_nColumn1Width = 0;
    m_nColumn2Width = 0;
    for (int i = 0; i < m_SubMenus.Count(); ++i)
    {
        int subWidth, subHeight, column1Width, column2Width;
        m_SubMenus[i]->GetLayout(&subWidth, &subHeight, &column1Width, &column2Width);
        if (subWidth > width)
            width = subWidth;
        height += subHeight;
        if (column1Width > m_nColumn1Width)
            m_nColumn1Width = column1Width;
        if (column2Width > m_nColumn2Width)
            m_nColumn2Width = column2Width;
    }
    // The gaps between submenus are left out, so a menu may be placed
    // where its gaps run a little past the screen's edge.
    SetSize(width, height);
}

void CEditorUIMenu::PlaceSubMenus(int x, int y, int directionX, int directionY)
{
    for (int i = 0; i < m_SubMenus.Count(); ++i)
    {
        CEditorUISubMenu* subMenu = m_SubMenus[i];
        subMenu->SetColumnWidths(m_nColumn1Width, m_nColumn2Width);
        subMenu->SetPos(x, y);
        subMenu->Open(x, y, directionX, directionY);
        // Submenus 40 and 60 high, opened at y 100, land at 100 and 148.
        y += subMenu->GetHeight() + kSubMenuGap;
    }
    // The menu's own flag only: each submenu shows its entries once its
    // opening animation is over.
    CEditorUIPanel::SetActive(true);
}
