// Selecting and marking items through recorded selection actions, property
// changes of the selected item, and the far-to-near drawing order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "math/vector.h"
#include "tests/support/editorworld.h"

namespace {

// The state goes straight into the item's spec and no selection action is recorded here. Tests
// that depend on GetSelectedItem go through Record instead.
CEditorItemBase* AddItemAt(const IntVector3D& voxel, int selection = kItemNotSelected,
                           const IntVector3D& up = IntVector3D(0, 0, 1))
{
    editorworld::ItemSpec shape;
    shape.voxel = voxel;
    shape.up = up;
    shape.selectionState = selection;
    return editorworld::AddItem(shape);
}

// Every entry filed in either history once the open batches are closed.
int FiledEntries()
{
    // The flush is a side effect callers rely on: it ends the open batch, so whatever is recorded
    // next is filed as an entry of its own. Both histories are summed, so the count holds
    // whichever one takes the action.
    Manager().FlushBatches();
    return Manager().GetUndoCount() + Manager().GetViewUndoCount();
}

// The numbers in the expected lists are 0 for not selected, 2 for selected and 3 for marked, in
// the order the items are passed.
std::vector<int> States(const std::vector<CEditorItemBase*>& items)
{
    std::vector<int> states;
    for (const CEditorItemBase* item : items)
        states.push_back(item->GetSelectionState());
    return states;
}

// Puts an item into a state the way the editor does, so that the item
// manager's selected item follows.
void Record(CEditorItemBase* item, int state) { Manager().RecordAction(new CSelectItem(item, state)); }

using ItemSelection = EditorWorldTest;

// Selecting c changes three items, a from 2 to 0, b from 3 to 0 and c from 0 to 2, and all of it
// must be undone in one step. Selecting nothing is a second step, so two undos lead back to a
// selected and b marked.
TEST_F(ItemSelection, SelectItemLeavesOnlyThatItemSelectedAndUndoes)
{
    CEditorItemBase* a = AddItemAt({1, 1, 0});
    CEditorItemBase* b = AddItemAt({2, 1, 0});
    CEditorItemBase* c = AddItemAt({3, 1, 0});
    Record(a, kItemSelected);
    Record(b, kItemMarked);
    const int before = FiledEntries();

    // Selecting the item that is already selected leaves even the mark on b alone, which is why
    // the last check still finds b at 3.
    g_EditorItemFactory.SelectItem(a);
    EXPECT_EQ(FiledEntries(), before) << "the selected item again records nothing";

    g_EditorItemFactory.SelectItem(c);
    EXPECT_EQ(States({a, b, c}), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), c);
    EXPECT_EQ(FiledEntries(), before + 1) << "one batch of three selection changes";

    g_EditorItemFactory.SelectItem(nullptr);
    EXPECT_EQ(States({a, b, c}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);

    // Closes the batch of the last SelectItem, so that the two undos meet two finished entries.
    Manager().FlushBatches();
    Manager().Undo();
    Manager().Undo();
    EXPECT_EQ(States({a, b, c}), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), a);
}

// With no selected item, the null argument equals the current selection. The shortcut for
// selecting the same item again must not apply here, or the marks would stay.
TEST_F(ItemSelection, SelectNothingClearsMarksWithoutASelectedItem)
{
    CEditorItemBase* a = AddItemAt({1, 1, 0});
    CEditorItemBase* b = AddItemAt({2, 1, 0});
    Record(a, kItemMarked);
    Record(b, kItemMarked);
    ASSERT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);
    g_EditorItemFactory.SelectItem(nullptr);
    EXPECT_EQ(States({a, b}), (std::vector<int>{0, 0}));
}

