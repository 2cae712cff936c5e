// The command dispatcher that key bindings, menu entries and toolbar buttons
// end in: file and quit requests to the host, undo and redo, solid and void,
// quindleable walls, deletion, camera nudges and the drawing switches.
#include <stdio.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/itemnames.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/viewport/editorviewport.h"
#include "keel/dbg.h"

namespace {

// The host's console line is read into a buffer of this size.
constexpr int kQuitCommandSize = 260;

// Camera nudges per key press, as fractions of the view's width or height.
constexpr float kZoomNudge = 0.002f;
constexpr float kPanNudgeVertical = 0.0028f;
constexpr float kPanNudgeHorizontal = 0.003f;
constexpr float kOrbitNudge = 0.0025f;

void SendConsoleCommand(const char* command)
{
    if (IEditorHostServices* host = GetEditorHostServices())
        host->ExecuteEngineCommand(command);
}

// The console command of the commands that only hand a request to the host.
const char* HostRequestOf(int command)
{
    switch (command)
    {
    case EDITOR_COMMAND_FILE_SAVE_AS: return "cellwright_save_chamber";
    case EDITOR_COMMAND_FILE_OPEN: return "cellwright_open_chamber";
    case EDITOR_COMMAND_FILE_NEW: return "cellwright_new_chamber";
    case EDITOR_COMMAND_EXPORT_PREVIEW: return "cellwright_compile_and_preview";
    default: return nullptr;
    }
}

}  // namespace

bool IsSelectedItemBeingPlaced()
{
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    return selected && !selected->IsPlaced();
}

bool CQJqEditorViewport::IsSelectedItemBeingPlaced() const { return ::IsSelectedItemBeingPlaced(); }

void CQJqEditorViewport::ExecuteCommand(int command)
{
    // Each command is an undo step of its own, except while an item is
    // placed: its drag is still filling the open batch. Undo during a drag
    // takes that batch back, so it must stay open too.
    const bool undoDuringDrag = command == EDITOR_COMMAND_UNDO && g_InteractionState != INTERACTION_IDLE;
    const bool ownStep = !IsSelectedItemBeingPlaced() && !undoDuringDrag;
    if (ownStep)
        EditorActions().FlushBatches();
    RunCommand(command);
    if (!ownStep)
        return;
    // A copy the command began is placed by the drop that ends its drag:
    // until then its creation stays in the open batch, where a cancel finds
    // it and takes it back whole. A request made before the command was
    // met by the flush above.
    if (IsSelectedItemBeingPlaced())
        EditorActions().WithdrawFlushRequest();
    else
        EditorActions().RequestFlush();
}

void CQJqEditorViewport::RunCommand(int command)
{
    if (const char* request = HostRequestOf(command))
    {
        CancelAll();
        SendConsoleCommand(request);
        return;
    }
    if (!RunSessionCommand(command) && !RunSelectionCommand(command))
        RunViewCommand(command);
}

bool CQJqEditorViewport::RunSessionCommand(int command)
{
    const bool interacting = g_InteractionState != INTERACTION_IDLE;
    switch (command)
    {
    case EDITOR_COMMAND_FILE_SAVE:
        CancelAll();
        if (IEditorHostServices* host = GetEditorHostServices())
            host->SaveFromGame(0);
        break;
    case EDITOR_COMMAND_EXPORT_AGAIN:
        CancelAll();
        Warning("TODO-WIP: UI (need to launch the appropriate Panelkit screen)\n");
        break;
    case EDITOR_COMMAND_QUIT: QuitEditor(0); break;
    case EDITOR_COMMAND_UNDO:
        CloseMenus();
        // While the pointer is busy the key only takes that back, even when
        // it had changed nothing yet, never the step before.
        if (!CancelInteraction() && !interacting)
            EditorActions().Undo();
        break;
    case EDITOR_COMMAND_REDO:
        CloseMenus();
        EditorActions().Redo();
        break;
    case EDITOR_COMMAND_CANCEL_CURRENT_ACTION: CancelAll(); break;
    case EDITOR_COMMAND_SWITCH_TO_GAME_VIEW:
        CancelAll();
        SendConsoleCommand("cellwright_show 0");
        m_UIManager.SetFade(0.0f);
        break;
    case EDITOR_COMMAND_CONTEXT_MENU: OpenContextMenu(); break;
    default: return false;
    }
    return true;
}

