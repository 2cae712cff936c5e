/*
 * Tests the export statistics, the budget totals of the chamber's counting pass and the table of
 * item display names. Setting the definitions and then calling ResetMapExportState gives one
 * record per definition, at the same index. Lookups by index or type name return pointers into
 * these records, while an unknown name gets the shared discarded record. The budget tests run the
 * chamber's Update and read its totals. The statistics are global, so the fixture empties them
 * after each test.
 */
#include "cellwright/export/exportstats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/itemdisplaynames.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/editorworld.h"

namespace {

class ExportStats : public EditorWorldTest
{
protected:
    void TearDown() override
    {
        // The arrays are freed before the base TearDown, which checks the allocations a test
        // leaves behind.
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        g_ExportStats.world = g_ExportStats.connections = CExportCounts{};
        EditorWorldTest::TearDown();
    }
};

// Compares all four fields by name, so a field added to CExportCounts must be added here too, or a
// stale value in it would pass unnoticed.
bool IsZero(const CExportCounts& counts)
{
    return counts.entities == 0 && counts.brushes == 0 && counts.brushSides == 0 && counts.overlays == 0;
}

TEST_F(ExportStats, ResetGivesOneZeroedRecordPerDefinition)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_GOO", "ITEM_POINT_LIGHT"});
    // Seven records for three definitions, one of them filled: the reset has to cut the array to
    // size as well as clear what stays in it.
    g_ExportStats.itemTypes.SetCount(7);
    g_ExportStats.itemTypes[1] = {1, 2, 3, 4};
    g_ExportStats.world = {5, 6, 7, 8};
    g_ExportStats.connections = {9, 10, 11, 12};
    ResetMapExportState(g_ExportStats);
    ASSERT_EQ(g_ExportStats.itemTypes.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsZero(g_ExportStats.itemTypes[i])) << i;
    EXPECT_TRUE(IsZero(g_ExportStats.world));
    EXPECT_TRUE(IsZero(g_ExportStats.connections));
}

TEST_F(ExportStats, RecordsAreFoundByIndexAndByTypeName)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_GOO", "ITEM_POINT_LIGHT"});
    ResetMapExportState(g_ExportStats);
    EXPECT_EQ(g_ExportStats.CountsAt(2), &g_ExportStats.itemTypes[2]);
    // Addresses are compared, not values: after a reset all records are equally zero, and only the
    // address tells which one was found.
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_GOO"), &g_ExportStats.itemTypes[1]);
    // Writes through the returned pointer and reads the array, which shows that callers count
    // straight into the record and need no step to store it back.
    g_ExportStats.CountsForItemType("ITEM_POINT_LIGHT")->entities += 3;
    EXPECT_EQ(g_ExportStats.itemTypes[2].entities, 3);
    EXPECT_EQ(LogCountContaining("Unrecognised item type"), 0u);
}

// The counting pass asks for the same type on every tick: a missing
// definition is reported once, and what is written for it counts nowhere.
TEST_F(ExportStats, AnUnknownTypeGetsAScratchRecordAndOneMessage)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE"});
    for (int tick = 0; tick < 3; ++tick)
    {
        // Resetting on each pass copies what a tick does. The message must still appear only once,
        // so the memory of reported names has to outlast this reset.
        ResetMapExportState(g_ExportStats);
        CExportCounts* counts = g_ExportStats.CountsForItemType("ITEM_GOO");
        ASSERT_NE(counts, nullptr);
        // From the second pass on, this also shows that the 4 entities and 1 brush added in the
        // pass before have gone.
        EXPECT_TRUE(IsZero(*counts));
        EXPECT_NE(counts, &g_ExportStats.itemTypes[0]);
        EXPECT_NE(counts, &g_ExportStats.world);
        EXPECT_NE(counts, &g_ExportStats.connections);
        counts->entities += 4;
        counts->brushes += 1;
    }
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_GOO"), 1u);
    EXPECT_TRUE(IsZero(g_ExportStats.itemTypes[0]));
    EXPECT_TRUE(IsZero(g_ExportStats.world));

    // Other definitions: the name is looked up again.
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_GOO"});
    // The reset has to follow the change of definitions, as it is what sizes the records; ITEM_GOO
    // is now definition 1 and gets record 1.
    ResetMapExportState(g_ExportStats);
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_GOO"), &g_ExportStats.itemTypes[1]);
}

// Definitions read again are another set, even one of the same size in the
// memory of the set before: a name reported unknown is looked up afresh,
// found when the new set has it and reported once more when it has not.
TEST_F(ExportStats, DefinitionsReadAgainLookUpTheNamesReportedBefore)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE"});
    ResetMapExportState(g_ExportStats);
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_GOO"), &g_ExportStats.discarded);

    // Still one definition, so the count alone cannot reveal the change. ITEM_GOO goes from
    // unknown to record 0, and ITEM_CUBE goes the other way.
    editorworld::SetItemDefinitions({"ITEM_GOO"});
    ResetMapExportState(g_ExportStats);
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_GOO"), &g_ExportStats.itemTypes[0]);
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_CUBE"), &g_ExportStats.discarded);

    // The same names as the last time, yet a new read: ITEM_CUBE is reported again, which makes
    // its two messages, while ITEM_GOO keeps the one from the first set.
    editorworld::SetItemDefinitions({"ITEM_GOO"});
    ResetMapExportState(g_ExportStats);
    EXPECT_EQ(g_ExportStats.CountsForItemType("ITEM_CUBE"), &g_ExportStats.discarded);
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_GOO"), 1u);
    EXPECT_EQ(LogCountContaining("Unrecognised item type: ITEM_CUBE"), 2u) << "once for each read";
}

