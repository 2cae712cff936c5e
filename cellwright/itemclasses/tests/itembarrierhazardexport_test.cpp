// The hazard field in the map source: its instance and connections, the
// field entities and emitter instances of every column, and the wall faces
// its columns end on, and the small tiles of the walls it runs between.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/fixturefile.h"

namespace {

const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);

class HazardExport : public HazardFieldTest<FreshExportIdsTest<EditorWorldTest>>
{
protected:
    void SetUp() override
    {
        // Built before the test's allocations are counted.
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        HazardFieldTest::SetUp();
    }

    // The export, run counting and then writing; both must count alike.
    static std::string Export(CItemBarrierHazard* hazard, CExportCounts* counts = nullptr)
    {
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { hazard->ExportInstance(&c, out); }, counts);
    }

    static const EditorItemDef_t& Definition(const CItemBarrierHazard* hazard) { return *hazard->GetDefinition(); }
};

// Each text was checked once by hand against what the field must write,
// then pinned.
TEST_F(HazardExport, FieldsMatchTheirPinnedTexts)
{
    struct Case
    {
        const char* fixture;
        IntVector3D chamber;
        IntVector3D voxel;
        IntVector3D up;
        int subType;
        int distanceA, distanceB;
    } const cases[] = {
        // One voxel of room: a single 128 by 128 piece centred 64 above the floor.
        {"items/hazard_fizzler_floor_one_voxel.kmx", {5, 5, 1}, {2, 2, 0}, kFloor, kFizzlerSubType, 0, 0},
        // Three voxels of room: pieces of 64, 256 and 64 units, _R at the bottom.
        {"items/hazard_fizzler_floor_three_voxels.kmx", {5, 5, 3}, {2, 2, 0}, kFloor, kFizzlerSubType, 0, 0},
        // Its ceiling twin: the same materials at the same heights.
        {"items/hazard_fizzler_ceiling_three_voxels.kmx", {5, 5, 3}, {2, 2, 2}, kCeiling, kFizzlerSubType, 0, 0},
        // Three columns: trigger_hurt, func_brush and both emitters for each.
        {"items/hazard_laser_field_three_columns.kmx", {5, 5, 2}, {2, 2, 0}, kFloor, kLaserFieldSubType, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        Restart(c.chamber);
        CItemBarrierHazard* hazard = NewField(c.voxel, c.up, c.subType, c.distanceA, c.distanceB);
        ASSERT_NE(hazard, nullptr);
        EXPECT_EQ(Export(hazard), ReadFixtureFile(c.fixture));
    }
}

TEST_F(HazardExport, EveryColumnAddsItsFieldEntitiesAndBothEmitters)
{
    editorworld::ResetChamber(IntVector3D(5, 5, 3));
    for (int subType : {kFizzlerSubType, kLaserFieldSubType})
    {
        SCOPED_TRACE(subType);
        CItemBarrierHazard* hazard = NewField(IntVector3D(2, 2, 0), kFloor, subType, 2, 1);
        CExportCounts counts{};
        const std::string text = Export(hazard, &counts);
        const EditorItemDef_t& definition = Definition(hazard);
        const ItemInstanceDef_t& item = definition.instances[0];
        const ItemInstanceDef_t& emitter = definition.instances[1];
        const int columns = 4;
        // A fizzler column: one cleanser of three solids; a laser column: two
        // entities of one solid each.
        const int fieldEntities = subType == kFizzlerSubType ? 1 : 2;
        const int fieldSolids = subType == kFizzlerSubType ? 3 : 2;
        EXPECT_EQ(counts.entities,
                  1 + item.entityCount + columns * (fieldEntities + 2 * (1 + emitter.entityCount)));
        EXPECT_EQ(counts.brushes, item.brushCount + columns * (fieldSolids + 2 * emitter.brushCount));
        EXPECT_EQ(CountOf(text, "\"classname\" \"func_instance\""), size_t(1 + 2 * columns));
        const std::string base = "hazard" + std::to_string(hazard->GetID());
        const std::string id = std::to_string(hazard->GetID());
        EXPECT_EQ(CountOf(text, "\"targetname\" \"" + base + "_modelStart" + id + "\""), size_t(columns));
        EXPECT_EQ(CountOf(text, "\"targetname\" \"" + base + "_modelEnd" + id + "\""), size_t(columns));
        EXPECT_EQ(CountOf(text, "\"targetname\" \"" + base + "_brush\""), size_t(columns * fieldEntities));
        EXPECT_EQ(CountOf(text, subType == kFizzlerSubType ? "\"$skin 0\"" : "\"$skin 2\""), size_t(2 * columns));
        Restart(IntVector3D(5, 5, 3));
    }
}

TEST_F(HazardExport, AnUnknownTypeWritesNoFieldAndItsEmittersTakeTheOtherSkin)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(2, 2, 0), kFloor);
    hazard->SetPropertyValue(ITEM_PROPERTY_BARRIER_HAZARD_TYPE, CUtlText("2"), true);
    ASSERT_EQ(hazard->GetHazardType(), 2);
    const std::string text = Export(hazard);
    EXPECT_EQ(CountOf(text, "\"classname\" \"func_instance\""), 3u);
    EXPECT_EQ(CountOf(text, "solid\n"), 0u);
    EXPECT_EQ(CountOf(text, "\"$skin 2\""), 2u);
}

