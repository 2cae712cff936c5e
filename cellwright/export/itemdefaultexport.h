// What every item and antline writes into the map source unless its class
// writes more.
#pragma once

class CEditorItemBase;
class CEditorItemConnectionAntLine;
class CUtlText;
struct CExportCounts;

// Has the items' default export (CEditorItemBase::Export and ExportOverlays,
// the antline's Export) write through the functions below and the instance
// writer.
void InstallItemDefaultExport();

// One info_overlay per overlay of the definition, turned with the item about
// the centre of its voxel.
void ExportItemOverlays(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output);
// The drawn segments as indicator-light overlays and both ends' shapes,
// named after the sender. The segments written are the ones drawn: the route
// list is emptied while a new search runs, and a compile in that time must
// not lose the overlays.
void ExportAntLine(const CEditorItemConnectionAntLine& antline, CExportCounts* counts, CUtlText* output);
