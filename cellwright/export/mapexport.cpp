/*
 * Registers export callbacks with the chamber class itself, so no chamber need exist yet.
 */
#include "cellwright/export/mapexport.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/itemdefaultexport.h"

void InstallMapExport()
{
    CVoxelTestChamber::SetBudgetCounter(&CountBudgetTotals);
    InstallItemDefaultExport();
}
