// What a catapult and its target write into the map: the catapult's
// instance, its landing marker or assist trigger, its launch trigger, and the
// target's instance.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itemcatapulttarget.h"
#include "cellwright/itemclasses/tests/catapulttestutil.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

using namespace catapulttest;

// One pair as a chamber file would give it: placed, linked, with its
// alignment and arc height, and the speed that goes with them.
struct PairSpec
{
    IntVector3D voxel, forward, up;
    IntVector3D targetVoxel, targetUp;
    const char* vertical;
    float height;
};

class CatapultExport : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the allocation count starts.
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        StartChamber();
    }
    void TearDown() override
    {
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    // 8 x 8 voxels, 6 high: floor faces at z 0, ceiling faces at z 6; the
    // project's definitions.
    static void StartChamber()
    {
        editorworld::ResetChamber(IntVector3D(8, 8, 6));
        ReadProjectDefinitions(Factory());
    }

    // The pair alone in a chamber started afresh, export ids from the start.
    static CItemCatapult* AddPairToFreshChamber(const PairSpec& spec)
    {
        editorworld::Clear();
        StartChamber();
        return AddPair(spec);
    }

    static CItemCatapult* AddPair(const PairSpec& spec)
    {
        auto* catapult = dynamic_cast<CItemCatapult*>(
            Factory().CreateItemByType(CUtlText("ITEM_CATAPULT"), spec.voxel, AnglesFor(spec.forward, spec.up)));
        auto* target = dynamic_cast<CItemCatapultTarget*>(Factory().CreateItemByType(
            CUtlText("ITEM_CATAPULT_TARGET"), spec.targetVoxel, AnglesFor(ForwardOn(spec.targetUp), spec.targetUp)));
        EXPECT_TRUE(catapult && target);
        if (!catapult || !target)
            return nullptr;
        Factory().CreateConnection(catapult, target, CONNECTION_CATAPULT_TARGET, true, false);
        catapult->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(spec.vertical), false);
        target->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(spec.vertical), false);
        catapult->UpdateLaunchSpeed(&spec.height);
        return catapult;
    }

    // The pair's text, written once counting and once for real.
    static std::string ExportPair(CItemCatapult* catapult, CExportCounts* counts = nullptr)
    {
        return ExportBothWays(
            [&](CExportCounts& c, CUtlText* out) {
                catapult->ExportInstance(&c, out);
                catapult->GetTarget()->ExportInstance(&c, out);
            },
            counts);
    }
};

// Checked once by hand, then pinned: each kind of launch with its target.
TEST_F(CatapultExport, EachKindOfLaunchMatchesItsPinnedText)
{
    struct Case
    {
        const char* fixture;
        PairSpec pair;
        int triggersAndMarkers;
        bool targetInstance;
    };
    const Case cases[] = {
        // Straight up from the floor, high enough for the assist trigger; the
        // target on the ceiling lies above the top of the launch and writes
        // nothing.
        {"items/catapult_floor_vertical.kmx", {{2, 2, 0}, kEast, kFloor, {2, 2, 5}, kCeiling, "1", 3.0f}, 2, false},
        // Straight up, too low for the assist: a marker at the top instead.
        {"items/catapult_floor_vertical_low.kmx", {{2, 2, 0}, kNorth, kFloor, {2, 2, 5}, kCeiling, "1", 0.25f}, 2, false},
        // Down from the ceiling onto the floor below, through the assist; the
        // arc reaches two voxels beyond the floor's six.
        {"items/catapult_ceiling.kmx", {{3, 3, 5}, kEast, kCeiling, {3, 3, 0}, kFloor, "1", 8.0f}, 3, true},
        // An arc across the floor to a wall.
        {"items/catapult_angled.kmx", {{1, 2, 0}, kEast, kFloor, {7, 2, 2}, IntVector3D(-1, 0, 0), "0", 2.0f}, 2, true},
    };
    for (const Case& c : cases)
    {
        CItemCatapult* catapult = AddPairToFreshChamber(c.pair);
        ASSERT_NE(catapult, nullptr) << c.fixture;
        CExportCounts counts{};
        const std::string text = ExportPair(catapult, &counts);
        EXPECT_EQ(text, ReadFixtureFile(c.fixture)) << c.fixture;
        // Each instance counts itself and the 4 entities its definition gives
        // it; every trigger has one six-sided brush.
        const int triggers = int(CountOf(text, "\"trigger_catapult\""));
        EXPECT_EQ(counts.entities, 5 + c.triggersAndMarkers + (c.targetInstance ? 5 : 0)) << c.fixture;
        EXPECT_EQ(counts.brushes, triggers) << c.fixture;
        EXPECT_EQ(counts.brushSides, 6 * triggers) << c.fixture;
    }
}

