// The floor button's map instance: chosen by its type and by the floor under it.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itembuttonfloor.h"
#include "cellwright/itemclasses/tests/barriertestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

// Checks which map instance a floor button exports as. The choice rests on two inputs, the
// button's type property and whether the floor face of its voxel accepts quindle shots, and the
// tests change both between exports of a single button. AddButton places a button through the item
// factory, and ExportText returns its exported text, from which the "file" value is read. The last
// test compares the whole text and the counts of three buttons instead.
const IntVector3D kFloorUp(0, 0, 1);
const int kFloorFace = OrientationFromNormal(kFloorUp);

// The barrier tests' chamber with our content, no floor accepting quindle shots.
class FloorButton : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        // Both calls come before the base SetUp so that what they build on first use is not
        // counted among the test's allocations.
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        barriertest::BuildWorld();
    }
    void TearDown() override
    {
        // Exporting fills these global lists, so they are emptied before the base TearDown runs
        // and nothing carries over into the next test.
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    static CItemButtonFloor* AddButton(const IntVector3D& voxel, const char* type)
    {
        IntVector3D angles;
        IntAxesToAngles(IntVector3D(1, 0, 0), kFloorUp, angles);
        auto* button = dynamic_cast<CItemButtonFloor*>(
            g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), voxel, angles));
        // An ASSERT macro needs a function returning void, so a failed cast is only recorded here
        // and the null goes back to the caller.
        EXPECT_NE(button, nullptr) << "the definition's class builds a floor button";
        if (button)
            button->SetPropertyValue(ITEM_PROPERTY_BUTTON_TYPE, CUtlText(type), false);
        return button;
    }

    static std::string ExportText(CItemButtonFloor* button)
    {
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { button->ExportInstance(&c, out); });
    }
};

TEST_F(FloorButton, TypeAndFloorPickTheInstance)
{
    struct Case
    {
        const char* type;
        bool quindleable;
        const char* file;
    };
    // The last rows are types that are negative, not a number or too large. 4294967297 is 2^32 +
    // 1, which would wrap to 1 in 32 bits and pick the cube button; the weighted instance shows
    // that it does not.
    const Case cases[] = {
        {"0", true, "instances/cellwright/button_weighted.kmx"},
        {"0", false, "instances/cellwright/button_weighted_black.kmx"},
        {"1", true, "instances/cellwright/button_cube.kmx"},
        {"1", false, "instances/cellwright/button_cube_black.kmx"},
        {"2", true, "instances/cellwright/button_sphere.kmx"},
        {"2", false, "instances/cellwright/button_sphere_black.kmx"},
        // Types outside the table export as weighted buttons.
        {"3", true, "instances/cellwright/button_weighted.kmx"},
        {"-1", false, "instances/cellwright/button_weighted_black.kmx"},
        {"sphere", true, "instances/cellwright/button_weighted.kmx"},
        {"4294967297", false, "instances/cellwright/button_weighted_black.kmx"},
    };
    const IntVector3D voxel(1, 1, 1);
    CItemButtonFloor* button = AddButton(voxel, "0");
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases)
    {
        // The same button serves every row, so the export has to read the type and the floor
        // afresh each time; a choice kept from the row before would fail here.
        button->SetPropertyValue(ITEM_PROPERTY_BUTTON_TYPE, CUtlText(c.type), false);
        g_VoxelTestChamber.SetQuindleable(voxel, kFloorFace, c.quindleable);
        EXPECT_EQ(button->IsOnQuindleableSurface(), c.quindleable);
        EXPECT_EQ(ValueOf(ExportText(button), "file"), c.file) << c.type << " " << c.quindleable;
    }
}

TEST_F(FloorButton, FlippingTheFloorUnderItChangesTheNextExport)
{
    const IntVector3D voxel(2, 1, 1);
    CItemButtonFloor* button = AddButton(voxel, "2");
    ASSERT_NE(button, nullptr);
    // No quindleable flag has been set yet, so the world's own floor gives the black instance.
    EXPECT_EQ(ValueOf(ExportText(button), "file"), "instances/cellwright/button_sphere_black.kmx");
    g_VoxelTestChamber.SetQuindleable(voxel, kFloorFace, true);
    EXPECT_EQ(ValueOf(ExportText(button), "file"), "instances/cellwright/button_sphere.kmx");
    // Another face of the voxel is not the floor the button stands on.
    g_VoxelTestChamber.SetQuindleable(voxel, kFloorFace, false);
    // With the floor face cleared again, only the face towards +x accepts shots, and the black
    // instance must stay.
    g_VoxelTestChamber.SetQuindleable(voxel, OrientationFromNormal(IntVector3D(1, 0, 0)), true);
    EXPECT_EQ(ValueOf(ExportText(button), "file"), "instances/cellwright/button_sphere_black.kmx");
}

// Checked once by hand, then pinned: a weighted button on a black floor, a
// cube button on a white one and a sphere button on a black one, each one
// func_instance with its origin, angles, type variable and editor footer.
TEST_F(FloorButton, ThreeButtonsMatchTheirPinnedText)
{
    // Only the middle button's floor is switched, which makes the cube button the one white
    // instance of the three.
    g_VoxelTestChamber.SetQuindleable(IntVector3D(1, 2, 1), kFloorFace, true);
    CItemButtonFloor* buttons[] = {AddButton(IntVector3D(0, 2, 1), "0"), AddButton(IntVector3D(1, 2, 1), "1"),
                                   AddButton(IntVector3D(2, 2, 1), "2")};
    CExportCounts counts{};
    const std::string text = ExportBothWays(
        [&](CExportCounts& c, CUtlText* out) {
            // The order of the array is the order of the instances in the pinned text.
            for (CItemButtonFloor* button : buttons)
                button->ExportInstance(&c, out);
        },
        &counts);
    EXPECT_EQ(text, ReadFixtureFile("items/floor_buttons_export.kmx"));
    // Each button counts its func_instance and four entities more, 15 for the three.
    EXPECT_EQ(counts.entities, 3 * (1 + 4));
    EXPECT_EQ(counts.brushes, 0);
}

}  // namespace