// A definition of the class missing the emitter instance, or both, with no
// connection commands: what its instances would carry is left out, text and
// counts alike, while the field itself is still written, as are all six
// connection lines.
TEST_F(HazardExport, ADefinitionShortOfInstancesWritesOnlyTheInstancesItHas)
{
    ReadDefinitionText(g_EditorItemFactory, R"(ItemData
{
    Item { Type ITEM_HAZARD_ONE_INSTANCE ItemClass ItemBarrierHazard
        Properties { HazardType { DefaultValue "0" } }
        Exporting { TargetName "bare" Instances { "0" { Name "instances/bare.kmx" EntityCount "3" } } } }
    Item { Type ITEM_HAZARD_NO_INSTANCE ItemClass ItemBarrierHazard
        Properties { HazardType { DefaultValue "1" } }
        Exporting { TargetName "none" } }
})");
    struct Case
    {
        const char* type;
        int instances;
        int fieldEntities;
    } const cases[] = {{"ITEM_HAZARD_ONE_INSTANCE", 1, 1}, {"ITEM_HAZARD_NO_INSTANCE", 0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(c.type), IntVector3D(1, 1, 0),
                                                                    IntVector3D());
        auto* hazard = dynamic_cast<CItemBarrierHazard*>(item);
        ASSERT_NE(hazard, nullptr);
        CExportCounts counts{};
        const std::string text = Export(hazard, &counts);
        EXPECT_EQ(CountOf(text, "\"classname\" \"func_instance\""), size_t(c.instances));
        EXPECT_EQ(CountOf(text, "origin"), size_t(c.instances + c.fieldEntities)) << "no stray instance lines";
        EXPECT_EQ(counts.entities, c.instances * (1 + 3) + c.fieldEntities);
        EXPECT_EQ(CountOf(text, "\t\t\"\" \""), size_t(c.instances * 6));
    }
}

// ---- Wall faces under the field ---------------------------------------------------------

TEST_F(HazardExport, AFieldSpansTheFloorAndCeilingFacesOfEachColumnOnly)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    const int top = g_VoxelTestChamber.ChamberSize().z - 1;
    for (int y = 0; y < g_VoxelTestChamber.ChamberSize().y; ++y)
    {
        SCOPED_TRACE(y);
        const bool inField = y >= 1 && y <= 3;
        EXPECT_EQ(hazard->SpansVoxelFace(IntVector3D(3, y, 0), kFloor), inField);
        EXPECT_EQ(hazard->SpansVoxelFace(IntVector3D(3, y, top), kCeiling), inField);
        // The faces the other way round, and the side walls, are not the field's.
        EXPECT_FALSE(hazard->SpansVoxelFace(IntVector3D(3, y, 0), kCeiling));
        EXPECT_FALSE(hazard->SpansVoxelFace(IntVector3D(3, y, 1), kFloor));
        EXPECT_FALSE(hazard->SpansVoxelFace(IntVector3D(3, y, 0), IntVector3D(1, 0, 0)));
        EXPECT_FALSE(hazard->SpansVoxelFace(IntVector3D(3, y, 0), IntVector3D(0, 1, 0)));
    }
    EXPECT_FALSE(hazard->SpansVoxelFace(IntVector3D(2, 2, 0), kFloor)) << "the voxel beside the plane";
}

// ---- Small tiles beside the field -------------------------------------------------------

class HazardWallTiles : public EditorWorldTest
{
protected:
    void TearDown() override
    {
        // Without items a refill releases the small-grid list's storage.
        editorworld::Clear();
        CollectSmallGridItems(g_VoxelTestChamber);
        EditorWorldTest::TearDown();
    }
};

// A hazard field tiles the two walls its column runs between, not the walls
// beside it.
TEST_F(HazardWallTiles, HazardFieldsTileTheWallsTheirColumnRunsBetween)
{
    editorworld::ResetChamber(IntVector3D(4, 3, 3));
    editorworld::ItemSpec spec;
    spec.type = "ITEM_BARRIER_HAZARD";
    spec.itemClass = "ItemBarrierHazard";
    spec.voxel = IntVector3D(1, 1, 0);
    spec.up = IntVector3D(0, 0, 1);
    ASSERT_NE(dynamic_cast<CItemBarrierHazard*>(editorworld::AddItem(spec)), nullptr);
    // Standing on the wall at x = 0, its field runs across the room to x = 3.
    spec.voxel = IntVector3D(0, 2, 1);
    spec.up = IntVector3D(1, 0, 0);
    ASSERT_NE(dynamic_cast<CItemBarrierHazard*>(editorworld::AddItem(spec)), nullptr);
    CollectSmallGridItems(g_VoxelTestChamber);

    EXPECT_TRUE(g_VoxelTestChamber.HasSmallGridItem(IntVector3D(1, 1, -1), 2)) << "floor under the floor field";
    EXPECT_TRUE(g_VoxelTestChamber.HasSmallGridItem(IntVector3D(1, 1, 3), 5)) << "ceiling over it";
    EXPECT_FALSE(g_VoxelTestChamber.HasSmallGridItem(IntVector3D(1, 0, 0), 4)) << "wall beside it";
    EXPECT_FALSE(g_VoxelTestChamber.HasSmallGridItem(IntVector3D(0, 1, 0), 0)) << "wall beside it";

    EXPECT_EQ(MaterialOf(g_VoxelTestChamber.FormatKMXVoxelSide(-1, 2, 1, 0, true)), "tile/white_wall_tile003f");
    EXPECT_EQ(MaterialOf(g_VoxelTestChamber.FormatKMXVoxelSide(4, 2, 1, 3, true)), "tile/white_wall_tile003f");
    EXPECT_EQ(MaterialOf(g_VoxelTestChamber.FormatKMXVoxelSide(-1, 2, 0, 0, true)), "tile/white_wall_tile003a")
        << "the wall below the field's column keeps its large tiles";
    EXPECT_FALSE(g_VoxelTestChamber.HasSmallGridItem(IntVector3D(1, 2, -1), 2)) << "the wall field's floor";
}

}  // namespace
