// The parts of the widgets that are not built yet: the UI manager's context
// menus and the answers the palette gives about the pointer. A test scripts
// the palette to claim every point, finds a point of the other widgets'
// regions and reads which menus the view opened;
// the view's manager gets its widget tree the first time a helper needs it.
#include <utility>
#include <vector>

#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

struct UIWidgetsRecord
{
    int contextMenuCloses = 0;
    int pendingConnectionCommits = 0;
    std::vector<int> dropDownMenusOpened;
    std::vector<int> pendingConnectionTypes;
    std::vector<std::pair<CEditorItemBase*, bool>> contextMenus;
    std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> tractorBeamMenus;
};

UIWidgetsRecord g_Widgets;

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

// ---- The UI manager's context menus ----------------------------------------------------------

void CEditorUIManager::OpenContextMenu(CEditorItemBase* item, bool chamberOnly)
{
    g_Widgets.contextMenus.push_back({item, chamberOnly});
    if (m_pContextMenu)
        m_pContextMenu->SetActive(true);
}

void CEditorUIManager::CloseContextMenu()
{
    ++g_Widgets.contextMenuCloses;
    if (m_pContextMenu)
        m_pContextMenu->Clear();
    if (m_bConnectionPending)
        CommitPendingConnection();
}

void CEditorUIManager::CommitPendingConnection()
{
    ++g_Widgets.pendingConnectionCommits;
    m_bConnectionPending = false;
    m_pPendingSender = nullptr;
    m_pPendingReceiver = nullptr;
}

void CEditorUIManager::OpenDropDownMenu(int index)
{
    g_Widgets.dropDownMenusOpened.push_back(index);
    if (CEditorUIMenu* menu = GetDropDownMenu(index))
        menu->SetActive(true);
}

void CEditorUIManager::SetPendingConnectionType(int type)
{
    g_Widgets.pendingConnectionTypes.push_back(type);
    m_nPendingConnectionType = type;
}

// The choice waits in the context menu until it closes.
void CEditorUIManager::ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    g_Widgets.tractorBeamMenus.push_back({sender, receiver});
    m_bConnectionPending = true;
    m_pPendingSender = sender;
    m_pPendingReceiver = receiver;
}

// ---- The widgets' answers --------------------------------------------------------------------


// ---- The helpers -----------------------------------------------------------------------------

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
        manager.GetDropDownMenu(0)->SetActive(true);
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

int ContextMenuCloses() { return g_Widgets.contextMenuCloses; }
int PendingConnectionCommits() { return g_Widgets.pendingConnectionCommits; }
const std::vector<int>& DropDownMenusOpened() { return g_Widgets.dropDownMenusOpened; }
const std::vector<int>& PendingConnectionTypes() { return g_Widgets.pendingConnectionTypes; }
const std::vector<std::pair<CEditorItemBase*, bool>>& ContextMenusOpened() { return g_Widgets.contextMenus; }

const std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>>& TractorBeamMenus()
{
    return g_Widgets.tractorBeamMenus;
}

}  // namespace editorworld

namespace editorworld_detail {

void ResetUIManager()
{
    g_Widgets = UIWidgetsRecord();
}

}  // namespace editorworld_detail
