// A catapult and its target edited with the host's mouse and keys through
// the entry object's queue: placing it from the palette with the target
// handed over to the pointer, the arc handle, moving the target, a Ctrl copy
// and deleting either end. Undoing and redoing every step gives back the
// items as they stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/tests/catapulttestutil.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/strtools.h"
#include "standin/keel/testcontrol.h"

namespace {

using Hit = editorworld::PickHit;

// Host key codes.
constexpr int kHostControl = 83;
constexpr int kHostDelete = 73;

Hit Floor(const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(ORIENTATION_FLOOR), unsigned(voxel.x), unsigned(voxel.y),
                unsigned(voxel.z), 0, 0xFFFFFFFFu}};
}
Hit Model(const CEditorItemBase* item) { return Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}; }
Hit ArcHandle() { return Hit{{unsigned(RENDER_NAME_HANDLE_DIR), 0}}; }

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

// The live items; undone deletions bring items back at the end of the list.
std::vector<std::string> Snapshot()
{
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (!Factory().GetItem(i)->IsDeleted())
            items.push_back(catapulttest::DescribeItem(Factory().GetItem(i)));
    std::sort(items.begin(), items.end());
    return items;
}

// Runs the steps, then undoes them all and redoes them all, expecting after
// each step's undo entries the snapshot taken before or after that step. A
// step may leave more than one entry (a drop that hands over a target, then
// the target's own drop). Returns the snapshots, the first before any step.
std::vector<std::vector<std::string>> ExpectStepsUndoAndRedo(const std::vector<std::function<void()>>& steps)
{
    Actions().Clear();
    std::vector<std::vector<std::string>> states{Snapshot()};
    std::vector<int> entries;
    for (const std::function<void()>& step : steps)
    {
        const int before = Actions().GetUndoCount();
        step();
        Actions().FlushBatches();
        entries.push_back(Actions().GetUndoCount() - before);
        EXPECT_GE(entries.back(), 0) << "step " << entries.size();
        states.push_back(Snapshot());
    }
    for (size_t i = steps.size(); i > 0; --i)
    {
        for (int n = 0; n < entries[i - 1]; ++n)
            Actions().Undo();
        EXPECT_EQ(Snapshot(), states[i - 1]) << "undo to step " << i - 1;
    }
    for (size_t i = 1; i <= steps.size(); ++i)
    {
        for (int n = 0; n < entries[i - 1]; ++n)
            Actions().Redo();
        EXPECT_EQ(Snapshot(), states[i]) << "redo to step " << i;
    }
    return states;
}

class CatapultQueue : public ChamberInputTest
{
protected:
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        // Items stand on a floor slab, the chamber's bottom layer.
        editorworld::SetFloorSlab(8, 8);
        ReadProjectDefinitions(Factory());
        editorworld::SetPickedHits({});
        Actions().FlushBatches();
    }

    void Press(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedPress(HOST_MOUSE_LEFT, x, y);
    }
    void Move(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedMove(x, y);
    }
    // Ends the release's undo step as the next frame would.
    void Release(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedRelease(HOST_MOUSE_LEFT, x, y);
        Actions().FlushIfRequested();
    }
    void Click(int x, int y, const std::vector<Hit>& hits)
    {
        Press(x, y, hits);
        Release(x, y, hits);
    }
    void Key(int hostCode)
    {
        Editor().KeyPress(hostCode);
        Editor().KeyRelease(hostCode);
        Drain();
        Actions().FlushIfRequested();
    }

    // The item in hand follows the pointer onto the floor voxel, and a click
    // there drops it.
    void DropOnFloor(const IntVector3D& voxel)
    {
        m_nX += 10;
        Move(m_nX, 100, {Floor(voxel)});
        Click(m_nX, 100, {Floor(voxel)});
    }
    // A press on the item's model, a move over the floor voxel, the release.
    void DragOnto(const CEditorItemBase* item, const IntVector3D& voxel)
    {
        m_nX += 10;
        Press(m_nX, 100, {Model(item)});
        m_nX += 10;
        Move(m_nX, 100, {Floor(voxel)});
        Release(m_nX, 100, {Floor(voxel)});
    }
    // A click on the item's model selects it.
    void Select(const CEditorItemBase* item)
    {
        m_nX += 10;
        Click(m_nX, 100, {Model(item)});
        ASSERT_EQ(Factory().GetSelectedItem(), item);
    }

    static CQJqEditorViewport& View() { return *GetEditorViewport(); }

    int m_nX = 100;
};

