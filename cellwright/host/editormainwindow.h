// The editor's document window and the editor clock its per-frame tick keeps.
#pragma once

#include "cellwright/core/linkseam.h"

// Seconds of editor time: the sum of the frame steps of the main window's
// tick, each at most 0.1 s; 0 at load.
extern double g_flEditorTime CW_LINK_SEAM;
