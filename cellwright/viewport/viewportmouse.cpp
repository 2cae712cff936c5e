// The mouse: each event is offered to the widgets first; what they leave
// drives the interaction state, which decides whether a drag moves the
// camera, the selection carat, a corner of the selection or an item.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "keel/platform.h"

namespace {

// States in which a right or middle press cancels instead of moving the
// camera: 1 to 4 and 9 to 12.
constexpr int kCancelMask = 0x1E1E;
// The mask's highest set bit is 12, so 13 states are tested; a new state numbered 13 or above
// counts as one that does not cancel until both constants grow.
constexpr int kCancelMaskStates = 13;
// A release this close to its press is a click.
constexpr int kLeftClickSlop = 7;   // pixels, closer than
// At exactly 7 pixels the two buttons differ: the left test 49 < 49 fails, so it is no click,
// while the right test 49 > 49 fails too, so it still is one.
constexpr int kRightClickSlop = 7;  // pixels, at most
// An orbit from the background stops counting as a click beyond this.
constexpr int kBackgroundPressSlop = 3;
// The sweep of a surface selection re-picks at most this often.
constexpr int kSweepIntervalMs = 15;

// The range test comes first because shifting by a negative or too large count is undefined. State
// 9 gives 0x1E1E >> 9 = 15, whose low bit is set, so it cancels; state 5 gives 0xF0, whose low bit
// is clear.
bool InCancelMask(int state) { return state >= 0 && state < kCancelMaskStates && ((kCancelMask >> state) & 1); }

// Stays squared so that no root is needed; callers must compare it with a squared limit, as in 7 *
// 7 for the click slop.
int DistanceSquared(const ScreenPoint& a, const ScreenPoint& b)
{
    const int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

ScreenPoint PointOf(const QMouseEvent* event) { return ScreenPoint{event->x(), event->y()}; }

// Reads buttons(), the buttons held once the event has happened, so a release reports its own
// button as 0 while the others that are still down stay 1.
UIMouseState MouseStateOf(const QMouseEvent* event)
{
    UIMouseState state = {};
    state.x = event->x();
    state.y = event->y();
    state.buttons[UI_MOUSE_LEFT] = (event->buttons() & Qt::LeftButton) ? 1 : 0;
    state.buttons[UI_MOUSE_RIGHT] = (event->buttons() & Qt::RightButton) ? 1 : 0;
    state.buttons[UI_MOUSE_MIDDLE] = (event->buttons() & Qt::MidButton) ? 1 : 0;
    return state;
}

// A corner names the open voxel and the face it rests on, so the solid is one step against the
// face's normal: voxel (2, 3, 1) with normal (0, 0, 1) asks about (2, 3, 0). The range check keeps
// a corner without a face from indexing the table.
bool IsBackedBySolid(const SelectionCorner_t& corner)
{
    if (corner.face < 0 || corner.face >= kOrientationCount)
        return false;
    return g_VoxelTestChamber.IsSolid(corner.voxel - g_OrientationNormals[corner.face]);
}

// Both ends are inclusive, so a one-voxel box, whose mins equal its maxs, contains that voxel.
bool InBox(const IntVector3D& v, const IntVector3D& mins, const IntVector3D& maxs)
{
    return v.x >= mins.x && v.y >= mins.y && v.z >= mins.z && v.x <= maxs.x && v.y <= maxs.y && v.z <= maxs.z;
}

// Whether a right click's new selection end lies in the selection it
// replaced: in its box, or for a block on one of its faces from outside.
bool IsInsideSelection(const SelectionCorner_t& end, const CVoxelSelection& saved)
{
    if (!saved.IsSet())
        return false;
    const IntVector3D mins = saved.GetMins(), maxs = saved.GetMaxs();
    if (InBox(end.voxel, mins, maxs))
        return true;
    if (saved.IsSurface() || end.face < 0 || end.face >= kOrientationCount)
        return false;
    const IntVector3D one(1, 1, 1);
    // With a block spanning x 2 to 4, an end voxel at x = 5 with normal (1, 0, 0) counts: 5 is
    // within the box grown by one, and 5 - 1 = 4 is in the block. The same voxel with a face
    // pointing elsewhere does not.
    return InBox(end.voxel, mins - one, maxs + one) && InBox(end.voxel - g_OrientationNormals[end.face], mins, maxs);
}

}  // namespace

// Shift, Ctrl and Alt are read afresh from each event, so a key let go while another window had
// the focus is put right by the next event here. Space has no such source: m_bSpaceHeld changes
// with the key events alone.
void CQJqEditorViewport::TakeModifiers(const QInputEvent* event)
{
    const int modifiers = event->modifiers() | (m_bSpaceHeld ? Qt::SpaceHeldModifier : 0);
    m_bShiftHeld = (modifiers & Qt::ShiftModifier) != 0;
    m_bControlHeld = (modifiers & Qt::ControlModifier) != 0;
    m_bAltHeld = (modifiers & Qt::AltModifier) != 0;
}

// ---- Presses ------------------------------------------------------------------------------

void CQJqEditorViewport::mousePressEvent(QMouseEvent* event)
{
    TakeModifiers(event);
    m_bUITookPress = false;
    // Only a press of the left button itself opens a fresh batch: a right or
    // middle press while the left is held cancels the drag's open batch.
    if (event->button() == Qt::LeftButton && g_InteractionState != INTERACTION_COPY_DRAG)
        EditorActions().FlushBatches();
    if (m_bUIEnabled)
        m_bUITookPress = m_UIManager.OnMousePressed(MouseStateOf(event));
    if (m_bUITookPress)
    {
        // Recording the UI as the last pick makes a double click that follows leave the selection
        // alone. The press point and the camera stay as they were.
        m_nLastPick = RENDER_NAME_UI;
        return;
    }
    m_PressPoint = PointOf(event);
    // The sweep of a surface selection reuses this time as its timer, so its first re-pick comes
    // no sooner than 15 ms after the press.
    m_flPressTime = Plat_FloatTime();
    StopCameraMotion();
    // Tests the buttons held, not the one that was pressed: with several down, middle goes before
    // right and right before left. That is how a right press during a left drag reaches the
    // cancelling code.
    if (event->buttons() & Qt::MidButton)
        MousePressMMB(event);
    else if (event->buttons() & Qt::RightButton)
        MousePressRMB(event);
    else if (event->buttons() & Qt::LeftButton)
        MousePressLMB(event);
}

void CQJqEditorViewport::MousePressMMB(QMouseEvent*)
{
    if (InCancelMask(g_InteractionState))
        CancelAll();
    else if (m_bShiftHeld)
        BeginPan();
    else
        BeginOrbit(true);
}

// Outside the cancelling states a right press starts a pan at once; whether it was a click instead
// is decided in MouseReleaseRMB from the distance travelled. The background flag is set here
// whatever lies under the pointer, and the release checks the pick itself.
void CQJqEditorViewport::MousePressRMB(QMouseEvent* event)
{
    if (InCancelMask(g_InteractionState))
    {
        CancelAll();
        return;
    }
    EditorActions().FlushBatches();
    m_PressPoint = PointOf(event);
    BeginPan();
    m_bBackgroundPress = true;
}

// Goes from the most specific claim to the least: the UI's camera strips, a connection waiting for
// its second click, a running copy drag, and then what the pick finds. The state chosen here
// decides what MoveInteraction and MouseReleaseLMB do with the rest of the gesture.
void CQJqEditorViewport::MousePressLMB(QMouseEvent*)
{
    m_bDoubleClickLatch = false;
    switch (m_UIManager.GetRegionAtPoint(m_PressPoint.x, m_PressPoint.y))
    {
    case UI_REGION_PAN_STRIP: BeginPan(); return;
    case UI_REGION_ZOOM_BAR: BeginZoom(); return;
    case UI_REGION_ORBIT_STRIP: BeginOrbit(false); return;
    default: break;
    }
    if (g_InteractionState == INTERACTION_CONNECTING)
    {
        FinishConnection(m_PressPoint);
        return;
    }
    // The copy drag goes on through further left presses; mousePressEvent leaves its batch open
    // for the same reason.
    if (g_InteractionState == INTERACTION_COPY_DRAG)
        return;

    const ScreenPoint point = m_PressPoint;
    const int pick = PickAt(point);
    if (m_bSpaceHeld && CanDragCarat())
    {
        BeginCaratDrag(point);
    }
    else if (pick == RENDER_NAME_NO_MOVE_MODEL)
    {
        ParsePickHits(point, true, true);
        g_EditorItemFactory.SelectItem(m_pHoveredItem);
        // In the idle state MoveInteraction ignores the moves that follow, so the model is
        // selected but never dragged.
        g_InteractionState = INTERACTION_IDLE;
    }
    else if (m_bShiftHeld || (pick != RENDER_NAME_GHOST_MODEL && pick != RENDER_NAME_MODEL))
    {
        // Shift brings a press on a movable model here as well. No handle matches it, so unless an
        // item is being placed it sweeps the surface instead of dragging the item.
        if (pick == RENDER_NAME_HANDLE_EXTRUDE && CanDragCarat())
            BeginCaratDrag(point);
        else if (pick == RENDER_NAME_HANDLE_CARAT_MINS || pick == RENDER_NAME_HANDLE_CARAT_MAXS)
            BeginCaratResize(pick);
        else if (pick == RENDER_NAME_ITEM_HANDLE || pick == RENDER_NAME_HANDLE_DIR)
            BeginHandleDrag(point, pick);
        else if (pick == RENDER_NAME_BACKGROUND || g_InteractionState == INTERACTION_PLACING)
            BeginBackgroundCameraDrag();
        else if (pick != RENDER_NAME_UI)
        {
            // A sweep of faces; Shift grows the selection from its start.
            ParsePickHits(point, !m_bShiftHeld, true);
            g_EditorItemFactory.SelectItemsInSelection();
            g_InteractionState = INTERACTION_SURFACE_SELECTION;
            ShowCursor(CURSOR_CROSS);
            g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_TILE_PICK);
        }
    }
    else
    {
        BeginItemDrag(point);
    }
    // Kept for later events: mouseDoubleClickEvent uses it to decide whether there is a surface to
    // select, and EndCaratResize to tell which corner was dragged.
    m_nLastPick = pick;
}

