/*
 * Carries out and takes back edits of placed items and their connections, reaching the target
 * through a handle that is looked up again at each use. Where an edit replaces an old state, that
 * state is copied when the action is built, so building has to come before the change. Do and Undo
 * then mostly call one helper with the two sides swapped. Adding and removing instead keep the
 * object itself, which the factory removes and restores, and OnDiscard destroys it only while it
 * is removed. CAddObject and CSetConfig also remember results of their first Do for later replays.
 */
#include "cellwright/items/itemactions.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// Placements closer than this count as unchanged.
constexpr float kChangeTolerance = 0.01f;

}  // namespace

// ---- CMoveObject ----------------------------------------------------------------------------

CMoveObject::CMoveObject(CEditorItemBase* item, bool notify) : m_Item(item), m_bNotify(notify) { CaptureStart(); }

void CMoveObject::CaptureStart()
{
    const CEditorItemBase* item = m_Item.Get();
    if (!item)
        return;
    m_StartVoxel = item->GetVoxelPosition();
    m_StartOffset = item->GetLocalOffset();
    m_StartAngles = item->GetAngles();
}

bool CMoveObject::SetEndState(const IntVector3D& voxel, const QVector3D& offset, const IntVector3D& angles)
{
    if (!m_Item.Get())
        return false;
    m_EndVoxel = voxel;
    m_EndOffset = offset;
    m_EndAngles = angles;
    return HasEffect();
}

bool CMoveObject::CaptureEnd()
{
    const CEditorItemBase* item = m_Item.Get();
    if (!item)
        return false;
    return SetEndState(item->GetVoxelPosition(), item->GetLocalOffset(), item->GetAngles());
}

bool CMoveObject::HasEffect() const
{
    return m_StartAngles != m_EndAngles || m_StartVoxel != m_EndVoxel ||
           DiffersOnSomeAxis(m_StartOffset, m_EndOffset, kChangeTolerance);
}

CUtlText CMoveObject::GetName() const
{
    CUtlText name("CMoveObject: ");
    if (const CEditorItemBase* item = m_Item.Get())
        name.AppendText(item->GetTypeName());
    return name;
}

void CMoveObject::Do() { Place(m_EndVoxel, m_EndOffset, m_EndAngles, m_StartVoxel, m_StartOffset, m_StartAngles); }

void CMoveObject::Undo() { Place(m_StartVoxel, m_StartOffset, m_StartAngles, m_EndVoxel, m_EndOffset, m_EndAngles); }

// The from values serve only the notification. They come from the record because the item may
// already stand at the target, and reading it then would report a move from the target to itself.
void CMoveObject::Place(const IntVector3D& voxel, const QVector3D& offset, const IntVector3D& angles,
                        const IntVector3D& fromVoxel, const QVector3D& fromOffset,
                        const IntVector3D& fromAngles) const
{
    CEditorItemBase* item = m_Item.Get();
    if (!item)
        return;
    item->SetPosition(voxel, offset);
    item->SetAngles(angles);
    // Told last, so that OnMoved finds the item at its new voxel, offset and angles.
    if (m_bNotify)
        item->OnMoved(fromVoxel, fromOffset, fromAngles, voxel, offset, angles);
    g_VoxelTestChamber.MarkGeometryChanged();
}

// ---- CSelectItem ----------------------------------------------------------------------------

CSelectItem::CSelectItem(CEditorItemBase* item, int newState) : m_Item(item)
{
    // For a null item both states keep their initial 0, so the action has no effect.
    if (!item)
        return;
    m_nOldState = item->GetSelectionState();
    m_nNewState = newState;
}

void CSelectItem::Do() { Apply(m_nNewState, m_nOldState); }

void CSelectItem::Undo() { Apply(m_nOldState, m_nNewState); }

void CSelectItem::Apply(int state, int leftState) const
{
    CEditorItemBase* item = m_Item.Get();
    // An item kept only for undo takes no selection, in whatever order a
    // step's entries replay: the keys would act on it.
    if (!item || (item->IsDeleted() && state != kItemNotSelected))
        return;
    item->SetSelectionState(state);
    // Selecting from 0 to 2 makes the item current, and its undo, called with state 0 and
    // leftState 2, clears the current item. A change between 0 and 3 leaves the current item
    // alone.
    if (state == kItemSelected)
        g_EditorItemFactory.SetCurrentItem(item);
    else if (leftState == kItemSelected)
        g_EditorItemFactory.SetCurrentItem(nullptr);
}

