// What every item writes into the map source unless its class writes more:
// its func_instance, the definition's overlays, and the hulls and flat
// solids that sink it into the wall it stands on; and what an antline
// writes: its drawn route and end shapes as overlays.
#include "cellwright/export/itemdefaultexport.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/infooverlay.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemdefaultexport.h"
#include "cellwright/items/signagetable.h"
#include "foundation/profilescope.h"

namespace {
const IntVector3D kHalfVoxel(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits);

// The item's frame without translation: columns forward, left, up.
Matrix3x4 ItemFrame(const CEditorItemBase& item)
{
    return RotationFromAxes(item.GetForwardVector(), item.GetUpVector());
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
    const IntVector3D shifted = point + up * kHalfVoxelUnits - kHalfVoxel;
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
        // A count needs no material.
        const CUtlText material =
            !output          ? CUtlText()
            : smallDarkTiles ? CVoxelTestChamber::GetFaceMaterial(face, false, WALL_TILE_GRID_4X4)
                             : CVoxelTestChamber::GetFaceMaterial(face, quindleable, solids[i].grid);
        CExportSolid solid(output);
        GenerateEmbeddingHullSolid(centre, up, gridAxis, solids[i].dimensions, material, wallVoxel, solid);
        solid.Export(counts, output);
    }
}

// Overlay sizes of an antline's strips and end shapes, in map units.
constexpr int kStripWidthUnits = 16;
constexpr int kShapeSizeUnits = 32;
constexpr float kStripCircleUnits = 16.0f;

IntVector3D Rounded(const QVector3D& v) { return RoundToIntVector3D(v); }

}  // namespace

void CEditorItemConnectionAntLine::ExportSegment(const AntLineSegment_t& segment, const CUtlText& name,
                                                 CExportCounts& counts, CUtlText* output) const
{
    if (!IsOrientation(segment.face))
        return;
    const QVector3D along = segment.end - segment.start;
    const float length = Vec3Length(along) * kVoxelUnits;
    const char* material = GetSignageTable().GetIndicatorLightMaterial(segment.kind).Text();
    const ItemOverlay_t overlay =
        BorrowedOverlay(material, name.Text(), IntVector3D(kStripWidthUnits, int(length), 0));
    const IntVector3D origin = Rounded(Midpoint(segment.start, segment.end) * kVoxelUnits);
    const float extentU = segment.kind == kAntLineStraight ? 0.25f : 1.0f;
    WriteKMXInfoOverlay(overlay, origin, g_OrientationNormals[segment.face], Rounded(Normalized(along)), extentU,
                        length / kStripCircleUnits, counts, output);
}

void CEditorItemConnectionAntLine::ExportSignage(const AntLineSignage_t& end, const CUtlText& name,
                                                 CExportCounts& counts, CUtlText* output) const
{
    if (end.shape == kSignageNoShape || !IsOrientation(end.shapeFace))
        return;
    const ItemOverlay_t overlay = BorrowedOverlay(GetSignageTable().GetShapeMaterial(end.shape).Text(), name.Text(),
                                                  IntVector3D(kShapeSizeUnits, kShapeSizeUnits, 0));
    const IntVector3D origin = Rounded(Midpoint(end.shapeCorners[0], end.shapeCorners[2]) * kVoxelUnits);
    const IntVector3D uDirection = Rounded(Normalized(end.shapeCorners[0] - end.shapeCorners[1]));
    WriteKMXInfoOverlay(overlay, origin, g_OrientationNormals[end.shapeFace], uDirection, 1.0f, 1.0f, counts,
                        output);
}

namespace {

// The map export's writers behind the items' default export.
class CMapItemDefaultExport final : public IItemDefaultExport
{
public:
    void ExportItem(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output) override
    {
        ExportItemInstance(&item, counts, output, 0);
    }
    void ExportItemOverlays(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output) override
    {
        ::ExportItemOverlays(item, counts, output);
    }
    void ExportAntLine(const CEditorItemConnectionAntLine& antline, CExportCounts* counts,
                       CUtlText* output) override
    {
        ::ExportAntLine(antline, counts, output);
    }
};

CMapItemDefaultExport g_MapItemDefaultExport;

}  // namespace

void InstallItemDefaultExport() { SetItemDefaultExport(&g_MapItemDefaultExport); }

void ExportItemOverlays(const CEditorItemBase& item, CExportCounts* counts, CUtlText* output)
{
    const EditorItemDef_t* definition = item.GetDefinition();
    if (!definition || definition->overlays.Count() == 0)
        return;
    const Matrix3x4 frame = ItemFrame(item);
    const IntVector3D base = item.GetVoxelPosition() * kVoxelUnits;
    const CUtlDynArray<ItemOverlay_t>& overlays = definition->overlays;
    for (int i = 0; i < overlays.Count(); ++i)
    {
        const IntVector3D origin = TurnAboutVoxelCentre(frame, overlays[i].center, base);
        WriteKMXInfoOverlay(overlays[i], origin, item.GetUpVector(), item.GetForwardVector(), 1.0f, 1.0f, *counts,
                            output);
    }
}

void CEditorItemBase::ExportWorldSolidsForItem(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CEditorItemBase::ExportWorldSolidsForItem");
    if (!HasEmbeddedVoxel(GetOccupiedVoxels()))
        return;
    GenerateEmbeddingHull(this, *counts, output);
    if (GetDefinition()->embedFaces.Count() > 0)
        ExportEmbedFaceSolids(*this, *counts, output);
}

void ExportAntLine(const CEditorItemConnectionAntLine& antline, CExportCounts* counts, CUtlText* output)
{
    const CEditorItemBase* sender = antline.GetSender();
    if (!sender || !sender->GetDefinition())
        return;
    CExportCounts scratch = {};
    CExportCounts& tally = counts ? *counts : scratch;
    char nameBuffer[kKMXNameBufferSize];
    const CUtlText name = KMXIndicatorName(sender->GetDefinition()->targetName, sender->GetID(), nameBuffer);
    const CUtlDynArray<AntLineSegment_t>& segments = antline.GetSegments();
    for (int i = 0; i < segments.Count(); ++i)
        antline.ExportSegment(segments[i], name, tally, output);
    antline.ExportSignage(antline.GetSenderEnd(), name, tally, output);
    antline.ExportSignage(antline.GetReceiverEnd(), name, tally, output);
}
