// The parts of the widgets that are not built yet: the UI manager's context
// menus and the answers its widgets give about the pointer. A test scripts
// the screen region every point lies in and reads which menus the view
// opened; the view's manager gets its widget tree the first time a helper
// needs it.
#include <utility>
#include <vector>

#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/ui/editoruibudgetbar.h"
#include "cellwright/ui/editoruiconnectionview.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

struct UIWidgetsRecord
{
    int region = UI_REGION_NONE;
    bool overBudget = false;
    std::vector<bool> paletteCollapses;
    int paletteExpands = 0;
    int zoomIndicatorShows = 0;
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

int CEditorUIBorderControls::GetZoneAtPoint(int, int)
{
    const int region = g_Widgets.region;
    return region >= UI_REGION_ORBIT_STRIP && region <= UI_REGION_TOP ? region : UI_REGION_NONE;
}

void CEditorUIBorderControls::ShowZoomIndicator() { ++g_Widgets.zoomIndicatorShows; }

bool CEditorUIMainMenu::IsPointOver(int x, int y) const
{
    return g_Widgets.region == UI_REGION_MAIN_MENU || IsPointInside(x, y);
}

bool CEditorUIPalette::IsPointOverPalette(int x, int y) const
{
    return g_Widgets.region == UI_REGION_PALETTE || IsPointInside(x, y);
}

void CEditorUIPalette::Expand() { ++g_Widgets.paletteExpands; }

void CEditorUIPalette::Collapse(bool animate) { g_Widgets.paletteCollapses.push_back(animate); }

bool CEditorUIBudgetBar::IsOverBudget() const { return g_Widgets.overBudget; }

void CEditorUIConnectionView::SetSource(CEditorItemBase* item) { m_pSource = item; }

void CEditorUIConnectionView::SetTarget(CEditorItemBase* item) { m_pTarget = item; }

// ---- The helpers -----------------------------------------------------------------------------

namespace editorworld {

void SetUIRegion(int region)
{
    ViewUIManagerWithWidgets();
    g_Widgets.region = region;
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

void SetOverBudget(bool over) { g_Widgets.overBudget = over; }

const std::vector<bool>& PaletteCollapses() { return g_Widgets.paletteCollapses; }
int PaletteExpands() { return g_Widgets.paletteExpands; }
int ZoomIndicatorShows() { return g_Widgets.zoomIndicatorShows; }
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
