// Double of what a menu entry does when a button it owns is activated: as
// the entry does, its activation callback and the select sound.
#include <memory>

#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "tests/support/editorworld.h"

void CEditorUISubMenuItem::OnChildActivated(CEditorUIPanel* /*child*/) { ActivateEntry(); }

void CEditorUISubMenuItem::ActivateEntry()
{
    FireCallback(UI_CALLBACK_ACTIVATED);
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_SELECT);
}

namespace editorworld {

std::unique_ptr<CEditorUISubMenuItem> NewMenuEntry() { return std::make_unique<CEditorUISubMenuItem>(); }

}  // namespace editorworld