// ---- CAddObject -----------------------------------------------------------------------------

CAddObject::CAddObject(bool add, CEditorItemBase* item) : m_Item(item), m_bAdd(add)
{
    if (!item)
        return;
    m_TypeName = item->GetTypeName();
    m_Voxel = item->GetVoxelPosition();
    m_Angles = item->GetAngles();
}

CAddObject::CAddObject(bool add, const CUtlText& typeName, const IntVector3D& voxel, const IntVector3D& angles)
    : m_TypeName(typeName), m_Voxel(voxel), m_Angles(angles), m_bAdd(add)
{
}

// An add counts even before its first Do, when it may hold no item yet. A removal needs an item
// that still exists and is live.
bool CAddObject::HasEffect() const
{
    const CEditorItemBase* item = m_Item.Get();
    return m_bAdd || (item && !item->IsDeleted());
}

void CAddObject::Do()
{
    if (m_bAdd)
        AddItem();
    else
        RemoveItem();
    g_VoxelTestChamber.MarkGeometryChanged();
}

void CAddObject::Undo()
{
    if (m_bAdd)
        RemoveItem();
    else
        AddItem();
    g_VoxelTestChamber.MarkGeometryChanged();
}

void CAddObject::AddItem()
{
    // WasSet tells an add that has not made its item yet from one whose item is gone. Testing Get
    // alone would make a second item in the latter case.
    if (!m_Item.WasSet())
    {
        // The new item is kept, so a later undo and redo remove and restore this same object.
        m_Item = CItemHandle(CreateItem());
        return;
    }
    // An item destroyed outside the history is gone for good.
    CEditorItemBase* item = m_Item.Get();
    if (item && !m_bRefused)
        g_EditorItemFactory.RestoreItem(item);
}

void CAddObject::RemoveItem()
{
    CEditorItemBase* item = m_Item.Get();
    if (!item || m_bRefused)
        return;
    // Only the removal's own first Do decides; replays leave it as it was.
    const bool removed = g_EditorItemFactory.RemoveItem(item);
    // A refusal is a failed removal of a live item, by a removing action, outside a replay. Once
    // set, the flag makes both AddItem and RemoveItem leave the item alone.
    if (!removed && !m_bAdd && !item->IsDeleted() && !EditorActions().IsBusy())
        m_bRefused = true;
}

CEditorItemBase* CAddObject::CreateItem() const
{
    // This voxel stands for the centre and returns before the bounds check. The halves round down:
    // a chamber of 9 by 8 by 5 gives voxel (4, 4, 2).
    if (m_Voxel == IntVector3D(-1, -1, -1))
    {
        const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
        return g_EditorItemFactory.CreateItemByType(m_TypeName, IntVector3D(size.x / 2, size.y / 2, size.z / 2),
                                                    m_Angles);
    }
    if (!g_VoxelTestChamber.IsInBounds(m_Voxel))
        return nullptr;
    return g_EditorItemFactory.CreateItemByType(m_TypeName, m_Voxel, m_Angles);
}

// The item is in the removed state after a removal was done or an add was undone. A live item
// still belongs to the chamber and must outlast the action.
void CAddObject::OnDiscard()
{
    CEditorItemBase* item = m_Item.Get();
    if (item && item->IsDeleted())
    {
        g_EditorItemFactory.DeleteItem(item, true);
        m_Item = CItemHandle();
    }
}

// ---- CPlaceConnection -----------------------------------------------------------------------

CPlaceConnection::CPlaceConnection(CEditorItemConnection* connection, bool add)
    : m_Sender(connection ? connection->GetSender() : nullptr),
      m_Receiver(connection ? connection->GetReceiver() : nullptr),
      m_Connection(connection),
      m_bAdd(add)
{
}

void CPlaceConnection::Apply(bool add) const
{
    CEditorItemConnection* connection = m_Connection.Get();
    // An item that is merely removed still resolves through its handle, so this stops only when an
    // end or the connection no longer exists.
    if (!BothItemsLive() || !connection)
        return;
    if (add)
        g_EditorItemFactory.RestoreConnection(connection);
    else
        g_EditorItemFactory.RemoveConnection(connection);
}

