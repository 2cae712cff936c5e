// Keys through the entry object's queue into the viewport's commands: file
// and quit requests to the host, undo during a drag, the drawing switches,
// solid and void, quindleable walls, deleting and the cursor steps.
#include <gmock/gmock.h>

#include <functional>
#include <initializer_list>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace {

// Host key codes.
constexpr int kHostShift = 79;
constexpr int kHostAlt = 81;
constexpr int kHostControl = 83;
constexpr int kHostEnter = 64;
constexpr int kHostMinus = 62;
constexpr int kHostEscape = 70;
constexpr int kHostDelete = 73;
constexpr int kHostPageUp = 76;
constexpr int kHostUp = 88;
constexpr int kHostLeft = 89;
constexpr int kHostRight = 91;
constexpr int kHostF7 = 98;
constexpr int kHostF9 = 100;
constexpr int kHostF11 = 102;
constexpr int kHostOpenBracket = 53;
constexpr int kHostCloseBracket = 54;

// Host codes for letters run in one block from 11, so 'A' is 11, 'S' is 29 and 'Z' is 36. Pass
// capitals: a lower-case letter lands outside the block.
constexpr int Letter(char c) { return 11 + (c - 'A'); }
// Digits sit right below the letters: Digit(0) is 1 and Digit(9) is 10.
constexpr int Digit(int d) { return 1 + d; }

// Fixture for one 8 by 8 by 4 chamber with input switched on. Tests act through Key and
// HoldModifier, or call the viewport directly where no key is bound, and then read the global
// chamber, item factory, action manager and the recordings in editorworld.
class KeyCommands : public InputEventTest
{
protected:
    void SetUp() override
    {
        InputEventTest::SetUp();
        editorworld::ResetChamber(IntVector3D(8, 8, 4));
        EnableInput();
    }

    // A press and release of the key with the modifier keys held, as the
    // host reports them, drained through the queue.
    void Key(int hostCode, std::initializer_list<int> held = {})
    {
        // Held modifiers go into the input state alone, with no key event of their own; that is
        // the difference from HoldModifier, where the modifier's own press is what is being
        // tested.
        for (const int modifier : held)
            m_Game.InputState().Press(modifier);
        // Press, release and the letting go of the modifiers all happen before the single Drain. A
        // chord such as Ctrl+Z therefore depends on the modifiers being noted when the press is
        // queued, not when it is handled.
        Editor().KeyPress(hostCode);
        Editor().KeyRelease(hostCode);
        for (const int modifier : held)
            m_Game.InputState().Release(modifier);
        Drain();
    }

    // A modifier key goes down on its own, and the viewport sees it held.
    void HoldModifier(int hostCode)
    {
        // The state is set before the event is queued and stays set after the drain. A test that
        // needs the modifier up again has to clear the input state and queue the KeyRelease
        // itself.
        m_Game.InputState().Press(hostCode);
        Editor().KeyPress(hostCode);
        Drain();
    }

