// The chamber's own brushes in the map source text. Sides use the side
// convention, so the wall on side s of a voxel is its face (s + 3) mod 6.
#pragma once

class CKMXBlockText;
class CVoxelTestChamber;

// Refills the chamber's list of items whose walls get small tiles: the live
// light panels, then the live hazard fields. The world block starts with it.
void CollectSmallGridItems(CVoxelTestChamber& chamber);
// One "side" block of the voxel's brush into a block being written.
void AppendKMXVoxelSide(CKMXBlockText& out, CVoxelTestChamber& chamber, int x, int y, int z, int side,
                        bool quindleable);
