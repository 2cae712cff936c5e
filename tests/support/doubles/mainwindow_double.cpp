// Double of the main window's editor clock; tests set it directly.
#include "cellwright/host/editormainwindow.h"

double g_flEditorTime = 0.0;