// Only the orbit marks a background press, so a Shift pan returns before the flag is set and its
// release does not take this press for a click that clears the selection.
void CQJqEditorViewport::BeginBackgroundCameraDrag()
{
    ShowCursor(CURSOR_ORBIT_PRESS);
    if (m_bShiftHeld)
    {
        BeginPan();
        return;
    }
    BeginOrbit(true);
    m_bBackgroundPress = true;
}

void CQJqEditorViewport::BeginCaratDrag(const ScreenPoint& point)
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    if (!selection.IsSurface())
        ShowCursor(CURSOR_MOVE_PRESS);
    m_nDragMarker = 2;
    g_InteractionState = INTERACTION_CARAT_DRAG;
    // With Space the drag may start anywhere: the anchor is found on the
    // plane through the selection's end that faces the camera most.
    const QVector3D anchor =
        m_bSpaceHeld ? ScreenRayToPlane(point, ToQVector3D(selection.GetEnd().voxel), ToQVector3D(GetMostFacingAxis()))
                     : ScreenToWorld(point, 0.0f, true);
    m_flCollisionHintFade = 0.0f;
    m_DragAnchorPoint = anchor;
    m_nExtrusionHintFace = selection.GetEnd().face;
    // Zero means no step has been dragged yet; mouse moves leave the cursor shape alone until
    // UpdateExtrusionDrag makes it something else.
    m_DragVoxel = IntVector3D(0, 0, 0);
    m_nExtrusionHintCount = 0;
    m_bFreeAxis = true;
}

