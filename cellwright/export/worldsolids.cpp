/*
 * Turns voxel positions and axes into map brushes by giving each of a solid's six sides a material
 * and texture mode, then placing the solid as a box or along two axes. Functions that take counts
 * and an output text export their solids at once; the rest leave a filled solid to their caller.
 * The hull path runs from an item's embedded voxels through each voxel's sides to one thin solid
 * per exposed side. That path depends on the global chamber for goo, wall materials, the item grid
 * and face ids, so the chamber must already hold the item. A null output runs the same path just
 * to count.
 */
#include "cellwright/export/worldsolids.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/editoritembase.h"
#include "foundation/profilescope.h"

namespace {

const CUtlText g_HullEdgeMaterial("ANIM_WP/FRAMEWORK/SQUAREBEAMS");
const CUtlText g_HullBackMaterial("ANIM_WP/FRAMEWORK/BACKPANELS_CHEAP");
const CUtlText g_InvisibleMaterial("TOOLS/TOOLSNODRAW");
const CUtlText g_ButtonBaseSideMaterial("PLASTIC/PLASTICWALL004A");
const CUtlText g_ButtonBaseTopMaterial("METAL/BLACK_FLOOR_METAL_001C");
const CUtlText g_FizzlerCentreMaterial("EFFECTS/FIZZLER_CENTER");
const CUtlText g_TriggerMaterial("TOOLS/TOOLSTRIGGER");

constexpr float kFieldTextureSize = 1024.0f;
// The goo surface sits this far below the top of its voxel.
constexpr int kGooSurfaceDrop = 32;

// These values index m_Sides directly, and the helpers below take inclusive ranges of them, so the
// order matters as much as the names. FRONT to BACK is the two large faces, PLUS_B to PLUS_N the
// four edges, and FRONT to PLUS_N all six. Renumbering would silently put materials on the wrong
// faces.
enum SolidSide
{
    SIDE_FRONT = 0,
    SIDE_BACK = 1,
    SIDE_PLUS_B = 2,
    SIDE_MINUS_B = 3,
    SIDE_MINUS_N = 4,
    SIDE_PLUS_N = 5,
};

// Both ends of the range are included: SIDE_PLUS_B to SIDE_PLUS_N touches sides 2, 3, 4 and 5.
void SetSideMaterials(CExportSolid& solid, int first, int last, const CUtlText& material, int mode)
{
    for (int i = first; i <= last; ++i)
        solid.m_Sides[i].SetMaterial(material, mode);
}

void SetAllSideMaterials(CExportSolid& solid, const CUtlText& material, int mode)
{
    SetSideMaterials(solid, SIDE_FRONT, SIDE_PLUS_N, material, mode);
}

void SetSmoothingGroups(CExportSolid& solid, int first, int last, int groups)
{
    for (int i = first; i <= last; ++i)
        solid.m_Sides[i].m_nSmoothingGroups = groups;
}

void BuildSolidFromAxes(CExportSolid& solid, const QVector3D& centre, const IntVector3D& axisA,
                        const IntVector3D& axisB, const QVector3D& size, bool inset)
{
    solid.BuildFromAxes(centre, ToQVector3D(axisA), ToQVector3D(axisB), size, inset);
}

// Whole-unit shapes come through here; callers that need fractions, such as a trigger's half depth
// or a barrier's size, use the overload above.
void BuildSolidFromAxes(CExportSolid& solid, const IntVector3D& centre, const IntVector3D& axisA,
                        const IntVector3D& axisB, const IntVector3D& size, bool inset)
{
    BuildSolidFromAxes(solid, ToQVector3D(centre), axisA, axisB, ToQVector3D(size), inset);
}

void ExportBox(CExportSolid& solid, const IntVector3D& mins, const IntVector3D& maxs, CExportCounts& counts,
               CUtlText* output)
{
    solid.BuildBox(ToQVector3D(mins), ToQVector3D(maxs));
    solid.Export(counts, output);
}

// The goo surface texture along edges where goo stands at different levels
// is the one that tiles without the bridge-intro detail.
const char* GooSurfaceMaterial(bool mixedLevels)
{
    return mixedLevels ? "nature/toxicslime_cellwright_cheap" : "NATURE/TOXICSLIME_A2_BRIDGE_INTRO";
}

}  // namespace

