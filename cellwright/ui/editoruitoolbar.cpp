#include "cellwright/ui/editoruitoolbar.h"

#include "cellwright/ui/editoruichrome.h"

CEditorUIToolbar::CEditorUIToolbar()
{
    SetCapturesOnPress(false);
    SetChromeBarColors(*this);
}
