// The keyboard: keys run the commands bound to them, Ctrl during an item drag
// leaves a copy behind, and the cursor commands step the selection in the
// direction the camera looks along.
#include "cellwright/core/qevents.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"

namespace {

constexpr int kSpaceKey = 32;
// Beyond this pitch either way the camera looks down or up steeply enough
// that up and down on the screen step across the floor.
constexpr float kSteepPitch = 45.0f;

// The straight step of the quarter the yaw lies in, from the four steps of
// the quarters around 0, 90, 180 and 270 degrees. Exactly 315 lies in none.
IntVector3D QuarterStep(float yaw, const IntVector3D steps[4])
{
    if (yaw > 315.0f || yaw < 45.0f)
        return steps[0];
    if (yaw >= 45.0f && yaw < 135.0f)
        return steps[1];
    if (yaw >= 135.0f && yaw < 225.0f)
        return steps[2];
    if (yaw >= 225.0f && yaw < 315.0f)
        return steps[3];
    return IntVector3D(0, 0, 0);
}

// Within 5 degrees of 45, 135, 225 and 315 the diagonal step of that window
// replaces a straight one; the yaw that lies in no quarter keeps its zero
// step.
IntVector3D WithDiagonalStep(float yaw, const IntVector3D& straight, const IntVector3D diagonals[4])
{
    if (straight.IsZero())
        return straight;
    for (int window = 0; window < 4; ++window)
    {
        const float centre = 45.0f + 90.0f * float(window);
        if (yaw > centre - 5.0f && yaw < centre + 5.0f)
            return diagonals[window];
    }
    return straight;
}

// Gives the selection the corners move(start, end, newStart, newEnd) works
// out from its current ones, keeping their faces, as one undoable step;
// nothing without a selection or when move answers false.
template <class Move>
void MoveSelectionCorners(Move move)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const CVoxelSelection& selection = chamber.GetSelection();
    if (!selection.IsSet())
        return;
    const SelectionCorner_t start = selection.GetStart(), end = selection.GetEnd();
    IntVector3D newStart, newEnd;
    if (move(start.voxel, end.voxel, newStart, newEnd))
        chamber.SetSelectionWithUndo(newStart, start.face, newEnd, end.face);
}

}  // namespace

IntVector3D CQJqEditorViewport::ClampToChamber(const IntVector3D& voxel)
{
    IntVector3D clamped = voxel;
    return ClampToBox(IntVector3D(0, 0, 0), clamped, g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1));
}

// ---- Step directions ----------------------------------------------------------------------

IntVector3D CursorStepLeft(float yaw, bool diagonalSteps)
{
    static const IntVector3D kStraight[4] = {IntVector3D(-1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0),
                                             IntVector3D(0, -1, 0)};
    static const IntVector3D kDiagonal[4] = {IntVector3D(-1, 1, 0), IntVector3D(1, 1, 0), IntVector3D(1, -1, 0),
                                             IntVector3D(-1, -1, 0)};
    const IntVector3D straight = QuarterStep(yaw, kStraight);
    return diagonalSteps ? WithDiagonalStep(yaw, straight, kDiagonal) : straight;
}

IntVector3D CursorStepUp(float yaw, float pitch, bool diagonalSteps)
{
    if (pitch >= -kSteepPitch && pitch <= kSteepPitch)
        return IntVector3D(0, 0, 1);
    static const IntVector3D kStraight[4] = {IntVector3D(0, 1, 0), IntVector3D(1, 0, 0), IntVector3D(0, -1, 0),
                                             IntVector3D(-1, 0, 0)};
    static const IntVector3D kDiagonalLookingDown[4] = {IntVector3D(1, 1, 0), IntVector3D(1, -1, 0),
                                                        IntVector3D(-1, -1, 0), IntVector3D(-1, 1, 0)};
    static const IntVector3D kDiagonalLookingUp[4] = {IntVector3D(-1, -1, 0), IntVector3D(-1, -1, 0),
                                                      IntVector3D(1, 1, 0), IntVector3D(1, -1, 0)};
    const IntVector3D straight = QuarterStep(yaw, kStraight);
    if (!diagonalSteps)
        return straight;
    return WithDiagonalStep(yaw, straight, pitch > kSteepPitch ? kDiagonalLookingDown : kDiagonalLookingUp);
}

IntVector3D CursorStepInLevel(float yaw)
{
    // On a quarter's boundary the step goes into both quarters.
    if (yaw == 45.0f)
        return IntVector3D(1, 1, 0);
    if (yaw == 135.0f)
        return IntVector3D(1, -1, 0);
    if (yaw == 225.0f)
        return IntVector3D(-1, -1, 0);
    if (yaw == 315.0f)
        return IntVector3D(-1, 1, 0);
    static const IntVector3D kStraight[4] = {IntVector3D(0, 1, 0), IntVector3D(1, 0, 0), IntVector3D(0, -1, 0),
                                             IntVector3D(-1, 0, 0)};
    return QuarterStep(yaw, kStraight);
}

IntVector3D CursorStepIn(float yaw, float pitch)
{
    if (pitch > kSteepPitch)
        return IntVector3D(0, 0, -1);
    if (pitch < -kSteepPitch)
        return IntVector3D(0, 0, 1);
    return CursorStepInLevel(yaw);
}

