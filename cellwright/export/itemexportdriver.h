// The item manager's part of the map export.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
class CEditorItemFactory;
class CUtlText;
struct CExportCounts;
struct ItemInstanceDef_t;

// Every item's entities in the map source text (null: count only): the goo
// damage triggers, then every live item's, with the automatic point lights
// and indicator items that exist only for the call, then the connections'.
// The item and connection lists and the next item id end as they began.
void ExportItemsToKMX(CEditorItemFactory& factory, CUtlText* output);
// Counts the runs of ExportItemsToKMX. What an item class keeps for one run
// (an index of its items) stays current while the item manager's export is
// running under the number it was built in.
unsigned int GetItemExportRunNumber();
// The solids every live item adds to the world block (null: count only).
void ExportWorldSolidsForItems(CEditorItemFactory& factory, CUtlText* output);
// The damage trigger and the dissolving trigger over a run of goo surface
// voxels from start to end.
void ExportGooTriggers(CEditorItemFactory& factory, const IntVector3D& start, const IntVector3D& end,
                       CExportCounts& counts, CUtlText* output);
// Appends the temporary indicator items of the export: a toggle for every
// sender on antlines, and the panels antline ends ask for; each is wired
// from its sender.
void CreateIndicatorItemsForExport(CEditorItemFactory& factory, CUtlDynArray<CEditorItemBase*>& indicators);
// Compares the entity, brush and brush-side counts the definition file gives
// an instance with what its instance map holds; a warning, naming what, for
// each count that differs.
void CheckInstanceCounts(CEditorItemFactory& factory, const ItemInstanceDef_t& instance, const CUtlText& what);

// Writes what the items of some classes export together, once every item has
// finished its own export (the barriers' frame pieces). The item classes sit
// above the export, so their library installs it at start-up; until then no
// such pass runs. Null installs none.
using ItemClassExportPass = void (*)(CUtlText* output);
void SetItemClassExportPass(ItemClassExportPass pass);