    static CQJqEditorViewport& View() { return *GetEditorViewport(); }
    static CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
    static void Select(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
    {
        g_VoxelTestChamber.SetSelectionWithUndo(start, startFace, end, endFace);
    }
    static const CVoxelSelection& Selection() { return g_VoxelTestChamber.GetSelection(); }
    // Selects the item and the face it stands on, as a click on it would.
    static void SelectItem(CEditorItemBase* item)
    {
        // Both corners get the item's own voxel and face 2, so the selection is a single face, and
        // the item is then selected on top of it. Keys that act on the selected item need the
        // second call.
        Select(item->GetVoxelPosition(), 2, item->GetVoxelPosition(), 2);
        g_EditorItemFactory.SelectItem(item);
    }
};

// Runs each bound file key against a fresh selection and compares the last console command; the
// plain save, which takes another path, and the F11 placeholder follow.
TEST_F(KeyCommands, FileKeysCancelAndSendTheirConsoleCommands)
{
    struct Case
    {
        int key;
        std::initializer_list<int> held;
        const char* command;
    };
    const Case cases[] = {
        {Letter('S'), {kHostControl, kHostShift}, "cellwright_save_chamber"},
        {Letter('O'), {kHostControl}, "cellwright_open_chamber"},
        {Letter('N'), {kHostControl}, "cellwright_new_chamber"},
        {kHostF9, {}, "cellwright_compile_and_preview"},
        {Letter('Q'), {kHostControl}, "cellwright_quit 0"},
    };
    for (const Case& c : cases)
    {
        // Each command clears the selection, so it is made anew in every round. Without this the
        // IsSet check below would hold from the second round on whatever the key did.
        Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 0), 2);
        Key(c.key, c.held);
        EXPECT_EQ(editorworld::EngineCommands().back(), c.command);
        EXPECT_FALSE(Selection().IsSet()) << c.command << " cancels everything first";
    }
    // Five rows gave five commands, counted here at the host's end, while the loop looked at the
    // last entry of the editor's own record.
    EXPECT_EQ(m_Game.Engine().Commands().size(), 5u) << "each reached the host console";
    EXPECT_EQ(editorworld::AutosaveDeletions(), 1) << "quitting removes the autosave";
    EXPECT_THAT(editorworld::SavesFromGame(), IsEmpty());

    // Without Shift the same letter saves directly: one entry in the save record, and the command
    // count stays at the five from the table.
    Key(Letter('S'), {kHostControl});
    EXPECT_THAT(editorworld::SavesFromGame(), ElementsAre(0));
    EXPECT_EQ(editorworld::EngineCommands().size(), 5u) << "a save is no console command";

    // The log is emptied first so that the count of one belongs to F11 alone.
    keeltest::ClearLog();
    Key(kHostF11);
    EXPECT_EQ(keeltest::LogCountContaining("TODO-WIP: UI (need to launch the appropriate Panelkit screen)"), 1u);
}

// Calls the viewport directly, since these requests carry arguments or have no key in this test,
// and checks the whole command list in order.
TEST_F(KeyCommands, GameViewPublishAndQuitWithACodeReachTheHost)
{
    View().ExecuteCommand(EDITOR_COMMAND_SWITCH_TO_GAME_VIEW);
    EXPECT_EQ(View().GetUIManager().GetFade(), 0.0f);
    View().CompileAndPublish();
    View().QuitEditor(3);
    // Without a main window nothing removes the autosave, but the host still quits.
    editorworld::SetMainWindowExists(false);
    View().QuitEditor(-1);
    EXPECT_THAT(m_Game.Engine().Commands(), ElementsAre("cellwright_show 0", "cellwright_compile_and_publish",
                                                        "cellwright_quit 3", "cellwright_quit -1"));
    // Two quits but one deletion: QuitEditor(3) ran with a main window, QuitEditor(-1) without
    // one.
    EXPECT_EQ(editorworld::AutosaveDeletions(), 1);
}

// Each edit is left in an open batch, and the command or key after it has to close that batch. The
// growing undo count is the visible sign, as nothing else may change: no selection move, no
// console command, no sound.
TEST_F(KeyCommands, ItemKeysAndUnknownCommandsOnlyCloseTheOpenBatch)
{
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(1, 1, 0), 2);
    for (const int command : {0, 56})
    {
        const int steps = Actions().GetUndoCount();
        // The comparison fills the voxel in the round for command 0 and empties it in the round
        // for 56, so both rounds make a real change to record.
        g_VoxelTestChamber.SetSolidWithUndo(IntVector3D(3, 3, 3), command == 0, false);
        View().ExecuteCommand(command);
        EXPECT_EQ(Actions().GetUndoCount(), steps + 1) << command;
    }
    const int steps = Actions().GetUndoCount();
    for (int digit = 0; digit <= 9; ++digit)
    {
        // Spreads ten edits over ten different voxels: digits 0 to 7 give (0,5,3) to (7,5,3), 8
        // gives (0,6,3) and 9 gives (1,6,3). A voxel used twice would already be solid and its
        // edit would change nothing.
        g_VoxelTestChamber.SetSolidWithUndo(IntVector3D(digit % 8, 5 + digit / 8, 3), true, false);
        Key(Digit(digit));
    }
    // Had a key left the batch open, neighbouring edits would have shared a step and the count
    // would fall short of ten.
    EXPECT_EQ(Actions().GetUndoCount(), steps + 10) << "one step per key";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(1, 1, 0));
    EXPECT_THAT(editorworld::EngineCommands(), IsEmpty());
    EXPECT_THAT(editorworld::SoundsPlayed(), IsEmpty());
}

