// The view's UI manager as the tests reach it: its widget tree made as the
// view's start-up makes it, points of its screen regions, and what its menus
// show.
#include <string>
#include <utility>
#include <vector>

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/editorworld.h"

namespace {

CEditorUIManager& ViewUIManager() { return GetEditorViewport()->GetUIManager(); }

// The view's manager with its widget tree, as the view's start-up leaves it.
CEditorUIManager& ViewUIManagerWithWidgets()
{
    CEditorUIManager& manager = ViewUIManager();
    g_pEditorUIManager = &manager;
    if (!manager.GetMainMenu())
        manager.Init(GetEditorViewport()->GetWidth(), GetEditorViewport()->GetHeight());
    return manager;
}

}  // namespace

namespace editorworld {

void MakeUIWidgets() { ViewUIManagerWithWidgets(); }

std::pair<int, int> PointInUIRegion(int region, const CEditorUIManager* ui)
{
    const CEditorUIManager& manager = ui ? *ui : ViewUIManagerWithWidgets();
    int width = 0, height = 0;
    manager.GetScreenSize(&width, &height);
    // From the bottom-right, away from the main menu and its buttons.
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
            if (manager.GetRegionAtPoint(x, y) == region)
                return {x, y};
    return {-1, -1};
}

void SetUIMenusOpen(bool open)
{
    CEditorUIManager& manager = ViewUIManagerWithWidgets();
    if (open)
        manager.OpenDropDownMenu(0);
    else
        manager.CloseAllMenus();
}

bool UIMenusOpen()
{
    const CEditorUIManager& manager = ViewUIManager();
    if (manager.GetContextMenu() && manager.GetContextMenu()->IsActive())
        return true;
    return manager.IsAnyDropDownMenuActive();
}

std::string LabelText(const CEditorUILabel* label)
{
    std::string text;
    // The tokens and the tests' translations are plain ASCII.
    for (const wchar_t* c = label ? label->GetText() : nullptr; c && *c; ++c)
        text += char(*c);
    return text;
}

std::vector<std::string> ContextMenuTitles()
{
    std::vector<std::string> titles;
    const CEditorUIMenu* root = ViewUIManager().GetContextMenu();
    if (!root || !root->IsActive())
        return titles;
    for (int i = 0; i < root->GetSubMenus().Count(); ++i)
        titles.push_back(LabelText(root->GetSubMenus()[i]->GetTitleLabel()));
    return titles;
}

}  // namespace editorworld
