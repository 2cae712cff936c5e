#include "cellwright/export/exportstats.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/keptexportmemory.h"

CExportStats g_ExportStats;

namespace {

// What an export keeps for the next in the statistics and in the chamber
// (its extra face ids and small-grid items). Made with the statistics, so
// that whatever part of the export fills them, they are freed with the rest
// when the item manager clears its items.
class CKeptExportStateLists final : public CKeptExportMemory
{
public:
    void Release() override
    {
        g_ExportStats.itemTypes.Purge();
        g_VoxelTestChamber.ReleaseExportLists();
    }
};

CKeptExportStateLists g_KeptExportStateLists;

bool WasReportedUnknown(const CExportStats& stats, const CUtlText& typeName)
{
    for (int i = 0; i < stats.unknownTypes.Count(); ++i)
        if (stats.unknownTypes[i].IsEqual(typeName))
            return true;
    return false;
}

// The reported names stand for one read of the definitions; once the item
// manager has read or dropped any, each name is looked up (and reported)
// again.
void ForgetUnknownTypesOfOtherDefinitions(CExportStats& stats)
{
    const unsigned generation = g_EditorItemFactory.GetItemDefinitionGeneration();
    if (generation == stats.unknownTypesDefinitionGeneration)
        return;
    stats.unknownTypes.Purge();
    stats.unknownTypesDefinitionGeneration = generation;
}

}  // namespace

CExportCounts* CExportStats::CountsAt(int definitionIndex) { return &itemTypes[definitionIndex]; }

CExportCounts* CExportStats::CountsForItemType(const CUtlText& typeName)
{
    ForgetUnknownTypesOfOtherDefinitions(*this);
    if (!WasReportedUnknown(*this, typeName))
    {
        const int index = g_EditorItemFactory.FindItemDefinitionIndex(typeName);
        if (index >= 0 && index < itemTypes.Count())
            return CountsAt(index);
        if (index < 0)
            unknownTypes.AddToTail(typeName);
    }
    // Writers still add to it; no total reads it.
    discarded = CExportCounts{};
    return &discarded;
}

void ResetMapExportState(CExportStats& stats)
{
    // Emptied, not freed: the counting pass runs on every tick.
    stats.itemTypes.RemoveAll();
    stats.itemTypes.SetCount(g_EditorItemFactory.GetItemDefinitionCount());
    stats.world = CExportCounts{};
    stats.connections = CExportCounts{};
}

void CountBudgetTotals(CVoxelTestChamber& chamber)
{
    chamber.GetKMXExportString(nullptr);
    CExportCounts total = {0, 0, 0, 0};
    auto add = [&total](const CExportCounts& counts) {
        total.entities += counts.entities;
        total.brushes += counts.brushes;
        total.brushSides += counts.brushSides;
        total.overlays += counts.overlays;
    };
    for (int i = 0; i < g_ExportStats.itemTypes.Count(); ++i)
        add(g_ExportStats.itemTypes[i]);
    add(g_ExportStats.world);
    add(g_ExportStats.connections);
    chamber.SetBudgetTotals(total.entities, total.brushes, total.brushSides, total.overlays);
}
