// The chamber's own brushes in the map source text: one cube per exported
// voxel, its six sides with their ids and wall materials, and the items
// beside which walls get small tiles.
#include "cellwright/export/voxelsolid.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// The three plane points of each side as corner selectors: 0 the voxel's
// low coordinate on that axis, 1 its high one. Each winding makes the plane
// face out of the cube.
struct PlaneCorner
{
    int x, y, z;
};
constexpr PlaneCorner kSidePlanes[kOrientationCount][3] = {
    {{1, 1, 0}, {1, 0, 0}, {1, 0, 1}},  // +x
    {{1, 1, 1}, {0, 1, 1}, {0, 1, 0}},  // +y
    {{0, 1, 1}, {1, 1, 1}, {1, 0, 1}},  // +z
    {{0, 1, 1}, {0, 0, 1}, {0, 0, 0}},  // -x
    {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},  // -y
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},  // -z
};

// Texture axes by the side's axis (x, y, z). The doubled blanks are part of
// the text the compiler has always been given.
constexpr const char* kSideUAxes[3] = {"[0 1  0 0] 0.25", "[1 0  0 0] 0.25", "[1  0 0 0] 0.25"};
constexpr const char* kSideVAxes[3] = {"[0 0 -1 0] 0.25", "[0 0 -1 0] 0.25", "[0 -1 0 0] 0.25"};

// The material of every wall that borders goo, whatever its flag and side.
constexpr const char* kGooWallMaterial = "metal/black_wall_metal_002b";

bool IsFloorOrCeiling(int side) { return side == ORIENTATION_FLOOR || side == ORIENTATION_CEILING; }

void AppendSidePlane(CKMXBlockText& out, int x, int y, int z, int side)
{
    for (int i = 0; i < 3; ++i)
    {
        const PlaneCorner& corner = kSidePlanes[side][i];
        if (i > 0)
            out.Char(' ');
        out.Char('(').Int((x + corner.x) * kVoxelUnits).Char(' ').Int((y + corner.y) * kVoxelUnits);
        out.Char(' ').Int((z + corner.z) * kVoxelUnits).Char(')');
    }
}

const char* QuindleableMaterial(int side, int tileGrid)
{
    if (IsFloorOrCeiling(side))
    {
        if (tileGrid == WALL_TILE_GRID_4X4_CHECKERED)
            return "tile/white_floor_tile002b";
        return side == 2 ? "tile/white_floor_tile002a" : "tile/white_wall_tile003f";
    }
    switch (tileGrid)
    {
    case WALL_TILE_GRID_1X1:
        return "tile/white_wall_tile003h";
    case WALL_TILE_GRID_2X2:
        return "tile/white_wall_tile003c";
    case WALL_TILE_GRID_4X4:
        return "tile/white_wall_tile003f";
    case WALL_TILE_GRID_4X4_CHECKERED:
        return "tile/white_floor_tile002b";
    default:
        return "tile/white_wall_tile003a";
    }
}

const char* PlainMaterial(int side, int tileGrid)
{
    if (IsFloorOrCeiling(side))
        return "metal/black_floor_metal_001c";
    switch (tileGrid)
    {
    case WALL_TILE_GRID_2X1:
        return "metal/black_wall_metal_002e";
    case WALL_TILE_GRID_2X2:
        return "metal/black_wall_metal_002a";
    case WALL_TILE_GRID_4X4:
        return "metal/black_wall_metal_002b";
    default:
        return "metal/black_wall_metal_002c";
    }
}

}  // namespace

void CollectSmallGridItems(CVoxelTestChamber& chamber)
{
    // The list keeps its memory between exports; the map export frees it
    // when the item manager clears its items.
    CUtlDynArray<CEditorItemBase*>& items = chamber.GetSmallGridItems();
    items.RemoveAll();
    g_EditorItemFactory.CollectItemsOfType(CUtlText::Borrowed("ITEM_LIGHT_PANEL"), items);
    g_EditorItemFactory.CollectItemsOfType(CUtlText::Borrowed("ITEM_BARRIER_HAZARD"), items);
}