// Ctrl+Z has two meanings: during a drag it cancels the drag, and when idle it undoes a step. The
// first round is the delicate one, because a drag that changed nothing offers no change of its own
// to take back and the key must still not reach the earlier step.
TEST_F(KeyCommands, UndoKeyDuringAnItemDragTakesTheDragBackButNotTheStepBefore)
{
    const IntVector3D before(6, 6, 3), during(5, 5, 3);
    g_VoxelTestChamber.SetSolidWithUndo(before, true, false);
    // Closes the first edit as a step of its own. Left in the open batch, it would be mixed with
    // the drag's changes and could go with them.
    Actions().FlushBatches();

    // A drag that has changed nothing yet, and one that has.
    for (const bool dragChanged : {false, true})
    {
        editorworld::SetPickedHits({editorworld::PickHit{{RENDER_NAME_MODEL, 0}}});
        QueuedPress(HOST_MOUSE_LEFT, 100, 100);
        ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
        if (dragChanged)
            g_VoxelTestChamber.SetSolidWithUndo(during, true, false);
        Key(Letter('Z'), {kHostControl});
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
        EXPECT_FALSE(g_VoxelTestChamber.IsSolid(during)) << "the drag's change is taken back";
        EXPECT_TRUE(g_VoxelTestChamber.IsSolid(before)) << "the step before stays";
        // The drag is already over, but the button is still down; letting go here gives the next
        // round a proper fresh press.
        QueuedRelease(HOST_MOUSE_LEFT, 100, 100);
    }

    // Idle, the key undoes; with Shift it redoes.
    Key(Letter('Z'), {kHostControl});
    // The same key that left this voxel alone twice during the drags now empties it, which shows
    // the step was still in the history.
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(before));
    Key(Letter('Z'), {kHostControl, kHostShift});
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(before));
}

TEST_F(KeyCommands, FogKeyTogglesTheFogAndWithCtrlTheItemFog)
{
    // A reference, so the later checks read the live settings after each key without fetching them
    // again.
    const ViewportRenderSettings& settings = View().GetRenderSettings();
    ASSERT_EQ(settings.fogMode, 1);
    // Mode 1 goes to 0 and back to 1, so the fog is on again when the Ctrl part starts and a
    // change of fogMode would show there.
    Key(kHostF7, {kHostShift});
    EXPECT_EQ(settings.fogMode, 0);
    Key(kHostF7, {kHostShift});
    EXPECT_EQ(settings.fogMode, 1);
    EXPECT_FALSE(settings.itemFog);

    // Ctrl+Shift+F7 is not bound; a menu runs the command while Ctrl is held.
    HoldModifier(kHostControl);
    // Run directly while Ctrl is down: the command reads the held modifier and switches itemFog in
    // place of fogMode.
    View().ExecuteCommand(EDITOR_COMMAND_TOGGLE_FOG);
    EXPECT_TRUE(settings.itemFog);
    EXPECT_EQ(settings.fogMode, 1);
}

// One row per switch, naming the command, the setting it flips and whether the geometry has to be
// rebuilt. Of the seven, the two ambient switches do that.
TEST_F(KeyCommands, DrawingSwitchesFlipTheirSetting)
{
    struct Case
    {
        int command;
        // A pointer to member lets a row name its field, so one loop can read any of the settings.
        bool ViewportRenderSettings::*setting;
        bool dirtiesGeometry;
    };
    const Case cases[] = {
        {EDITOR_COMMAND_TOGGLE_VERTICAL_CUE, &ViewportRenderSettings::verticalCue, false},
        {EDITOR_COMMAND_TOGGLE_DROP_SHADOWS, &ViewportRenderSettings::dropShadows, false},
        {EDITOR_COMMAND_TOGGLE_PROFILE_LINES, &ViewportRenderSettings::profileLines, false},
        {EDITOR_COMMAND_TOGGLE_AMBIENT_FLOOR, &ViewportRenderSettings::ambientFloor, true},
        {EDITOR_COMMAND_TOGGLE_AMBIENT_WALLS, &ViewportRenderSettings::ambientWalls, true},
        {EDITOR_COMMAND_TOGGLE_DEBUG_INFO, &ViewportRenderSettings::debugInfo, false},
        {EDITOR_COMMAND_TOGGLE_VISIBLE_SELECTION, &ViewportRenderSettings::visibleSelection, false},
    };
    const ViewportRenderSettings& settings = View().GetRenderSettings();
    for (const Case& c : cases)
    {
        const bool before = settings.*c.setting;
        // Cleared in each round, or the mark left by an ambient row would still be there for the
        // next row, which expects none.
        View().SetGeometryDirty(false);
        View().ExecuteCommand(c.command);
        EXPECT_NE(settings.*c.setting, before) << c.command;
        EXPECT_EQ(View().IsGeometryDirty(), c.dirtiesGeometry) << c.command;
        // The second run shows the command is a toggle and not a one-way switch, and it puts the
        // setting back for the tests of the remaining rows.
        View().ExecuteCommand(c.command);
        EXPECT_EQ(settings.*c.setting, before) << c.command;
    }
}