bool CQJqEditorViewport::RunSelectionCommand(int command)
{
    switch (command)
    {
    case EDITOR_COMMAND_SELECT_ALL: g_VoxelTestChamber.SelectWholeChamber(); break;
    case EDITOR_COMMAND_MAKE_SOLID: MakeSelectionSolid(); break;
    case EDITOR_COMMAND_MAKE_VOID: MakeSelectionVoid(); break;
    case EDITOR_COMMAND_QUINDLEABLE_TOGGLE: EditSelectionQuindleable(m_bAltHeld); break;
    case EDITOR_COMMAND_QUINDLEABLE_INVERT: EditSelectionQuindleable(true); break;
    case EDITOR_COMMAND_QUINDLEABLE_TRUE: SetSelectionQuindleable(true); break;
    case EDITOR_COMMAND_QUINDLEABLE_FALSE: SetSelectionQuindleable(false); break;
    case EDITOR_COMMAND_DELETE_SELECTED_ITEMS: DeleteSelected(); break;
    case EDITOR_COMMAND_CONNECT_SELECTED_TO: BeginConnectionMode(); break;
    case EDITOR_COMMAND_ITEM_DUPLICATE: BeginDuplicateDrag(); break;
    default: return false;
    }
    return true;
}

void CQJqEditorViewport::RunViewCommand(int command)
{
    switch (command)
    {
    case EDITOR_COMMAND_CURSOR_LEFT:
    case EDITOR_COMMAND_CURSOR_RIGHT:
    case EDITOR_COMMAND_CURSOR_UP:
    case EDITOR_COMMAND_CURSOR_DOWN:
    case EDITOR_COMMAND_CURSOR_IN:
    case EDITOR_COMMAND_CURSOR_OUT: StepCursor(command); break;
    case EDITOR_COMMAND_VIEW_RESET: ResetCamera(); break;
    case EDITOR_COMMAND_VIEW_UP:
    case EDITOR_COMMAND_VIEW_DOWN:
    case EDITOR_COMMAND_VIEW_LEFT:
    case EDITOR_COMMAND_VIEW_RIGHT:
    case EDITOR_COMMAND_VIEW_ORBIT_UP:
    case EDITOR_COMMAND_VIEW_ORBIT_DOWN:
    case EDITOR_COMMAND_VIEW_ORBIT_LEFT:
    case EDITOR_COMMAND_VIEW_ORBIT_RIGHT: AddCameraVelocity(command); break;
    case EDITOR_COMMAND_TOGGLE_VERTICAL_CUE:
    case EDITOR_COMMAND_TOGGLE_DROP_SHADOWS:
    case EDITOR_COMMAND_TOGGLE_PROFILE_LINES:
    case EDITOR_COMMAND_TOGGLE_AMBIENT_FLOOR:
    case EDITOR_COMMAND_TOGGLE_AMBIENT_WALLS:
    case EDITOR_COMMAND_TOGGLE_FOG:
    case EDITOR_COMMAND_TOGGLE_DEBUG_INFO:
    case EDITOR_COMMAND_TOGGLE_VISIBLE_SELECTION: ToggleRenderSetting(command); break;
    default: break;  // the item keys, and numbers without a command
    }
}

// ---- Leaving, publishing, view and screenshot -------------------------------------------

void CQJqEditorViewport::QuitEditor(int code)
{
    CancelAll();
    if (IEditorHostServices* window = FindEditorMainWindow())
        window->DeleteAutosave();
    char command[kQuitCommandSize];
    snprintf(command, sizeof(command), "%s %d", "cellwright_quit", code);
    SendConsoleCommand(command);
}

