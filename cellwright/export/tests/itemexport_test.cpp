// What an item writes into the map source when its class adds nothing: its
// func_instance, its overlays turned with it, and the solids that sink it
// into the wall.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/itemdefaultexport.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

constexpr const char* kSunkenSign = "ITEM_CW_SUNKEN_SIGN";
// No instances and no embedded voxels, but EmbedFace solids and an overlay.
constexpr const char* kDecal = "ITEM_CW_DECAL";

// A 3 x 3 x 3 room whose walls all accept quindle shots, with the items of
// tests/fixtures/export/item_export_items.txt to place in it.
class ItemExport : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        KMXEntityEditorFooter();  // built once, on first use
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        const std::string text = ReadFixtureFile("export/item_export_items.txt");
        CUtlBuffer buffer;
        buffer.WriteBytes(text.data(), int(text.size()));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
        ResetRoom();
    }

    // The room as it starts, without items in the item grid, export ids fresh.
    static void ResetRoom()
    {
        editorworld::ResetChamber(IntVector3D(3, 3, 3));
        ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(2, 2, 2),
                          [](const IntVector3D& voxel) { g_VoxelTestChamber.SetQuindleable(voxel, 6, true); });
    }

    void TearDown() override
    {
        editorworld::Clear();
        m_Items.clear();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    // The item standing in the open voxel on the wall behind it (solid
    // unless the test opens it), facing forward, entered into the item grid.
    CEditorItemBase* Place(const char* type, const IntVector3D& voxel, const IntVector3D& up,
                           const IntVector3D& forward)
    {
        editorworld::SetSolid(voxel - up, true);
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        m_Items.push_back(std::make_unique<CEditorItemBase>());
        CEditorItemBase* item = m_Items.back().get();
        item->Setup(int(m_Items.size()), voxel, angles, g_EditorItemFactory.GetItemDefinition(
                                                            g_EditorItemFactory.FindItemDefinitionIndex(type)));
        item->RefreshAndAddToVoxelGrid();
        return item;
    }

    std::vector<std::unique_ptr<CEditorItemBase>> m_Items;
};

// The item's solids, counted and written alike.
std::string WorldSolids(CEditorItemBase* item, CExportCounts* added = nullptr)
{
    return ExportBothWays(
        [item](CExportCounts& counts, CUtlText* out) { item->ExportWorldSolidsForItem(&counts, out); }, added);
}

std::string Overlays(CEditorItemBase* item, CExportCounts* added = nullptr)
{
    return ExportBothWays([item](CExportCounts& counts, CUtlText* out) { item->ExportOverlays(&counts, out); },
                          added);
}

std::string Instance(CEditorItemBase* item, CExportCounts* added = nullptr)
{
    return ExportBothWays([item](CExportCounts& counts, CUtlText* out) { item->Export(&counts, out); }, added);
}

// The text of each overlay entity, in order.
std::vector<std::string> SplitEntities(const std::string& text)
{
    std::vector<std::string> entities;
    for (size_t at = text.find("entity\n"); at != std::string::npos;)
    {
        const size_t next = text.find("entity\n", at + 1);
        entities.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return entities;
}

std::string VectorText(const IntVector3D& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// ---- Instance, preparation and clean-up ----------------------------------------------------

TEST_F(ItemExport, ExportWritesTheFirstInstanceAndPreparationChangesNothing)
{
    CEditorItemBase* sign = Place(kSunkenSign, IntVector3D(1, 1, 1), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0));
    sign->PrepareForExport();
    sign->FinishExport();
    CExportCounts added{};
    const std::string text = Instance(sign, &added);
    EXPECT_EQ(ValueOf(text, "classname"), "func_instance");
    EXPECT_EQ(ValueOf(text, "targetname"), "sunken_sign1");
    EXPECT_EQ(ValueOf(text, "file"), "instances/cw/sunken_sign.kmx");
    EXPECT_EQ(ValueOf(text, "origin"), "128 128 128");
    // The entity itself and what the instance file holds.
    EXPECT_EQ(added.entities, 3);
    EXPECT_EQ(added.brushes, 1);
    EXPECT_EQ(added.brushSides, 6);
    EXPECT_EQ(added.overlays, 0);
}

TEST_F(ItemExport, ItemWithoutInstancesWritesNoEntityButItsOverlays)
{
    CEditorItemBase* decal = Place(kDecal, IntVector3D(1, 1, 1), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0));
    CExportCounts added{};
    EXPECT_EQ(Instance(decal, &added), "");
    EXPECT_EQ(added.entities, 0);

    const std::string overlays = Overlays(decal, &added);
    EXPECT_EQ(SplitEntities(overlays).size(), 1u);
    EXPECT_EQ(ValueOf(overlays, "material"), "signage/cw_decal");
    EXPECT_EQ(ValueOf(overlays, "origin"), "192 192 128");
    EXPECT_EQ(added.entities, 1);
    EXPECT_EQ(added.overlays, 1);
}

