// The item flows of the pointer: dragging an item or a fresh copy over the
// chamber, copying with Ctrl on the way, dragging an item's handle, placing
// an item chosen in or dragged out of the palette, and connecting two items.
// Every move is recorded in the undo batch the left press opened, so that
// cancelling a drag takes all of it back at once.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlinks.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/itemnames.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

// The host's own cursor kinds shown while placing and while connecting.
constexpr int kPlacingCursorKind = 3;
constexpr int kConnectingCursorKind = 1;

// The editor sounds of a handle that changed the item, by handle kind.
constexpr int EDITOR_SOUND_CONFIG_4WAY = 12;
constexpr int EDITOR_SOUND_CONFIG_5WAY = 13;
constexpr int EDITOR_SOUND_CONFIG_8WAY = 14;
constexpr int EDITOR_SOUND_CONFIG_36WAY = 15;
constexpr int kNoSound = -1;

int ConfigChangedSound(int handleType)
{
    switch (handleType)
    {
    case HANDLE_4_DIRECTIONS: return EDITOR_SOUND_CONFIG_4WAY;
    case HANDLE_36_DIRECTIONS: return EDITOR_SOUND_CONFIG_36WAY;
    case HANDLE_8_POSITIONS:
    case HANDLE_6_POSITIONS: return EDITOR_SOUND_CONFIG_8WAY;
    case HANDLE_5_POSITIONS: return EDITOR_SOUND_CONFIG_5WAY;
    default: return kNoSound;
    }
}

CEditorItemBase* SelectedItem() { return g_EditorItemFactory.GetSelectedItem(); }

// Items that take no voxel of their own stand anywhere on their face.
bool PlacesFreelyOnFace(const CEditorItemBase* item)
{
    return item->GetDefinition() && !item->GetDefinition()->occupiesVoxel;
}

CursorGhostModel_t PaletteGhost(int typeIndex, int subtypeIndex)
{
    CursorGhostModel_t ghost;
    g_EditorItemFactory.GetSubTypeModelInfo(typeIndex, subtypeIndex, ghost.model, ghost.secondWord, ghost.texture);
    return ghost;
}

// What a handle change is heard by: anything the item shows of its place.
struct ItemLook
{
    IntVector3D voxel;
    QVector3D offset;
    IntVector3D angles;
    QVector3D facing;
    const EditorItemDef_t* definition;

    explicit ItemLook(const CEditorItemBase& item)
        : voxel(item.GetVoxelPosition()),
          offset(item.GetLocalOffset()),
          angles(item.GetAngles()),
          facing(item.GetFacing()),
          definition(item.GetDefinition())
    {
    }

    bool Differs(const ItemLook& other) const
    {
        return voxel != other.voxel || DiffersOnSomeAxis(offset, other.offset, 0.0f) || angles != other.angles ||
               DiffersOnSomeAxis(facing, other.facing, 0.0f) || definition != other.definition;
    }
};

// The selection's end face as an item of the definition lands on it; false
// while the end has no face. A floor given to an item that may hang from
// ceilings but not stand on floors (a dropper) is the ceiling above it,
// where the item would otherwise be left standing in mid-air.
bool LandingAtSelectionEnd(const EditorItemDef_t* definition, SelectionCorner_t& landing)
{
    landing = g_VoxelTestChamber.GetSelection().GetEnd();
    if (!IsOrientation(landing.face))
        return false;
    const int invalid = definition ? definition->invalidSurface : 0;
    if (landing.face == ORIENTATION_FLOOR && (invalid & INVALID_SURFACE_FLOOR) && !(invalid & INVALID_SURFACE_CEILING))
    {
        const IntVector3D& up = g_OrientationNormals[ORIENTATION_FLOOR];
        landing.voxel = g_VoxelTestChamber.TraceToObstruction(nullptr, landing.voxel, up, nullptr, 0, false);
        landing.face = ORIENTATION_CEILING;
    }
    return true;
}

// The item and copy drags go on with the copy Ctrl made.
void SelectAndStartDragging(CEditorItemBase* item)
{
    g_EditorItemFactory.SelectItem(item);
    item->OnDragStart();
}

// Copies the selected item and drags the copy on; false when there is no
// selected item, its definition forbids copies (a door, a catapult's target)
// or the copy could not be made.
bool DragCopyOfSelectedItem()
{
    CEditorItemBase* item = SelectedItem();
    if (!item || !item->IsCopyable())
        return false;
    CEditorItemBase* copy = g_EditorItemFactory.CopyItem(item);
    if (!copy)
        return false;
    SelectAndStartDragging(copy);
    return true;
}

