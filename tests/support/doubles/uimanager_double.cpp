// Double of the widgets' UI manager: remembers the tractor-beam connection
// menus it was asked to open.
#include <utility>
#include <vector>

#include "cellwright/ui/editoruimanager.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

CEditorUIManager g_UIManager;
std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> g_TractorBeamMenus;

}  // namespace

CEditorUIManager* g_pEditorUIManager = &g_UIManager;

void CEditorUIManager::ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    g_TractorBeamMenus.push_back({sender, receiver});
}

namespace editorworld
{

const std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>>& TractorBeamMenus() { return g_TractorBeamMenus; }

}  // namespace editorworld

namespace editorworld_detail
{

void ResetUIManager() { g_TractorBeamMenus.clear(); }

}  // namespace editorworld_detail
