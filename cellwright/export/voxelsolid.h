// The chamber's own brushes in the map source text. Sides use the side
// convention, so the wall on side s of a voxel is its face (s + 3) mod 6.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

class CKMXBlockText;
class CVoxelTestChamber;
struct CExportCounts;

// Refills the chamber's list of items whose walls get small tiles: the live
// light panels, then the live hazard fields. The world block starts with it.
void CollectSmallGridItems(CVoxelTestChamber& chamber);
// Whether an item of that list stands on, or a hazard field spans, the wall
// on that side of the voxel. False for sides outside 0..5.
bool HasSmallGridItem(const CVoxelTestChamber& chamber, const IntVector3D& voxel, int side);
// The wall material of a side by its wall flag and tile grid (WallTileGrid):
// a read-only text over the material table's own name, which every export
// asks for per item face.
CUtlText GetFaceMaterial(int side, bool quindleable, int tileGrid);
// One "side" block of the voxel's brush; allocates an export id for a hidden
// side. Empty for sides outside 0..5.
CUtlText FormatKMXVoxelSide(CVoxelTestChamber& chamber, int x, int y, int z, int side, bool quindleable);
void AppendKMXVoxelSide(CKMXBlockText& out, CVoxelTestChamber& chamber, int x, int y, int z, int side,
                        bool quindleable);
// The voxel's brush: with output its "solid" block; always one brush and six
// sides into counts.
void WriteKMXVoxelSolid(CVoxelTestChamber& chamber, int x, int y, int z, CExportCounts& counts, CUtlText* output);