const IntVector3D& GetEmbeddingHullSize()
{
    // Width and height equal a whole voxel face, which is what makes GenerateEmbeddingHullSolid
    // reuse the face's own id. Changing either would send these hulls to the allocated ids
    // instead.
    static const IntVector3D size(kVoxelUnits, kVoxelUnits, 4);
    return size;
}

const IntVector3D& GetFaceUpVector(const IntVector3D& normal)
{
    // Entries stand in the order of the numbers OrientationFromNormal returns, so the two must
    // change together.
    static const IntVector3D ups[kOrientationCount] = {
        IntVector3D(0, 1, 0), IntVector3D(0, 0, -1), IntVector3D(0, 1, 0),
        IntVector3D(0, 1, 0), IntVector3D(0, 0, 1),  IntVector3D(0, -1, 0),
    };
    static const IntVector3D fallback(0, 0, 1);
    const int face = OrientationFromNormal(normal);
    // OrientationFromNormal accepts (1, 1, 0) and the like; only unit axes
    // have a table entry.
    if (face < 0 || normal.LengthSquared() != 1)
        return fallback;
    return ups[face];
}

void ExportTriggerBoxSolid(const IntVector3D& voxel1, const IntVector3D& voxel2, float depth, CExportCounts& counts,
                           CUtlText* output)
{
    // The two voxels may come in any order, since the minimum and maximum are taken per axis. A
    // voxel reaches from its index to the next one, hence the added one: x indices 2 and 0 give 0
    // to 3 * 128 = 384.
    const IntVector3D mins = IntVector3DMin(voxel1, voxel2) * kVoxelUnits;
    IntVector3D maxs = (IntVector3DMax(voxel1, voxel2) + IntVector3D(1, 1, 1)) * kVoxelUnits;
    // Only the top moves. For a single voxel at z 0, a depth of 0.25 takes 32 units off and leaves
    // the box from 0 to 96. The depth has to stay below the height in voxels, or no volume is
    // left.
    maxs.z -= static_cast<int>(depth * static_cast<float>(kVoxelUnits));

    CExportSolid solid(output);
    SetAllSideMaterials(solid, g_TriggerMaterial, TEXTURE_MODE_CORNER);
    ExportBox(solid, mins, maxs, counts, output);
}

void ExportGooSolid(const IntVector3D& top, const IntVector3D& bottom, bool goo, bool mixedLevels,
                    CExportCounts& counts, CUtlText* output)
{
    const IntVector3D mins = IntVector3DMin(top, bottom) * kVoxelUnits;
    IntVector3D maxs = (IntVector3DMax(top, bottom) + IntVector3D(1, 1, 1)) * kVoxelUnits;

    CExportSolid solid(output);
    if (goo)
    {
        // Only goo is lowered: with the top voxel at z 0 the surface lies at 128 - 32 = 96, while
        // the other variant fills its voxels to the top.
        maxs.z -= kGooSurfaceDrop;
        // All six sides are hidden first and the front is replaced afterwards; in the other order
        // this call would wipe out the surface material.
        SetAllSideMaterials(solid, g_InvisibleMaterial, TEXTURE_MODE_CORNER);
        // A box's front is its top.
        solid.m_Sides[SIDE_FRONT].SetMaterial(CUtlText::Borrowed(GooSurfaceMaterial(mixedLevels)),
                                              TEXTURE_MODE_GOO_SURFACE);
    }
    else
    {
        SetAllSideMaterials(solid, CUtlText::Borrowed("metal/black_wall_metal_002b"), TEXTURE_MODE_CORNER);
    }
    ExportBox(solid, mins, maxs, counts, output);
}