void CQJqEditorViewport::BeginCaratResize(int handle)
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    ShowCursor(CURSOR_MOVE_PRESS);
    m_nDragMarker = 2;
    g_InteractionState = INTERACTION_CARAT_RESIZE;
    // A voxel fills the unit cube from its own coordinates upwards, so the far corner needs one
    // more on each axis: maxs (4, 2, 0) puts the anchor at (5, 3, 1), while mins can be used as it
    // stands.
    m_DragAnchorPoint = handle == RENDER_NAME_HANDLE_CARAT_MINS ? ToQVector3D(selection.GetMins())
                                                                : ToQVector3D(selection.GetMaxs() + IntVector3D(1, 1, 1));
    m_nExtrusionHintFace = -1;
    // The resize changes the live selection as it goes; this copy is what EndCaratResize compares
    // with and puts back before recording the undo step.
    m_DragStartSelection = selection;
    m_nExtrusionHintCount = 0;
}

// Qt sends this in place of the second press, so m_nLastPick still tells what the first press hit.
void CQJqEditorViewport::mouseDoubleClickEvent(QMouseEvent* event)
{
    TakeModifiers(event);
    const bool taken = m_bUIEnabled && m_UIManager.OnMousePressed(MouseStateOf(event));
    if (taken || !(event->buttons() & Qt::LeftButton))
        return;
    // Set before the checks on the last pick, so it holds for the background too. Moves are
    // dropped while it is set, which keeps a slight shake of the hand from sweeping the new
    // selection away; the left release clears it.
    m_bDoubleClickLatch = true;
    if (m_nLastPick == RENDER_NAME_NONE || m_nLastPick == RENDER_NAME_BACKGROUND || m_nLastPick == RENDER_NAME_UI)
        return;
    ShowCursor(CURSOR_ARROW);
    m_nDragMarker = 2;
    // The release then ends this as a surface selection, and the latch keeps EndSurfaceSelection
    // from playing a second sound.
    g_InteractionState = INTERACTION_SURFACE_SELECTION;
    g_VoxelTestChamber.SelectCoplanarSurface();
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_TILE_DOUBLE_CLICK);
}