// Each tick runs the counting pass afresh: the totals are those of the
// chamber as it is, whatever the records held before.
TEST_F(ExportStats, BudgetTotalsAreTheCountsOfTheChamberAsItIs)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_GOO"});
    ResetMapExportState(g_ExportStats);
    *g_ExportStats.CountsAt(0) = {1, 2, 3, 4};
    // Large leftovers in two kinds of record: if the pass added to them, the brush total would
    // come out above 2000 instead of 10.
    g_ExportStats.connections = {1000, 2000, 3000, 4000};
    editorworld::ResetChamber(IntVector3D(2, 1, 1));
    g_VoxelTestChamber.Update();
    // The shell of two open voxels: ten walls, each a brush of six sides.
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetEntities(), 0);
    // Two voxels have 2 x 6 = 12 faces, less the 2 that meet between them, which leaves 10 walls
    // and 10 x 6 = 60 sides.
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetBrushes(), 10);
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetBrushSides(), 60);
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetOverlays(), 0);
    EXPECT_TRUE(IsZero(g_ExportStats.itemTypes[0]));

    // Filling one voxel leaves a single open one. The face between the two now needs a wall, so
    // its 5 outer walls become 6.
    editorworld::SetSolid(IntVector3D(1, 0, 0), true);
    g_VoxelTestChamber.Update();
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetBrushes(), 6);
}

TEST_F(ExportStats, BudgetTotalsCountTheShellOfTheOpenVoxels)
{
    // The world record starts at 200 brushes, so a pass that did not clear it would report at
    // least that many instead of the 6 walls of one voxel.
    g_ExportStats.world = {100, 200, 300, 400};
    editorworld::ResetChamber(IntVector3D(1, 1, 1));
    g_VoxelTestChamber.Update();
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetEntities(), 0);
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetBrushes(), 6);
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetBrushSides(), 36);
    EXPECT_EQ(g_VoxelTestChamber.GetBudgetOverlays(), 0);
}

// ---- Display names ------------------------------------------------------------------------

TEST(ItemTypeDisplayNames, HoldEveryRowInOrder)
{
    const ItemTypeDisplayName_t& first = g_ItemTypeDisplayNames[0];
    EXPECT_STREQ(first.itemType, "ITEM_BUTTON_PEDESTAL");
    EXPECT_STREQ(first.displayName, "Pedestal Button");
    // An index of -1 goes with an empty value: the row is tied to no property and stands for the
    // item type alone.
    EXPECT_EQ(first.propertyIndex, -1);
    EXPECT_STREQ(first.propertyValue, "");

    const ItemTypeDisplayName_t& last = g_ItemTypeDisplayNames[kItemTypeDisplayNameCount - 1];
    EXPECT_STREQ(last.itemType, "ITEM_DROPPER_CUBE");
    EXPECT_EQ(last.propertyIndex, ITEM_PROPERTY_CUBE_TYPE);
    EXPECT_STREQ(last.propertyValue, "4");

    // Counts the rows by display name, so that names used twice can be told from names used once.
    std::map<std::string, int> rowsPerName;
    for (const ItemTypeDisplayName_t& row : g_ItemTypeDisplayNames)
    {
        EXPECT_GT(row.displayName.CharCount(), 0);
        // A row names a property exactly when it asks for a value.
        EXPECT_EQ(row.propertyIndex == -1, row.propertyValue.CharCount() == 0) << row.displayName.Text();
        ++rowsPerName[row.displayName.Text()];
    }
    EXPECT_EQ(rowsPerName["Laser Emitter"], 2);
    EXPECT_EQ(rowsPerName["Laser Catcher"], 2);
    EXPECT_EQ(rowsPerName["Laser Relay"], 2);
    // The three laser names take two rows each, so there are 3 fewer names than rows. This holds
    // only while the other names are unique; a new row that repeats a name changes the 3.
    EXPECT_EQ(rowsPerName.size(), size_t(kItemTypeDisplayNameCount - 3));
}

TEST(ItemTypeDisplayNames, DroppersAreNamedAfterTheirCubes)
{
    // Rows 4..8 are the cube types 0..4, rows 34..38 their droppers.
    for (int cubeType = 0; cubeType < 5; ++cubeType)
    {
        // Rows are reached by fixed position, so a row inserted before either block shifts it and
        // the two starting numbers must move with it.
        const ItemTypeDisplayName_t& cube = g_ItemTypeDisplayNames[4 + cubeType];
        const ItemTypeDisplayName_t& dropper = g_ItemTypeDisplayNames[34 + cubeType];
        EXPECT_STREQ(cube.itemType, "ITEM_CUBE");
        EXPECT_STREQ(dropper.itemType, "ITEM_DROPPER_CUBE");
        EXPECT_EQ(std::string(dropper.displayName.Text()), std::string(cube.displayName.Text()) + " Dropper");
        EXPECT_EQ(cube.propertyIndex, dropper.propertyIndex);
        // The table keeps property values as text, so cube type 3 is matched as "3".
        EXPECT_STREQ(cube.propertyValue, std::to_string(cubeType).c_str());
        EXPECT_STREQ(dropper.propertyValue, std::to_string(cubeType).c_str());
    }
}

}  // namespace