// A key that copies nothing says why, rather than leave the user guessing.
void SayItemCannotBeCopied(const CEditorItemBase* item)
{
    CUtlText line;
    line.AssignFormatted("Nothing was copied: the %s cannot be copied.  Select another item to copy.",
                         ReadableItemName(item).Text());
    LogItemMessage({line.Text()});
}

}  // namespace

void CQJqEditorViewport::ShowCursorKind(int kind) const
{
    if (IEditorHostServices* host = GetEditorHostServices())
        host->SetCursorShape(kind);
}

// ---- Beginning ------------------------------------------------------------------------------

void CQJqEditorViewport::BeginPlacingPaletteItem(int typeIndex, int subtypeIndex)
{
    g_InteractionState = INTERACTION_PLACING;
    m_Palette.cursorGhost = PaletteGhost(typeIndex, subtypeIndex);
    ShowCursorKind(kPlacingCursorKind);
    m_Palette.placingTypeIndex = typeIndex;
    m_Palette.subtypeIndex = subtypeIndex;
}

void CQJqEditorViewport::BeginPaletteDrag(int x, int y, int typeIndex, int subtypeIndex)
{
    g_InteractionState = INTERACTION_PALETTE_DRAG;
    m_Palette.draggedTypeIndex = typeIndex;
    m_Palette.subtypeIndex = subtypeIndex;
    UpdatePaletteDrag(ScreenPoint{x, y});
    m_bUITookPress = false;
}

void CQJqEditorViewport::BeginConnectionMode()
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (!chamber.IsSelectionEnd(chamber.GetSelection().GetStart().voxel))
        return;
    m_pConnectionSource = SelectedItem();
    if (!m_pConnectionSource)
        return;
    m_UIManager.ShowConnectionView();
    g_InteractionState = INTERACTION_CONNECTING;
    ShowCursorKind(kConnectingCursorKind);
}

void CQJqEditorViewport::BeginDuplicateDrag()
{
    if (m_Palette.copyDrag)
        return;
    // Refused before the flag is set, so that every press says why.
    if (const CEditorItemBase* item = SelectedItem(); item && !item->IsCopyable())
    {
        SayItemCannotBeCopied(item);
        return;
    }
    // Set also without an item: only the release that ends a drag clears it.
    m_Palette.copyDrag = true;
    if (!DragCopyOfSelectedItem())
        return;
    ShowCursor(CURSOR_COPY);
    g_InteractionState = INTERACTION_COPY_DRAG;
    UpdateCursor(float(m_PreviousDragPoint.x), float(m_PreviousDragPoint.y), true);
}

void CQJqEditorViewport::BeginItemDrag(const ScreenPoint& point)
{
    ParsePickHits(point, true, true);
    CEditorItemBase* item = m_pHoveredItem;
    g_EditorItemFactory.SelectItem(item);
    if (m_bControlHeld && item && item->IsCopyable())
    {
        if (CEditorItemBase* copy = g_EditorItemFactory.CopyItem(item))
        {
            SelectAndStartDragging(copy);
            m_bCopyMadeLatch = true;
        }
    }
    ShowCursor(CURSOR_MOVE_PRESS);
    if (item)
        item->OnDragStart();
    g_InteractionState = INTERACTION_ITEM_DRAG;
}

void CQJqEditorViewport::BeginHandleDrag(const ScreenPoint&, int)
{
    m_nDragMarker = 2;
    g_InteractionState = INTERACTION_HANDLE_DRAG;
    CEditorItemBase* item = SelectedItem();
    if (!item)
        return;
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    // An item out in the open keeps no selection on a wall while its handle
    // is dragged.
    if (!chamber.IsSolid(item->GetVoxelPosition() - item->GetUpVector()))
    {
        const int face = chamber.GetSelection().GetEnd().face;
        chamber.SetSelectionWithUndo(kUnsetSelectionVoxel, face, kUnsetSelectionVoxel, face);
    }
    item->OnDragStart();
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    if (FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_CATAPULT_TARGET))
        if (CItemCatapult* catapult = dynamic_cast<CItemCatapult*>(sender))
            m_DragAnchorPoint = catapult->GetTrajectoryApex();
}

// ---- Moves ----------------------------------------------------------------------------------