// Key presses add to the camera's velocities, and the test reads the sums. Expected values are
// fractions of the view's width or height, so they hold for whatever size the viewport has.
TEST_F(KeyCommands, ViewKeysNudgeTheCameraInProportionToTheView)
{
    const float w = float(View().GetWidth()), h = float(View().GetHeight());
    Key(Letter('W'));
    Key(Letter('W'), {kHostShift});
    Key(Letter('A'));
    Key(Letter('D'), {kHostShift});
    Key(Letter('R'));
    Key(Letter('Q'));
    Key(Letter('Q'));
    const editorworld::CameraVelocities v = editorworld::CameraVelocitiesNow();
    EXPECT_FLOAT_EQ(v.zoomY, h * 0.002f);
    EXPECT_FLOAT_EQ(v.panY, h * 0.0028f);
    EXPECT_FLOAT_EQ(v.panX, w * 0.003f);
    EXPECT_FLOAT_EQ(v.orbitY, h * 0.0025f);
    // Q was pressed twice and A once in the other direction, which leaves 2 - 1 = 1 step of w *
    // 0.0025.
    EXPECT_FLOAT_EQ(v.orbitX, w * 0.0025f) << "two to the left, one to the right";

    // S is the opposite of W and F the opposite of R, with equal steps, so the two sums return to
    // exactly zero.
    Key(Letter('S'));
    Key(Letter('F'));
    EXPECT_FLOAT_EQ(editorworld::CameraVelocitiesNow().zoomY, 0.0f);
    EXPECT_FLOAT_EQ(editorworld::CameraVelocitiesNow().orbitY, 0.0f);
}

TEST_F(KeyCommands, MakeSolidAndVoidFillAndOpenTheSelectedBlock)
{
    // Corners at different heights, with faces 2 and 5, make this a block of 2 by 3 by 2 voxels
    // and not a flat surface. Enter and Minus then work on the volume; the far corner (2,3,2)
    // stands for the rest.
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 3, 2), 5);
    ASSERT_EQ(Selection().GetMaxs(), IntVector3D(2, 3, 2));
    Key(kHostEnter);
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 3, 2)));
    // The corners keep both voxel and face after the fill, so Minus can act on the same block
    // without a new selection.
    EXPECT_EQ(Selection().GetStart(), (SelectionCorner_t{IntVector3D(1, 1, 1), 2}));
    EXPECT_EQ(Selection().GetEnd(), (SelectionCorner_t{IntVector3D(2, 3, 2), 5}));
    EXPECT_THAT(editorworld::SoundsPlayed(), ElementsAre("JqEditor.ExtrudeGeo"));

    Key(kHostMinus);
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 3, 2)));
    // The sound record grows over the test: the first entry is the fill's, and the carve adds
    // exactly one.
    EXPECT_THAT(editorworld::SoundsPlayed(), ElementsAre("JqEditor.ExtrudeGeo", "JqEditor.CarveGeo"));

    // Both are one undo step each.
    Key(Letter('Z'), {kHostControl});
    // One undo takes back the whole carve and leaves the fill before it, so the corner is solid
    // again.
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 3, 2)));
}