TEST_F(CatapultQueue, UndoAndRedoOfAQueuedEditRestoreTheItemsAfterEveryStep)
{
    CItemCatapult* catapult = nullptr;
    CItemCatapult* copy = nullptr;
    // Selecting clicks are steps of their own, so that a deletion is its key alone.
    const std::vector<std::function<void()>> steps = {
        [&] {
            // From the palette onto the floor; the drop hands the new target
            // to the pointer, and the next drop ends the placement.
            View().BeginPlacingPaletteItem(Factory().FindItemDefinitionIndex(CUtlText("ITEM_CATAPULT")), 0);
            DropOnFloor(IntVector3D(1, 1, 1));
            catapult = dynamic_cast<CItemCatapult*>(Factory().GetItem(0));
            ASSERT_NE(catapult, nullptr);
            ASSERT_NE(catapult->GetTarget(), nullptr);
            EXPECT_EQ(Factory().GetSelectedItem(), catapult->GetTarget());
            EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
            DropOnFloor(IntVector3D(5, 1, 1));
            EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
            EXPECT_EQ(catapult->GetTarget()->GetVoxelPosition(), IntVector3D(5, 1, 1));
        },
        [&] { Select(catapult); },
        [&] {
            // The arc handle dragged.
            const float before = catapult->GetArcHeight();
            Press(320, 200, {ArcHandle()});
            ASSERT_EQ(g_InteractionState, INTERACTION_HANDLE_DRAG);
            Move(320, 150, {ArcHandle()});
            Move(320, 100, {ArcHandle()});
            Release(320, 100, {ArcHandle()});
            EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
            EXPECT_NE(catapult->GetArcHeight(), before);
        },
        [&] {
            DragOnto(catapult->GetTarget(), IntVector3D(5, 4, 1));
            EXPECT_EQ(catapult->GetTarget()->GetVoxelPosition(), IntVector3D(5, 4, 1));
        },
        [&] {
            // Ctrl while dragging the catapult puts it back and drags a copy
            // with a target of its own.
            const int itemsBefore = Factory().GetItemCount();
            m_nX += 10;
            Press(m_nX, 100, {Model(catapult)});
            m_nX += 10;
            Move(m_nX, 100, {Floor(IntVector3D(3, 6, 1))});
            m_Game.InputState().Press(kHostControl);
            Editor().KeyPress(kHostControl);
            Drain();
            m_Game.InputState().Release(kHostControl);
            Editor().KeyRelease(kHostControl);
            Drain();
            copy = dynamic_cast<CItemCatapult*>(Factory().GetSelectedItem());
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy, catapult);
            m_nX += 10;
            Move(m_nX, 100, {Floor(IntVector3D(6, 6, 1))});
            Release(m_nX, 100, {Floor(IntVector3D(6, 6, 1))});
            EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
            EXPECT_EQ(Factory().GetItemCount(), itemsBefore + 2);
            EXPECT_EQ(catapult->GetVoxelPosition(), IntVector3D(1, 1, 1));
            EXPECT_EQ(copy->GetVoxelPosition(), IntVector3D(6, 6, 1));
            ASSERT_NE(copy->GetTarget(), nullptr);
            EXPECT_NE(copy->GetTarget(), catapult->GetTarget());
        },
        [&] { DragOnto(copy->GetTarget(), IntVector3D(6, 2, 1)); },
        [&] { Select(copy); },
        [&] { Key(kHostDelete); },
        [&] { Select(catapult); },
        [&] { Key(kHostDelete); },
    };
    const std::vector<std::vector<std::string>> history = ExpectStepsUndoAndRedo(steps);
    ASSERT_EQ(history.size(), steps.size() + 1);
    EXPECT_EQ(history[1].size(), 2u);
    EXPECT_NE(history[3], history[2]) << "the arc handle changed the arc";
    EXPECT_EQ(history[5].size(), 4u);
    // A deleted catapult takes its target along.
    EXPECT_EQ(history[8].size(), 2u);
    EXPECT_EQ(history[10].size(), 0u);
}

}  // namespace
