// The pedestal button over our own item definitions: the timer sound its
// antlines ask for, a delay of 0 held for ever, and the base block it stands
// on in the map.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempedestalbutton.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "tests/support/fixturefile.h"

namespace {

using namespace surfaceitemtest;

const IntVector3D kButtonVoxel(2, 2, 1);

class PedestalButton : public WalledRoomTest
{
protected:
    // An antline to the receiver, recorded as connection mode records it.
    static CEditorItemConnectionAntLine* Wire(CEditorItemBase* sender, CEditorItemBase* receiver)
    {
        // The cast yields null when the connection made is of some other kind. The check records
        // that failure but does not stop the test.
        auto* antline = dynamic_cast<CEditorItemConnectionAntLine*>(Connect(sender, receiver));
        EXPECT_NE(antline, nullptr);
        return antline;
    }

    // Every antline routed to its end, as the frames route them.
    static void RouteAll()
    {
        // The clock must run and the world be built before any search starts. Each search is then
        // checked to have left nothing pending, so an export that follows sees finished routes.
        antlinetest::StartEditorClock();
        antlinetest::BuildWorld();
        for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
        {
            CEditorItemConnection* connection = g_EditorItemFactory.GetConnection(i);
            antlinetest::RunSearch(connection);
            EXPECT_FALSE(connection->NeedsUpdate());
        }
        antlinetest::StopEditorClock();
    }
};

TEST_F(PedestalButton, PlaysItsTimerSoundOnlyWhenAnAntlineEndsInATimer)
{
    struct Case
    {
        const char* what;
        const char* delay;
        int receivers;
        int inputsEach;
        const char* timerSound;
    } const cases[] = {
        {"no outputs", "3", 0, 0, "0"},
        {"a timed output", "3", 1, 1, "1"},
        // Without a delay the second input makes the end a check box.
        {"check boxes", "0", 1, 2, "0"},
        {"no indicator at all", "0", 2, 1, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an emptied world, since RouteAll walks all connections in the
        // factory and older ones would be routed along. The definitions and the room are put back
        // before anything is created.
        editorworld::Clear();
        ReadContentDefinitions();
        BuildWalledRoom();
        auto* button = Create<CItemPedestalButton>("ITEM_BUTTON_PEDESTAL", kButtonVoxel);
        ASSERT_NE(button, nullptr);
        button->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, CUtlText(c.delay), true);
        // Starts from the opposite of the expected value, "0" where "1" is due and the other way
        // round, so a case passes because PrepareForExport wrote the property and not because it
        // was right already.
        button->SetPropertyValue(ITEM_PROPERTY_TIMER_SOUND, CUtlText(c.timerSound[0] == '1' ? "0" : "1"), false);
        for (int r = 0; r < c.receivers; ++r)
        {
            // Receivers stand two voxels apart: r = 0 gives (4, 1, 1) and r = 1 gives (4, 3, 1).
            CEditorItemBase* panel = Create("ITEM_PANEL_FLIP", IntVector3D(4, 1 + 2 * r, 1));
            Wire(button, panel);
            if (c.inputsEach == 2)
                Wire(Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 4, 1)), panel);
        }
        // Routing has to come before PrepareForExport, because the sound depends on what stands at
        // the end of the antlines.
        RouteAll();
        button->PrepareForExport();
        EXPECT_EQ(Property(button, ITEM_PROPERTY_TIMER_SOUND), c.timerSound);
    }
}

TEST_F(PedestalButton, ADelayOf0IsWrittenAsOneThatNeverRunsOut)
{
    auto* button = Create<CItemPedestalButton>("ITEM_BUTTON_PEDESTAL", kButtonVoxel);
    ASSERT_NE(button, nullptr);
    // The swap goes by the text "0" and not by its number: "00" is zero too, yet it is written as
    // it stands. The long delay is too big for a 32-bit integer.
    for (const auto& c : {std::make_pair("0", "$timer_delay 99999999999"), std::make_pair("5", "$timer_delay 5"),
                          std::make_pair("00", "$timer_delay 00")})
    {
        button->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, CUtlText(c.first), true);
        EXPECT_EQ(ValueOf(Export(button), "replace01"), c.second) << c.first;
        EXPECT_EQ(Property(button, ITEM_PROPERTY_TIMER_DELAY), c.first) << "the stored delay stays";
    }
}

TEST_F(PedestalButton, ADefinitionWithoutInstancesWritesNothingNotEvenItsBase)
{
    ReadDefinitionText(g_EditorItemFactory,
                       "ItemData { Item { Type ITEM_BARE_PEDESTAL ItemClass ItemPedestalButton } }");
    auto* button = Create<CItemPedestalButton>("ITEM_BARE_PEDESTAL", kButtonVoxel);
    ASSERT_NE(button, nullptr);
    CExportCounts counts{};
    EXPECT_EQ(Export(button, &counts), "");
    EXPECT_EQ(counts.entities + counts.brushes + counts.brushSides, 0);
}

TEST_F(PedestalButton, ItsBaseLiesBehindItTurnedWithIt)
{
    struct Case
    {
        IntVector3D forward, up;
        // The voxel's centre is (320, 320, 192). The block's centre lies 48 units against forward
        // and 56 against up from there, so facing east gives 320 - 48 = 272 in x and 192 - 56 =
        // 136 in z, 8 above the floor's face at 128.
        IntVector3D centre;
    } const cases[] = {
        {kEast, kUp, {320 - 48, 320, 192 - 56}},
        {kNorth, kUp, {320, 320 - 48, 192 - 56}},
        {kUp, kEast, {320 - 56, 320, 192 - 48}},
    };
    for (const Case& c : cases)
    {
        auto* button = Create<CItemPedestalButton>("ITEM_BUTTON_PEDESTAL", kButtonVoxel, c.forward, c.up);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetBaseBlockCentre(), c.centre);
        CExportCounts counts{};
        const std::string text = Export(button, &counts);
        EXPECT_EQ(CountOf(text, "\"classname\" \"func_detail\""), 1u);
        EXPECT_EQ(counts.brushes, 1);
        g_EditorItemFactory.DeleteItem(button, true);
    }
}

// Checked once by hand, then pinned: a button facing north that drives a
// flip panel, with a delay of 0.
TEST_F(PedestalButton, WritesItsInstanceAndBaseAsPinned)
{
    auto* button = Create<CItemPedestalButton>("ITEM_BUTTON_PEDESTAL", kButtonVoxel, kNorth);
    CEditorItemBase* panel = Create("ITEM_PANEL_FLIP", IntVector3D(4, 1, 1));
    ASSERT_TRUE(button && panel);
    Wire(button, panel);
    // The delay is set before routing, since it has a say in which indicator the antline ends in.
    button->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, CUtlText("0"), true);
    RouteAll();
    button->PrepareForExport();
    EXPECT_EQ(Export(button), ReadFixtureFile("items/pedestal_button_export.kmx"));
}

}  // namespace
