// The mouse through the entry object's queue into the viewport: presses
// that select, sweep, drag the carat and its corners or move the camera,
// clicks that clear the selection or arm the context menu, and cancelling.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"

using testing::Contains;
using testing::Not;

namespace {

using Hit = editorworld::PickHit;

// Builds the name list of a pick on a voxel face. The order matters: Surface(2, IntVector3D(3, 1,
// 0)) gives RENDER_NAME_SURFACE, 2, 3, 1, 0, followed by two fixed values.
Hit Surface(int face, const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z), 0,
                0xFFFFFFFFu}};
}

// A handle's pick is one name alone, with no face or voxel after it.
Hit Named(int renderName) { return Hit{{unsigned(renderName)}}; }

constexpr const char* kChamberMenu = "#QUINDLE2_Trialsmith_ContextMenu_chamber";

// The hits are set before the event is queued, so that the handler finds them when it picks. An
// empty list stands for the background. The tests read g_InteractionState straight after each
// helper returns, so an event has to be handled by then.
class MouseHandlers : public ChamberInputTest
{
protected:
    void Press(int hostButton, int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedPress(hostButton, x, y);
    }

    void Release(int hostButton, int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedRelease(hostButton, x, y);
    }

    void Move(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedMove(x, y);
    }

    // Goes through the undoable setter, so a test's starting selection is itself a recorded
    // change. A test that counts history entries must flush it first.
    static void Select(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
    {
        g_VoxelTestChamber.SetSelectionWithUndo(start, startFace, end, endFace);
    }
    static SelectionCorner_t End() { return g_VoxelTestChamber.GetSelection().GetEnd(); }
    static bool IsSelected() { return g_VoxelTestChamber.GetSelection().IsSet(); }
    static CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
};

TEST_F(MouseHandlers, LeftPressOnASurfaceSweepsASelectionThrottledTo15Milliseconds)
{
    Press(HOST_MOUSE_LEFT, 100, 100, {Surface(2, IntVector3D(1, 1, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_SURFACE_SELECTION);
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(1, 1, 0), 2}));
    EXPECT_THAT(editorworld::SoundsPlayed(), Contains("JqEditor.tilepick"));

    // 14 ms after the press, the move to voxel 3 falls inside the 15 ms window and the end stays
    // where the press put it.
    keeltest::AdvanceClock(0.014);
    Move(120, 100, {Surface(2, IntVector3D(3, 1, 0))});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(1, 1, 0), 2})) << "within 15 ms";

    // Brings the time since the press to 16 ms, so the same face is now taken up.
    keeltest::AdvanceClock(0.002);
    Move(121, 100, {Surface(2, IntVector3D(3, 1, 0))});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(3, 1, 0), 2}));
    // A sweep moves only the end; the start stays on the face that was pressed.
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetStart().voxel, IntVector3D(1, 1, 0));

    Release(HOST_MOUSE_LEFT, 121, 100, {Surface(2, IntVector3D(3, 1, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
}

TEST_F(MouseHandlers, LeftClickOnTheBackgroundClearsTheSelection)
{
    struct Case
    {
        int releaseX;
        bool cleared;
    };
    // The pointer reaches the release point a pixel at a time, as a hand
    // moves it; an orbit that went further than 3 pixels is no click.
    for (const Case c : {Case{103, true}, Case{104, false}})
    {
        // Selected afresh for each case, because the first one clears the selection.
        Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
        Press(HOST_MOUSE_LEFT, 100, 100, {});
        // The press already starts an orbit. Whether it was a click is known only at the release,
        // from how far the pointer went.
        EXPECT_EQ(g_InteractionState, INTERACTION_ORBIT);
        // Release at 103 makes three moves and still counts as a click; release at 104 makes four,
        // and the selection stays.
        for (int x = 101; x <= c.releaseX; ++x)
            Move(x, 100, {});
        Release(HOST_MOUSE_LEFT, c.releaseX, 100, {});
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
        EXPECT_EQ(IsSelected(), !c.cleared) << c.releaseX;
    }
}

TEST_F(MouseHandlers, RightClickOnTheBackgroundArmsTheChamberMenuWithinSevenPixels)
{
    editorworld::MakeUIWidgets();
    // Moved a pixel at a time: the last move leaves no flick.
    Press(HOST_MOUSE_RIGHT, 100, 100, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_PAN);
    // Seven moves, from 101 to 107, end exactly on the limit, which still counts as a click.
    for (int x = 101; x <= 107; ++x)
        Move(x, 100, {});
    Release(HOST_MOUSE_RIGHT, 107, 100, {});
    EXPECT_EQ(editorworld::ContextMenuTitles(), std::vector<std::string>{kChamberMenu});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);

    // Takes the first menu away before the second half. If its title were still listed, the check
    // for no menu below would fail for the wrong reason.
    editorworld::SetUIMenusOpen(false);
    g_pEditorUIManager->GetContextMenu()->Think();
    Press(HOST_MOUSE_RIGHT, 100, 100, {});
    for (int x = 101; x <= 108; ++x)
        Move(x, 100, {});
    Release(HOST_MOUSE_RIGHT, 108, 100, {});
    EXPECT_TRUE(editorworld::ContextMenuTitles().empty()) << "8 pixels away opens nothing";
}

TEST_F(MouseHandlers, RightClickInsideTheSelectionKeepsIt)
{
    editorworld::MakeUIWidgets();
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(3, 3, 0), 2);
    // Voxel (2, 2, 0) lies between the corners (1, 1, 0) and (3, 3, 0) but is neither of them, so
    // a press that reselected would change both bounds.
    Press(HOST_MOUSE_RIGHT, 100, 100, {Surface(2, IntVector3D(2, 2, 0))});
    Release(HOST_MOUSE_RIGHT, 100, 100, {Surface(2, IntVector3D(2, 2, 0))});
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMins(), IntVector3D(1, 1, 0));
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMaxs(), IntVector3D(3, 3, 0));
    EXPECT_EQ(editorworld::ContextMenuTitles(), std::vector<std::string>{"#QUINDLE2_Trialsmith_ContextMenu_surface"})
        << "the menu of what is under the pointer";

    // Outside it the face under the pointer is selected.
    Press(HOST_MOUSE_RIGHT, 100, 100, {Surface(2, IntVector3D(6, 6, 0))});
    Release(HOST_MOUSE_RIGHT, 100, 100, {Surface(2, IntVector3D(6, 6, 0))});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(6, 6, 0), 2}));
}