void GenerateEmbeddingHullSolid(const IntVector3D& centre, const IntVector3D& normal, const IntVector3D& up,
                                const IntVector3D& size, const CUtlText& material, const IntVector3D& voxel,
                                CExportSolid& solid)
{
    PANELKIT_PROFILE_SCOPE("GenerateEmbeddingHullSolid");
    // The normal must be a unit axis, because this number goes unchecked into the face id calls
    // below.
    const int face = OrientationFromNormal(normal);

    solid.m_Sides[SIDE_FRONT].SetMaterial(material, TEXTURE_MODE_CORNER);
    solid.m_Sides[SIDE_FRONT].m_nSmoothingGroups = 0;
    solid.m_Sides[SIDE_BACK].SetMaterial(g_HullBackMaterial, TEXTURE_MODE_STRETCH);
    SetSideMaterials(solid, SIDE_PLUS_B, SIDE_PLUS_N, g_HullEdgeMaterial, TEXTURE_MODE_BEAM);
    // The front stays in group 0, apart from the group the back and the edges share, so its
    // shading does not blend into theirs.
    SetSmoothingGroups(solid, SIDE_BACK, SIDE_PLUS_N, 2);

    // Hulls are the one shape here built with inset on; the others pass false.
    BuildSolidFromAxes(solid, centre, normal, up, size, true);

    // Both dimensions must match: a 128 by 128 front takes the face's fixed id, while a 64 by 128
    // one covers only part of the face and is allocated another.
    const bool wholeFace = size.x == kVoxelUnits && size.y == kVoxelUnits;
    const int frontID = wholeFace ? CVoxelTestChamber::GetFaceID(voxel, face)
                                  : g_VoxelTestChamber.AllocateFaceID(voxel, face);
    solid.m_Sides[SIDE_FRONT].m_nID = static_cast<unsigned int>(frontID);
}

void BuildFizzlerFieldSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                            const IntVector3D& size, const CUtlText& material, CExportSolid& solid)
{
    // The size goes on all six sides, whichever material each one gets below.
    for (CExportSolidSide& side : solid.m_Sides)
    {
        side.m_flTextureWidth = kFieldTextureSize;
        side.m_flTextureHeight = kFieldTextureSize;
    }
    // The field shows on the two large faces and the centre strip on the two edges across B; the
    // ends along n stay undrawn.
    SetSideMaterials(solid, SIDE_FRONT, SIDE_BACK, material, TEXTURE_MODE_FIZZLER_FIELD);
    SetSideMaterials(solid, SIDE_PLUS_B, SIDE_MINUS_B, g_FizzlerCentreMaterial, TEXTURE_MODE_CORNER);
    SetSideMaterials(solid, SIDE_MINUS_N, SIDE_PLUS_N, g_InvisibleMaterial, TEXTURE_MODE_CORNER);
    BuildSolidFromAxes(solid, centre, axisA, axisB, size, false);
}

// The size is in floats so that a panel may be a fraction of a unit thick, and the caller picks
// the texture mode of the two large faces.
void BuildBarrierPanelSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                            const QVector3D& size, const CUtlText& material, CExportSolid& solid, int mode)
{
    SetSideMaterials(solid, SIDE_FRONT, SIDE_BACK, material, mode);
    SetSideMaterials(solid, SIDE_PLUS_B, SIDE_PLUS_N, g_InvisibleMaterial, TEXTURE_MODE_CORNER);
    BuildSolidFromAxes(solid, ToQVector3D(centre), axisA, axisB, size, false);
}

void BuildPedestalButtonBaseSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                                  const IntVector3D& size, CExportSolid& solid)
{
    solid.m_Sides[SIDE_FRONT].SetMaterial(g_ButtonBaseTopMaterial, TEXTURE_MODE_CORNER);
    solid.m_Sides[SIDE_BACK].SetMaterial(g_InvisibleMaterial, TEXTURE_MODE_CORNER);
    SetSideMaterials(solid, SIDE_PLUS_B, SIDE_PLUS_N, g_ButtonBaseSideMaterial, TEXTURE_MODE_PRESET_ROTATION);
    SetSmoothingGroups(solid, SIDE_FRONT, SIDE_PLUS_N, 2);

    // The plastic sides' texture stands upright only when turned on the
    // faces that run along z.
    int firstTurned = 0;
    // Starts as an empty range, so a base whose A axis lies along z turns no side: the loop from 0
    // to -1 never runs.
    int lastTurned = -1;
    if (axisA.x != 0)
    {
        firstTurned = SIDE_PLUS_B;
        lastTurned = SIDE_PLUS_N;
    }
    else if (axisA.y != 0)
    {
        // With A along y, the pair of sides facing along x is turned. If B is along x, that is the
        // B pair, sides 2 and 3. If B is along z, n = B x A lies along x, so it is the n pair,
        // sides 4 and 5. Either sign of B counts, as a pair holds both directions.
        const bool bAlongX = axisB.x == 1 || axisB.x == -1;
        firstTurned = bAlongX ? SIDE_PLUS_B : SIDE_MINUS_N;
        lastTurned = bAlongX ? SIDE_MINUS_B : SIDE_PLUS_N;
    }
    for (int i = firstTurned; i <= lastTurned; ++i)
        solid.m_Sides[i].m_flRotation = 90.0f;

    BuildSolidFromAxes(solid, centre, axisA, axisB, size, false);
}

void BuildLaserFieldSolid(const IntVector3D& centre, const IntVector3D& axisA, const IntVector3D& axisB,
                          const IntVector3D& size, const CUtlText& material, CExportSolid& solid, bool allSides)
{
    // With all sides on, the edges carry the material too and every side uses the corner mode;
    // otherwise only the two large faces show it, in the laser field mode.
    if (allSides)
    {
        SetAllSideMaterials(solid, material, TEXTURE_MODE_CORNER);
    }
    else
    {
        SetSideMaterials(solid, SIDE_FRONT, SIDE_BACK, material, TEXTURE_MODE_LASER_FIELD);
        SetSideMaterials(solid, SIDE_PLUS_B, SIDE_PLUS_N, g_InvisibleMaterial, TEXTURE_MODE_CORNER);
    }
    BuildSolidFromAxes(solid, centre, axisA, axisB, size, false);
}

void BuildTriggerSolid(const IntVector3D& origin, const IntVector3D& normal, const IntVector3D& up,
                       const IntVector3D& size, CExportSolid& solid)
{
    SetAllSideMaterials(solid, g_TriggerMaterial, TEXTURE_MODE_CORNER);
    // The solid extends backwards from its front, so the front is moved half the depth forward to
    // centre the trigger on the origin. A depth of 64 reaches from 32 in front to 32 behind; the
    // float half keeps a depth of 5 exact at 2.5.
    const QVector3D centre = ToQVector3D(origin) + ToQVector3D(normal) * (0.5f * static_cast<float>(size.z));
    BuildSolidFromAxes(solid, centre, normal, up, ToQVector3D(size), false);
}

namespace {

// Whether the item has an entry in the voxel's item-grid cell.
bool VoxelHoldsItem(const IntVector3D& voxel, const CEditorItemBase* item)
{
    // A voxel without a cell holds no items, and a match means the very same item object, not one
    // of the same kind.
    const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxel);
    if (!cell)
        return false;
    for (int i = 0; i < cell->Count(); ++i)
        if ((*cell)[i].item == item)
            return true;
    return false;
}

