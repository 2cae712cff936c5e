// Point light entities of the map source text.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "foundation/utltext.h"

class CVoxelTestChamber;
struct CExportCounts;

// A light at the centre of voxel (x, y, z) of that colour (alpha unused) and
// brightness; one entity into counts, with or without output.
void WriteKMXLightEntity(const CVoxelTestChamber& chamber, int x, int y, int z, const ColorRGBA& colour,
                         int brightness, CExportCounts* counts, CUtlText* output);
