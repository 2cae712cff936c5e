/*
 * Checks how an item takes its voxel, axes and local offset when it is put on a surface, given a
 * handle position or moved. The fixture reads a small set of definitions into the shared
 * g_EditorItemFactory, and the tests create their items from that set by type name. The larger
 * tests run a table of cases, each giving a start and the wanted result. The others follow side
 * effects: the dirty mark on the occupied voxels, the request to rebuild the item grid and the
 * sound of a dragged pseudo handle.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// Beyond its type name an item sets at most one key, so a failing case points at one rule. The
// tests find these entries by type name, so a rename has to be made in both places. The quotes
// around CEILING WALL keep two surfaces together in one value.
const char* const kDefinitions = R"(ItemData
{
    Item { Type ITEM_ANY }
    Item { Type ITEM_UP Editor { DesiredFacing DESIRES_UP } }
    Item { Type ITEM_DOWN Editor { DesiredFacing DESIRES_DOWN } }
    Item { Type ITEM_LEVEL Editor { DesiredFacing DESIRES_HORIZONTAL } }
    Item { Type ITEM_GOO Editor { CanAnchorOnGoo 1 } }
    Item { Type ITEM_NO_FLOOR Editor { InvalidSurface FLOOR } }
    Item { Type ITEM_FLOOR_ONLY Editor { InvalidSurface "CEILING WALL" } }
    Item { Type ITEM_NONE }
    Item { Type ITEM_FOUR Editor { MovementHandle HANDLE_4_DIRECTIONS } }
    Item { Type ITEM_DIAL Editor { MovementHandle HANDLE_36_DIRECTIONS } }
    Item { Type ITEM_EIGHT Editor { MovementHandle HANDLE_8_POSITIONS } }
    Item { Type ITEM_SIX Editor { MovementHandle HANDLE_6_POSITIONS } }
    Item { Type ITEM_LASER_EMITTER_CENTER Editor { MovementHandle HANDLE_5_POSITIONS } }
    Item { Type ITEM_LASER_EMITTER_OFFSET Editor { MovementHandle HANDLE_5_POSITIONS } }
    Item { Type ITEM_HANDLE Editor { PseudoHandle 1 } }
})";

// Both are the direction the surface faces, which is also the up of an item standing on it. The
// wall behind kWallPlusX therefore lies on the lower x side: an item at 0 2 1 with that up has its
// backing at x = -1.
const IntVector3D kFloor(0, 0, 1);
const IntVector3D kWallPlusX(1, 0, 0);

class ItemPlacement : public EditorWorldTest
{
protected:
    // The definitions have to be read before a test body runs, because CreateItemByType looks its
    // type up among them.
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        CUtlBuffer buffer;
        buffer.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
    }

    // An item of that type standing with that forward and up.
    static CEditorItemBase* Create(const char* type, const IntVector3D& voxel, const IntVector3D& forward,
                                   const IntVector3D& up)
    {
        IntVector3D angles;
        // The factory takes angles, not axes. Reading both axes back below proves that the start
        // is the one the case asked for, so a later mismatch comes from the call under test.
        IntAxesToAngles(forward, up, angles);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(type, voxel, angles);
        EXPECT_EQ(item->GetForwardVector(), forward);
        EXPECT_EQ(item->GetUpVector(), up);
        return item;
    }

    // Compares the stored angles with ones computed afresh from the wanted axes, so an item that
    // turned its axes but kept its old angles fails here.
    static void ExpectPlacement(const CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward,
                                const IntVector3D& up, const char* name)
    {
        EXPECT_EQ(item->GetVoxelPosition(), voxel) << name;
        EXPECT_EQ(item->GetForwardVector(), forward) << name;
        EXPECT_EQ(item->GetUpVector(), up) << name;
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        EXPECT_EQ(item->GetAngles(), angles) << name << ": angles follow the axes";
    }
};

// A forward that lies along the new up cannot be kept, so it becomes the opposite of the old up: 1
// 0 0 on the floor, put on the +x wall, gives 0 0 -1. If the asked surface is forbidden or has
// nothing behind it, another backed facing is taken. If there is none, the item keeps the axes it
// had but still moves to the new voxel.
TEST_F(ItemPlacement, OrientToSurfaceTurnsOntoAllowedBackedFacings)
{
    // This cell lies directly under 2 2 1, the target of both goo cases. ITEM_GOO may stand on it
    // with up 0 0 1, while ITEM_ANY may not and keeps its old up of 1 0 0.
    g_VoxelTestChamber.CellAt(IntVector3D(2, 2, 0)).gooState = 2;
    struct Case
    {
        const char* name;
        const char* type;
        IntVector3D voxel, forward, up;
        // The normal is a request, not a promise: wantUp differs from it wherever that surface
        // cannot be used.
        IntVector3D toVoxel, normal;
        IntVector3D wantForward, wantUp;
    } const cases[] = {
        // Forward points into the wall: tipped over the edge to 0 0 -1, then
        // turned as the definition desires.
        {"floor to wall, up", "ITEM_UP", {0, 2, 0}, {1, 0, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, 0, 1}, kWallPlusX},
        {"floor to wall, down", "ITEM_DOWN", {0, 2, 0}, {1, 0, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, 0, -1},
         kWallPlusX},
        {"floor to wall, level", "ITEM_LEVEL", {0, 2, 0}, {1, 0, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, -1, 0},
         kWallPlusX},
        {"floor to wall, anything", "ITEM_ANY", {0, 2, 0}, {1, 0, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, 0, -1},
         kWallPlusX},
        {"down from sideways", "ITEM_DOWN", {0, 2, 0}, {0, 1, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, 0, -1},
         kWallPlusX},
        {"up from sideways", "ITEM_UP", {0, 2, 0}, {0, 1, 0}, kFloor, {0, 2, 1}, kWallPlusX, {0, 0, 1}, kWallPlusX},
        // The turn only applies from a vertical up onto a wall.
        {"wall to floor", "ITEM_LEVEL", {0, 2, 1}, {0, 1, 0}, kWallPlusX, {3, 2, 0}, kFloor, {0, 1, 0}, kFloor},
        {"wall up to floor", "ITEM_UP", {0, 2, 1}, {0, 0, 1}, kWallPlusX, {3, 2, 0}, kFloor, {-1, 0, 0}, kFloor},
        {"on goo", "ITEM_GOO", {0, 2, 1}, {0, 1, 0}, kWallPlusX, {2, 2, 1}, kFloor, {0, 1, 0}, kFloor},
        {"goo is no floor", "ITEM_ANY", {0, 2, 1}, {0, 1, 0}, kWallPlusX, {2, 2, 1}, kFloor, {0, 1, 0},
         kWallPlusX},
        {"no floor allowed", "ITEM_NO_FLOOR", {4, 4, 0}, {0, 1, 0}, kFloor, {0, 2, 0}, kFloor, {0, 1, 0},
         kWallPlusX},
        {"nothing behind", "ITEM_ANY", {0, 2, 0}, {0, 1, 0}, kFloor, {0, 2, 1}, kFloor, {0, 1, 0}, kWallPlusX},
        {"no valid facing", "ITEM_FLOOR_ONLY", {0, 2, 0}, {0, 1, 0}, kFloor, {3, 3, 2}, kWallPlusX, {0, 1, 0},
         kFloor},
    };
    for (const Case& c : cases)
    {
        CEditorItemBase* item = Create(c.type, c.voxel, c.forward, c.up);
        // Clears the dirty mark left from creation, so that the mark checked after the move can
        // only come from PlaceOnSurface.
        item->RefreshOccupiedVoxels();
        item->PlaceOnSurface(c.toVoxel, c.normal);
        // The wanted voxel is toVoxel in every case, even where the facing was refused.
        ExpectPlacement(item, c.toVoxel, c.wantForward, c.wantUp, c.name);
        EXPECT_TRUE(item->AreOccupiedVoxelsDirty()) << c.name;
    }
}

TEST_F(ItemPlacement, ValidFacingsFollowTheInvalidSurfaceBits)
{
    CEditorItemBase* any = Create("ITEM_ANY", {1, 1, 0}, {1, 0, 0}, kFloor);
    CEditorItemBase* noFloor = Create("ITEM_NO_FLOOR", {1, 1, 0}, {1, 0, 0}, kFloor);
    CEditorItemBase* floorOnly = Create("ITEM_FLOOR_ONLY", {1, 1, 0}, {1, 0, 0}, kFloor);
    // The zero vector is no facing even for an item without forbidden surfaces, which lets
    // FindValidFacing return it to mean that nothing fits.
    EXPECT_FALSE(any->IsValidFacing(IntVector3D()));
    for (int orientation = 0; orientation < kOrientationCount; ++orientation)
    {
        const IntVector3D& facing = g_OrientationNormals[orientation];
        EXPECT_TRUE(any->IsValidFacing(facing)) << orientation;
        // One forbidden surface takes away one direction out of the set; forbidding ceiling and
        // wall leaves the floor alone, as the next line checks.
        EXPECT_EQ(noFloor->IsValidFacing(facing), facing != kFloor) << orientation;
        EXPECT_EQ(floorOnly->IsValidFacing(facing), facing == kFloor) << orientation;
    }
    // The current up wins when backed; otherwise the first backed direction.
    EXPECT_EQ(any->FindValidFacing(IntVector3D(0, 0, 0)), kFloor);
    // The item's own up, the floor, is forbidden, so the search goes on to the wall at x = -1.
    EXPECT_EQ(noFloor->FindValidFacing(IntVector3D(0, 0, 0)), kWallPlusX);
    // In the opposite corner the +x side has no backing at x = 6, so the wall beyond x = 7 is
    // found instead.
    EXPECT_EQ(noFloor->FindValidFacing(IntVector3D(7, 5, 0)), IntVector3D(-1, 0, 0));
    // One voxel above the floor there is nothing directly below, and the floor is the only facing
    // this item accepts.
    EXPECT_EQ(floorOnly->FindValidFacing(IntVector3D(0, 0, 1)), IntVector3D());
}

// A turn is added to the current forward, not set from a fixed direction. Nine steps are a quarter
// turn: from 1 0 0, index 9 gives 0 -1 0 and 18 gives -1 0 0. Index 0 after 9 adds no turn, so the
// forward stays 0 -1 0. An index the handle type does not know leaves the stored position alone,
// here at its initial 4.
TEST_F(ItemPlacement, HandlePositionsTurnPushBackAndSwitchVariants)
{
    struct Case
    {
        const char* name;
        const char* type;
        // Applied in order to the same item, so a later index starts from the forward, offset and
        // type the earlier one left.
        std::vector<int> indices;
        int wantHandle;
        IntVector3D wantForward;
        // The push goes against the forward: facing 0 -1 0 gives a positive y. It does not add up,
        // as 9 followed by 0 still gives 0.375.
        QVector3D wantOffset;
        const char* wantType;
    } const cases[] = {
        {"none stores nothing", "ITEM_NONE", {9}, 4, {1, 0, 0}, {}, "ITEM_NONE"},
        {"4-direction 9", "ITEM_FOUR", {9}, 9, {0, -1, 0}, {}, "ITEM_FOUR"},
        {"4-direction ignores 4", "ITEM_FOUR", {9, 4}, 9, {0, -1, 0}, {}, "ITEM_FOUR"},
        {"4-direction 18", "ITEM_FOUR", {18}, 18, {-1, 0, 0}, {}, "ITEM_FOUR"},
        {"8-position 13", "ITEM_EIGHT", {13}, 13, {0, -1, 0}, {0.0f, 0.125f, 0.0f}, "ITEM_EIGHT"},
        {"8-position 9", "ITEM_EIGHT", {9}, 9, {0, -1, 0}, {0.0f, 0.375f, 0.0f}, "ITEM_EIGHT"},
        {"8-position 0", "ITEM_EIGHT", {9, 0}, 0, {0, -1, 0}, {0.0f, 0.375f, 0.0f}, "ITEM_EIGHT"},
        {"8-position ignores 5", "ITEM_EIGHT", {5}, 4, {1, 0, 0}, {}, "ITEM_EIGHT"},
        {"6-position 9", "ITEM_SIX", {9}, 9, {0, -1, 0}, {0.0f, 0.375f, 0.0f}, "ITEM_SIX"},
        {"6-position 13 centred", "ITEM_SIX", {9, 13}, 13, {-1, 0, 0}, {}, "ITEM_SIX"},
        {"centre to offset", "ITEM_LASER_EMITTER_CENTER", {18}, 18, {-1, 0, 0}, {}, "ITEM_LASER_EMITTER_OFFSET"},
        {"offset back to centre", "ITEM_LASER_EMITTER_CENTER", {18, 11}, 11, {-1, 0, 0}, {},
         "ITEM_LASER_EMITTER_CENTER"},
        {"5-position other index", "ITEM_LASER_EMITTER_CENTER", {7}, 7, {1, 0, 0}, {}, "ITEM_LASER_EMITTER_CENTER"},
    };
    for (const Case& c : cases)
    {
        CEditorItemBase* item = Create(c.type, {2, 2, 0}, {1, 0, 0}, kFloor);
        for (const int index : c.indices)
            item->SetHandlePosition(index);
        EXPECT_EQ(item->GetHandlePosition(), c.wantHandle) << c.name;
        EXPECT_EQ(item->GetForwardVector(), c.wantForward) << c.name;
        EXPECT_EQ(item->GetUpVector(), kFloor) << c.name;
        EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), c.wantOffset, 1e-6f)) << c.name;
        // The five-position handle swaps the item's type between the two emitter entries, so both
        // must be among the definitions. Index 7 is stored without a swap.
        EXPECT_STREQ(item->GetTypeName().Text(), c.wantType) << c.name;
    }
}

// Index 18, which turns the forward of ITEM_FOUR right round, here changes only the separate
// facing angles, to -90 about y of that vector, and the forward stays on its axis.
TEST_F(ItemPlacement, DialHandleTurnsOnlyTheFacing)
{
    CEditorItemBase* item = Create("ITEM_DIAL", {2, 2, 0}, {1, 0, 0}, kFloor);
    item->SetHandlePosition(18);  // 90 degrees
    EXPECT_EQ(item->GetHandlePosition(), 18);
    EXPECT_EQ(item->GetForwardVector(), IntVector3D(1, 0, 0));
    EXPECT_NEAR(item->GetFacing().y, -90.0f, 1e-3f);
    EXPECT_NEAR(item->GetFacing().x, 0.0f, 1e-3f);
}

// A local offset does not change which voxels are occupied as far as the mark goes, but a new
// position or an applied handle position does.
TEST_F(ItemPlacement, SettersAndHandleApplicationMarkTheVoxelsAsTheyShould)
{
    CEditorItemBase* item = Create("ITEM_FOUR", {2, 2, 0}, {1, 0, 0}, kFloor);
    item->RefreshOccupiedVoxels();
    item->SetLocalOffset(QVector3D(0.0f, 0.0f, 0.5f));
    EXPECT_FALSE(item->AreOccupiedVoxelsDirty());
    item->SetPosition(IntVector3D(3, 2, 0), QVector3D());
    EXPECT_TRUE(item->AreOccupiedVoxelsDirty());

    item->RefreshOccupiedVoxels();
    // Taking the request also clears it. Without this a request left from before would satisfy the
    // check after ApplyHandlePosition.
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    item->ApplyHandlePosition(27);
    EXPECT_EQ(item->GetForwardVector(), IntVector3D(0, 1, 0));
    EXPECT_TRUE(item->AreOccupiedVoxelsDirty());
    EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest());

    // While an export runs, applying a handle position must request no grid rebuild. The flag sits
    // in the shared factory and is put back at once, so it does not reach other code.
    g_EditorItemFactory.SetExportRunning(true);
    item->ApplyHandlePosition(0);
    g_EditorItemFactory.SetExportRunning(false);
    EXPECT_FALSE(g_EditorItemFactory.IsItemGridRebuildRequested());
}

// The sound needs three things together: a pseudo handle, the selected state and an item drag.
// Each silent move below breaks just one of them.
TEST_F(ItemPlacement, DraggedPseudoHandleSoundsOnlyWhenAllHolds)
{
    editorworld::SetPlaySoundsEnabled(true);
    CEditorItemBase* handle = Create("ITEM_HANDLE", {2, 2, 0}, {1, 0, 0}, kFloor);
    CEditorItemBase* plain = Create("ITEM_ANY", {3, 2, 0}, {1, 0, 0}, kFloor);
    auto move = [](CEditorItemBase* item) {
        item->OnMoved(IntVector3D(), QVector3D(), IntVector3D(), IntVector3D(1, 0, 0), QVector3D(), IntVector3D());
    };
    handle->SetSelectionState(kItemSelected);
    plain->SetSelectionState(kItemSelected);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    move(plain);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());
    move(handle);
    EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.ConfigPseudoHandleChanged"});

    // The list of sounds keeps growing, so a size still at one after two more moves shows that
    // both were silent.
    editorworld::SetInteractionState(INTERACTION_HANDLE_DRAG);
    move(handle);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    handle->SetSelectionState(kItemMarked);
    move(handle);
    EXPECT_EQ(editorworld::SoundsPlayed().size(), 1u);

    handle->OnDragStart();
    EXPECT_GT(handle->GetDragStartTime(), 0.0f);
}

}  // namespace
