// What a paint pair writes into the map: the dropper's instance with its
// flow's variables, a wall bomb's catapult, the splat's own instance while
// the dropper is disabled, and the placement marker that lives only while
// an export runs.
#include <gtest/gtest.h>

#include <vector>
#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/tests/painttestutil.h"
#include "tests/support/fixturefile.h"

namespace {

using namespace painttest;

class PaintExport : public FreshExportIdsTest<PaintTest>
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the allocation count starts.
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        WarmUpOnce();
        FreshExportIdsTest<PaintTest>::SetUp();
    }
    void TearDown() override
    {
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        FreshExportIdsTest<PaintTest>::TearDown();
    }

    // The pair's text as the export driver brackets it, written once
    // counting and once for real.
    static std::string ExportPair(CItemPaintDropper* dropper, CExportCounts* counts = nullptr)
    {
        CItemPaintSplat* splat = dropper->GetSplat();
        return ExportBothWays(
            [&](CExportCounts& c, CUtlText* out) {
                dropper->PrepareForExport();
                splat->PrepareForExport();
                dropper->ExportInstance(&c, out);
                splat->ExportInstance(&c, out);
                dropper->FinishExport();
                splat->FinishExport();
            },
            counts);
    }

    static std::string Document()
    {
        CUtlText text;
        g_VoxelTestChamber.GetKMXExportString(&text);
        return text.Text();
    }

private:
    // The writers' texts and tables that live until unload are made once,
    // before any test counts its blocks.
    static void WarmUpOnce()
    {
        WarmUpExportOnce([] {
            editorworld::ResetChamber(kChamber);
            ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
            AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
            Document();
        });
    }
};

// Checked once by hand, then pinned.
TEST_F(PaintExport, EachKindOfPairMatchesItsPinnedText)
{
    struct Case
    {
        const char* fixture;
        IntVector3D dropperVoxel, dropperUp, splatVoxel, splatUp;
        const char* flow;
        bool enabled;
        int entities, brushes;
    };
    const Case cases[] = {
        // Pouring medium gel straight down onto the floor.
        {"items/paint_dropper_ceiling.kmx", {4, 4, kTopZ}, kCeiling, {4, 4, 0}, kFloor, "1", true, 5, 0},
        // Shooting heavy gel out of the west wall onto the floor.
        {"items/paint_dropper_wall.kmx", {0, 4, 3}, kWestWall, {5, 4, 0}, kFloor, "2", true, 5, 0},
        // A bomb from the east wall: the instance, the target and the catapult.
        {"items/paint_dropper_wall_bomb.kmx", {9, 2, 5}, kEastWall, {3, 2, 0}, kFloor, "4", true, 7, 1},
        // The dropper disabled: the splat alone.
        {"items/paint_splat_free.kmx", {9, 2, 2}, kEastWall, {0, 2, 2}, kWestWall, "1", false, 5, 0},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        g_VoxelTestChamber.ResetExportIDs();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        CItemPaintDropper* dropper = AddPair(c.dropperVoxel, c.dropperUp, c.splatVoxel, c.splatUp, c.enabled);
        ASSERT_NE(dropper, nullptr) << c.fixture;
        dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText(c.flow), true);
        RefreshItems();
        CExportCounts counts{};
        const std::string text = ExportPair(dropper, &counts);
        EXPECT_EQ(text, ReadFixtureFile(c.fixture)) << c.fixture;
        // An instance counts itself and the 4 entities its definition gives it.
        EXPECT_EQ(counts.entities, c.entities) << c.fixture;
        EXPECT_EQ(counts.brushes, c.brushes) << c.fixture;
        EXPECT_EQ(counts.brushSides, 6 * c.brushes) << c.fixture;
    }
}

TEST_F(PaintExport, EachFlowWritesItsInstanceAndVariables)
{
    struct Case
    {
        const char* flow;
        const char* file;
        // replace05 to replace10; none for a bomb.
        const char* variables[6];
    };
    const Case cases[] = {
        {"0", "instances/cellwright/dropper_paint.kmx",
         {"$streak_time 0.35", "$blobs_per_second 5", "$spread_angle 8", "$render_mode 0", "$ambient_sound 2",
          "$angled_blobs_per_second 3"}},
        {"1", "instances/cellwright/dropper_paint.kmx",
         {"$streak_time 0.35", "$blobs_per_second 10", "$spread_angle 8", "$render_mode 0", "$ambient_sound 2",
          "$angled_blobs_per_second 3"}},
        {"2", "instances/cellwright/dropper_paint.kmx",
         {"$streak_time 0.35", "$blobs_per_second 20", "$spread_angle 8", "$render_mode 0", "$ambient_sound 3",
          "$angled_blobs_per_second 3"}},
        {"3", "instances/cellwright/dropper_paint.kmx",
         {"$streak_time 0.35", "$blobs_per_second 1", "$spread_angle 0", "$render_mode 1", "$ambient_sound 1",
          "$angled_blobs_per_second 0"}},
        // Outside the menu's choices: the per-flow values are 0.
        {"7", "instances/cellwright/dropper_paint.kmx",
         {"$streak_time 0.35", "$blobs_per_second 0", "$spread_angle 8", "$render_mode 0", "$ambient_sound 0",
          "$angled_blobs_per_second 3"}},
        {"4", "instances/cellwright/dropper_paint_bomb.kmx", {}},
    };
    CItemPaintDropper* dropper = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    for (const Case& c : cases)
    {
        dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText(c.flow), true);
        const std::string text = ExportPair(dropper);
        EXPECT_EQ(ValueOf(text, "file"), c.file) << c.flow;
        for (int i = 0; i < 6; ++i)
        {
            const std::string key = "replace" + std::string(i + 5 < 10 ? "0" : "") + std::to_string(i + 5);
            EXPECT_EQ(ValueOf(text, key), c.variables[i] ? c.variables[i] : "(missing)") << c.flow << " " << key;
        }
        EXPECT_EQ(ValueOf(text, "replace04"), c.variables[0] ? "$max_blob_speed 0" : "(missing)") << c.flow;
    }
    dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText("1"), true);
    dropper->SetPropertyValue(ITEM_PROPERTY_ALLOW_STREAK_PAINT, CUtlText("0"), true);
    EXPECT_EQ(ValueOf(ExportPair(dropper), "replace05"), "$streak_time 0");
}

