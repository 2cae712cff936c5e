// What every item writes into the map source unless its class writes more:
// its func_instance, the definition's overlays, and the hulls and flat
// solids that sink it into the wall it stands on.
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/infooverlay.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/itemvoxel.h"
#include "foundation/profilescope.h"

namespace {

constexpr int kVoxelUnits = 128;
const IntVector3D kHalfVoxel(64, 64, 64);

// The item's frame without translation: columns forward, left, up.
Matrix3x4 ItemFrame(const CEditorItemBase& item)
{
    Matrix3x4 frame;
    BuildMatrixFromAxes(item.GetForwardVector(), item.GetUpVector(), frame);
    frame[0][3] = frame[1][3] = frame[2][3] = 0.0f;
    return frame;
}

// A point given relative to a voxel's corner, turned with the item about
// that voxel's centre; base is the voxel's corner in map units.
IntVector3D TurnAboutVoxelCentre(const Matrix3x4& frame, const IntVector3D& local, const IntVector3D& base)
{
    return TransformIntVector3D(frame, local - kHalfVoxel) + kHalfVoxel + base;
}

bool HasEmbeddedVoxel(const CUtlDynArray<ItemVoxel_t>& voxels)
{
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i].embedded)
            return true;
    return false;
}

// The open voxel in front of a wall point: a point on the face lies half a
// voxel behind that voxel's centre.
IntVector3D VoxelInFrontOf(const IntVector3D& point, const IntVector3D& up)
{
    const IntVector3D shifted = point + up * (kVoxelUnits / 2) - kHalfVoxel;
    const float units = static_cast<float>(kVoxelUnits);
    return IntVector3D(static_cast<float>(shifted.x) / units, static_cast<float>(shifted.y) / units,
                       static_cast<float>(shifted.z) / units);
}

// The flat solids the definition lays into the wall behind the item, each
// showing the wall's own tiles.
void ExportEmbedFaceSolids(const CEditorItemBase& item, CExportCounts& counts, CUtlText* output)
{
    const IntVector3D& voxel = item.GetVoxelPosition();
    const IntVector3D& up = item.GetUpVector();
    const IntVector3D wallVoxel = voxel - up;
    const IntVector3D base = wallVoxel * kVoxelUnits;
    const int face = OrientationFromNormal(up);
    // Beside goo or small-grid items the wall shows its small dark tiles,
    // whatever grid the solid asks for.
    const bool smallDarkTiles =
        g_VoxelTestChamber.IsGoo(voxel + up) || g_VoxelTestChamber.HasSmallGridItem(voxel, face);
    const Matrix3x4 frame = ItemFrame(item);
    const IntVector3D gridAxis = TransformIntVector3D(frame, IntVector3D(0, 1, 0));

    const CUtlDynArray<ItemEmbedFace_t>& solids = item.GetDefinition()->embedFaces;
    for (int i = 0; i < solids.Count(); ++i)
    {
        const IntVector3D centre = TurnAboutVoxelCentre(frame, solids[i].center, base);
        const bool quindleable = g_VoxelTestChamber.IsQuindleable(VoxelInFrontOf(centre, up), face);
        const CUtlText material = smallDarkTiles
                                      ? CVoxelTestChamber::GetFaceMaterial(face, false, WALL_TILE_GRID_4X4)
                                      : CVoxelTestChamber::GetFaceMaterial(face, quindleable, solids[i].grid);
        CExportSolid solid;
        GenerateEmbeddingHullSolid(centre, up, gridAxis, solids[i].dimensions, material, wallVoxel, solid);
        solid.Export(counts, output);
    }
}

}  // namespace

void CEditorItemBase::PrepareForExport() {}

bool CEditorItemBase::SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const
{
    return m_VoxelPosition == voxel && m_UpVector == dir;
}

void CEditorItemBase::FinishExport() {}

void CEditorItemBase::Export(CExportCounts* counts, CUtlText* output)
{
    ExportItemInstance(this, counts, output, 0);
}

void CEditorItemBase::ExportOverlays(CExportCounts* counts, CUtlText* output)
{
    if (!m_pDefinition || m_pDefinition->overlays.Count() == 0)
        return;
    const Matrix3x4 frame = ItemFrame(*this);
    const IntVector3D base = m_VoxelPosition * kVoxelUnits;
    const CUtlDynArray<ItemOverlay_t>& overlays = m_pDefinition->overlays;
    for (int i = 0; i < overlays.Count(); ++i)
    {
        const IntVector3D origin = TurnAboutVoxelCentre(frame, overlays[i].center, base);
        WriteKMXInfoOverlay(overlays[i], origin, m_UpVector, m_ForwardVector, 1.0f, 1.0f, *counts, output);
    }
}

void CEditorItemBase::ExportWorldSolidsForItem(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CEditorItemBase::ExportWorldSolidsForItem");
    if (!HasEmbeddedVoxel(GetOccupiedVoxels()))
        return;
    GenerateEmbeddingHull(this, *counts, output);
    if (m_pDefinition->embedFaces.Count() > 0)
        ExportEmbedFaceSolids(*this, *counts, output);
}