void CPlaceConnection::OnDiscard()
{
    CEditorItemConnection* connection = m_Connection.Get();
    if (BothItemsLive() && connection && connection->IsRemoved())
        g_EditorItemFactory.DeleteConnection(connection);
}

// ---- Item settings --------------------------------------------------------------------------

CSetItemProperty::CSetItemProperty(CEditorItemBase* item, int property, const CUtlText& newValue)
    : m_Item(item), m_nProperty(property), m_NewValue(newValue)
{
    // Read here because Undo has no other source for the earlier text.
    if (item)
        m_OldValue = item->GetPropertyValue(property);
}

void CSetItemProperty::Apply(const CUtlText& value) const
{
    if (CEditorItemBase* item = m_Item.Get())
        item->SetPropertyValue(m_nProperty, value, true);
}

CTransmuteItem::CTransmuteItem(CEditorItemBase* item, const CUtlText& newTypeName)
    : m_Item(item), m_NewTypeName(newTypeName)
{
    if (item)
        m_OldTypeName = item->GetTypeName();
}

void CTransmuteItem::Apply(const CUtlText& typeName) const
{
    // Do and Undo share one handle, so undo depends on the type change keeping the same item
    // object.
    if (CEditorItemBase* item = m_Item.Get())
        g_EditorItemFactory.ChangeItemType(item, typeName);
}

// Without an item the new value also stands in as the old one, so the two are equal and the action
// has no effect.
CSetConfig::CSetConfig(CEditorItemBase* item, int newValue)
    : CItemIntSetting(item, item ? item->GetHandlePosition() : newValue, newValue)
{
    if (item)
        m_Before = Placement{item->GetLocalOffset(), item->GetAngles()};
}

// The first Do applies the handle position and records where the item ended up. If that turned it
// from 0 to 90 degrees, a redo applies the position again and then sets 90, whatever the second
// application did.
void CSetConfig::Do()
{
    CItemIntSetting::Do();
    const CEditorItemBase* item = m_Item.Get();
    if (!item)
        return;
    if (m_bAfterKnown)
        Restore(m_After);
    else
        m_After = Placement{item->GetLocalOffset(), item->GetAngles()};
    m_bAfterKnown = true;
}

void CSetConfig::Undo()
{
    // The handle position goes back first, since applying it may turn the item; the placement
    // restored afterwards overrides that turn.
    CItemIntSetting::Undo();
    Restore(m_Before);
}

void CSetConfig::Apply(int value) const
{
    if (CEditorItemBase* item = m_Item.Get())
        item->ApplyHandlePosition(value);
}

// Puts back offset and angles only; the voxel is not part of a Placement.
void CSetConfig::Restore(const Placement& placement) const
{
    CEditorItemBase* item = m_Item.Get();
    if (!item)
        return;
    item->SetLocalOffset(placement.offset);
    item->SetAngles(placement.angles);
    // Comes after both setters, so the occupied voxels are not worked out again from a
    // half-restored placement.
    item->InvalidateOccupiedVoxels();
}

CMoveAntLine::CMoveAntLine(CEditorItemConnectionAntLine* connection, const IntVector3D& offset)
    : m_Connection(connection), m_Offset(offset)
{
}

void CMoveAntLine::Apply(const IntVector3D& offset) const
{
    // The cast holds because the constructor accepts only an antline. Undo passes the negated
    // offset: a route moved by (2, 0, -1) goes back by (-2, 0, 1).
    if (CEditorItemConnection* connection = m_Connection.Get())
        static_cast<CEditorItemConnectionAntLine*>(connection)->TranslateRoute(offset);
}

CSetConnectionVisibility::CSetConnectionVisibility(CEditorItemBase* item, int newValue)
    : CItemIntSetting(item, item ? item->GetConnectionVisibility() : newValue, newValue)
{
}

void CSetConnectionVisibility::Apply(int value) const
{
    CEditorItemBase* item = m_Item.Get();
    if (!item)
        return;
    item->SetConnectionVisibility(value);
    g_VoxelTestChamber.MarkGeometryChanged();
}