void CQJqEditorViewport::CompileAndPublish()
{
    CancelAll();
    SendConsoleCommand("cellwright_compile_and_publish");
}

void CQJqEditorViewport::ResetView()
{
    ResetCamera();
    ClearSelection();
}

bool CQJqEditorViewport::SaveScreenshot(const CUtlText& path)
{
    IEditorHostServices* host = GetEditorHostServices();
    return host && host->SaveScreenshotJpeg(path);
}

// ---- Solid and void -----------------------------------------------------------------------

void CQJqEditorViewport::MakeSelectionSolid()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const CVoxelSelection& selection = chamber.GetSelection();
    // Without a selection there is nothing to fill, and no box to select.
    if (!selection.IsSet() || chamber.IsWholeChamberSelected())
        return;
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_EXTRUDE);
    if (selection.IsSurface())
    {
        EditorActions().BeginBatch(EXTRUSION_BATCH);
        if (!chamber.PullSelectedSurface())
            m_flCollisionHintFade = kCollisionHintSeconds;
        EditorActions().EndBatch(true);
        return;
    }
    const IntVector3D mins = selection.GetMins(), maxs = selection.GetMaxs();
    chamber.SetRegionSolid(mins, maxs, true, true, false);
    chamber.TrimSolidBorders();
    chamber.MarkModified();
    // The trim may have made the chamber smaller than the old box.
    chamber.SetSelectionWithUndo(ClampToChamber(mins), ORIENTATION_FLOOR, ClampToChamber(maxs), ORIENTATION_CEILING);
}

void CQJqEditorViewport::MakeSelectionVoid()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (!chamber.GetSelection().IsSet())
        return;
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_CARVE);
    if (chamber.GetSelection().IsSurface())
    {
        EditorActions().BeginBatch(EXTRUSION_BATCH);
        if (!chamber.PushSelectedSurface())
            m_flCollisionHintFade = kCollisionHintSeconds;
        EditorActions().EndBatch(true);
        return;
    }
    chamber.ClearSelectedRegion(false);
}

// ---- Quindleable walls --------------------------------------------------------------------

void CQJqEditorViewport::EditSelectionQuindleable(bool invert)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const bool allFaces = !chamber.GetSelection().IsSurface();
    if (invert)
    {
        if (allFaces)
            chamber.ToggleSelectionAllFacesQuindleable();
        else
            chamber.ToggleSelectionQuindleable();
        return;
    }
    SetSelectionQuindleable(chamber.GetSelectionQuindleableFraction(allFaces) == 0.0f);
}

void CQJqEditorViewport::SetSelectionQuindleable(bool value)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (chamber.GetSelection().IsSurface())
        chamber.SetSelectionQuindleable(value);
    else
        chamber.SetSelectionAllFacesQuindleable(value);
}

// ---- Deleting -----------------------------------------------------------------------------

void CQJqEditorViewport::DeleteSelected()
{
    if (IsSelectedItemBeingPlaced())
    {
        CancelAll();
        return;
    }
    CEditorItemBase* item = g_EditorItemFactory.GetSelectedItem();
    if (!item || !item->IsDeletable())
    {
        ClearSelectedRegionItems(item);
    }
    else
    {
        // Unselected before it goes, so that the undo, which runs the step
        // backwards, selects it again once it is back.
        EditorActions().RecordAction(new CSelectItem(item, kItemNotSelected));
        RecordItemRemovalWithPartners(item);
        item->PlaySubTypeSound(SOUND_DELETED);
    }
    g_VoxelTestChamber.MarkModified();
}

namespace {

// Why the key took nothing, and what to select instead: the member of the
// item's group that may be deleted (a target's catapult) when there is one.
CUtlText NothingDeletedLine(CEditorItemBase* selected)
{
    CUtlText line;
    const CEditorItemBase* deletable = FindDeletableGroupMember(selected);
    if (deletable)
        line.AssignFormatted("Nothing was deleted: the %s cannot be deleted on its own.  Select its %s to delete "
                             "them together.",
                             ReadableItemName(selected).Text(), ReadableItemName(deletable).Text());
    else
        line.AssignFormatted("Nothing was deleted: the %s cannot be deleted.  Select another item, or a block of "
                             "voxels holding items, to delete.",
                             ReadableItemName(selected).Text());
    return line;
}

}  // namespace

