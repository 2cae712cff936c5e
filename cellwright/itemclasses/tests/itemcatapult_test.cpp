// The catapult's launch: speeds, arc heights, the apex of the flight and the
// undoable arc height.
#include "cellwright/itemclasses/itemcatapult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/editorworld.h"

namespace {

// Checks the launch arithmetic of a catapult linked to a target. The fixture places the pair in an
// emptied chamber; a test then asks for a speed directly, or has UpdateLaunchSpeed clamp an arc
// height and store it with the matching speed. GetTrajectoryApex works from the stored speed, and
// ArcHeightForPoint goes the other way, from a point to an arc height. Positions and arc heights
// are in voxels, speeds in units of which a voxel has 128, under a gravity of 600.
const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);

// A catapult and a plain target item linked as the pair is, each standing on
// the face given by its up vector.
class CatapultLaunch : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // Registered before the allocation count starts: the registry keeps it.
        g_EditorItemFactory.RegisterItemClass("launchcatapult", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
        EditorWorldTest::SetUp();
        editorworld::ResetChamber(IntVector3D(12, 12, 8));
    }

    // The speed starts at 500, a value the tests can recognise as untouched. The static_cast
    // relies on SetUp having registered the class name given here.
    CItemCatapult* AddCatapult(const IntVector3D& voxel, const IntVector3D& up, const char* vertical = "0")
    {
        editorworld::ItemSpec spec;
        spec.itemClass = "launchcatapult";
        spec.type = "ITEM_CATAPULT";
        spec.voxel = voxel;
        spec.up = up;
        spec.properties = {{ITEM_PROPERTY_CATAPULT_SPEED, "500"}, {ITEM_PROPERTY_VERTICAL_ALIGNMENT, vertical}};
        return static_cast<CItemCatapult*>(editorworld::AddItem(spec));
    }

    // The target is an ordinary item without a class of its own; the connection is what makes it
    // the catapult's target, so until this runs the catapult has none.
    CEditorItemBase* AddTarget(CItemCatapult* catapult, const IntVector3D& voxel, const IntVector3D& up)
    {
        editorworld::ItemSpec spec;
        spec.type = "ITEM_CATAPULT_TARGET";
        spec.voxel = voxel;
        spec.up = up;
        CEditorItemBase* target = editorworld::AddItem(spec);
        editorworld::Connect(catapult, target, CONNECTION_CATAPULT_TARGET);
        return target;
    }

    static std::string Speed(const CItemCatapult* catapult)
    {
        return catapult->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text();
    }

    static CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
};

