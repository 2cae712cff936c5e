#include "cellwright/ui/editoruisubmenuitem.h"

CEditorUISubMenuItem::~CEditorUISubMenuItem() = default;