// Two selections that Enter must refuse: the whole chamber, where a fill would leave no room, and
// no selection. Minus is tried on the second as well.
TEST_F(KeyCommands, MakeSolidDoesNothingWithoutAChamberToFill)
{
    // The whole chamber selected, and nothing selected.
    Key(Letter('A'), {kHostControl});
    ASSERT_TRUE(g_VoxelTestChamber.IsWholeChamberSelected());
    const int steps = Actions().GetUndoCount();
    Key(kHostEnter);
    Select(kUnsetSelectionVoxel, 2, kUnsetSelectionVoxel, 2);
    Key(kHostEnter);
    Key(kHostMinus);
    // Closes any open batch before counting. An edit still waiting in one would not show in the
    // undo count and the check would pass wrongly.
    Actions().FlushBatches();
    EXPECT_EQ(Actions().GetUndoCount(), steps);
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(0, 0, 0)));
    EXPECT_FALSE(Selection().IsSet());
    EXPECT_THAT(editorworld::SoundsPlayed(), IsEmpty());
}

// The same key on two floors: one pull that has room and leaves the hint at 0, and one that is
// refused and sets the fade to 2.
TEST_F(KeyCommands, PullingAWallOutOfTheWayShowsTheCollisionHint)
{
    // A floor face pulls up into the room.
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(1, 1, 0), 2);
    Key(kHostEnter);
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(IntVector3D(1, 1, 0)));
    EXPECT_EQ(editorworld::CollisionHintFade(), 0.0f);

    // The whole floor of a one-voxel-high room cannot be pulled.
    editorworld::ResetChamber(IntVector3D(3, 3, 1));
    Select(IntVector3D(0, 0, 0), 2, IntVector3D(2, 2, 0), 2);
    Key(kHostEnter);
    EXPECT_EQ(editorworld::CollisionHintFade(), 2.0f);
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(1, 1, 0)));
}

// Walks two neighbouring floor faces through each of the keys, every step starting from the state
// the last one left. P sets all when none is set and otherwise clears all, O and Alt+P flip each
// face by itself, and the brackets set or clear whatever was there.
TEST_F(KeyCommands, QuindleableKeysSetToggleAndInvertTheSelectedFaces)
{
    const IntVector3D a(1, 1, 0), b(2, 1, 0);
    Select(a, 2, b, 2);
    // A lambda, so each call reads both faces anew; the pair is always a first, b second.
    const auto faces = [&] {
        return std::make_pair(g_VoxelTestChamber.IsQuindleable(a, 2), g_VoxelTestChamber.IsQuindleable(b, 2));
    };
    Key(Letter('P'));
    EXPECT_EQ(faces(), std::make_pair(true, true)) << "none was: all become quindleable";
    Key(Letter('P'));
    EXPECT_EQ(faces(), std::make_pair(false, false));
    // Sets one face behind the keys' back to get a mixed start: (true, false), which P turns into
    // (false, false).
    g_VoxelTestChamber.RecordSetQuindleable(a, 2, true);
    Key(Letter('P'));
    EXPECT_EQ(faces(), std::make_pair(false, false)) << "some was: none stays";
    g_VoxelTestChamber.RecordSetQuindleable(a, 2, true);
    Key(Letter('O'));
    // From (true, false) each face flips alone, giving (false, true); P would have cleared both
    // here.
    EXPECT_EQ(faces(), std::make_pair(false, true)) << "each flips";
    Key(Letter('P'), {kHostAlt});
    EXPECT_EQ(faces(), std::make_pair(true, false)) << "Alt flips too";
    Key(kHostOpenBracket);
    // Starts from the mixed pair (true, false), so setting both is told apart from a flip, which
    // would have given (false, true).
    EXPECT_EQ(faces(), std::make_pair(true, true));
    Key(kHostCloseBracket);
    EXPECT_EQ(faces(), std::make_pair(false, false));

    // A block takes every face of its voxels.
    Select(IntVector3D(4, 4, 1), 2, IntVector3D(5, 5, 2), 5);
    ASSERT_FALSE(Selection().IsSurface());
    Key(Letter('P'));
    // The block is 2 by 2 by 2 voxels. A fraction of 1 means no face counted in the selection was
    // left out, not just those of the two corner faces.
    EXPECT_EQ(g_VoxelTestChamber.GetSelectionQuindleableFraction(true), 1.0f);
}