// One item inside the box becomes the selected item. Several become marked and leave no selected
// item, since only one item can hold that place.
TEST_F(ItemSelection, SelectionBoxSelectsOneOrMarksSeveral)
{
    struct Case
    {
        const char* name;
        std::vector<IntVector3D> voxels;  // items on the floor, the first three inside the box
        int inside;
        std::vector<int> states;
        int selectedIndex;  // -1: none
    } const cases[] = {
        {"one inside, one out", {{2, 2, 0}, {6, 4, 0}}, 1, {2, 0}, 0},
        {"three inside", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {6, 4, 0}}, 3, {3, 3, 3, 0}, -1},
        {"none inside", {{6, 4, 0}, {7, 5, 0}}, 0, {0, 0}, -1},
    };
    for (const Case& c : cases)
    {
        // The cases share one test body, so items of the previous case must go before new ones are
        // added.
        editorworld::Clear();
        std::vector<CEditorItemBase*> items;
        // Items start marked so that the ones outside the box have something to lose: the item at
        // 6 4 0 must drop from 3 to 0.
        for (const IntVector3D& voxel : c.voxels)
            items.push_back(AddItemAt(voxel, kItemMarked));
        Select(IntVector3D(1, 1, 0), 2, IntVector3D(3, 3, 0), 2);
        g_EditorItemFactory.SelectItemsInSelection();
        EXPECT_EQ(States(items), c.states) << c.name;
        EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), c.selectedIndex < 0 ? nullptr : items[c.selectedIndex])
            << c.name;
    }
}

// Both items lie inside the box, so only their up can tell them apart. The floor face takes the
// one with up 0 0 1, and as the only hit it becomes selected, not marked.
TEST_F(ItemSelection, SurfaceSelectionTakesOnlyItemsStandingOnItsFace)
{
    CEditorItemBase* onFloor = AddItemAt({2, 2, 0});
    CEditorItemBase* onWall = AddItemAt({2, 3, 0}, kItemNotSelected, IntVector3D(0, -1, 0));
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(3, 3, 0), 2);
    ASSERT_TRUE(Chamber().GetSelection().IsSurface());
    g_EditorItemFactory.SelectItemsInSelection();
    EXPECT_EQ(onFloor->GetSelectionState(), kItemSelected);
    EXPECT_EQ(onWall->GetSelectionState(), kItemNotSelected);

    // A block of voxels takes every item standing in it.
    Select(IntVector3D(1, 1, 0), 0, IntVector3D(3, 3, 1), 3);
    // Without this check the next call might still test a surface. As a block the same box holds
    // two items, so both end up marked.
    ASSERT_FALSE(Chamber().GetSelection().IsSurface());
    g_EditorItemFactory.SelectItemsInSelection();
    EXPECT_EQ(States({onFloor, onWall}), (std::vector<int>{3, 3}));
}

// The box holds one pseudo handle and the other lies outside it, where an ordinary item would lose
// its mark. Both must keep state 3. Two ordinary items are inside, so they are marked whether or
// not the pseudo handle counts.
TEST_F(ItemSelection, PseudoHandlesKeepTheirStateAndDragsChangeNothing)
{
    editorworld::ItemSpec handle;
    handle.voxel = IntVector3D(2, 2, 0);
    handle.pseudoHandle = true;
    handle.selectionState = kItemMarked;
    CEditorItemBase* pseudo = editorworld::AddItem(handle);
    // The spec is used again with only the voxel changed, so this one is a marked pseudo handle
    // too.
    handle.voxel = IntVector3D(6, 4, 0);
    CEditorItemBase* farPseudo = editorworld::AddItem(handle);
    CEditorItemBase* item = AddItemAt({3, 2, 0});
    CEditorItemBase* second = AddItemAt({3, 3, 0});
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(3, 3, 0), 2);

    for (int dragging : {INTERACTION_ITEM_DRAG, INTERACTION_COPY_DRAG})
    {
        editorworld::SetInteractionState(dragging);
        // Counted anew for each kind of drag, because FiledEntries also closes open batches.
        const int before = FiledEntries();
        g_EditorItemFactory.SelectItemsInSelection();
        EXPECT_EQ(FiledEntries(), before) << dragging;
        EXPECT_EQ(item->GetSelectionState(), kItemNotSelected) << dragging;
    }
    // The same call with the same box now works, which shows that the drag alone had held it back.
    editorworld::SetInteractionState(INTERACTION_IDLE);
    g_EditorItemFactory.SelectItemsInSelection();
    EXPECT_EQ(States({pseudo, farPseudo, item, second}), (std::vector<int>{3, 3, 3, 3}));
}