TEST_F(CatapultLaunch, SpeedsFollowTheAlignmentAndTheTargetsHeight)
{
    struct Case
    {
        const char* name;
        const char* vertical;
        IntVector3D catapultVoxel, catapultUp, targetVoxel, targetUp;
        float height;
        float physics, player;
    };
    // Face centres: a floor item at (x, y, z) stands on (x + .5, y + .5, z).
    const float level = 128.0f * std::sqrt(5.0f * 5.0f) / (2.0f * std::sqrt(2.0f * 384.0f / 600.0f));
    // An arc of 0.25 towards a level target is raised to half a voxel, 64 units. Rise and fall
    // then take sqrt(2 * 64 / 600) = sqrt(0.21333) each, and 640 units in that time give about
    // 692.8.
    const float lowLevel = 128.0f * 5.0f / (2.0f * std::sqrt(0.21333334f));
    // Three voxels up, arc 1: the flight rises only to the target, so it
    // never falls; the player lands a quarter voxel lower and falls that.
    const float riseTime = std::sqrt(2.0f * 384.0f / 600.0f);
    // The target is 4 voxels away and 3 up, so the straight distance is 5 voxels or 640 units.
    // Divided by the rise time of about 1.131 this gives about 565.7.
    const float upward = 128.0f * std::sqrt(4.0f * 4.0f + 3.0f * 3.0f) / riseTime;
    const float upwardRisePlayer = 128.0f * 2.75f;
    // The added zero is the time of the fall: the rise of 2.75 voxels, 352 units, is the whole
    // flight.
    const float upwardPlayer = 128.0f * std::sqrt(4.0f * 4.0f + 2.75f * 2.75f) /
                               (std::sqrt(2.0f * upwardRisePlayer / 600.0f) + 0.0f);
    // A parabolic speed is the straight distance between the faces divided by the time to rise to
    // the arc and fall to the landing. For the player the landing lies 0.25 voxel lower, which
    // adds 0.0625 to the squared distance and 32 units to the fall. The vertical launch uses the
    // arc alone: 384 units give about 678.8 for physics objects and 480 for the player, and a
    // negative arc gives 0.
    const Case cases[] = {
        {"floor, vertical, arc 3", "1", {2, 2, 0}, kFloor, {2, 2, 7}, kCeiling, 3.0f,
         600.0f * std::sqrt(384.0f / 300.0f), 600.0f * std::sqrt(384.0f / 600.0f)},
        {"floor, vertical, negative arc", "1", {2, 2, 0}, kFloor, {2, 2, 7}, kCeiling, -1.0f, 0.0f, 0.0f},
        {"level, arc 3", "0", {2, 2, 0}, kFloor, {7, 2, 0}, kFloor, 3.0f, level,
         128.0f * std::sqrt(25.0f + 0.0625f) /
             (std::sqrt(2.0f * 384.0f / 600.0f) + std::sqrt(2.0f * (384.0f + 32.0f) / 600.0f))},
        {"level, arc below half a voxel", "0", {2, 2, 0}, kFloor, {7, 2, 0}, kFloor, 0.25f, lowLevel,
         // The player's landing lies lower: no longer level, the arc is the given one.
         128.0f * std::sqrt(25.0f + 0.0625f) / (std::sqrt(64.0f / 600.0f) + std::sqrt(128.0f / 600.0f))},
        {"target above the arc", "0", {2, 2, 0}, kFloor, {6, 2, 3}, kFloor, 1.0f, upward, upwardPlayer},
    };
    for (const Case& c : cases)
    {
        // Each row starts from an empty chamber, so no catapult or target of the row before is
        // left in it.
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(12, 12, 8));
        CItemCatapult* catapult = AddCatapult(c.catapultVoxel, c.catapultUp, c.vertical);
        // This has to come before AddTarget, while the catapult is still unlinked.
        EXPECT_EQ(catapult->ComputeLaunchSpeed(c.height, false), 0.0f) << c.name << ": no target yet";
        AddTarget(catapult, c.targetVoxel, c.targetUp);
        EXPECT_FLOAT_EQ(catapult->ComputeLaunchSpeed(c.height, false), c.physics) << c.name;
        EXPECT_FLOAT_EQ(catapult->ComputeLaunchSpeed(c.height, true), c.player) << c.name;
    }
}

TEST_F(CatapultLaunch, UpdatingTheSpeedClampsTheArcHeightAndStoresTheSpeed)
{
    struct Case
    {
        const char* name;
        const char* vertical;
        IntVector3D catapultVoxel, catapultUp, targetVoxel, targetUp;
        float asked, kept;
    };
    // The lowest arc allowed depends on the target: half a voxel when it is level, its rise when
    // it is higher, and 0 when it is lower. In the ceiling rows the catapult's face is at z = 8
    // and the target's at 0, so an arc of 3 grows to 8 while 9.5 is kept.
    const Case cases[] = {
        {"level target raises the arc to half a voxel", "0", {2, 2, 0}, kFloor, {7, 2, 0}, kFloor, 0.2f, 0.5f},
        {"level target keeps a higher arc", "0", {2, 2, 0}, kFloor, {7, 2, 0}, kFloor, 2.0f, 2.0f},
        {"higher target sets the arc to its rise", "0", {2, 2, 0}, kFloor, {6, 2, 3}, kFloor, 1.0f, 3.0f},
        {"lower target allows no negative arc", "0", {2, 2, 3}, kFloor, {6, 2, 0}, kFloor, -2.0f, 0.0f},
        {"vertical on a floor allows no negative arc", "1", {2, 2, 0}, kFloor, {2, 2, 7}, kCeiling, -1.0f, 0.0f},
        {"vertical on a ceiling reaches at least the floor", "1", {2, 2, 7}, kCeiling, {2, 2, 0}, kFloor, 3.0f,
         8.0f},
        {"vertical on a ceiling beyond the floor", "1", {2, 2, 7}, kCeiling, {2, 2, 0}, kFloor, 9.5f, 9.5f},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(12, 12, 8));
        CItemCatapult* catapult = AddCatapult(c.catapultVoxel, c.catapultUp, c.vertical);
        AddTarget(catapult, c.targetVoxel, c.targetUp);
        catapult->UpdateLaunchSpeed(&c.asked);
        EXPECT_FLOAT_EQ(catapult->GetArcHeight(), c.kept) << c.name;
        // The speed of the kept height, as the launch triggers write it.
        CUtlText expected;
        // The property holds text, so the expected speed goes through the same "%g" format, with
        // its six significant digits, before the two are compared.
        expected.AssignFormatted("%g", catapult->ComputeLaunchSpeed(c.kept, false));
        EXPECT_EQ(Speed(catapult), expected.Text()) << c.name;
    }
}

