// Doubles of the map export and the surface graph's time slice: the export
// counts nothing of its own, so tests fill the statistics themselves.
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/items/base/signagetable.h"

CExportStats g_ExportStats;

void CVoxelTestChamber::GetKMXExportString(CUtlText*) {}

CSignageTable& GetSignageTable()
{
    static CSignageTable table;
    return table;
}