TEST_F(PaintExport, PaintTypesExportAsTheMapNumbersThem)
{
    CItemPaintDropper* enabled = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    CItemPaintDropper* disabled = AddPair(IntVector3D(9, 2, 2), kEastWall, IntVector3D(0, 2, 2), kWestWall, false);
    ASSERT_TRUE(enabled && disabled);
    const std::pair<const char*, const char*> cases[] = {{"0", "0"}, {"1", "2"}, {"2", "3"}, {"3", "4"}};
    for (const auto& [paint, exported] : cases)
    {
        enabled->SetPropertyValue(ITEM_PROPERTY_PAINT_TYPE, CUtlText(paint), true);
        disabled->GetSplat()->SetPropertyValue(ITEM_PROPERTY_PAINT_TYPE, CUtlText(paint), true);
        const std::string expected = std::string("$paint_type ") + exported;
        EXPECT_EQ(ValueOf(ExportPair(enabled), "replace02"), expected) << "dropper, paint " << paint;
        EXPECT_EQ(ValueOf(ExportPair(disabled), "replace02"), expected) << "splat, paint " << paint;
    }
}

// The dropper writes the pair while it is enabled, the splat while it is not.
TEST_F(PaintExport, TheSplatWritesItselfOnlyWhileTheDropperIsDisabled)
{
    CItemPaintDropper* dropper = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    CItemPaintSplat* splat = dropper->GetSplat();
    auto exportOne = [](CEditorItemBase* item) {
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { item->ExportInstance(&c, out); });
    };
    EXPECT_NE(exportOne(dropper), "");
    EXPECT_EQ(exportOne(splat), "");
    splat->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    EXPECT_EQ(exportOne(dropper), "");
    const std::string text = exportOne(splat);
    EXPECT_EQ(CountOf(text, "\"func_instance\""), 1u);
    EXPECT_EQ(ValueOf(text, "file"), "instances/cellwright/paint_splat.kmx");
}

TEST_F(PaintExport, OnlyAWallBombGetsACatapult)
{
    CItemPaintDropper* ceiling = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(ceiling, nullptr);
    ceiling->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText("4"), true);
    CExportCounts counts{};
    const std::string text = ExportPair(ceiling, &counts);
    EXPECT_EQ(CountOf(text, "info_target"), 0u);
    EXPECT_EQ(CountOf(text, "trigger_catapult"), 0u);
    EXPECT_EQ(counts.entities, 5);
    EXPECT_EQ(counts.brushes, 0);
}

// A plain export of a chamber with errors reaches the launch too: with the
// splat level with the dropper the speeds stay numbers.
TEST_F(PaintExport, ASplatLevelWithItsDropperExportsFiniteSpeeds)
{
    CItemPaintDropper* dropper = AddPair(IntVector3D(9, 4, 3), kEastWall, IntVector3D(0, 4, 3), kWestWall);
    ASSERT_NE(dropper, nullptr);
    RefreshItems();
    ASSERT_TRUE(dropper->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED));
    dropper->SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, false);
    dropper->GetSplat()->SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, false);
    const std::string flow = ExportPair(dropper);
    EXPECT_EQ(ValueOf(flow, "replace04"), "$max_blob_speed 1000") << "the speed it had";
    dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_FLOW_TYPE, CUtlText("4"), true);
    const std::string bomb = ExportPair(dropper);
    EXPECT_EQ(ValueOf(bomb, "physicsSpeed"), "0");
    EXPECT_EQ(ValueOf(bomb, "playerSpeed"), "0");
    for (const std::string& text : {flow, bomb})
        for (const char* notANumber : {" nan", " inf", " -nan", " -inf"})
            EXPECT_EQ(text.find(notANumber), std::string::npos) << notANumber;
}

// The counting export runs every tick: its placement markers must be gone
// after it, even though their definition cannot be deleted, and the next
// item must get the id it would have had.
TEST_F(PaintExport, AnExportLeavesTheItemsAsTheyWere)
{
    const EditorItemDef_t* marker = Factory().FindItemDefinition(CUtlText(kPaintPlacementItemType));
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->deletable);
    ASSERT_NE(AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor), nullptr);
    ASSERT_NE(AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor), nullptr);
    std::vector<CEditorItemBase*> before;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        before.push_back(Factory().GetItem(i));

    for (int tick = 0; tick < 3; ++tick)
        g_VoxelTestChamber.GetKMXExportString(nullptr);
    const std::string document = Document();
    EXPECT_EQ(CountOf(document, "instances/cellwright/placement_helper.kmx"), 2u);

    std::vector<CEditorItemBase*> after;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        after.push_back(Factory().GetItem(i));
    EXPECT_EQ(after, before);
    EXPECT_EQ(Factory().GetRemovedItemCount(), 0);
    for (CEditorItemBase* item : after)
    {
        const auto* dropper = dynamic_cast<const CItemPaintDropper*>(item);
        EXPECT_TRUE(!dropper || !dropper->GetPlacementItem());
    }
    CEditorItemBase* next = Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(1, 1, 0), IntVector3D());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetID(), before.back()->GetID() + 1);
}

}  // namespace