// The block from (1,1,1) to (3,3,2) holds the item at (2,2,1) and the solid voxel (3,3,1), while
// the item at (6,6,1) lies outside. Delete has to tell all three apart.
TEST_F(KeyCommands, DeleteWithNoItemSelectedClearsTheItemsAndKeepsTheVoxels)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 1);
    CEditorItemBase* inside = editorworld::AddItem(spec);
    spec.voxel = IntVector3D(6, 6, 1);
    CEditorItemBase* outside = editorworld::AddItem(spec);
    g_VoxelTestChamber.SetSolidWithUndo(IntVector3D(3, 3, 1), true, false);
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(3, 3, 2), 5);
    ASSERT_FALSE(Selection().IsSurface());

    Key(kHostDelete);
    // The pointer may still be read after the delete: the item is marked as deleted and kept,
    // which is also what lets undo bring it back.
    EXPECT_TRUE(inside->IsDeleted());
    EXPECT_FALSE(outside->IsDeleted());
    EXPECT_TRUE(g_VoxelTestChamber.IsSolid(IntVector3D(3, 3, 1)));
    EXPECT_FALSE(g_VoxelTestChamber.IsSolid(IntVector3D(2, 2, 1)));
}

// A chain of sender, middle and receiver, with the middle one deleted, so that a connection
// arriving and one leaving both have to go and come back.
TEST_F(KeyCommands, DeletingAConnectedItemUndoesAndRedoesWithItsConnections)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(1, 1, 0);
    CEditorItemBase* sender = editorworld::AddItem(spec);
    spec.voxel = IntVector3D(3, 1, 0);
    spec.selectionState = kItemSelected;
    CEditorItemBase* middle = editorworld::AddItem(spec);
    spec.voxel = IntVector3D(5, 1, 0);
    // The spec is shared by the three items, so the selected state given to the middle one is
    // taken back before the receiver is made.
    spec.selectionState = kItemNotSelected;
    CEditorItemBase* receiver = editorworld::AddItem(spec);
    editorworld::Connect(sender, middle, 0);
    editorworld::Connect(middle, receiver, 0);
    g_EditorItemFactory.SelectItem(middle);
    ASSERT_EQ(g_EditorItemFactory.GetSelectedItem(), middle);

    // True only if both connections are there, so restoring one of the two would not pass.
    const auto linked = [&] { return sender->HasConnectionWith(middle) && middle->HasConnectionWith(receiver); };
    Key(kHostDelete);
    EXPECT_TRUE(middle->IsDeleted());
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr);
    EXPECT_FALSE(sender->HasConnectionWith(middle));
    EXPECT_FALSE(receiver->HasConnectionWith(middle));

    // The second round shows that a redo leaves enough behind for another undo, connections
    // included.
    for (int round = 0; round < 2; ++round)
    {
        Key(Letter('Z'), {kHostControl});
        EXPECT_FALSE(middle->IsDeleted()) << round;
        EXPECT_TRUE(linked()) << round;
        Key(Letter('Z'), {kHostControl, kHostShift});
        EXPECT_TRUE(middle->IsDeleted()) << round;
        EXPECT_FALSE(sender->HasConnectionWith(middle)) << round;
    }
}

// The item count tells the story: 1 at the start, 2 after the first Ctrl, 3 after letting go and
// pressing again, and no change for key repeats or with Shift held.
TEST_F(KeyCommands, CtrlDuringAnItemDragCopiesOncePerPress)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    CEditorItemBase* original = editorworld::AddItem(spec);
    editorworld::SetPickedHits({editorworld::PickHit{{RENDER_NAME_MODEL, unsigned(original->GetID())}}});
    QueuedPress(HOST_MOUSE_LEFT, 100, 100);
    ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);

    HoldModifier(kHostControl);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2) << "the first Ctrl drags a copy on";
    EXPECT_EQ(editorworld::CursorShapesShown().back(), View().GetCursor(CURSOR_COPY));
    // Held down, the key repeats without making copies.
    Editor().KeyPress(kHostControl);
    Drain();
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2);

    // Let go and pressed again, Ctrl leaves the copy and drags a further one.
    m_Game.InputState().Release(kHostControl);
    Editor().KeyRelease(kHostControl);
    Drain();
    HoldModifier(kHostControl);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 3);
    Editor().KeyPress(kHostControl);
    Drain();
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 3) << "until Ctrl is let go again";

    // With Shift held, Ctrl copies nothing.
    m_Game.InputState().Release(kHostControl);
    Editor().KeyRelease(kHostControl);
    m_Game.InputState().Press(kHostShift);
    HoldModifier(kHostControl);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 3);
}

