// What the item manager's part of the map export offers beside its members
// (CEditorItemFactory::ExportItemsToKMX and the others, defined here).
#pragma once

class CUtlText;

// Counts the runs of the item manager's ExportItemsToKMX. What an item class
// keeps for one run (an index of its items) stays current while the item
// manager's export is running under the number it was built in.
unsigned int GetItemExportRunNumber();

// Writes what the items of some classes export together, once every item has
// finished its own export (the barriers' frame pieces). The item classes sit
// above the export, so their library installs it at start-up; until then no
// such pass runs. Null installs none.
using ItemClassExportPass = void (*)(CUtlText* output);
void SetItemClassExportPass(ItemClassExportPass pass);