// A property change goes through the history and can be undone. With no selected item, or with a
// null item, the call has to do nothing.
TEST_F(ItemSelection, PropertiesChangeThroughRecordedActions)
{
    editorworld::ItemSpec shape;
    shape.properties = {{ITEM_PROPERTY_START_ENABLED, "1"}};
    CEditorItemBase* item = editorworld::AddItem(shape);
    const int before = FiledEntries();
    g_EditorItemFactory.SetSelectedItemProperty(ITEM_PROPERTY_START_ENABLED, "0");
    EXPECT_EQ(FiledEntries(), before) << "nothing selected, nothing recorded";

    Record(item, kItemSelected);
    g_EditorItemFactory.SetSelectedItemProperty(ITEM_PROPERTY_START_ENABLED, "0");
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0");
    // If this call filed an entry of its own, the undo below would take back that one and the
    // value would still read 0.
    g_EditorItemFactory.SetItemProperty(nullptr, ITEM_PROPERTY_START_ENABLED, "1");
    Manager().FlushBatches();
    Manager().Undo();
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "1");
}

// Stands for a wire that a replay takes away or brings back: whenever it is
// undone or redone, the item's rule sets the value it sets for that wire
// count, as a receiver switched back on when its last wire goes.
class RuleFollowingStep : public IEditorAction
{
public:
    // The item is only pointed to, so it has to live as long as the history can undo or redo this
    // step.
    explicit RuleFollowingStep(CEditorItemBase* item) : m_pItem(item) {}
    void Do() override { FollowRule("0"); }
    void Undo() override { FollowRule("1"); }
    CUtlText GetName() const override { return "RuleFollowingStep"; }
    // The step counts as effective so that it is filed, even though Do sets a value the item
    // already has.
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    void FollowRule(const char* value) const
    {
        // This setter records an action of its own when used normally. Called from Undo or Redo,
        // it would write into the history while that history is being replayed.
        g_EditorItemFactory.SetItemProperty(m_pItem, ITEM_PROPERTY_START_ENABLED, CUtlText(value));
    }
    CEditorItemBase* m_pItem;
};

// The player switched the item off before the step, and the rule's own
// change then had no effect, so nothing recorded could give the value back:
// an undo or redo that set it by the rule would give a value nobody chose.
TEST_F(ItemSelection, ARuleSetsNoPropertyWhileTheHistoryReplays)
{
    editorworld::ItemSpec shape;
    shape.voxel = IntVector3D(2, 2, 0);
    shape.properties = {{ITEM_PROPERTY_START_ENABLED, "0"}};
    CEditorItemBase* item = editorworld::AddItem(shape);
    // Closes whatever is open, so the step gets a batch to itself.
    Manager().FlushBatches();
    Manager().RecordAction(new RuleFollowingStep(item));
    Manager().FlushBatches();
    const int undoCount = Manager().GetUndoCount();
    ASSERT_EQ(undoCount, 1) << "the step, without a property change of no effect";

    // Undo asks for 1 through the rule. The value must stay 0, the state before the step.
    Manager().Undo();
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0") << "undone";
    Manager().Redo();
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0") << "redone";
    Manager().RunAsPartOfReplay(
        [item] { g_EditorItemFactory.SetItemProperty(item, ITEM_PROPERTY_START_ENABLED, CUtlText("1")); });
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "0") << "the tick after a replay";
    // An unchanged value is not enough: a recorded change would also raise the undo count above 1.
    EXPECT_EQ(Manager().GetUndoCount(), undoCount);
    EXPECT_EQ(Manager().GetRedoCount(), 0);

    // Outside a replay the rule's change is made and recorded.
    g_EditorItemFactory.SetItemProperty(item, ITEM_PROPERTY_START_ENABLED, CUtlText("1"));
    // It is the same call with the same value as inside RunAsPartOfReplay, so only the replay made
    // the difference.
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "1");
}