// ---- Moves --------------------------------------------------------------------------------

void CQJqEditorViewport::mouseMoveEvent(QMouseEvent* event)
{
    TakeModifiers(event);
    if (m_bDoubleClickLatch)
        return;
    const ScreenPoint point = PointOf(event);
    // A palette drag is followed before the widgets see the move. MoveInteraction does not know
    // this state, so the move goes on past it and ends in MoveCameraOperation, which has no case
    // for it either.
    if (g_InteractionState == INTERACTION_PALETTE_DRAG)
        UpdatePaletteDrag(point);
    if (m_bUIEnabled)
    {
        // During a drag the widgets did not take, they only follow the pointer.
        if (event->buttons() != 0 && !m_bUITookPress)
            m_UIManager.SetMousePosition(point.x, point.y);
        else
            m_UIManager.OnMouseMoved(MouseStateOf(event));
    }
    if (m_bUITookPress || MoveInteraction(point))
        return;

    // The difference must be taken before the last point is overwritten, or the camera would get a
    // zero delta for every move.
    m_CameraMotion.mouseDelta = ScreenDelta{float(point.x - m_LastMousePoint.x), float(point.y - m_LastMousePoint.y)};
    m_LastMousePoint = point;
    if (event->buttons() == 0)
    {
        // The key handlers have no pointer position of their own and pass this point to
        // UpdateCursor.
        m_PreviousDragPoint = point;
        UpdateCursor(float(point.x), float(point.y), m_bControlHeld);
        return;
    }
    MoveCameraOperation(point);
}

// True means the move is used up; false lets it go on to hovering or the camera. A carat drag that
// is no longer allowed answers false, yet its state matches no camera operation, so with a button
// held nothing moves.
bool CQJqEditorViewport::MoveInteraction(const ScreenPoint& point)
{
    switch (g_InteractionState)
    {
    case INTERACTION_SURFACE_SELECTION:
    case INTERACTION_RESERVED_16: SweepSurfaceSelection(point); return true;
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG:
    case INTERACTION_PLACING:
    case INTERACTION_CONNECTING:
    case INTERACTION_HANDLE_DRAG: UpdateItemFlow(point); return true;
    case INTERACTION_CARAT_DRAG:
        if (!CanDragCarat())
            return false;
        UpdateExtrusionDrag(point);
        if (m_DragVoxel != IntVector3D(0, 0, 0))
            ShowCursor(GetDirectionCursor(ToQVector3D(m_DragVoxel)));
        return true;
    case INTERACTION_CARAT_RESIZE: UpdateCaratResize(point); return true;
    default: return false;
    }
}