TEST_F(MouseHandlers, ExtrudeHandleStartsACaratDragThatTheReleaseEnds)
{
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
    Press(HOST_MOUSE_LEFT, 100, 100, {Named(RENDER_NAME_HANDLE_EXTRUDE)});
    EXPECT_EQ(g_InteractionState, INTERACTION_CARAT_DRAG);
    Release(HOST_MOUSE_LEFT, 100, 100, {Named(RENDER_NAME_HANDLE_EXTRUDE)});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
}

TEST_F(MouseHandlers, WithSpaceHeldAnyPressOverADraggableCaratStartsACaratDrag)
{
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
    editorworld::SetSpaceHeld(true);
    // The face at (6, 6, 0) lies outside the selection, so it is the held space bar that makes
    // this press a drag. The release below finds nothing under the pointer and still ends it.
    Press(HOST_MOUSE_LEFT, 100, 100, {Surface(2, IntVector3D(6, 6, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_CARAT_DRAG);
    Release(HOST_MOUSE_LEFT, 100, 100, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);

    // Without a selection nothing can be dragged: the press selects.
    Select(kUnsetSelectionVoxel, 2, kUnsetSelectionVoxel, 2);
    // Space is still held here; only the selection is missing compared with the press above.
    Press(HOST_MOUSE_LEFT, 100, 100, {Surface(2, IntVector3D(6, 6, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_SURFACE_SELECTION);
}

TEST_F(MouseHandlers, CornerKnobDragRecordsOneCaratMove)
{
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
    // Closes the batch the starting selection was recorded in, so that the count below starts from
    // a settled history and the drag gets an entry of its own.
    Actions().FlushBatches();
    const int changesBefore = Actions().GetViewUndoCount();
    const IntVector3D startMaxs = g_VoxelTestChamber.GetSelection().GetMaxs();

    Press(HOST_MOUSE_LEFT, 320, 240, {Named(RENDER_NAME_HANDLE_CARAT_MAXS)});
    EXPECT_EQ(g_InteractionState, INTERACTION_CARAT_RESIZE);
    // The sixth step reaches (500, 120), the point of the release, so the release itself adds no
    // movement.
    for (int step = 1; step <= 6; ++step)
        Move(320 + 30 * step, 240 - 20 * step, {});
    const IntVector3D draggedMaxs = g_VoxelTestChamber.GetSelection().GetMaxs();
    // Stops the test here if the corner never moved, since the undo check at the end would then
    // pass without proving anything.
    ASSERT_NE(draggedMaxs, startMaxs) << "the drag moved the corner";
    Release(HOST_MOUSE_LEFT, 500, 120, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMaxs(), draggedMaxs);

    // Files what the release asked to have filed; the count is read only after this. Six moves
    // must add one entry, not six.
    Actions().FlushIfRequested();
    EXPECT_EQ(Actions().GetViewUndoCount(), changesBefore + 1) << "one selection change";
    Actions().Undo();
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMaxs(), startMaxs);
}

TEST_F(MouseHandlers, DoubleClickOnTheBackgroundStartsNoCoplanarSelection)
{
    Press(HOST_MOUSE_LEFT, 100, 100, {});
    Release(HOST_MOUSE_LEFT, 100, 100, {});
    // The second press of a double click reaches the entry object as its own call, so the button
    // is marked down by hand and the queue drained explicitly.
    m_Game.InputState().Press(HOST_MOUSE_LEFT);
    Editor().MouseDoubleClick(HOST_MOUSE_LEFT);
    Drain();
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_THAT(editorworld::SoundsPlayed(), Not(Contains("JqEditor.TileDoubleClick")));

    // On a face it sweeps the coplanar faces.
    Release(HOST_MOUSE_LEFT, 100, 100, {});
    Press(HOST_MOUSE_LEFT, 100, 100, {Surface(2, IntVector3D(1, 1, 0))});
    Release(HOST_MOUSE_LEFT, 100, 100, {Surface(2, IntVector3D(1, 1, 0))});
    m_Game.InputState().Press(HOST_MOUSE_LEFT);
    Editor().MouseDoubleClick(HOST_MOUSE_LEFT);
    Drain();
    EXPECT_EQ(g_InteractionState, INTERACTION_SURFACE_SELECTION);
    EXPECT_THAT(editorworld::SoundsPlayed(), Contains("JqEditor.TileDoubleClick"));
    // The sweep starts at (1, 1, 0) and must reach the floor's far corner, not just the
    // neighbouring faces.
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetMaxs(), IntVector3D(7, 7, 0)) << "the whole floor";
}

TEST_F(MouseHandlers, RightPressDuringAnItemDragCancelsEverything)
{
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(1, 1, 0), 2);
    Press(HOST_MOUSE_LEFT, 100, 100, {Hit{{RENDER_NAME_MODEL, 0}}});
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    // Opened so that the cancel has a menu to close. The left button is still down, and the right
    // press alone must cancel, without its release.
    editorworld::SetUIMenusOpen(true);
    Press(HOST_MOUSE_RIGHT, 100, 100, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_FALSE(IsSelected());
    EXPECT_FALSE(editorworld::UIMenusOpen());
}

TEST_F(MouseHandlers, CameraMovesFollowTheButtonAndPlacingSurvivesAnOrbit)
{
    // Set directly, without a real placement, because only the return to this state matters. The
    // release must restore it instead of going idle.
    g_InteractionState = INTERACTION_PLACING;
    Press(HOST_MOUSE_MIDDLE, 100, 100, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_ORBIT);
    const float yaw = GetEditorViewport()->GetYaw();
    Move(110, 100, {});
    EXPECT_NE(GetEditorViewport()->GetYaw(), yaw);
    Release(HOST_MOUSE_MIDDLE, 110, 100, {});
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);
}

TEST_F(MouseHandlers, LeftPressOnTheZoomBarZoomsInsteadOfSelecting)
{
    const std::pair<int, int> zoomBar = editorworld::PointInUIRegion(UI_REGION_ZOOM_BAR);
    // A selectable face is offered under the bar, so a press that ignored the bar would select (1,
    // 1, 0) and fail the last check.
    Press(HOST_MOUSE_LEFT, zoomBar.first, zoomBar.second, {Surface(2, IntVector3D(1, 1, 0))});
    EXPECT_EQ(g_InteractionState, INTERACTION_ZOOM) << "the zoom bar";
    EXPECT_NE(End().voxel, IntVector3D(1, 1, 0));
}

TEST_F(MouseHandlers, LeavingDropsTheCameraZone)
{
    const std::pair<int, int> panStrip = editorworld::PointInUIRegion(UI_REGION_PAN_STRIP);
    // Hovering is enough to enter a camera zone; no button is pressed.
    Move(panStrip.first, panStrip.second, {});
    EXPECT_EQ(GetEditorViewport()->GetCameraZone(), 3);
    // Disabling input stands for the pointer leaving. It too takes effect through the queue, hence
    // the drain before the zone is read.
    Editor().SetInputEnabled(false);
    Drain();
    EXPECT_EQ(GetEditorViewport()->GetCameraZone(), 0);
}

}  // namespace
