// Items under the pointer, through the entry object's queue into the
// viewport: placing from the palette, dragging items and copies of them,
// Ctrl copies, handle drags with their undo, the catapult's arc handle and
// connecting two items.
#include <gmock/gmock.h>

#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruiconnectionview.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"

using testing::Contains;
using testing::Not;

namespace {

using Hit = editorworld::PickHit;

// The casts are needed because int to unsigned narrows, which braces do not allow. The tests use
// face 2 for the floor and face 0 for a wall: an item put on Surface(0, (0, 3, 2)) ends up with
// the up vector (1, 0, 0).
Hit Surface(int face, const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z), 0,
                0xFFFFFFFFu}};
}

// Names the item by its ID, read when the hit is built, so the item has to be alive at that point.
Hit Model(const CEditorItemBase* item) { return Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}; }

// A handle pick zone: the render name and the position it stands for.
Hit Handle(int renderName, int position = 0) { return Hit{{unsigned(renderName), unsigned(position)}}; }

// The up vector of an item standing on face 2, the floor face in these tests.
const IntVector3D kUp(0, 0, 1);

// Drives the editor as a user would: a test scripts what lies under the pointer, queues a host
// event at a pixel and then reads the interaction state and the items. The pixel does not decide
// which face or item is hit; the scripted hits do. Pixels still matter where a widget or the
// distance moved is involved, as with the palette buttons and the catapult handle.
class ItemFlows : public ChamberInputTest
{
protected:
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        // Every pick answers what a test scripts, nothing until it does.
        editorworld::SetPickedHits({});
        // Closes any batch the set-up left open, so that one undo in a test takes back the test's
        // own step and nothing from before it.
        Actions().FlushBatches();
    }

    // The hits are set before the event is queued, since the pick made while handling the event
    // has to find them. An empty list stands for the background. Release takes no button and
    // releases the left one, so a press of another button is not paired with it.
    void Press(int x, int y, const std::vector<Hit>& hits, int hostButton = HOST_MOUSE_LEFT)
    {
        editorworld::SetPickedHits(hits);
        QueuedPress(hostButton, x, y);
    }
    void Release(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedRelease(HOST_MOUSE_LEFT, x, y);
    }
    void Move(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedMove(x, y);
    }

    // Puts the item straight into the world, without the pointer or the palette, so a test can
    // start from a known layout before it scripts its first hit.
    static CEditorItemBase* AddItem(const IntVector3D& voxel, const std::string& type = "ITEM_TEST",
                                    const std::string& handle = "")
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        spec.type = type;
        spec.movementHandle = handle;
        return editorworld::AddItem(spec);
    }
    // Selects the item and the face it stands on, as a click on it would.
    static void Select(CEditorItemBase* item)
    {
        // Both corners are the same voxel and face, which gives the single-voxel selection
        // connection mode needs for its source. Face 2 is fixed, so this suits items that stand on
        // the floor.
        g_VoxelTestChamber.SetSelectionWithUndo(item->GetVoxelPosition(), 2, item->GetVoxelPosition(), 2);
        g_EditorItemFactory.SelectItem(item);
        // Keeps the selection out of the batch the next drag records; otherwise an undo of the
        // drag could take the selection back with it.
        Actions().FlushBatches();
    }
    // The live items that stand at the voxel.
    static int ItemsAt(const IntVector3D& voxel)
    {
        int count = 0;
        for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
            count += g_EditorItemFactory.GetItem(i)->GetVoxelPosition() == voxel ? 1 : 0;
        return count;
    }
    // Ends the release's batch and takes it back.
    static void UndoLastStep()
    {
        // The release asks for its batch to be ended but leaves it open. It has to be closed
        // before Undo, so that the press, the moves and the release come back as one step.
        Actions().FlushIfRequested();
        Actions().Undo();
    }
    static CEditorItemBase* Selected() { return g_EditorItemFactory.GetSelectedItem(); }
    static CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
    static CQJqEditorViewport& View() { return *GetEditorViewport(); }
    // The view's connection view, its widget tree made first.
    static const CEditorUIConnectionView& ConnectionView()
    {
        // Tests call this between pointer events and compare the view's source and target from one
        // call to the next, so a repeated call has to leave an existing widget tree as it is.
        editorworld::MakeUIWidgets();
        return *View().GetUIManager().GetConnectionView();
    }
    // A sender at (1, 1, 0) and a receiver at (5, 1, 0), connection mode
    // begun from the sender.
    static std::pair<CEditorItemBase*, CEditorItemBase*> BeginConnectionBesideReceiver()
    {
        // The widget tree has to exist before connection mode begins, so that there is a view to
        // show the mode and hold its source.
        ConnectionView();
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
        spec.voxel = IntVector3D(1, 1, 0);
        CEditorItemBase* source = editorworld::AddItem(spec);
        spec = editorworld::ConnectableSpec(false, true);
        spec.voxel = IntVector3D(5, 1, 0);
        CEditorItemBase* receiver = editorworld::AddItem(spec);
        // Selecting comes first because BeginConnectionMode takes no argument: it finds its source
        // through the selection.
        Select(source);
        View().BeginConnectionMode();
        return {source, receiver};
    }
    // The view's palette, open at once; its widget tree is made, from the
    // item definitions there are, the first time.
    static CEditorUIPalette& OpenPalette()
    {
        editorworld::MakeUIWidgets();
        CEditorUIPalette& palette = *View().GetUIManager().GetPalette();
        // With animations off, Expand takes effect at once, so a caller can read button positions
        // and press them without letting time pass. They are switched on again before returning so
        // that the rest of the test runs with them.
        editorworld::SetUIAnimationsEnabled(false);
        palette.Expand();
        editorworld::SetUIAnimationsEnabled(true);
        return palette;
    }
};

