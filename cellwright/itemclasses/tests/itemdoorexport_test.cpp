// What the doors write into the map: each door's style with its variables
// and the player-start switch, the instance behind it at the voxel centre by
// the kind of wall, the entrances' far-away scenery and the single-player
// exit's two sign overlays.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/infooverlay.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/tests/doortestutil.h"
#include "tests/support/fixturefile.h"

namespace {

using namespace doortest;

class DoorExport : public FreshExportIdsTest<DoorTest>
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the allocation count starts.
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        WarmUpOnce();
        FreshExportIdsTest<DoorTest>::SetUp();
    }

    void TearDown() override
    {
        editorworld::SetPreviewCompile(true);
        FreshExportIdsTest<DoorTest>::TearDown();
    }

    // The enabled door of the pair, written once counting and once for real.
    static std::string ExportDoor(CItemBaseDoor* door, CExportCounts* counts = nullptr)
    {
        CItemBaseDoor* enabled = door->IsEnabled() ? door : door->GetPartnerDoor();
        return ExportBothWays(
            [&](CExportCounts& c, CUtlText* out) {
                CKMXOverlayListsScope overlays;
                enabled->ExportInstance(&c, out);
                enabled->GetPartnerDoor()->ExportInstance(&c, out);
            },
            counts);
    }

private:
    static void WarmUpOnce()
    {
        WarmUpExportOnce([] {
            editorworld::ResetChamber(kChamber);
            ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
            CItemExitDoor* exit = AddExitPair();
            exit->UpdateSignagePlacement();
            ExportDoor(exit);
        });
    }
};

// Checked once by hand, then pinned.
TEST_F(DoorExport, EachDoorMatchesItsPinnedText)
{
    struct Case
    {
        const char* fixture;
        const char* type;
        bool coop;
        bool playCompile;
        int entities, overlays;
    };
    const Case cases[] = {
        // Its style, the centre instance and the three remote instances;
        // each instance counts itself and the entities its definition gives.
        {"items/door_entry_play.kmx", "ITEM_ENTRY_DOOR", false, true, 18, 0},
        {"items/door_entry_export.kmx", "ITEM_ENTRY_DOOR", false, false, 18, 0},
        // Its style and the two remote instances.
        {"items/door_coop_entry_export.kmx", "ITEM_ENTRY_DOOR", true, false, 12, 0},
        // Its style, the figure and arrow signs and the centre instance.
        {"items/door_exit_play.kmx", "ITEM_EXIT_DOOR", false, true, 9, 2},
        {"items/door_coop_exit_export.kmx", "ITEM_EXIT_DOOR", true, false, 7, 0},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        g_VoxelTestChamber.ResetExportIDs();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        const bool entrance = std::string(c.type) == "ITEM_ENTRY_DOOR";
        CItemBaseDoor* door = AddPair(c.type, entrance ? kEntryVoxel : kExitVoxel, entrance ? kEntryAngles : kExitAngles);
        ASSERT_NE(door, nullptr) << c.fixture;
        if (c.coop)
            door->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText("1"), true);
        editorworld::SetPreviewCompile(c.playCompile);
        CExportCounts counts{};
        const std::string text = ExportDoor(door, &counts);
        EXPECT_EQ(text, ReadFixtureFile(c.fixture)) << c.fixture;
        EXPECT_EQ(counts.entities, c.entities) << c.fixture;
        EXPECT_EQ(counts.overlays, c.overlays) << c.fixture;
    }
}

TEST_F(DoorExport, ThePlayerStartSwitchFollowsTheCompileOnTheDoorAndItsArrival)
{
    CItemEntranceDoor* entry = AddEntrancePair();
    ASSERT_NE(entry, nullptr);
    for (bool play : {true, false})
    {
        editorworld::SetPreviewCompile(play);
        const std::string text = ExportDoor(entry);
        const std::string line = std::string("\t\"replace01\" \"$no_player_start ") + (play ? "0" : "1") + "\"\n";
        const size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos) << play;
        EXPECT_NE(text.find(line, first + 1), std::string::npos) << "the arrival instance too";
    }
}

TEST_F(DoorExport, TheCentreInstanceFollowsTheWallBehindTheDoor)
{
    CItemEntranceDoor* entry = AddEntrancePair();
    CItemExitDoor* exit = AddExitPair();
    ASSERT_TRUE(entry && exit);
    for (bool quindleable : {true, false})
    {
        for (CEditorItemBase* door : {static_cast<CEditorItemBase*>(entry), static_cast<CEditorItemBase*>(exit)})
            g_VoxelTestChamber.SetQuindleable(door->GetVoxelPosition(), OrientationFromNormal(door->GetUpVector()),
                                              quindleable);
        EXPECT_EQ(entry->GetCenterInstanceIndex(), quindleable ? 1 : 2);
        EXPECT_EQ(exit->GetCenterInstanceIndex(), quindleable ? 1 : 2);
        const std::string file = quindleable ? "door_entry_wall_quindleable.kmx" : "door_entry_wall_plain.kmx";
        EXPECT_NE(ExportDoor(entry).find(file), std::string::npos) << file;
    }
}

}  // namespace
