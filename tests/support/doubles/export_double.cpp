// Doubles of the map export's document writer and of the signage table:
// the export counts nothing of its own, so tests fill the statistics
// themselves.
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/signagetable.h"

void CVoxelTestChamber::GetKMXExportString(CUtlText*) {}

CSignageTable& GetSignageTable()
{
    static CSignageTable table;
    return table;
}