// ---- Overlays --------------------------------------------------------------------------

// The sign's first overlay sits at the voxel's centre, which no turn moves;
// the second, off the centre of the floor, turns with the item onto its wall.
TEST_F(ItemExport, OverlaysTurnWithTheItemAboutItsVoxelCentre)
{
    struct Case
    {
        IntVector3D up, forward;
        IntVector3D corner;  // the second overlay's origin
    };
    const IntVector3D voxel(1, 1, 1);
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {224, 160, 128}},
        {{0, 0, 1}, {0, 1, 0}, {224, 224, 128}},
        {{0, 0, -1}, {1, 0, 0}, {224, 224, 256}},
        {{1, 0, 0}, {0, 0, 1}, {128, 224, 224}},
        {{-1, 0, 0}, {0, 0, 1}, {256, 160, 224}},
        {{0, 1, 0}, {0, 0, 1}, {160, 128, 224}},
        {{0, -1, 0}, {0, 0, 1}, {224, 256, 224}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(VectorText(c.up) + " forward " + VectorText(c.forward));
        CEditorItemBase* sign = Place(kSunkenSign, voxel, c.up, c.forward);
        CExportCounts added{};
        const std::vector<std::string> overlays = SplitEntities(Overlays(sign, &added));
        ASSERT_EQ(overlays.size(), 2u);
        EXPECT_EQ(added.entities, 2);
        EXPECT_EQ(added.overlays, 2);

        EXPECT_EQ(ValueOf(overlays[0], "origin"), "192 192 192");
        EXPECT_EQ(ValueOf(overlays[0], "BasisNormal"), VectorText(c.up));
        // Unturned, its V axis runs along the item's forward.
        EXPECT_EQ(ValueOf(overlays[0], "BasisV"), VectorText(c.forward));
        EXPECT_EQ(ValueOf(overlays[0], "targetname"), "(missing)");

        EXPECT_EQ(ValueOf(overlays[1], "origin"), VectorText(c.corner));
        EXPECT_EQ(ValueOf(overlays[1], "targetname"), "sunken_sign_corner");
        ResetRoom();
    }
}

// ---- World solids ----------------------------------------------------------------------

// The item's world solids after its hulls, which come first and are written
// as GenerateEmbeddingHull writes them.
std::string EmbedFaceText(CEditorItemBase* item, CExportCounts* added = nullptr)
{
    const std::string text = WorldSolids(item, added);
    // Hulls of whole faces draw no extra face ids: those of the written
    // text stay listed.
    g_VoxelTestChamber.ResetExportIDs();
    CExportCounts hullCounts{};
    CUtlText hulls;
    GenerateEmbeddingHull(item, hullCounts, &hulls);
    const size_t hullLength = size_t(hulls.CharCount());
    EXPECT_EQ(text.compare(0, hullLength, hulls.Text()), 0);
    return text.size() < hullLength ? std::string() : text.substr(hullLength);
}