bool CVoxelTestChamber::HasSmallGridItem(const IntVector3D& voxel, int side) const
{
    if (!IsOrientation(side))
        return false;
    const IntVector3D& dir = g_OrientationNormals[side];
    const IntVector3D openVoxel = voxel + dir;
    const CUtlDynArray<CEditorItemBase*>& items = GetSmallGridItems();
    for (int i = 0; i < items.Count(); ++i)
        if (items[i]->SpansVoxelFace(openVoxel, dir))
            return true;
    return false;
}

namespace {

const char* FaceMaterial(int side, bool quindleable, int tileGrid)
{
    return quindleable ? QuindleableMaterial(side, tileGrid) : PlainMaterial(side, tileGrid);
}

// Small tiles change only a wall's material, never a floor's or a
// ceiling's, so only walls ask for the items beside them: each hazard field
// is asked about every face, which made the world block cost faces times
// fields.
int SmallTileGrid(const CVoxelTestChamber& chamber, const IntVector3D& voxel, int side)
{
    if (IsFloorOrCeiling(side))
        return WALL_TILE_GRID_DEFAULT;
    return chamber.HasSmallGridItem(voxel, side) ? WALL_TILE_GRID_4X4 : WALL_TILE_GRID_DEFAULT;
}

}  // namespace

CUtlText CVoxelTestChamber::GetFaceMaterial(int side, bool quindleable, int tileGrid)
{
    return CUtlText::Borrowed(FaceMaterial(side, quindleable, tileGrid));
}

CUtlText CVoxelTestChamber::FormatKMXVoxelSide(int x, int y, int z, int side, bool quindleable)
{
    CUtlText out;
    CKMXBlockText block(out);
    AppendKMXVoxelSide(block, *this, x, y, z, side, quindleable);
    return out;
}

void AppendKMXVoxelSide(CKMXBlockText& out, CVoxelTestChamber& chamber, int x, int y, int z, int side,
                        bool quindleable)
{
    if (!IsOrientation(side))
        return;
    const IntVector3D voxel(x, y, z);
    const IntVector3D neighbour = voxel + g_OrientationNormals[side];
    // A wall the room can see keeps its face's id, which overlays name; a
    // hidden side gets a fresh one.
    const int id = chamber.IsSolid(neighbour) ? chamber.AllocateExportID() : CVoxelTestChamber::GetFaceID(x, y, z, side);
    const char* material = kGooWallMaterial;
    if (!chamber.IsGoo(neighbour))
        material = FaceMaterial(side, quindleable, SmallTileGrid(chamber, voxel, side));

    out.Line(2, "side").Line(2, "{");
    out.BeginValue(3, "id").Unsigned(static_cast<unsigned int>(id)).EndValue();
    out.BeginValue(3, "plane");
    AppendSidePlane(out, x, y, z, side);
    out.EndValue();
    out.KeyValue(3, "material", material);
    out.KeyValue(3, "uaxis", kSideUAxes[side % 3]);
    out.KeyValue(3, "vaxis", kSideVAxes[side % 3]);
    out.KeyValue(3, "rotation", "0");
    out.KeyValue(3, "lightmapscale", "16");
    out.KeyValue(3, "smoothing_groups", "0");
    out.Line(2, "}");
}

void CVoxelTestChamber::WriteKMXVoxelSolid(int x, int y, int z, CExportCounts& counts, CUtlText* output)
{
    if (output)
    {
        CKMXBlockText block(*output);
        // The solid's id comes before its sides' ids.
        const int id = AllocateExportID();
        block.Line(1, "solid").Line(1, "{");
        block.BeginValue(2, "id").Unsigned(static_cast<unsigned int>(id)).EndValue();
        const IntVector3D voxel(x, y, z);
        for (int side = 0; side < kOrientationCount; ++side)
            AppendKMXVoxelSide(block, *this, x, y, z, side, IsQuindleable(voxel, OppositeOrientation(side)));
        AppendKMXSolidEditorBlock(block, "0 183 193");
        block.Line(1, "}");
    }
    counts.brushes += 1;
    counts.brushSides += kOrientationCount;
}
