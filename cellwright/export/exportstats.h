// What the map export wrote, counted per item type, for the world's voxel
// solids and for the connections; the budget bar shows the totals.
#pragma once

#include <stdint.h>

#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CVoxelTestChamber;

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

    // The record of the definition at that index; the index must be valid.
    CExportCounts* CountsAt(int definitionIndex);
    // The record of the definition with that type name. A name no
    // definition has gets a scratch record that no total reads, and its
    // console message only the first time it is asked for.
    CExportCounts* CountsForItemType(const CUtlText& typeName);

    // Type names already reported as unknown, and the generation of the
    // definitions they were looked up in: definitions read again report
    // them afresh.
    CUtlDynArray<CUtlText> unknownTypes;
    unsigned unknownTypesDefinitionGeneration = 0;
    CExportCounts discarded;
};

extern CExportStats g_ExportStats;

// Starts a pass: one zeroed record per item definition (in the old array's
// memory), and zeroed world and connection records.
void ResetMapExportState(CExportStats& stats);

// The chamber's budget counter: counts a map export of the chamber, then sets
// each budget total to the sum of its field over every item type's record,
// the world's and the connections'.
void CountBudgetTotals(CVoxelTestChamber& chamber);
