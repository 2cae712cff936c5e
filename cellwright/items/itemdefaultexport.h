// What an item or an antline writes into the map source unless its class
// writes more. The writers belong to the map export, which sits above the
// item framework and installs them at start-up; until then the default
// export writes and counts nothing.
#pragma once

class CEditorItemBase;
class CEditorItemConnectionAntLine;
class CUtlText;
struct CExportCounts;

class IItemDefaultExport
{
public:
    // The func_instance of the definition's first instance.
    virtual void ExportItem(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output) = 0;
    // One info_overlay per overlay of the definition.
    virtual void ExportItemOverlays(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output) = 0;
    // The drawn segments as indicator-light overlays and both ends' shapes.
    virtual void ExportAntLine(const CEditorItemConnectionAntLine& antline, CExportCounts* counts,
                               CUtlText* output) = 0;

protected:
    ~IItemDefaultExport() = default;
};

// Null installs none.
void SetItemDefaultExport(IItemDefaultExport* writers);