void CQJqEditorViewport::UpdateItemFlow(const ScreenPoint& point)
{
    switch (g_InteractionState)
    {
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG:
        if (ParsePickHits(point, true, true) != RENDER_NAME_NONE)
            MoveSelectedItemToSelectionEnd();
        break;
    case INTERACTION_PLACING:
    {
        const int pick = ParsePickHits(point, true, true);
        if (pick != RENDER_NAME_BACKGROUND &&
            CreatePaletteItemAtSelectionEnd(m_Palette.placingTypeIndex, m_Palette.subtypeIndex))
        {
            // The new item follows the pointer until the release.
            g_InteractionState = INTERACTION_COPY_DRAG;
            StartDraggingNewItem();
            break;
        }
        m_CameraMotion.mouseDelta =
            ScreenDelta{float(point.x - m_LastMousePoint.x), float(point.y - m_LastMousePoint.y)};
        m_LastMousePoint = point;
        break;
    }
    case INTERACTION_CONNECTING:
        PickAt(point);
        m_UIManager.SetConnectionViewTarget(m_pHoveredItem);
        break;
    case INTERACTION_HANDLE_DRAG: UpdateHandleDrag(point); break;
    default: break;
    }
}

void CQJqEditorViewport::UpdatePaletteDrag(const ScreenPoint& point)
{
    const int pick = ParsePickHits(point, true, true);
    m_CameraMotion.mouseDelta = ScreenDelta{float(point.x - m_LastMousePoint.x), float(point.y - m_LastMousePoint.y)};
    m_LastMousePoint = point;
    const int state = g_InteractionState;
    if (pick == RENDER_NAME_BACKGROUND)
    {
        if (state != INTERACTION_ITEM_DRAG && state != INTERACTION_COPY_DRAG)
            m_Palette.cursorGhost = PaletteGhost(m_Palette.draggedTypeIndex, m_Palette.subtypeIndex);
        return;
    }
    if (state == INTERACTION_PALETTE_DRAG)
    {
        if (CreatePaletteItemAtSelectionEnd(m_Palette.draggedTypeIndex, m_Palette.subtypeIndex))
        {
            g_InteractionState = INTERACTION_ITEM_DRAG;
            StartDraggingNewItem();
        }
    }
    else if ((state == INTERACTION_ITEM_DRAG || state == INTERACTION_COPY_DRAG) && pick == RENDER_NAME_SURFACE)
    {
        MoveSelectedItemToSelectionEnd();
    }
}

void CQJqEditorViewport::MoveSelectedItemToSelectionEnd()
{
    CEditorItemBase* item = SelectedItem();
    SelectionCorner_t end;
    if (!item || !LandingAtSelectionEnd(item->GetDefinition(), end))
        return;
    const IntVector3D& normal = g_OrientationNormals[end.face];
    const QVector3D offset =
        PlacesFreelyOnFace(item) ? QVector3D(ToQVector3D(normal) * m_flPickedOffset) : item->GetLocalOffset();
    CMoveObject* move = new CMoveObject(item, true);
    g_VoxelTestChamber.MoveItem(item, end.voxel, offset, normal);
    move->CaptureEnd();
    EditorActions().RecordAction(move);
}

CEditorItemBase* CQJqEditorViewport::CreatePaletteItemAtSelectionEnd(int typeIndex, int subtypeIndex)
{
    SelectionCorner_t end;
    if (!LandingAtSelectionEnd(g_EditorItemFactory.GetItemDefinition(typeIndex), end))
        return nullptr;
    CEditorItemBase* item =
        g_VoxelTestChamber.AddPaletteItemOnSurface(typeIndex, subtypeIndex, end.voxel, g_OrientationNormals[end.face]);
    if (!item)
        return nullptr;
    m_Palette.cursorGhost = CursorGhostModel_t();
    g_EditorItemFactory.SelectItem(item);
    return item;
}

void CQJqEditorViewport::StartDraggingNewItem()
{
    // As the press on a placed item starts its drag: a dropper's start lets
    // ceilings be picked from behind while it is dragged on.
    if (CEditorItemBase* item = SelectedItem())
        item->OnDragStart();
}

void CQJqEditorViewport::UpdateHandleDrag(const ScreenPoint& point)
{
    const int pick = ParsePickHits(point, false, false);
    CEditorItemBase* item = SelectedItem();
    if (pick == RENDER_NAME_DEADZONE || !item)
        return;
    if (item->GetHandleType() == HANDLE_CATAPULT)
    {
        UpdateCatapultArcDrag(point);
        return;
    }
    const ItemLook before(*item);
    CMoveObject* move = new CMoveObject(item, true);
    const int position = pick == RENDER_NAME_CENTER ? kHandlePositionFiveCentre : m_nHoveredSurface;
    g_VoxelTestChamber.SetItemConfigWithUndo(item, position);
    move->CaptureEnd();
    if (ItemLook(*item).Differs(before))
    {
        const int sound = ConfigChangedSound(item->GetHandleType());
        if (sound != kNoSound)
            g_EditorItemFactory.PlayEditorSound(sound);
    }
    EditorActions().RecordAction(move);
}