TEST_F(ItemFlows, APaletteClickPlacesTheItemOnTheFirstFreeFaceAndItFollowsThePointerUntilTheRelease)
{
    // The definitions come before the placing starts, as the placed item takes its type from them.
    editorworld::SetItemDefinitions({"ITEM_PALETTE"});
    CEditorItemBase* standing = AddItem(IntVector3D(1, 1, 0));
    const int itemsBefore = g_EditorItemFactory.GetItemCount();

    View().BeginPlacingPaletteItem(0, 0);
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);
    Move(100, 100, {});
    // The standing item already occupies face 2 of (1, 1, 0), so this hit is refused just as the
    // empty background was, and the placing goes on waiting.
    Move(110, 100, {Surface(2, IntVector3D(1, 1, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING) << "the background and a taken face receive nothing";
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), itemsBefore);

    // The first free face creates the item and turns the placing into a copy drag. From here on
    // moves carry the same item along and create no others: the count goes from 1 to 2 and stays
    // there.
    Move(120, 100, {Surface(0, IntVector3D(0, 3, 2))});
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    ASSERT_EQ(g_EditorItemFactory.GetItemCount(), itemsBefore + 1);
    CEditorItemBase* placed = Selected();
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed, standing);
    EXPECT_EQ(placed->GetTypeName().Text(), std::string("ITEM_PALETTE"));
    EXPECT_EQ(placed->GetVoxelPosition(), IntVector3D(0, 3, 2));
    EXPECT_EQ(placed->GetUpVector(), IntVector3D(1, 0, 0)) << "stands on the wall it was put on";
    // Creating the item does not place it. It counts as placed once the release ends the drag.
    EXPECT_FALSE(placed->IsPlaced());

    Move(130, 100, {Surface(2, IntVector3D(4, 4, 0))});
    EXPECT_EQ(placed->GetVoxelPosition(), IntVector3D(4, 4, 0));
    EXPECT_EQ(placed->GetUpVector(), kUp);
    // The press that drops it does nothing of its own; the release places it.
    Press(130, 100, {Surface(2, IntVector3D(4, 4, 0))});
    Release(130, 100, {Surface(2, IntVector3D(4, 4, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_TRUE(placed->IsPlaced());
    EXPECT_TRUE(g_VoxelTestChamber.IsModified());

    UndoLastStep();
    // One undo covers the creation on the wall, the move to (4, 4, 0) and the drop. The undone
    // item is marked deleted but still exists, so the pointer can still be asked.
    EXPECT_TRUE(placed->IsDeleted()) << "the add and its moves are one step";
    EXPECT_FALSE(standing->IsDeleted());
}

TEST_F(ItemFlows, APaletteDragCreatesTheItemWhereItFirstReachesAFaceAndNothingOverTheBackground)
{
    editorworld::SetItemDefinitions({"ITEM_PALETTE"});

    // Nothing is under the pointer yet, so the drag starts without an item. Releasing over the
    // background then ends it with the factory still empty.
    View().BeginPaletteDrag(50, 50, 0, 0);
    EXPECT_EQ(g_InteractionState, INTERACTION_PALETTE_DRAG);
    Move(60, 50, {});
    Release(60, 50, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 0);

    // Released the moment it reaches a wall, it stands on that wall.
    editorworld::SetPickedHits({Surface(0, IntVector3D(0, 2, 3))});
    // The drag picks as soon as it begins, so the wall scripted just above gives it an item at
    // once. The state is therefore already an item drag, without any move in between.
    View().BeginPaletteDrag(50, 50, 0, 0);
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    ASSERT_EQ(g_EditorItemFactory.GetItemCount(), 1);
    CEditorItemBase* item = Selected();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(0, 2, 3));
    EXPECT_EQ(item->GetUpVector(), IntVector3D(1, 0, 0));
    Release(50, 50, {Surface(0, IntVector3D(0, 2, 3))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_TRUE(item->IsPlaced());
}

TEST_F(ItemFlows, ThePaletteButtonsPlaceAnItemWithAClickAndDragOneOutWithAMove)
{
    // Set before OpenPalette, because the widget tree is built from the definitions that exist
    // when it is first made.
    editorworld::SetPaletteItemDefinitions({{"ITEM_PALETTE", {{"palette/item.png", "0 0 0", "#TIP"}}}});
    const CEditorUIDraggableButton& button = *OpenPalette().GetSlotButton(0);
    // Ten pixels in from the button's corner, so that the pointer lies on the button and not on
    // its edge.
    const int x = button.GetX() + 10, y = button.GetY() + 10;

    // A click: the item waits for the first free face, then follows the
    // pointer until the release.
    Move(x, y, {});
    Press(x, y, {});
    // A press and release at the same point count as a click, which leaves no button held. That is
    // why the item later follows the pointer freely and needs a second press and release to drop
    // it.
    Release(x, y, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);
    Move(300, 200, {Surface(2, IntVector3D(3, 3, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    CEditorItemBase* placed = Selected();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetTypeName().Text(), std::string("ITEM_PALETTE"));
    Move(310, 200, {Surface(2, IntVector3D(4, 3, 0))});
    Press(310, 200, {Surface(2, IntVector3D(4, 3, 0))});
    Release(310, 200, {Surface(2, IntVector3D(4, 3, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_TRUE(placed->IsPlaced());
    EXPECT_EQ(placed->GetVoxelPosition(), IntVector3D(4, 3, 0));

    // A drag: the item appears on the face the pointer is over as the press
    // moves off, and is dragged on from there.
    OpenPalette();
    Move(x, y, {});
    Press(x, y, {});
    // Moving 20 pixels with the button held makes this a drag. It ends as an item drag, not the
    // copy drag a click leads to, so the release alone drops the item.
    Move(x + 20, y, {Surface(0, IntVector3D(0, 2, 3))});
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    CEditorItemBase* dragged = Selected();
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(dragged, placed);
    EXPECT_EQ(dragged->GetVoxelPosition(), IntVector3D(0, 2, 3));
    Move(x + 40, y, {Surface(2, IntVector3D(6, 6, 0))});
    Release(x + 40, y, {Surface(2, IntVector3D(6, 6, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_TRUE(dragged->IsPlaced());
    EXPECT_EQ(dragged->GetVoxelPosition(), IntVector3D(6, 6, 0));
    // One item from the click and one from the drag; neither way leaves an extra one behind.
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2);
}

TEST_F(ItemFlows, CtrlDuringADragPutsTheItemBackAndDragsACopyAndCtrlAgainDropsAFurtherCopy)
{
    CEditorItemBase* original = AddItem(IntVector3D(2, 2, 0));
    // The item was not selected beforehand: pressing on its model is enough to start dragging it.
    Press(100, 100, {Model(original)});
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    Move(110, 100, {Surface(2, IntVector3D(5, 5, 0))});
    EXPECT_EQ(original->GetVoxelPosition(), IntVector3D(5, 5, 0));

    // The original returns to (2, 2, 0) and a new copy takes over the drag where the pointer had
    // brought the original, at (5, 5, 0). The copy becomes the selected item, which is how the
    // test gets hold of it.
    View().ConvertDragToCopy();
    EXPECT_EQ(original->GetVoxelPosition(), IntVector3D(2, 2, 0)) << "back where the drag began";
    CEditorItemBase* first = Selected();
    ASSERT_NE(first, original);
    EXPECT_EQ(first->GetVoxelPosition(), IntVector3D(5, 5, 0));
    View().ConvertDragToCopy();
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2) << "one copy per drag";

    Move(120, 100, {Surface(2, IntVector3D(6, 5, 0))});
    EXPECT_EQ(first->GetVoxelPosition(), IntVector3D(6, 5, 0));
    // Leaves the dragged copy at (6, 5, 0) and goes on with another one. The call right after it,
    // with no move between, has to change nothing, or holding the key would pile up copies on one
    // voxel.
    View().DropCopyDuringDrag();
    CEditorItemBase* second = Selected();
    ASSERT_NE(second, first);
    View().DropCopyDuringDrag();
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 3) << "held Ctrl makes no further copy";

    Move(130, 100, {Surface(2, IntVector3D(7, 5, 0))});
    EXPECT_EQ(second->GetVoxelPosition(), IntVector3D(7, 5, 0));
    EXPECT_EQ(first->GetVoxelPosition(), IntVector3D(6, 5, 0)) << "the copy left behind stays";
    Release(130, 100, {Surface(2, IntVector3D(7, 5, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_TRUE(second->IsPlaced());

    // Both copies were made within a single drag, so a single undo removes them. The original is
    // still at its starting voxel because the conversion had already put it back there.
    UndoLastStep();
    EXPECT_TRUE(first->IsDeleted());
    EXPECT_TRUE(second->IsDeleted());
    EXPECT_EQ(original->GetVoxelPosition(), IntVector3D(2, 2, 0));
}

TEST_F(ItemFlows, ARightPressDuringAnItemDragPutsTheItemBack)
{
    CEditorItemBase* item = AddItem(IntVector3D(2, 2, 0));
    Press(100, 100, {Model(item)});
    Move(110, 100, {Surface(2, IntVector3D(5, 5, 0))});
    ASSERT_EQ(item->GetVoxelPosition(), IntVector3D(5, 5, 0));
    // The left button is still down here. The right press alone ends the drag and returns the item
    // from (5, 5, 0) to (2, 2, 0), without waiting for a release.
    Press(110, 100, {}, HOST_MOUSE_RIGHT);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(2, 2, 0));
}

TEST_F(ItemFlows, ADuplicateDragDragsOneFreshCopyUntilTheRelease)
{
    CEditorItemBase* original = AddItem(IntVector3D(2, 2, 0));
    Select(original);
    View().BeginDuplicateDrag();
    // The second call comes while the first copy is still being dragged and has to be ignored: the
    // count is 2, the original and one copy.
    View().BeginDuplicateDrag();
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2);
    CEditorItemBase* copy = Selected();
    ASSERT_NE(copy, original);

    Move(110, 100, {Surface(2, IntVector3D(4, 2, 0))});
    EXPECT_EQ(copy->GetVoxelPosition(), IntVector3D(4, 2, 0));
    // The copy drag began without a button, so a press has to come before the release that drops
    // the copy.
    Press(110, 100, {Surface(2, IntVector3D(4, 2, 0))});
    Release(110, 100, {Surface(2, IntVector3D(4, 2, 0))});
    EXPECT_TRUE(copy->IsPlaced());
    EXPECT_EQ(original->GetVoxelPosition(), IntVector3D(2, 2, 0));

    // The release ends the copy drag: the next one copies again.
    View().BeginDuplicateDrag();
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 3);
}

TEST_F(ItemFlows, AHandleDraggedOntoItsCentreRecordsConfiguration11AndPlaysItsSound)
{
    // An item of the type the catcher turns into at the centre. It stands on another voxel, so the
    // selection made below concerns the catcher alone.
    AddItem(IntVector3D(7, 7, 0), "ITEM_LASER_CATCHER_CENTER", "HANDLE_5_POSITIONS");
    CEditorItemBase* catcher = AddItem(IntVector3D(2, 2, 0), "ITEM_LASER_CATCHER_OFFSET", "HANDLE_5_POSITIONS");
    // Fixes the starting position before the drag, so that both the dead-zone check and the undo
    // have a known value to compare with.
    catcher->ApplyHandlePosition(0);
    Select(catcher);

    Press(100, 100, {Handle(RENDER_NAME_ITEM_HANDLE)});
    EXPECT_EQ(g_InteractionState, INTERACTION_HANDLE_DRAG);
    Move(105, 100, {Handle(RENDER_NAME_DEADZONE)});
    EXPECT_EQ(catcher->GetHandlePosition(), 0) << "the dead zone changes nothing";
    // Reaching the centre changes two things at once, the handle position and the item's type. The
    // undo at the end therefore has to restore both, not just the position.
    Move(110, 100, {Handle(RENDER_NAME_CENTER)});
    EXPECT_EQ(catcher->GetHandlePosition(), kHandlePositionFiveCentre);
    EXPECT_EQ(catcher->GetTypeName().Text(), std::string("ITEM_LASER_CATCHER_CENTER"));
    EXPECT_THAT(editorworld::SoundsPlayed(), Contains("JqEditor.Config5WayChanged"));
    Release(110, 100, {Handle(RENDER_NAME_CENTER)});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);

    UndoLastStep();
    EXPECT_EQ(catcher->GetHandlePosition(), 0);
    EXPECT_EQ(catcher->GetTypeName().Text(), std::string("ITEM_LASER_CATCHER_OFFSET"));
}

TEST_F(ItemFlows, HandleTurnsUndoneAndRedoneRestoreTheItemWhereverTheyStarted)
{
    // Each drag passes through an intermediate position, so a history that kept every move as a
    // step of its own would show up. In the first row the handle goes 9, 18, 27; one undo has to
    // give 9, not 18, and the redo 27.
    struct Case
    {
        const char* handle;
        int from;
        int via;
        int to;
        const char* sound;
    };
    const Case cases[] = {
        {"HANDLE_4_DIRECTIONS", 9, 18, 27, "JqEditor.Config4WayChanged"},
        {"HANDLE_4_DIRECTIONS", 27, 9, 0, "JqEditor.Config4WayChanged"},
        {"HANDLE_8_POSITIONS", 9, 27, 22, "JqEditor.Config8WayChanged"},
        {"HANDLE_5_POSITIONS", 18, 0, 9, "JqEditor.Config5WayChanged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.handle) + " from " + std::to_string(c.from));
        CEditorItemBase* item = AddItem(IntVector3D(3, 3, 0), "ITEM_TURNING", c.handle);
        item->ApplyHandlePosition(c.from);
        // Read after the starting position is applied and before the press, so these are the
        // values the undo has to bring back.
        const IntVector3D startAngles = item->GetAngles();
        const QVector3D startOffset = item->GetLocalOffset();
        Select(item);

        Press(100, 100, {Handle(RENDER_NAME_ITEM_HANDLE, c.from)});
        Move(110, 100, {Handle(RENDER_NAME_ITEM_HANDLE, c.via)});
        Move(120, 100, {Handle(RENDER_NAME_ITEM_HANDLE, c.to)});
        Release(120, 100, {Handle(RENDER_NAME_ITEM_HANDLE, c.to)});
        EXPECT_THAT(editorworld::SoundsPlayed(), Contains(c.sound));
        const IntVector3D endAngles = item->GetAngles();
        const QVector3D endOffset = item->GetLocalOffset();
        // Stops the test if the drag did not turn the item. With equal angles the undo and redo
        // checks below would pass without proving anything.
        ASSERT_NE(endAngles, startAngles);

        UndoLastStep();
        EXPECT_EQ(item->GetHandlePosition(), c.from);
        EXPECT_EQ(item->GetAngles(), startAngles);
        // The offset is made of floats and is compared with a tolerance of 0.001, while the
        // integer angles have to match exactly.
        EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), startOffset, 0.001f));
        Actions().Redo();
        EXPECT_EQ(item->GetHandlePosition(), c.to);
        EXPECT_EQ(item->GetAngles(), endAngles);
        EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), endOffset, 0.001f));
        // Destroys the item so that the next case can put its own on the same voxel.
        g_EditorItemFactory.DeleteItem(item, true);
    }
}

TEST_F(ItemFlows, TheCatapultHandleRaisesTheArcAsThePointerRises)
{
    // The registry keeps the row of the class registered here.
    SkipBalanceCheck();
    // Registered before the item is added, because the spec asks for the class by this name. The
    // cast below gives null if the factory made an item of another class, and the assertion then
    // stops the test.
    g_EditorItemFactory.RegisterItemClass("testcatapult", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
    editorworld::ItemSpec catapultSpec;
    catapultSpec.voxel = IntVector3D(1, 1, 0);
    catapultSpec.type = "ITEM_CATAPULT";
    catapultSpec.itemClass = "testcatapult";
    catapultSpec.properties = {{ITEM_PROPERTY_CATAPULT_SPEED, "500"}, {ITEM_PROPERTY_VERTICAL_ALIGNMENT, "0"}};
    CItemCatapult* catapult = dynamic_cast<CItemCatapult*>(editorworld::AddItem(catapultSpec));
    ASSERT_NE(catapult, nullptr);
    CEditorItemBase* target = AddItem(IntVector3D(6, 1, 0), "ITEM_CATAPULT_TARGET", "HANDLE_CATAPULT");
    Select(target);

    // Unlinked, the handle has no arc to change.
    const float unlinked = catapult->GetArcHeight();
    Press(320, 200, {Handle(RENDER_NAME_HANDLE_DIR)});
    EXPECT_EQ(g_InteractionState, INTERACTION_HANDLE_DRAG);
    Move(320, 150, {Handle(RENDER_NAME_HANDLE_DIR)});
    Release(320, 150, {Handle(RENDER_NAME_HANDLE_DIR)});
    // An exact comparison of floats is right here: without a connection the value must not be
    // touched at all.
    EXPECT_EQ(catapult->GetArcHeight(), unlinked);

    editorworld::Connect(catapult, target, CONNECTION_CATAPULT_TARGET);
    const float startHeight = 2.0f;
    // Gives the newly linked catapult a known arc height of 2 before the drag, so that the first
    // move has something to be compared with.
    catapult->UpdateLaunchSpeed(&startHeight);
    Press(320, 200, {Handle(RENDER_NAME_HANDLE_DIR)});
    Move(320, 150, {Handle(RENDER_NAME_HANDLE_DIR)});
    const float lower = catapult->GetArcHeight();
    // Screen y grows downwards, so going from 150 to 100 raises the pointer. Both heights are read
    // during the drag, which shows that the arc follows each move and does not wait for the
    // release.
    Move(320, 100, {Handle(RENDER_NAME_HANDLE_DIR)});
    const float higher = catapult->GetArcHeight();
    Release(320, 100, {Handle(RENDER_NAME_HANDLE_DIR)});
    // The first move only has to change the arc, in either direction. The direction is checked
    // between the two moves, where y 100 has to give a greater height than y 150.
    EXPECT_NE(lower, startHeight);
    EXPECT_GT(higher, lower);
}

TEST_F(ItemFlows, ConnectionModeConnectsOnlyWhatCanConnectAndATractorBeamAsksWhichKind)
{
    ConnectionView();
    editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
    spec.voxel = IntVector3D(1, 1, 0);
    CEditorItemBase* source = editorworld::AddItem(spec);
    spec = editorworld::ConnectableSpec(true, false);
    spec.voxel = IntVector3D(3, 1, 0);
    CEditorItemBase* sender = editorworld::AddItem(spec);
    spec = editorworld::ConnectableSpec(false, true);
    spec.voxel = IntVector3D(5, 1, 0);
    CEditorItemBase* receiver = editorworld::AddItem(spec);
    // Reuses the receiver's spec, so the beam accepts a connection just as the receiver does. Its
    // type is what makes the difference.
    spec.voxel = IntVector3D(5, 5, 0);
    spec.type = "ITEM_TBEAM";
    CEditorItemBase* beam = editorworld::AddItem(spec);

    struct Case
    {
        CEditorItemBase* clicked;
        bool connected;
        size_t beamMenus;
    };
    int x = 100;
    // The menu count is a running total, so the beam comes last: the first two clicks leave it at
    // 0 and the beam brings it to 1. The sender takes no input and gets no wire; the beam gets
    // none yet because the menu has to be answered first.
    for (const Case& c : {Case{sender, false, 0}, Case{receiver, true, 0}, Case{beam, false, 1}})
    {
        Select(source);
        View().BeginConnectionMode();
        EXPECT_EQ(g_InteractionState, INTERACTION_CONNECTING);
        EXPECT_TRUE(ConnectionView().IsVisible());
        EXPECT_EQ(ConnectionView().GetSource(), source);
        x += 10;
        Move(x, 100, {Model(c.clicked)});
        // The view names whatever item is under the pointer as its target, even the sender, which
        // cannot be connected. The refusal comes with the press.
        EXPECT_EQ(ConnectionView().GetTarget(), c.clicked);
        Press(x, 100, {Model(c.clicked)});
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
        EXPECT_FALSE(ConnectionView().IsVisible());
        EXPECT_EQ(g_EditorItemFactory.FindConnection(source, c.clicked) != nullptr, c.connected);
        EXPECT_EQ(editorworld::TractorBeamMenus().size(), c.beamMenus);
        Release(x, 100, {Model(c.clicked)});
    }

    // A selection of more than one voxel names no single source.
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, 1, 0), 2, IntVector3D(2, 1, 0), 2);
    View().BeginConnectionMode();
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
}

// Each click that makes no wire out of connection mode says why in one
// console line; a click on no item only leaves the mode.
TEST_F(ItemFlows, AClickThatMakesNoWireSaysWhyOnce)
{
    const auto [source, receiver] = BeginConnectionBesideReceiver();
    // The order matters: the first click makes the wire that the second one then runs into. A null
    // line means that the click has to log no refusal, either because it succeeded or because it
    // hit no item.
    const struct
    {
        const char* what;
        std::vector<Hit> hits;
        const char* line;
    } clicks[] = {
        {"the receiver", {Model(receiver)}, nullptr},
        {"the receiver again", {Model(receiver)},
         "Cannot wire Test at (1, 1, 0) to Test at (5, 1, 0): they are already wired"},
        {"the source itself", {Model(source)}, "Cannot wire Test at (1, 1, 0) to itself"},
        {"the bare floor", {Surface(2, IntVector3D(3, 3, 0))}, nullptr},
    };
    int x = 100;
    for (const auto& click : clicks)
    {
        SCOPED_TRACE(click.what);
        Select(source);
        View().BeginConnectionMode();
        ASSERT_EQ(g_InteractionState, INTERACTION_CONNECTING);
        // Cleared in every round, after the mode has begun, so the counts below cover this click
        // alone.
        keeltest::ClearLog();
        x += 10;
        Press(x, 100, click.hits);
        Release(x, 100, click.hits);
        // Counts refusals of any wording, so a second, different message would fail here. The
        // check below then wants the full line with its prefix and line end.
        EXPECT_EQ(LogCountContaining("Cannot wire"), click.line ? 1u : 0u);
        if (click.line)
        {
            const std::string line = std::string("[QUINDLE2 CELLWRIGHT]  ") + click.line + "\n";
            EXPECT_EQ(LogCountContaining(line.c_str()), 1u);
        }
    }
    // Only the first click made a wire; the repeated one did not add a second.
    EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), 1);
}

TEST_F(ItemFlows, RemovingTheConnectionSourceEndsConnectionMode)
{
    const auto [source, receiver] = BeginConnectionBesideReceiver();
    ASSERT_EQ(g_InteractionState, INTERACTION_CONNECTING);
    ASSERT_TRUE(ConnectionView().IsVisible());
    // Destroyed outright, so that a click that still used it would read
    // freed memory.
    g_EditorItemFactory.DeleteItem(source, true);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_FALSE(ConnectionView().IsVisible());

    // With the mode over, this is an ordinary click on the receiver and must not connect it to
    // anything.
    Press(100, 100, {Model(receiver)});
    Release(100, 100, {Model(receiver)});
    EXPECT_EQ(receiver->GetInputCount(), 0);
    EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), 0);
}

TEST_F(ItemFlows, ATargetDestroyedUnderThePointerLeavesTheConnectionView)
{
    CEditorItemBase* receiver = BeginConnectionBesideReceiver().second;
    Move(120, 100, {Model(receiver)});
    ASSERT_EQ(ConnectionView().GetTarget(), receiver);
    // Destroyed outright: a paint that still asked it whether it connects
    // would read freed memory.
    g_EditorItemFactory.DeleteItem(receiver, true);
    EXPECT_EQ(ConnectionView().GetTarget(), nullptr);
    EXPECT_TRUE(ConnectionView().IsVisible());
    // Painting is the step that would ask the target about the connection, so it has to cope with
    // having none. The mode itself goes on, because its source still exists.
    View().GetUIManager().Paint();
    EXPECT_EQ(g_InteractionState, INTERACTION_CONNECTING);
}

}  // namespace