// Connection mode depends on its source item, so deleting the source has to end the mode, and
// undoing the deletion must not revive it.
TEST_F(KeyCommands, DeletingTheConnectionSourceLeavesConnectionMode)
{
    editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
    spec.voxel = IntVector3D(1, 1, 0);
    CEditorItemBase* source = editorworld::AddItem(spec);
    spec = editorworld::ConnectableSpec(false, true);
    spec.voxel = IntVector3D(5, 1, 0);
    CEditorItemBase* receiver = editorworld::AddItem(spec);
    // K starts a connection from the selected item, so the source has to be selected first.
    SelectItem(source);

    Key(Letter('K'));
    ASSERT_EQ(g_InteractionState, INTERACTION_CONNECTING);
    Key(kHostDelete);
    EXPECT_TRUE(source->IsDeleted());
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);

    // Undo brings the source back without its connection mode, and a click
    // on the receiver connects nothing.
    Key(Letter('Z'), {kHostControl});
    EXPECT_FALSE(source->IsDeleted());
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    editorworld::SetPickedHits({editorworld::PickHit{{RENDER_NAME_MODEL, unsigned(receiver->GetID())}}});
    QueuedPress(HOST_MOUSE_LEFT, 100, 100);
    QueuedRelease(HOST_MOUSE_LEFT, 100, 100);
    // A leftover connection mode would have taken this click as the choice of receiver and given
    // it an input.
    EXPECT_EQ(receiver->GetInputCount(), 0);
}

// Starts the copy drag from the keyboard, with no mouse button down. The selection moves to the
// copy, so the original is no longer the one being dragged.
TEST_F(KeyCommands, DuplicateKeyDragsACopyOfTheSelectedItem)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    CEditorItemBase* original = editorworld::AddItem(spec);
    SelectItem(original);
    Key(Letter('C'));
    EXPECT_EQ(g_InteractionState, INTERACTION_COPY_DRAG);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 2);
    EXPECT_NE(g_EditorItemFactory.GetSelectedItem(), original);
}

// Every way of cancelling must undo the copy completely, even after a tick in the middle of the
// drag. All four share one original, so each round also depends on the one before having left it
// where it was.
TEST_F(KeyCommands, ACopyCancelledAfterTheNextTickLeavesTheChamberAndTheHistoryAsBeforeIt)
{
    const struct
    {
        const char* way;
        std::function<void()> cancel;
    } ways[] = {
        {"Escape", [this] { Key(kHostEscape); }},
        {"Delete", [this] { Key(kHostDelete); }},
        {"a right click",
         [this] {
             // No hits, so the right click falls on nothing and the cancel does not depend on what
             // lies under the cursor.
             editorworld::SetPickedHits({});
             QueuedPress(HOST_MOUSE_RIGHT, 100, 100);
             QueuedRelease(HOST_MOUSE_RIGHT, 100, 100);
         }},
        {"Ctrl+Z", [this] { Key(Letter('Z'), {kHostControl}); }},
    };
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    CEditorItemBase* original = editorworld::AddItem(spec);
    // Dropped in the frame the copy is made in: its own flush request is
    // still waiting for the tick.
    original->OnPlaced();
    for (const auto& way : ways)
    {
        SelectItem(original);
        // Counted after the selection and before the copy, so the comparison at the end covers the
        // copy and its cancelling alone.
        const int steps = Actions().GetUndoCount();
        Key(Letter('C'));
        ASSERT_EQ(g_InteractionState, INTERACTION_COPY_DRAG) << way.way;
        ASSERT_EQ(g_EditorItemFactory.GetItemCount(), 2) << way.way;
        // A tick that closed the unfinished copy into a step of its own would leave that step
        // behind after the cancel, and the undo count below would be one too high.
        Actions().FlushIfRequested();  // the main window's next tick

        way.cancel();
        // A second tick, so that a flush asked for by the cancel itself is also carried out before
        // anything is counted.
        Actions().FlushIfRequested();
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE) << way.way;
        EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 1) << way.way << ": a saved chamber holds the original alone";
        EXPECT_EQ(original->GetVoxelPosition(), IntVector3D(2, 2, 0)) << way.way;
        EXPECT_TRUE(g_EditorItemFactory.ValidateItems()) << way.way << ": the export goes ahead";
        EXPECT_EQ(Actions().GetUndoCount(), steps) << way.way;
        // Nothing to redo either: a cancelled copy must not be brought back with Ctrl+Shift+Z.
        EXPECT_EQ(Actions().GetRedoCount(), 0) << way.way;
    }
}