void CQJqEditorViewport::SweepSurfaceSelection(const ScreenPoint& point)
{
    const double now = Plat_FloatTime();
    // Cut to whole milliseconds: 14.9 counts as 14 and is skipped, 15.2 counts as 15 and picks. A
    // skipped move is not made up for; the next one that passes picks where the pointer is by
    // then.
    if (int((now - m_flPressTime) * 1000.0) < kSweepIntervalMs)
        return;
    m_flPressTime = now;
    // False is what a Shift press passes too: the selection grows from its start instead of
    // beginning anew.
    ParsePickHits(point, false, true);
}

void CQJqEditorViewport::MoveCameraOperation(const ScreenPoint& point)
{
    switch (g_InteractionState)
    {
    case INTERACTION_PAN: PanCamera(m_CameraMotion.mouseDelta); break;
    case INTERACTION_ORBIT:
        // Once cleared, the flag stays off for the rest of the press, even if the pointer comes
        // back. A move of (3, 0) gives 9 and keeps it; (2, 3) gives 13 and clears it.
        if (DistanceSquared(point, m_PressPoint) > kBackgroundPressSlop * kBackgroundPressSlop)
            m_bBackgroundPress = false;
        OrbitCamera(m_CameraMotion.mouseDelta);
        break;
    case INTERACTION_ZOOM: DollyCamera(m_CameraMotion.mouseDelta); break;
    default: break;
    }
}

// ---- Releases -----------------------------------------------------------------------------

void CQJqEditorViewport::mouseReleaseEvent(QMouseEvent* event)
{
    TakeModifiers(event);
    m_bUITookPress = false;
    if (m_bUIEnabled)
        m_UIManager.OnMouseReleased(MouseStateOf(event));
    // Here the button let go decides, since buttons() no longer contains it.
    if (event->button() == Qt::MidButton)
        MouseReleaseMMB(event);
    else if (event->button() == Qt::RightButton)
        MouseReleaseRMB(event);
    else if (event->button() == Qt::LeftButton)
        MouseReleaseLMB(event);
}

void CQJqEditorViewport::MouseReleaseLMB(QMouseEvent* event)
{
    EditorActions().RequestFlush();
    switch (g_InteractionState)
    {
    case INTERACTION_IDLE:
        // The release ends a double click on the background too; a latch
        // left set would drop every later move, the pointer over the palette's
        // handle among them, until the next press in the view.
        m_bDoubleClickLatch = false;
        return;
    case INTERACTION_CARAT_DRAG:
        m_DragVoxel = IntVector3D(0, 0, 0);
        g_InteractionState = INTERACTION_IDLE;
        break;
    case INTERACTION_CARAT_RESIZE: EndCaratResize(); break;
    case INTERACTION_PALETTE_DRAG: EndPaletteDrag(); break;
    case INTERACTION_SURFACE_SELECTION: EndSurfaceSelection(); break;
    case INTERACTION_HANDLE_DRAG:
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG: EndItemDrag(); break;
    default: break;
    }

    const ScreenPoint point = PointOf(event);
    const bool flick = EndCameraOperation();
    // A press counts as a click on the background when the camera was not flicked, no double click
    // is ending and the pointer stayed close. The pick stands last so that it runs only when all
    // else holds.
    if (!flick && !m_bDoubleClickLatch && m_bBackgroundPress &&
        DistanceSquared(point, m_PressPoint) < kLeftClickSlop * kLeftClickSlop &&
        PickAt(point) == RENDER_NAME_BACKGROUND)
    {
        m_bBackgroundPress = false;
        ClearSelection();
    }
    UpdateCursor(float(point.x), float(point.y), m_bControlHeld);
    DropDetachedSelection();
    // Cleared last, because EndSurfaceSelection and the click test above still read it.
    m_bDoubleClickLatch = false;
}

