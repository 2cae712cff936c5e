// What the map export wrote, counted per item type, for the world's voxel
// solids and for the connections; the budget bar shows the totals.
#pragma once

#include <stdint.h>

#include "cellwright/core/linkseam.h"
#include "foundation/utldynarray.h"

// Totals of one export; writers only add to them.
struct CExportCounts
{
    int32_t entities;
    int32_t brushes;
    int32_t brushSides;
    int32_t overlays;
};

struct CExportStats
{
    CUtlDynArray<CExportCounts> itemTypes;  // indexed by the definition's type index
    CExportCounts world;                    // the voxel solids of the world block
    CExportCounts connections;
};

extern CExportStats g_ExportStats CW_LINK_SEAM;
