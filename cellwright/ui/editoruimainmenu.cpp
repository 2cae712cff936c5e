#include "cellwright/ui/editoruimainmenu.h"

#include "cellwright/ui/editoruichrome.h"

CEditorUIMainMenu::CEditorUIMainMenu()
{
    SetCapturesOnPress(false);
    SetChromeBarColors(*this);
}