TEST_F(CatapultExport, TheLaunchAimsAtTheAssistOrTheMarker)
{
    struct Case
    {
        const char* name;
        PairSpec pair;
        bool assist;
    };
    const Case cases[] = {
        {"straight up at 0.4375 voxel", {{2, 2, 0}, kEast, kFloor, {2, 2, 5}, kCeiling, "1", 0.4375f}, true},
        {"straight up just below", {{2, 2, 0}, kEast, kFloor, {2, 2, 5}, kCeiling, "1", 0.43f}, false},
        {"from the ceiling", {{3, 3, 5}, kEast, kCeiling, {3, 3, 0}, kFloor, "1", 3.0f}, true},
        {"across the floor", {{1, 1, 0}, kEast, kFloor, {5, 5, 0}, kFloor, "0", 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        CItemCatapult* catapult = AddPairToFreshChamber(c.pair);
        ASSERT_NE(catapult, nullptr) << c.name;
        CUtlText out;
        CExportCounts counts{};
        catapult->ExportInstance(&counts, &out);
        const std::string text = out.Text();
        const std::string name = "catapult" + std::to_string(catapult->GetID());
        const std::string trigger = text.substr(text.find("\"" + name + "-trigger\""));
        EXPECT_EQ(ValueOf(trigger, "launchTarget"), name + (c.assist ? "-helperTrigger" : "-target")) << c.name;
        EXPECT_EQ(ValueOf(trigger, "AirCtrlSupressionTime"), c.assist ? "(missing)" : "0") << c.name;
        EXPECT_EQ(text.find("animate_straightup_relay") != std::string::npos, c.assist) << c.name;
        EXPECT_EQ(text.find("animate_angled_relay") != std::string::npos, !c.assist) << c.name;
    }
}

// The instance's "catapult_speed" is the physics speed its triggers launch
// with. A ceiling catapult once wrote 0: the drop to the floor was taken off
// its arc height twice.
TEST_F(CatapultExport, TheInstanceCarriesTheSpeedOfItsTriggers)
{
    struct Case
    {
        const char* name;
        PairSpec pair;
        const char* speed;
    };
    const Case cases[] = {
        {"from the ceiling, 2 voxels past the floor", {{3, 3, 5}, kEast, kCeiling, {3, 3, 0}, kFloor, "1", 8.0f},
         "554.256"},
        {"from the ceiling, as low as it goes", {{3, 3, 5}, kEast, kCeiling, {3, 3, 0}, kFloor, "1", 1.0f}, "0"},
        {"from the ceiling, 5 voxels past the floor", {{3, 3, 5}, kEast, kCeiling, {3, 3, 0}, kFloor, "1", 11.0f},
         "876.356"},
        {"straight up from the floor", {{2, 2, 0}, kEast, kFloor, {2, 2, 5}, kCeiling, "1", 3.0f}, "678.822"},
        {"across the floor", {{1, 1, 0}, kEast, kFloor, {5, 5, 0}, kFloor, "0", 1.0f}, nullptr},
    };
    for (const Case& c : cases)
    {
        CItemCatapult* catapult = AddPairToFreshChamber(c.pair);
        ASSERT_NE(catapult, nullptr) << c.name;
        // A move of the target recomputes the speed from the kept height.
        for (const bool moved : {false, true})
        {
            if (moved)
                catapult->UpdateLaunchSpeed(nullptr);
            CUtlText out;
            CExportCounts counts{};
            catapult->Export(&counts, &out);
            const std::string text = out.Text();
            const std::string physics = ValueOf(text.substr(text.find("\"trigger_catapult\"")), "physicsSpeed");
            EXPECT_EQ(ValueOf(text, "replace03"), "$catapult_speed " + physics) << c.name;
            if (c.speed)
            {
                EXPECT_EQ(physics, c.speed) << c.name;
            }
        }
    }
}

// A catapult placed from the palette has no target until its first drop; the
// budget counts it every tick all the same.
TEST_F(CatapultExport, ACatapultWithoutATargetWritesNothing)
{
    CEditorItemBase* catapult =
        Factory().CreateItemByType(CUtlText("ITEM_CATAPULT"), IntVector3D(2, 2, 0), AnglesFor(kEast, kFloor));
    ASSERT_NE(catapult, nullptr);
    CExportCounts counts{};
    EXPECT_EQ(ExportBothWays([&](CExportCounts& c, CUtlText* out) { catapult->ExportInstance(&c, out); }, &counts), "");
    EXPECT_EQ(counts.entities, 0);
}

// A launch with no flight (a straight-up launch with no arc) writes its speed
// as 0 and the marker where it stands.
TEST_F(CatapultExport, AZeroSpeedIsWrittenAsZero)
{
    CItemCatapult* catapult = AddPair({{2, 2, 0}, kEast, kFloor, {5, 2, 0}, kFloor, "1", 0.0f});
    ASSERT_NE(catapult, nullptr);
    CUtlText out;
    CExportCounts counts{};
    catapult->ExportInstance(&counts, &out);
    const std::string text = out.Text();
    EXPECT_EQ(ValueOf(text, "replace03"), "$catapult_speed 0");
    EXPECT_EQ(ValueOf(text, "physicsSpeed"), "0");
    EXPECT_EQ(ValueOf(text, "playerSpeed"), "0");
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

}  // namespace