TEST_F(CatapultLaunch, WithoutATargetOrOnTheTargetsFaceNothingChanges)
{
    CItemCatapult* catapult = AddCatapult(IntVector3D(2, 2, 0), kFloor);
    const float height = 5.0f;
    catapult->UpdateLaunchSpeed(&height);
    EXPECT_EQ(catapult->GetArcHeight(), kDefaultCatapultArcHeight);
    EXPECT_EQ(Speed(catapult), "500");
    EXPECT_EQ(catapult->ArcHeightForPoint(QVector3D(9, 9, 9)), 0.0f);
    EXPECT_TRUE(coretest::NearlyEqual(catapult->GetTrajectoryApex(), QVector3D(2.5f, 2.5f, 0.0f)));

    // This target shares the catapult's own face, so there is no distance to cover, and the update
    // must leave both height and speed alone.
    AddTarget(catapult, IntVector3D(2, 2, 0), kFloor);
    catapult->UpdateLaunchSpeed(&height);
    EXPECT_EQ(catapult->GetArcHeight(), kDefaultCatapultArcHeight);
    EXPECT_EQ(Speed(catapult), "500");
    EXPECT_TRUE(coretest::NearlyEqual(catapult->GetTrajectoryApex(), QVector3D(2.5f, 2.5f, 0.0f)));
}

// A vertical launch at a level target gets no rise: its speed is written as
// "0", and a speed of 0 or a foreign text in the property leaves the apex on
// the catapult's face rather than at infinity.
TEST_F(CatapultLaunch, AZeroOrUnreadableSpeedPutsTheApexOnTheFace)
{
    CItemCatapult* catapult = AddCatapult(IntVector3D(2, 2, 0), kFloor, "1");
    AddTarget(catapult, IntVector3D(6, 2, 0), kFloor);
    // Both faces are at z = 0, so nothing lifts an arc of 0 and the stored speed is 0.
    const float none = 0.0f;
    catapult->UpdateLaunchSpeed(&none);
    EXPECT_EQ(Speed(catapult), "0");
    const QVector3D face(2.5f, 2.5f, 0.0f);
    for (const char* speed : {"0", "-40", "fast", "nan", "inf"})
    {
        // The text is written straight into the property, past UpdateLaunchSpeed, so the apex has
        // to cope with a negative, unreadable or non-finite speed by itself.
        catapult->SetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED, CUtlText(speed), false);
        const QVector3D apex = catapult->GetTrajectoryApex();
        EXPECT_TRUE(coretest::NearlyEqual(apex, face)) << speed;
    }
}

TEST_F(CatapultLaunch, TheApexOfAFlightGivesBackItsArcHeight)
{
    struct Case
    {
        const char* name;
        IntVector3D catapultVoxel, catapultUp, targetVoxel, targetUp;
        float height;
    };
    // The rows vary the height of the target, the direction across the floor and the face at
    // either end. The last one asks for less than the target's rise, so its arc is raised from 1
    // to 3.
    const Case cases[] = {
        {"level", {2, 2, 0}, kFloor, {7, 2, 0}, kFloor, 3.0f},
        {"diagonal, lower target", {1, 1, 4}, kFloor, {5, 4, 0}, kFloor, 1.5f},
        {"onto a wall", {1, 1, 0}, kFloor, {9, 1, 2}, IntVector3D(-1, 0, 0), 4.0f},
        {"from a wall", {0, 3, 2}, IntVector3D(1, 0, 0), {6, 3, 0}, kFloor, 2.0f},
        {"up to a higher floor, above the arc", {2, 2, 0}, kFloor, {6, 2, 3}, kFloor, 1.0f},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(12, 12, 8));
        CItemCatapult* catapult = AddCatapult(c.catapultVoxel, c.catapultUp);
        AddTarget(catapult, c.targetVoxel, c.targetUp);
        catapult->UpdateLaunchSpeed(&c.height);
        const QVector3D apex = catapult->GetTrajectoryApex();
        ASSERT_TRUE(std::isfinite(apex.x) && std::isfinite(apex.y) && std::isfinite(apex.z)) << c.name;
        // The comparison is with the kept arc, not the one asked for, as the update may have
        // raised it. The tolerance leaves room for the digits lost when the speed is stored as
        // text.
        EXPECT_NEAR(catapult->ArcHeightForPoint(apex), catapult->GetArcHeight(), 1e-3f) << c.name;
    }
}

