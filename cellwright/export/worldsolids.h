// The brush shapes the export writes again and again: triggers, the goo
// volume, the thin hulls that close the walls around sunk-in items, and the
// planes of fields, barriers and button bases.
//
// The Build* and Generate*Solid functions fill a freshly constructed solid
// that the caller exports; the Export* functions and GenerateEmbeddingHull
// write their solids themselves. The sides of a solid built from axes come
// out as 0 front (+A), 1 back (-A), 2 +B, 3 -B, 4 -n, 5 +n with n = B x A;
// size.x spans along n, size.y along B, size.z is the depth behind the
// front.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

class CEditorItemBase;
class CExportSolid;
struct CExportCounts;

// Width, height and depth of the hull behind one voxel face.
const IntVector3D& GetEmbeddingHullSize();

// The up direction textures and hulls use on a face with that normal;
// (0, 0, 1) for anything but a unit axis.
const IntVector3D& GetFaceUpVector(const IntVector3D& normal);

// A trigger over the voxels between the two, its top lowered by depth
// voxels (the product in map units truncated toward zero).
void ExportTriggerBoxSolid(const IntVector3D& voxel1, const IntVector3D& voxel2, float depth, CExportCounts& counts,
                           CUtlText* output);
// The goo volume from bottom to top voxel; with goo its surface lies 32
// units below the top voxel's top, with the cheaper surface material where
// goo stands at mixed levels.
void ExportGooSolid(const IntVector3D& top, const IntVector3D& bottom, bool goo, bool mixedLevels,
                    CExportCounts& counts, CUtlText* output);

// The hull whose front, centred on centre and facing along normal, closes
// side "face of normal" of the voxel. A full 128 by 128 front keeps that
// face's id, so overlays on the face still find it; any other front gets an
// extra id recorded for the face.
void GenerateEmbeddingHullSolid(const IntVector3D& centre, const IntVector3D& normal, const IntVector3D& up,
                                const IntVector3D& size, const CUtlText& material, const IntVector3D& voxel,
                                CExportSolid& solid);

// One hull behind every face of each embedded voxel of the item that does
// not face another voxel of the same item (by the chamber's item grid); the
// front shows the material the chamber wall would show there.
void GenerateEmbeddingHull(CEditorItemBase* item, CExportCounts& counts, CUtlText* output);
// The two-faced panel over side "face of normal" of the voxel: white tiles
// on the front, which keeps the face's id, dark metal on the back.
void GenerateFlipPanelHullSolid(const IntVector3D& centre, const IntVector3D& normal, const IntVector3D& up,
                                const IntVector3D& size, const IntVector3D& voxel, CExportSolid& solid);

void BuildFizzlerFieldSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                            const IntVector3D& size, const CUtlText& material, CExportSolid& solid);
void BuildBarrierPanelSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                            const QVector3D& size, const CUtlText& material, CExportSolid& solid, int mode);
void BuildPedestalButtonBaseSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                                  const IntVector3D& size, CExportSolid& solid);
void BuildLaserFieldSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                          const IntVector3D& size, const CUtlText& material, CExportSolid& solid, bool allSides);
// A trigger reaching size.z / 2 in front of the origin and as far behind it.
void BuildTriggerSolid(const IntVector3D& origin, const IntVector3D& normal, const IntVector3D& up,
                       const IntVector3D& size, CExportSolid& solid);