TEST_F(KeyCommands, ArrowKeysStepTheSelectionAlongTheView)
{
    // Yaw 22.5 and pitch 24 look along +y: left is -x, up is +z.
    editorworld::SetCameraOrbit(22.5f, 24.0f);
    Select(IntVector3D(2, 2, 1), 2, IntVector3D(3, 3, 1), 2);
    // With no modifier the end steps from (3,3,1) to (2,3,1) and the start (2,2,1) is given up.
    Key(kHostLeft);
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(2, 3, 1)) << "collapsed onto the moved end";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(2, 3, 1));
    Key(kHostUp, {kHostShift});
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(2, 3, 1)) << "Shift keeps the start";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(2, 3, 2));
    // Alt moves the other corner: the start goes from (2,3,1) to (3,3,1).
    Key(kHostRight, {kHostAlt});
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(3, 3, 1)) << "Alt keeps the end";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(2, 3, 2));
    // Steps along +y from the end, (2,3,2) to (2,4,2). Starting from the start corner would have
    // given (3,4,1).
    Key(kHostPageUp);
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(2, 4, 2)) << "in: both onto the new end";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(2, 4, 2));
    EXPECT_EQ(Selection().GetEnd().face, 2) << "the faces stay";
}

// Shift+Alt moves both corners or neither, so the shape of the selection is kept; Shift alone
// moves the end and clamps it to the chamber.
TEST_F(KeyCommands, AtTheChamberEdgeShiftAltStopsAndShiftStaysOnTheEdge)
{
    editorworld::SetCameraOrbit(22.5f, 24.0f);
    Select(IntVector3D(1, 2, 1), 2, IntVector3D(0, 2, 1), 2);
    const int viewSteps = Actions().GetViewUndoCount();
    // The end would go to x = -1, so the start stays too, though x = 0 was free for it. Moving it
    // alone would shrink the selection to one voxel.
    Key(kHostLeft, {kHostShift, kHostAlt});
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(1, 2, 1));
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(0, 2, 1));
    Key(kHostRight, {kHostShift, kHostAlt});
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(2, 2, 1)) << "inside, the whole selection moves";
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(1, 2, 1));
    // Checks for more view steps than before and not for a number, so it leaves open how many the
    // moves record.
    EXPECT_GT(Actions().GetViewUndoCount(), viewSteps);

    Select(IntVector3D(3, 2, 1), 2, IntVector3D(0, 2, 1), 2);
    Key(kHostLeft, {kHostShift});
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(3, 2, 1));
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(0, 2, 1)) << "clamped onto the edge";
}

TEST_F(KeyCommands, AtYaw315LeftAndRightOnlyCollapseTheSelection)
{
    // This yaw lies between two diagonal windows, where left and right give no step, yet the key
    // still collapses the start onto the end.
    editorworld::SetCameraOrbit(315.0f, 24.0f);
    Select(IntVector3D(2, 2, 1), 2, IntVector3D(4, 4, 1), 2);
    Key(kHostLeft);
    EXPECT_EQ(Selection().GetStart().voxel, IntVector3D(4, 4, 1));
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(4, 4, 1));
    // Both corners are already at (4,4,1), so any step to the right would show at once.
    Key(kHostRight);
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(4, 4, 1));
    // Into the screen goes diagonally there.
    Key(kHostPageUp);
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(3, 5, 1));

    // Next to it the diagonal window steps diagonally.
    editorworld::SetCameraOrbit(312.0f, 24.0f);
    Key(kHostLeft);
    EXPECT_EQ(Selection().GetEnd().voxel, IntVector3D(2, 4, 1));
}

}  // namespace