TEST_F(CatapultLaunch, AStraightUpLaunchTopsOutAboveTheFaceByTheArc)
{
    CItemCatapult* catapult = AddCatapult(IntVector3D(3, 3, 0), kFloor, "1");
    AddTarget(catapult, IntVector3D(3, 3, 7), kCeiling);
    const float height = 2.5f;
    catapult->UpdateLaunchSpeed(&height);
    // The face is at z = 0, so the apex height equals the arc. The ceiling at 8 does not raise it,
    // as a vertical launch from a floor need not reach its target.
    EXPECT_TRUE(coretest::NearlyEqual(catapult->GetTrajectoryApex(), QVector3D(3.5f, 3.5f, 2.5f)));
    // Dragged straight up or down, the handle sets the arc by its height.
    EXPECT_FLOAT_EQ(catapult->ArcHeightForPoint(QVector3D(3.5f, 3.5f, 4.25f)), 4.25f);
}

TEST_F(CatapultLaunch, AHandleStraightAboveAParabolicCatapultKeepsTheArc)
{
    CItemCatapult* catapult = AddCatapult(IntVector3D(3, 3, 0), kFloor);
    AddTarget(catapult, IntVector3D(3, 3, 5), kFloor);
    // The target is directly overhead and the handle on the same vertical line, so there is no
    // horizontal distance to fit a parabola to. No update has run, so the arc kept is the default.
    EXPECT_EQ(catapult->ArcHeightForPoint(QVector3D(3.5f, 3.5f, 7.0f)), kDefaultCatapultArcHeight);
    // Dragged onto the straight line to the target, the parabola has no top.
    CItemCatapult* level = AddCatapult(IntVector3D(1, 6, 0), kFloor);
    AddTarget(level, IntVector3D(7, 6, 2), kFloor);
    // The faces are at (1.5, 6.5, 0) and (7.5, 6.5, 2), and the handle is exactly halfway between
    // them.
    EXPECT_EQ(level->ArcHeightForPoint(QVector3D(4.5f, 6.5f, 1.0f)), kDefaultCatapultArcHeight);
}

TEST_F(CatapultLaunch, TheHeightActionChangesBeyondToleranceAndUndoes)
{
    CItemCatapult* catapult = AddCatapult(IntVector3D(2, 2, 0), kFloor);
    AddTarget(catapult, IntVector3D(7, 2, 0), kFloor);
    // A change of 0.01 is within the tolerance and counts as no change.
    EXPECT_FALSE(CAdjustCatapultHeight(catapult, 2.0f, 2.01f).HasEffect());
    Manager().RecordAction(new CAdjustCatapultHeight(catapult, 2.0f, 3.5f));
    Manager().EndBatch(true);
    EXPECT_FLOAT_EQ(editorworld::CatapultHeight(catapult), 3.5f);
    const std::string raised = Speed(catapult);
    Manager().Undo();
    // Undo returns to the first height given to the action, although the test never set the
    // catapult to it.
    EXPECT_FLOAT_EQ(editorworld::CatapultHeight(catapult), 2.0f);
    // The speed has to follow the height back. The target is level and 640 units away, so an arc
    // of 3.5 needs about 261.9 and an arc of 2 about 346.4.
    EXPECT_NE(Speed(catapult), raised);
    // The manager is shared and outlives the test, so its history is dropped while the catapult
    // that the action refers to still exists.
    Manager().Clear();
}

}  // namespace
