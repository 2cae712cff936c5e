#include "cellwright/ui/editoruibordercontrols.h"

CEditorUIBorderControls::CEditorUIBorderControls() { SetCapturesOnPress(false); }
