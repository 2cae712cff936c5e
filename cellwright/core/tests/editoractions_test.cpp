/*
 * Checks the individual undoable actions and the batch that groups them, mostly by calling Do and
 * Undo directly without the manager. Batch tests read the order of calls from a journal. The
 * others look at the chamber itself, or at a recorder of the notices it sends to items, after each
 * direction. The chamber they start from is 8 by 6 by 4.
 */
#include "cellwright/core/editoractions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/journalaction.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/core/recordingchamberitems.h"
#include "tests/support/editorworld.h"

namespace {

class EditorActions : public EditorWorldTest
{
protected:
    // Lives longer than the batches in the test bodies, whose destructors still delete children
    // that write to it.
    std::vector<std::string> journal;
};

TEST_F(EditorActions, BatchDoesChildrenInOrderAndUndoesThemBackwards)
{
    {
        // Has a scope of its own so that the batch is destroyed, and its children's delete lines
        // written, before the journal is compared.
        CBatchActions batch(DEFAULT_BATCH);
        EXPECT_FALSE(batch.HasEffect());
        EXPECT_TRUE(batch.IsViewOnly());
        // An empty batch may be done and undone; neither call adds a line to the journal.
        batch.Do();
        batch.Undo();
        batch.AddChild(new JournalAction(journal, "a"));
        batch.AddChild(new JournalAction(journal, "b"));
        EXPECT_TRUE(batch.HasEffect());
        EXPECT_EQ(batch.GetChild(1)->GetParent(), &batch);
        EXPECT_EQ(batch.GetChild(1)->GetIndexInParent(), 1);
        // An index beyond either end gives null.
        EXPECT_EQ(batch.GetChild(2), nullptr);
        EXPECT_EQ(batch.GetChild(-1), nullptr);
        batch.Do();
        batch.Undo();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"do a", "do b", "undo b", "undo a", "delete b", "delete a"}));
}

TEST_F(EditorActions, BatchNamesAndViewOnlyFlag)
{
    EXPECT_STREQ(CBatchActions(EXTRUSION_BATCH).GetName().Text(), "EXTRUSION_BATCH");
    // Types other than the extrusion one, even unknown values such as 7, fall back to the default
    // name.
    for (int type : {0, int(DEFAULT_BATCH), 7})
        EXPECT_STREQ(CBatchActions(type).GetName().Text(), "DEFAULT_BATCH") << type;

    CBatchActions batch(DEFAULT_BATCH);
    batch.AddChild(new JournalAction(journal, "view", true));
    EXPECT_TRUE(batch.IsViewOnly());
    batch.AddChild(new JournalAction(journal, "edit"));
    batch.AddChild(new JournalAction(journal, "view2", true));
    EXPECT_FALSE(batch.IsViewOnly());
    batch.RemoveChild(1);
    EXPECT_FALSE(batch.IsViewOnly());  // once not view-only, for good
}

TEST_F(EditorActions, RemovingAChildShiftsTheRestDown)
{
    CBatchActions batch(DEFAULT_BATCH);
    for (const char* name : {"a", "b", "c"})
        batch.AddChild(new JournalAction(journal, name));
    // Indices outside the list are ignored, and the count stays at 3.
    batch.RemoveChild(3);
    batch.RemoveChild(-1);
    EXPECT_EQ(batch.GetChildCount(), 3);
    batch.RemoveChild(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"delete b"}));
    ASSERT_EQ(batch.GetChildCount(), 2);
    EXPECT_STREQ(batch.GetChild(1)->GetName().Text(), "c");
    // "c" moves from index 2 to 1, and its stored index has to follow or it would no longer match
    // its place.
    EXPECT_EQ(batch.GetChild(1)->GetIndexInParent(), 1);
}

TEST_F(EditorActions, SetSolidWritesTheVoxelAndAsksItemsToReanchor)
{
    RecordingChamberItems items;
    CSetSolid action(true, IntVector3D(2, 2, 2));
    EXPECT_TRUE(action.HasEffect());
    EXPECT_STREQ(action.GetName().Text(), "CSetSolid");
    action.Do();
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 2)));
    EXPECT_EQ(items.anchorUpdateRequests, 1);
    action.Undo();
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(2, 2, 2)));
    EXPECT_EQ(items.anchorUpdateRequests, 2);
}

TEST_F(EditorActions, SetQuindleableSendsAWallNoticeForItsVoxelEachWay)
{
    RecordingChamberItems items;
    const IntVector3D voxel(3, 1, 0);
    CSetQuindleable action(true, voxel, 2);
    action.Do();
    action.Undo();
    // The same voxel twice: one notice from Do and one from Undo.
    EXPECT_EQ(items.surfaceChanges, (std::vector<IntVector3D>{voxel, voxel}));
}

TEST_F(EditorActions, UndoingAClampedResizeRestoresTheOldSize)
{
    // A width of 30 is clamped to 25. Undo must return to the 8 that was there before, so the old
    // size has to be remembered and cannot be worked out from the request.
    CSetChamberSize grow(IntVector3D(30, 6, 4));
    grow.Do();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(25, 6, 4));
    grow.Undo();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 4));
    grow.Do();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(25, 6, 4));

    // At the low end -2 is clamped to 1, since a chamber keeps at least one voxel each way.
    CSetChamberSize shrink(IntVector3D(-2, 6, 4));
    shrink.Do();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(1, 6, 4));
    shrink.Undo();
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(25, 6, 4));
}

TEST_F(EditorActions, MoveCaratMovesBothCornersAndIsViewOnly)
{
    const SelectionCorner_t oldStart{IntVector3D(1, 1, 0), 2}, oldEnd{IntVector3D(2, 2, 0), 2};
    EXPECT_FALSE(CMoveCarat(oldStart, oldEnd, oldStart, oldEnd).HasEffect());
    // A face alone counts.
    EXPECT_TRUE(CMoveCarat(oldStart, oldEnd, oldStart, {IntVector3D(2, 2, 0), 5}).HasEffect());

    CMoveCarat move(oldStart, oldEnd, {IntVector3D(0, 0, 1), 0}, {IntVector3D(0, 3, 2), 0});
    EXPECT_TRUE(move.IsViewOnly());
    move.Do();
    EXPECT_EQ(Chamber().GetSelection().GetStart(), (SelectionCorner_t{IntVector3D(0, 0, 1), 0}));
    EXPECT_EQ(Chamber().GetSelection().GetMaxs(), IntVector3D(0, 3, 2));
    move.Undo();
    EXPECT_EQ(Chamber().GetSelection().GetEnd(), oldEnd);
    // The selection's bounds are checked along with its corners, because undo has to bring both
    // back.
    EXPECT_EQ(Chamber().GetSelection().GetMaxs(), IntVector3D(2, 2, 0));
}

int g_nToggleCalls = 0;
// Adds one only when the value passed is 0, so a total of 2 shows that Do and Undo both call the
// widget with 0.
void CountToggle(int value) { g_nToggleCalls += value == 0; }

TEST_F(EditorActions, ToggleCallsTheWidgetBothWays)
{
    CToggleUIItem toggle(CountToggle);
    toggle.Do();
    toggle.Undo();
    EXPECT_EQ(g_nToggleCalls, 2);
    // Without a callback both directions do nothing, yet the action still reports an effect.
    CToggleUIItem none(nullptr);
    none.Do();
    none.Undo();
    EXPECT_TRUE(none.HasEffect());
}

}  // namespace