void CQJqEditorViewport::ClearSelectedRegionItems(CEditorItemBase* selected)
{
    const int itemsBefore = g_EditorItemFactory.GetItemCount();
    g_VoxelTestChamber.ClearSelectedRegion(true);
    // A key that takes nothing says why, rather than leave the user guessing.
    if (selected && g_EditorItemFactory.GetItemCount() == itemsBefore)
        LogItemMessage({NothingDeletedLine(selected).Text()});
}

// ---- Camera nudges and drawing switches ----------------------------------------------------

void CQJqEditorViewport::AddCameraVelocity(int command)
{
    const float width = float(m_nWidth), height = float(m_nHeight);
    ViewportCameraMotion& motion = m_CameraMotion;
    switch (command)
    {
    case EDITOR_COMMAND_VIEW_UP:
    case EDITOR_COMMAND_VIEW_DOWN:
    {
        const float sign = command == EDITOR_COMMAND_VIEW_UP ? 1.0f : -1.0f;
        if (m_bShiftHeld)
            motion.panVelocity.y += sign * height * kPanNudgeVertical;
        else
            motion.zoomVelocity.y += sign * height * kZoomNudge;
        break;
    }
    case EDITOR_COMMAND_VIEW_LEFT:
    case EDITOR_COMMAND_VIEW_RIGHT:
    {
        const float sign = command == EDITOR_COMMAND_VIEW_LEFT ? 1.0f : -1.0f;
        if (m_bShiftHeld)
            motion.orbitVelocity.x += sign * width * kOrbitNudge;
        else
            motion.panVelocity.x += sign * width * kPanNudgeHorizontal;
        break;
    }
    case EDITOR_COMMAND_VIEW_ORBIT_UP: motion.orbitVelocity.y += height * kOrbitNudge; break;
    case EDITOR_COMMAND_VIEW_ORBIT_DOWN: motion.orbitVelocity.y -= height * kOrbitNudge; break;
    case EDITOR_COMMAND_VIEW_ORBIT_LEFT: motion.orbitVelocity.x += width * kOrbitNudge; break;
    case EDITOR_COMMAND_VIEW_ORBIT_RIGHT: motion.orbitVelocity.x -= width * kOrbitNudge; break;
    default: break;
    }
}

void CQJqEditorViewport::ToggleRenderSetting(int command)
{
    ViewportRenderSettings& settings = m_RenderSettings;
    switch (command)
    {
    case EDITOR_COMMAND_TOGGLE_VERTICAL_CUE: settings.verticalCue = !settings.verticalCue; break;
    case EDITOR_COMMAND_TOGGLE_DROP_SHADOWS: settings.dropShadows = !settings.dropShadows; break;
    case EDITOR_COMMAND_TOGGLE_PROFILE_LINES: settings.profileLines = !settings.profileLines; break;
    case EDITOR_COMMAND_TOGGLE_AMBIENT_FLOOR:
        settings.ambientFloor = !settings.ambientFloor;
        m_bGeometryDirty = true;
        break;
    case EDITOR_COMMAND_TOGGLE_AMBIENT_WALLS:
        settings.ambientWalls = !settings.ambientWalls;
        m_bGeometryDirty = true;
        break;
    case EDITOR_COMMAND_TOGGLE_FOG:
        if (m_bControlHeld)
            settings.itemFog = !settings.itemFog;
        else
            settings.fogMode = settings.fogMode == 1 ? 0 : 1;
        break;
    case EDITOR_COMMAND_TOGGLE_DEBUG_INFO: settings.debugInfo = !settings.debugInfo; break;
    case EDITOR_COMMAND_TOGGLE_VISIBLE_SELECTION: settings.visibleSelection = !settings.visibleSelection; break;
    default: break;
    }
}