// The material of each solid's front, its first side.
std::vector<std::string> FrontMaterials(const std::string& text)
{
    std::vector<std::string> materials;
    for (size_t at = text.find("\tsolid\n"); at != std::string::npos; at = text.find("\tsolid\n", at + 1))
        materials.push_back(ValueOf(text.substr(at), "material"));
    return materials;
}

// Checked once by hand, then pinned: the sign on the +x wall of the room,
// facing -x with forward up the wall. The face towards the item's own voxel
// gets no hull; the EmbedFace solids lie there instead, both with +y as
// their grid axis: the whole face with the face's own id, then a 64 by 32
// piece in small tiles with an extra id of that face.
TEST_F(ItemExport, EmbedFaceSolidsOnAWallMatchTheirPinnedText)
{
    CEditorItemBase* sign = Place(kSunkenSign, IntVector3D(1, 1, 1), IntVector3D(-1, 0, 0), IntVector3D(0, 0, 1));
    CExportCounts added{};
    const std::string text = EmbedFaceText(sign, &added);
    EXPECT_EQ(text, ReadFixtureFile("export/embed_face_wall.kmx"));
    // Five hulls, two EmbedFace solids.
    EXPECT_EQ(added.brushes, 7);

    const IntVector3D wallVoxel(2, 1, 1);
    const int wallSide = 3;
    CUtlDynArray<int> ids;
    g_VoxelTestChamber.GetFaceIDs(wallVoxel, wallSide, ids);
    ASSERT_EQ(ids.Count(), 2);
    EXPECT_EQ(ids[0], CVoxelTestChamber::GetFaceID(wallVoxel, wallSide));
    EXPECT_EQ(CountOf(text, "\"id\" \"" + std::to_string(ids[0]) + "\""), 1u);
    EXPECT_EQ(CountOf(text, "\"id\" \"" + std::to_string(ids[1]) + "\""), 1u);
}

TEST_F(ItemExport, EmbedFaceMaterialFollowsTheWallGooAndTheSolidsGrid)
{
    struct Case
    {
        const char* name;
        bool quindleable;
        bool gooInFront;
        const char* whole;  // the solid on the default grid
        const char* piece;  // the solid on the 4x4 grid
    };
    const Case cases[] = {
        {"white wall", true, false, "tile/white_wall_tile003a", "tile/white_wall_tile003f"},
        {"dark wall", false, false, "metal/black_wall_metal_002c", "metal/black_wall_metal_002b"},
        {"goo", true, true, "metal/black_wall_metal_002b", "metal/black_wall_metal_002b"},
    };
    const IntVector3D voxel(1, 1, 1);
    const IntVector3D up(-1, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEditorItemBase* sign = Place(kSunkenSign, voxel, up, IntVector3D(0, 0, 1));
        g_VoxelTestChamber.SetQuindleable(voxel, 6, c.quindleable);
        if (c.gooInFront)
        {
            g_VoxelTestChamber.FloodFillGoo(voxel + up);
            ASSERT_TRUE(g_VoxelTestChamber.IsGoo(voxel + up));
        }
        const std::vector<std::string> fronts = FrontMaterials(EmbedFaceText(sign));
        ASSERT_EQ(fronts.size(), 2u);
        EXPECT_EQ(fronts[0], c.whole);
        EXPECT_EQ(fronts[1], c.piece);
        ResetRoom();
    }
}

TEST_F(ItemExport, ItemWithoutEmbeddedVoxelsWritesNoSolidsDespiteEmbedFaces)
{
    CEditorItemBase* decal = Place(kDecal, IntVector3D(1, 1, 1), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0));
    ASSERT_EQ(decal->GetDefinition()->embedFaces.Count(), 1);
    CExportCounts added{};
    EXPECT_EQ(WorldSolids(decal, &added), "");
    EXPECT_EQ(added.brushes, 0);
    EXPECT_EQ(added.brushSides, 0);
}

}  // namespace