// The comparison and the sorting take no eye as an argument and read the render camera, so this
// must come before either call.
void SetCameraAt(const QVector3D& eye)
{
    editorworld::RenderCameraSpec camera;
    camera.eye = eye;
    editorworld::SetRenderCamera(camera);
}

// A negative result puts the first item earlier in the list, which is the farther one. With the
// camera at x = 10.001 the squared distances are 99.980001 for far and 100.020001 for near, so
// near is farther and the result is positive; cutting the difference to a whole number would give
// 0. Ten million is below 2^24, so a float still tells the two items apart there.
TEST_F(ItemSelection, DistanceComparisonIsAnOrderingAtAnyDistance)
{
    CEditorItemBase* near = AddItemAt({0, 0, 0});
    CEditorItemBase* far = AddItemAt({20, 0, 0});
    struct Case
    {
        const char* name;
        QVector3D camera;
        int expected;  // sign of Compare(far, near)
    } const cases[] = {
        {"plainly farther", {-1.0f, 0.0f, 0.0f}, -1},
        {"plainly nearer", {30.0f, 0.0f, 0.0f}, 1},
        {"halfway: equal", {10.0f, 0.0f, 0.0f}, 0},
        {"squared distances 0.04 apart still differ", {10.001f, 0.0f, 0.0f}, 1},
        // Squared distances some 4e8 apart: the difference times ten is
        // beyond any int.
        {"camera ten million voxels away", {-1.0e7f, 0.0f, 0.0f}, -1},
        {"same, on the other side", {1.0e7f, 0.0f, 0.0f}, 1},
    };
    for (const Case& c : cases)
    {
        SetCameraAt(c.camera);
        const int result = CompareItemDistanceFromCamera(far, near);
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.name;
        // Swapping the arguments must flip the sign exactly, or a sort using this comparison would
        // have no consistent order.
        EXPECT_EQ(CompareItemDistanceFromCamera(near, far), -result) << c.name;
    }
}

// The seed is fixed, but the standard library may map it to other coordinates. The test therefore
// checks the order of neighbours instead of a fixed list.
TEST_F(ItemSelection, SortedByDistanceFarthestFirstAndStable)
{
    std::mt19937 random(27);
    std::uniform_int_distribution<int> coordinate(0, 7);
    std::vector<CEditorItemBase*> created;
    for (int i = 0; i < 40; ++i)
        created.push_back(AddItemAt({coordinate(random), coordinate(random) % 6, coordinate(random) % 4}));
    // A z of 2.5 is equally far from layers 2 and 3, which allows exact ties. An x of 3.02 makes
    // small gaps: columns 2 and 4 give squares of 1.0404 and 0.9604.
    const QVector3D eye(3.02f, -4.0f, 2.5f);
    SetCameraAt(eye);

    CUtlDynArray<CEditorItemBase*> sorted;
    // A leftover entry would make the count 41 instead of 40.
    sorted.AddToTail(created[0]);  // emptied first
    g_EditorItemFactory.GetItemsSortedByDistance(sorted);
    ASSERT_EQ(sorted.Count(), int(created.size()));
    auto distance = [&eye](const CEditorItemBase* item) {
        // The squared length orders items just as the length does.
        return Vec3LengthSqr(ToQVector3D(item->GetVoxelPosition()) - eye);
    };
    for (int i = 1; i < sorted.Count(); ++i)
    {
        ASSERT_GE(distance(sorted[i - 1]), distance(sorted[i])) << i;
        // Comparing floats exactly works here because both sides come from the same calculation.
        if (distance(sorted[i - 1]) == distance(sorted[i]))
        {
            EXPECT_LT(sorted[i - 1]->GetID(), sorted[i]->GetID()) << "ties keep creation order";
        }
    }
}

}  // namespace
