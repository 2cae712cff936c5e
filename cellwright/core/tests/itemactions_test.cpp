// Undoable item moves and item selection.
#include "cellwright/core/itemactions.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

// The tests share this one manager, so a batch or undo step left by a line stays visible to the
// lines after it.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

class ItemActions : public EditorWorldTest
{
protected:
    CEditorItemBase* MakeItem(const IntVector3D& voxel, int selectionState = 0)
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        spec.selectionState = selectionState;
        return editorworld::AddItem(spec);
    }
};

TEST_F(ItemActions, MoveIsDoneUndoneAndRedone)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    auto* move = new CMoveObject(item, true);
    // The action's name joins the class name and the item's own name, here ITEM_TEST.
    EXPECT_STREQ(move->GetName().Text(), "CMoveObject: ITEM_TEST");
    EXPECT_TRUE(move->SetEndState(IntVector3D(3, 2, 0), QVector3D(0.5f, 0, 0), IntVector3D(0, 90, 0)));
    g_VoxelTestChamber.BuildSurfacesStep();  // so that the move's geometry change is seen
    Manager().RecordAction(move);
    Manager().EndBatch(true);
    // Recording the move and closing the batch leaves the item at the end state, so the test does
    // not move it by hand.
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(3, 2, 0));
    EXPECT_EQ(item->GetAngles(), IntVector3D(0, 90, 0));
    EXPECT_FALSE(g_VoxelTestChamber.IsSurfacePassDone(1));

    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));
    EXPECT_TRUE(coretest::NearlyEqual(item->GetLocalOffset(), QVector3D()));
    Manager().Redo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(3, 2, 0));
    // The list holds one entry for the do, one for the undo and one for the redo. A second do
    // while recording or closing the batch would show up as an extra (3, 2, 0).
    EXPECT_EQ(editorworld::MovedTo(item),
              (std::vector<IntVector3D>{IntVector3D(3, 2, 0), IntVector3D(1, 1, 0), IntVector3D(3, 2, 0)}));
}

// Offsets that differ by up to 0.01 on an axis count as no move, while 0.02 does. A change of
// angle or voxel counts even when the offset stays the same.
TEST_F(ItemActions, MoveEffectTolerance)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    struct Case
    {
        IntVector3D voxel;
        QVector3D offset;
        IntVector3D angles;
        bool effect;
    };
    const Case cases[] = {
        {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {{1, 1, 0}, {0.01f, -0.0099f, 0}, {0, 0, 0}, false},
        {{1, 1, 0}, {0, 0, 0.02f}, {0, 0, 0}, true},
        {{1, 1, 0}, {0, 0, 0}, {0, 0, 90}, true},
        {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        CMoveObject move(item, false);
        EXPECT_EQ(move.SetEndState(c.voxel, c.offset, c.angles), c.effect) << testing::PrintToString(c.voxel);
        EXPECT_EQ(move.HasEffect(), c.effect);
    }
    // A move without an item can be built. Both ways of giving it an end state then answer false,
    // even with a voxel that differs from zero.
    CMoveObject nothing(nullptr, false);
    EXPECT_FALSE(nothing.SetEndState(IntVector3D(1, 2, 3), QVector3D(), IntVector3D()));
    EXPECT_FALSE(nothing.CaptureEnd());
}

// An item moved back where it started inside an open batch: the caller
// still holds the action after asking, and the batch keeps it harmlessly.
TEST_F(ItemActions, MoveWithoutEffectInABatchStaysUsable)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    Manager().BeginBatch(DEFAULT_BATCH);
    auto* move = new CMoveObject(item, false);
    // The first end state has to differ from the start, so that the action has an effect at the
    // moment it is recorded.
    ASSERT_TRUE(move->SetEndState(IntVector3D(2, 1, 0), QVector3D(), IntVector3D()));
    Manager().RecordAction(move);
    // The new end is compared with the start at (1, 1, 0), not with the earlier end at (2, 1, 0),
    // so the answer is false although the voxel changed.
    EXPECT_FALSE(move->SetEndState(IntVector3D(1, 1, 0), QVector3D(), IntVector3D()));
    EXPECT_NE(move->GetParent(), nullptr);  // still alive and in its batch
    Manager().EndBatch(true);
    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));
}

TEST_F(ItemActions, MoveCapturedAfterTheFact)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    // The action must be built before the item is moved, because its constructor notes the start
    // state. CaptureEnd later reads the item's current state as the end.
    auto* move = new CMoveObject(item, false);
    item->SetPosition(IntVector3D(4, 4, 1), QVector3D(0.25f, 0, 0));
    EXPECT_TRUE(move->CaptureEnd());
    Manager().RecordAction(move);
    Manager().EndBatch(true);
    Manager().Undo();
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 1, 0));

    // The undo has put the item back at (1, 1, 0). Nothing moves between building this action and
    // capturing, so start and end are equal.
    auto* still = new CMoveObject(item, false);
    EXPECT_FALSE(still->CaptureEnd());
    Manager().RecordAction(still);  // dropped by the manager
    EXPECT_EQ(Manager().GetOpenBatchCount(), 0);
}

TEST_F(ItemActions, SelectionFollowsTheCurrentItem)
{
    CEditorItemBase* item = MakeItem(IntVector3D(1, 1, 0));
    // Closing the batch after each selection makes two undo steps. State goes from 0 to 2 to 0,
    // and the two undos walk back through 2 to 0.
    Manager().RecordAction(new CSelectItem(item, 2));
    Manager().EndBatch(true);
    EXPECT_EQ(item->GetSelectionState(), 2);
    EXPECT_EQ(g_EditorItemFactory.GetCurrentItem(), item);

    Manager().RecordAction(new CSelectItem(item, 0));
    Manager().EndBatch(true);
    EXPECT_EQ(g_EditorItemFactory.GetCurrentItem(), nullptr);
    Manager().Undo();
    EXPECT_EQ(g_EditorItemFactory.GetCurrentItem(), item);
    EXPECT_EQ(item->GetSelectionState(), 2);
    Manager().Undo();
    EXPECT_EQ(g_EditorItemFactory.GetCurrentItem(), nullptr);
    EXPECT_EQ(item->GetSelectionState(), 0);

    // The item is back at state 0 by now, so selecting it with 0 changes nothing.
    CSelectItem same(item, 0);
    EXPECT_FALSE(same.HasEffect());
    CSelectItem none(nullptr, 2);
    EXPECT_FALSE(none.HasEffect());
    EXPECT_TRUE(CSelectItem(item, 3).IsViewOnly());
}

}  // namespace