void CQJqEditorViewport::EndCaratResize()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const bool minimum = m_nLastPick == RENDER_NAME_HANDLE_CARAT_MINS;
    // A copy, not a reference: the live selection is overwritten with the starting one before the
    // resized corners are recorded.
    const CVoxelSelection resized = chamber.GetSelection();
    // Only the dragged corner is compared. If it came back to where it began, the starting
    // selection is restored and no undo step is made.
    const bool unchanged = minimum ? resized.GetMins() == m_DragStartSelection.GetMins()
                                   : resized.GetMaxs() == m_DragStartSelection.GetMaxs();
    // The drag changed the selection as it went; the whole resize is
    // recorded as one move from where it started.
    chamber.GetSelection() = m_DragStartSelection;
    if (!unchanged)
    {
        const SelectionCorner_t start = resized.GetStart(), end = resized.GetEnd();
        chamber.SetSelectionWithUndo(start.voxel, start.face, end.voxel, end.face);
        g_EditorItemFactory.SelectItemsInSelection();
    }
    g_InteractionState = INTERACTION_IDLE;
}

void CQJqEditorViewport::EndSurfaceSelection()
{
    g_EditorItemFactory.SelectItemsInSelection();
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    const bool moreThanOneFace = selection.GetMins() != selection.GetMaxs();
    // The press already played this sound for its first face, so a sweep that stayed on one face
    // remains silent here.
    if (!m_bDoubleClickLatch && (!selection.IsSurface() || moreThanOneFace))
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_TILE_PICK);
    g_InteractionState = INTERACTION_IDLE;
}

// Clears a surface selection whose faces no longer rest on solid voxels. Block selections are left
// alone, and so is the selection while the selected item still has a solid voxel beneath it, one
// step against its up vector. Just the two corners are tested, not the faces between them.
void CQJqEditorViewport::DropDetachedSelection()
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    if (!selection.IsSet() || !selection.IsSurface())
        return;
    const CEditorItemBase* item = g_EditorItemFactory.GetSelectedItem();
    if (item && g_VoxelTestChamber.IsSolid(item->GetVoxelPosition() - item->GetUpVector()))
        return;
    if (IsBackedBySolid(selection.GetStart()) && IsBackedBySolid(selection.GetEnd()))
        return;
    ClearSelection();
}

void CQJqEditorViewport::MouseReleaseMMB(QMouseEvent* event)
{
    // A press that cancelled left the state idle, so its release has no camera operation to end.
    if (g_InteractionState == INTERACTION_IDLE)
        return;
    EndCameraOperation();
    UpdateCursor(float(event->x()), float(event->y()), m_bControlHeld);
}

void CQJqEditorViewport::MouseReleaseRMB(QMouseEvent* event)
{
    if (g_InteractionState == INTERACTION_IDLE)
        return;
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const ScreenPoint point = PointOf(event);
    const int pick = PickAt(point);
    // Copied before ParsePickHits replaces the live selection, so that a click inside the old one
    // can bring it back.
    const CVoxelSelection saved = chamber.GetSelection();

    const bool flick = EndCameraOperation();
    if (flick || DistanceSquared(point, m_PressPoint) > kRightClickSlop * kRightClickSlop)
    {
        // OpenContextMenu does nothing while this is false, so a right drag that panned the camera
        // ends without a menu.
        m_bContextMenuArmed = false;
        return;
    }

    m_bContextMenuArmed = true;
    if (g_InteractionState == INTERACTION_PALETTE_DRAG || g_InteractionState == INTERACTION_PLACING)
        CancelAll();
    if (pick == RENDER_NAME_BACKGROUND && m_bBackgroundPress)
    {
        m_bBackgroundPress = false;
        m_bContextMenuForChamber = true;
        DropDetachedSelection();
        return;
    }

    m_bContextMenuForChamber = false;
    ParsePickHits(point, true, true);
    const CVoxelSelection& selection = chamber.GetSelection();
    if ((pick == RENDER_NAME_SURFACE && selection.GetMins() == selection.GetMaxs()) ||
        pick == RENDER_NAME_HANDLE_EXTRUDE)
        g_EditorItemFactory.SelectItemsInSelection();
    if (pick == RENDER_NAME_NO_MOVE_MODEL || pick == RENDER_NAME_MODEL)
        g_EditorItemFactory.SelectItem(m_pHoveredItem);

    // A right click inside the selection keeps it.
    if (IsInsideSelection(selection.GetEnd(), saved))
    {
        // ParsePickHits has already moved the selection to the clicked voxel; the saved corners
        // are set again so that the menu works on the whole selection.
        const SelectionCorner_t start = saved.GetStart(), end = saved.GetEnd();
        chamber.SetSelectionWithUndo(start.voxel, start.face, end.voxel, end.face);
        g_InteractionState = INTERACTION_IDLE;
        return;
    }
    DropDetachedSelection();
}