// ---- Keys ---------------------------------------------------------------------------------

void CQJqEditorViewport::TakeKeyModifiers(const QKeyEvent* event, bool pressed)
{
    if (event->key() == kSpaceKey)
        m_bSpaceHeld = pressed;
    TakeModifiers(event);
}

void CQJqEditorViewport::keyPressEvent(QKeyEvent* event)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::keyPressEvent");
    const bool controlWasHeld = m_bControlHeld;
    TakeKeyModifiers(event, true);
    const int modifiers = event->modifiers() | (m_bSpaceHeld ? Qt::SpaceHeldModifier : 0);

    const bool copied = !controlWasHeld && CopyDuringDragOnControl();

    const IEditorHostServices* host = GetEditorHostServices();
    const int command = host ? host->FindKeyBindingAction(event->key(), modifiers) : EDITOR_COMMAND_NONE;
    if (command != EDITOR_COMMAND_NONE)
        ExecuteCommand(command);
    else
        UpdateCursor(float(m_PreviousDragPoint.x), float(m_PreviousDragPoint.y), m_bControlHeld);
    if (copied)
        ShowCursor(CURSOR_COPY);
}

bool CQJqEditorViewport::CopyDuringDragOnControl()
{
    const bool dragging = g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG;
    if (!dragging || !m_bControlHeld || m_bShiftHeld || m_bAltHeld)
        return false;
    // The first Ctrl of a drag leaves the item and drags a copy; each later
    // press, once Ctrl was let go, leaves one more copy behind.
    if (!m_bCopyMadeLatch)
    {
        ConvertDragToCopy();
        return true;
    }
    if (!m_Palette.ctrlCopyLatch)
    {
        DropCopyDuringDrag();
        return true;
    }
    return false;
}

void CQJqEditorViewport::keyReleaseEvent(QKeyEvent* event)
{
    TakeKeyModifiers(event, false);
    if (m_Palette.ctrlCopyLatch && !m_bControlHeld)
        m_Palette.ctrlCopyLatch = false;
    UpdateCursor(float(m_PreviousDragPoint.x), float(m_PreviousDragPoint.y), m_bControlHeld);
}

// ---- Cursor steps -------------------------------------------------------------------------

void CQJqEditorViewport::StepCursor(int command)
{
    const bool diagonal = m_RenderSettings.diagonalSteps;
    const float yaw = m_flYaw, pitch = m_flPitch;
    if (!m_RenderSettings.depthKeys)
    {
        // Without depth keys up and down step across the floor and in and
        // out step between floors.
        switch (command)
        {
        case EDITOR_COMMAND_CURSOR_UP: StepSelectionEnd(CursorStepInLevel(yaw)); return;
        case EDITOR_COMMAND_CURSOR_DOWN: StepSelectionEnd(-CursorStepInLevel(yaw)); return;
        case EDITOR_COMMAND_CURSOR_IN: StepSelectionEnd(IntVector3D(0, 0, 1)); return;
        case EDITOR_COMMAND_CURSOR_OUT: StepSelectionEnd(IntVector3D(0, 0, -1)); return;
        default: break;
        }
    }
    switch (command)
    {
    case EDITOR_COMMAND_CURSOR_LEFT: StepSelection(CursorStepLeft(yaw, diagonal)); break;
    case EDITOR_COMMAND_CURSOR_RIGHT: StepSelection(-CursorStepLeft(yaw, diagonal)); break;
    case EDITOR_COMMAND_CURSOR_UP: StepSelection(CursorStepUp(yaw, pitch, diagonal)); break;
    case EDITOR_COMMAND_CURSOR_DOWN: StepSelection(-CursorStepUp(yaw, pitch, diagonal)); break;
    case EDITOR_COMMAND_CURSOR_IN: StepSelectionEnd(CursorStepIn(yaw, pitch)); break;
    case EDITOR_COMMAND_CURSOR_OUT: StepSelectionEnd(-CursorStepIn(yaw, pitch)); break;
    default: break;
    }
}

void CQJqEditorViewport::StepSelection(const IntVector3D& step)
{
    MoveSelectionCorners([&](const IntVector3D& start, const IntVector3D& end, IntVector3D& newStart,
                             IntVector3D& newEnd) {
        newStart = start + step;
        newEnd = end + step;
        // With both keys held the whole selection moves, or nothing does.
        if (m_bShiftHeld && m_bAltHeld)
            return g_VoxelTestChamber.IsInBounds(newStart) && g_VoxelTestChamber.IsInBounds(newEnd);
        newStart = ClampToChamber(newStart);
        newEnd = ClampToChamber(newEnd);
        if (m_bShiftHeld)
            newStart = start;
        else if (m_bAltHeld)
            newEnd = end;
        else
            newStart = newEnd;
        return true;
    });
}

void CQJqEditorViewport::StepSelectionEnd(const IntVector3D& step)
{
    MoveSelectionCorners([&](const IntVector3D& start, const IntVector3D& end, IntVector3D& newStart,
                             IntVector3D& newEnd) {
        newEnd = ClampToChamber(end + step);
        newStart = m_bShiftHeld ? start : newEnd;
        return true;
    });
}
