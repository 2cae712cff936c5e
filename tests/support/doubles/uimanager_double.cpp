// The UI manager's answers about the pointer and its menu operations, as the
// widgets will give them: a test sets the region and whether the pointer is
// over a widget, and reads what the view asked.
#include <utility>
#include <vector>

#include "cellwright/ui/editoruimanager.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

struct UIPointerRecord
{
    int region = UI_REGION_NONE;
    bool mouseOverUI = false;
    bool menusOpen = false;
    int closeAllMenusCalls = 0;
    int connectionViewHides = 0;
    std::vector<std::pair<CEditorItemBase*, bool>> contextMenus;
};

UIPointerRecord g_Pointer;

}  // namespace

int CEditorUIManager::GetRegionAtPoint(int, int) const { return g_Pointer.region; }

bool CEditorUIManager::IsMouseOverUI() const { return g_Pointer.mouseOverUI; }

bool CEditorUIManager::CloseAllMenus()
{
    ++g_Pointer.closeAllMenusCalls;
    const bool wereOpen = g_Pointer.menusOpen;
    g_Pointer.menusOpen = false;
    return wereOpen;
}

void CEditorUIManager::OpenContextMenu(CEditorItemBase* item, bool chamberOnly)
{
    g_Pointer.contextMenus.push_back({item, chamberOnly});
    g_Pointer.menusOpen = true;
}

void CEditorUIManager::HideConnectionView() { ++g_Pointer.connectionViewHides; }

namespace editorworld {

void SetUIRegion(int region) { g_Pointer.region = region; }
void SetMouseOverUI(bool over) { g_Pointer.mouseOverUI = over; }
void SetUIMenusOpen(bool open) { g_Pointer.menusOpen = open; }
int CloseAllMenusCalls() { return g_Pointer.closeAllMenusCalls; }
int ConnectionViewHides() { return g_Pointer.connectionViewHides; }
const std::vector<std::pair<CEditorItemBase*, bool>>& ContextMenusOpened() { return g_Pointer.contextMenus; }

}  // namespace editorworld

namespace editorworld_detail {

void ResetUIPointer() { g_Pointer = UIPointerRecord(); }

}  // namespace editorworld_detail