// ---- Entering, leaving and the context menu -----------------------------------------------

void CQJqEditorViewport::enterEvent(QEvent*)
{
    if (g_InteractionState != INTERACTION_PLACING)
        m_Palette.cursorGhost = CursorGhostModel_t();
}

void CQJqEditorViewport::leaveEvent(QEvent*)
{
    m_nCameraZone = 0;
    m_Palette.cursorGhost = CursorGhostModel_t();
}

void CQJqEditorViewport::contextMenuEvent(QContextMenuEvent*) { OpenContextMenu(); }

void CQJqEditorViewport::OpenContextMenu()
{
    if (!m_bContextMenuArmed || !m_bUIEnabled)
        return;
    // The armed flag has to be tested before this: CancelAll clears it through CloseMenus, and a
    // test placed after it would refuse the menu.
    if (g_InteractionState == INTERACTION_COPY_DRAG || g_InteractionState == INTERACTION_PLACING)
        CancelAll();
    // The hovered item goes before the selected one; with neither, the menu gets null and the
    // chamber flag.
    CEditorItemBase* item = m_pHoveredItem ? m_pHoveredItem : g_EditorItemFactory.GetSelectedItem();
    m_UIManager.OpenContextMenu(item, m_bContextMenuForChamber);
}

// ---- Cancelling ---------------------------------------------------------------------------

bool CQJqEditorViewport::CancelInteraction()
{
    bool cancelled = false;
    if (EditorActions().CancelOpenBatches())
    {
        g_VoxelTestChamber.MarkModified();
        cancelled = true;
    }
    if (g_InteractionState == INTERACTION_CONNECTING)
    {
        EndConnectionMode();
        cancelled = true;
    }
    if (g_InteractionState == INTERACTION_PALETTE_DRAG || g_InteractionState == INTERACTION_PLACING)
    {
        m_Palette.cursorGhost = CursorGhostModel_t();
        cancelled = true;
    }
    // No release will end the cancelled copy drag: the next copy may begin.
    m_Palette.copyDrag = false;
    g_InteractionState = INTERACTION_IDLE;
    // True when a batch, a connection or a palette item was given up; an orbit or pan that merely
    // falls back to idle does not count.
    return cancelled;
}

bool CQJqEditorViewport::CloseMenus()
{
    m_bContextMenuArmed = false;
    return m_UIManager.CloseAllMenus();
}

bool CQJqEditorViewport::CancelAll()
{
    // The three steps stand apart so that each one runs; joined in a single || expression, the
    // first success would skip the rest. The batch is cancelled before the selection is cleared,
    // so the clearing is not rolled back with it.
    const bool cancelled = CancelInteraction();
    const bool closed = CloseMenus();
    const bool cleared = ClearSelection();
    // The cleared selection is filed at once: left in the open batch, the
    // next cancel would take it back and clear it again, and never find
    // the view idle.
    EditorActions().FlushBatches();
    return cancelled || closed || cleared;
}