// What the chamber wall on that side of the voxel would show, so that a hull
// front looks like the wall it replaces.
CUtlText WallMaterialOfSide(const IntVector3D& voxel, int side)
{
    // The neighbour is the voxel the face looks into. Goo there settles the material at once as
    // the non-quindleable one with small tiles. Otherwise the small grid is asked of the item's
    // own voxel and quindleability of the neighbour, both with the same side number.
    const IntVector3D neighbour = voxel + g_OrientationNormals[side];
    if (g_VoxelTestChamber.IsGoo(neighbour))
        return CVoxelTestChamber::GetFaceMaterial(side, false, WALL_TILE_GRID_4X4);
    const int grid =
        g_VoxelTestChamber.HasSmallGridItem(voxel, side) ? WALL_TILE_GRID_4X4 : WALL_TILE_GRID_DEFAULT;
    return CVoxelTestChamber::GetFaceMaterial(side, g_VoxelTestChamber.IsQuindleable(neighbour, side), grid);
}

void ExportHullsOfVoxel(const CEditorItemBase* item, const IntVector3D& voxel, CExportCounts& counts,
                        CUtlText* output)
{
    // Voxel (1, 0, 0) has its centre at (192, 64, 64); half a voxel along the normal then puts the
    // hull's front exactly on the face, at z 128 for an upward one.
    const IntVector3D voxelCentre = voxel * kVoxelUnits + IntVector3D(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits);
    for (int side = 0; side < kOrientationCount; ++side)
    {
        const IntVector3D& normal = g_OrientationNormals[side];
        // A face towards another voxel of the item lies inside it.
        if (VoxelHoldsItem(voxel + normal, item))
            continue;
        // A count needs no material.
        const CUtlText material = output ? WallMaterialOfSide(voxel, side) : CUtlText();
        CExportSolid solid(output);
        GenerateEmbeddingHullSolid(voxelCentre + normal * kHalfVoxelUnits, normal, GetFaceUpVector(normal),
                                   GetEmbeddingHullSize(), material, voxel, solid);
        solid.Export(counts, output);
    }
}

}  // namespace

void GenerateEmbeddingHull(CEditorItemBase* item, CExportCounts& counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("GenerateEmbeddingHull");
    const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
    // Voxels that are not embedded get no hull of their own, though they still close off the sides
    // of embedded ones next to them.
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i].embedded)
            ExportHullsOfVoxel(item, voxels[i].position, counts, output);
}

void GenerateFlipPanelHullSolid(const IntVector3D& centre, const IntVector3D& normal, const IntVector3D& up,
                                const IntVector3D& size, const IntVector3D& voxel, CExportSolid& solid)
{
    const int side = OrientationFromNormal(normal);
    // Both faces take the front's side: white tiles on one face of the
    // panel, dark metal on the other.
    solid.m_Sides[SIDE_FRONT].SetMaterial(CVoxelTestChamber::GetFaceMaterial(side, true, WALL_TILE_GRID_DEFAULT),
                                          TEXTURE_MODE_STRETCH);
    solid.m_Sides[SIDE_BACK].SetMaterial(CVoxelTestChamber::GetFaceMaterial(side, false, WALL_TILE_GRID_DEFAULT),
                                         TEXTURE_MODE_STRETCH);
    SetSmoothingGroups(solid, SIDE_FRONT, SIDE_BACK, 0);
    SetSideMaterials(solid, SIDE_PLUS_B, SIDE_PLUS_N, g_HullEdgeMaterial, TEXTURE_MODE_FLIP_PANEL_EDGE);
    SetSmoothingGroups(solid, SIDE_PLUS_B, SIDE_PLUS_N, 2);
    BuildSolidFromAxes(solid, centre, normal, up, size, false);
    // The front takes the face's own id whatever its size, unlike GenerateEmbeddingHullSolid,
    // which allocates one for a partial front.
    solid.m_Sides[SIDE_FRONT].m_nID = static_cast<unsigned int>(CVoxelTestChamber::GetFaceID(voxel, side));
}
