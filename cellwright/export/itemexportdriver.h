// The item manager's part of the map export.
#pragma once

class CUtlText;

// Writes what the items of some classes export together, once every item has
// finished its own export (the barriers' frame pieces). The item classes sit
// above the export, so their library installs it at start-up; until then no
// such pass runs. Null installs none.
using ItemClassExportPass = void (*)(CUtlText* output);
void SetItemClassExportPass(ItemClassExportPass pass);