void CQJqEditorViewport::UpdateCatapultArcDrag(const ScreenPoint& point)
{
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    if (!FindItemConnectionOfType(SelectedItem(), &sender, &receiver, CONNECTION_CATAPULT_TARGET) || !receiver)
        return;
    CItemCatapult* catapult = dynamic_cast<CItemCatapult*>(sender);
    if (!catapult)
        return;
    // The pointer read on the upright plane through the apex the drag began
    // at; only its height moves the apex.
    const QVector3D onPlane = ScreenPointOnAxisPlane(point, m_DragAnchorPoint, IntVector3D(0, 0, 1));
    const QVector3D dragged(m_DragAnchorPoint.x, m_DragAnchorPoint.y, onPlane.z);
    const float height = catapult->ArcHeightForPoint(dragged);
    catapult->UpdateLaunchSpeed(&height);
}

// ---- Copies with Ctrl -----------------------------------------------------------------------

void CQJqEditorViewport::ConvertDragToCopy()
{
    if (m_bCopyMadeLatch)
        return;
    CEditorItemBase* item = SelectedItem();
    if (!item || !item->IsPlaced() || !item->IsCopyable())
        return;
    const SelectionCorner_t end = g_VoxelTestChamber.GetSelection().GetEnd();
    if (!IsOrientation(end.face))
        return;
    const IntVector3D normal = g_OrientationNormals[end.face];
    const IntVector3D angles = item->GetAngles();

    // The dragged item goes back where the drag began.
    EditorActions().CancelOpenBatches();

    CEditorItemBase* copy = g_EditorItemFactory.CopyItem(item);
    if (!copy)
        return;
    copy->OnDragStart();
    CMoveObject* move = new CMoveObject(copy, true);
    copy->PlaceOnSurface(end.voxel, normal);
    copy->SetAngles(angles);
    move->CaptureEnd();
    EditorActions().RecordAction(move);

    g_VoxelTestChamber.SetSelectionWithUndo(end.voxel, end.face, end.voxel, end.face);
    g_EditorItemFactory.SelectItem(copy);
    m_bCopyMadeLatch = true;
}

void CQJqEditorViewport::DropCopyDuringDrag()
{
    if (!m_bCopyMadeLatch || m_Palette.ctrlCopyLatch)
        return;
    if (DragCopyOfSelectedItem())
        m_Palette.ctrlCopyLatch = true;
}

// ---- Releases and connecting ----------------------------------------------------------------

void CQJqEditorViewport::EndPaletteDrag()
{
    m_Palette.cursorGhost = CursorGhostModel_t();
    m_Palette.draggedTypeIndex = -1;
    m_Palette.subtypeIndex = -1;
    g_InteractionState = INTERACTION_IDLE;
}

void CQJqEditorViewport::EndItemDrag()
{
    m_bCopyMadeLatch = false;
    g_InteractionState = INTERACTION_IDLE;
    if (CEditorItemBase* item = SelectedItem())
        item->OnPlaced();
    g_VoxelTestChamber.MarkModified();
    m_Palette.copyDrag = false;
}

void CQJqEditorViewport::FinishConnection(const ScreenPoint& point)
{
    CEditorItemBase* source = m_pConnectionSource;
    m_pConnectionSource = nullptr;
    m_UIManager.HideConnectionView();
    ShowCursor(CURSOR_ARROW);
    g_InteractionState = INTERACTION_IDLE;

    ParsePickHits(point, true, true);
    CEditorItemBase* target = m_pHoveredItem;
    g_EditorItemFactory.SelectItem(target);
    if (source && target && source->CanConnectWith(target, false))
    {
        g_EditorItemFactory.ShowHeartIfConnectable(source, target);
        g_VoxelTestChamber.ConnectItems(source, target, CONNECTION_STANDARD);
    }
    else
    {
        // A click on an item that cannot take the wire says why; one on
        // nothing just leaves connection mode.
        if (source && target)
            LogRefusedWire(source, target);
        g_EditorItemFactory.ShowHeartIfConnectable(source, nullptr);
    }
}

void CQJqEditorViewport::EndConnectionMode()
{
    g_EditorItemFactory.ShowHeartIfConnectable(m_pConnectionSource, nullptr);
    m_UIManager.HideConnectionView();
    m_pConnectionSource = nullptr;
    g_InteractionState = INTERACTION_IDLE;
}
