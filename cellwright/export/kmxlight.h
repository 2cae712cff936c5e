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
// Point lights through the open space of the chamber, brighter where more of
// the walls around accept quindle shots. Not part of the document.
void AutoLightAmbient(const CVoxelTestChamber& chamber, CUtlText* output);
