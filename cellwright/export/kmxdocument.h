// The map source document of the chamber: header, world block, the items'
// entities and footer, and writing it to a file.
#pragma once

#include "foundation/utltext.h"

class CVoxelTestChamber;

// The map source text of the chamber and its items appended to output; with
// no output only counts into the export statistics. Export ids, extra face
// ids and statistics start afresh.
void GetKMXExportString(CVoxelTestChamber& chamber, CUtlText* output);
// The fixed opening and closing blocks of every document.
const CUtlText& KMXHeader();
const CUtlText& KMXFooter();
// The world block: worldspawn keys, the voxel brushes, the items' world
// solids and the goo volumes.
void KMXWorld(CVoxelTestChamber& chamber, CUtlText* output);
// Writes the document to the file; false, with the message "Can't write
// file" and the path, when the file cannot be written.
bool ExportFile(CVoxelTestChamber& chamber, const CUtlText& path);
