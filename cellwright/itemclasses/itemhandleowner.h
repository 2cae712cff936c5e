// The owner's side of the handle items an item makes for itself and links to
// itself (barrier extents, hazard far ends, lift and rail handles): the handle
// slots, making and linking the handles, filing a link into its slot,
// removing the handles with the owner, and keeping the handles at their
// distances while the owner is dragged, moved or copied.
//
// Each owner says how many handles it has, what they are called in the log,
// how a new handle is aimed, and how a handle's distance from the owner is
// measured and applied; the distances are the owner's own unit (levels,
// voxels along a handle's forward, voxels across a field).
#pragma once

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itemownedhandle.h"
#include "cellwright/items/itemactions.h"

// What tells one kind of owner from another, besides its hooks.
struct HandleOwnerSetup_t
{
    // The item type the owner makes its handles from.
    const char* handleType;
    // Logged as "lead <handle type> tail" when a handle cannot be made.
    const char* cannotCreateLead;
    const char* cannotCreateTail;
    // Logged as "lead <type> tail" when a link reaches an item that is not a
    // handle of this owner.
    const char* foreignHandleLead;
    const char* foreignHandleTail;
    // From a drag's start to its end the handles keep the distances they had
    // at the start, so that a squeeze on the way does not shorten them.
    bool keepsDistancesThroughDrag;
    // New handles are put at distance 0 through the owner's own placement
    // once all of them are made, rather than left where they were made.
    bool placesNewHandles;
};

template <class Handle, int Count>
class CItemHandleOwner : public CEditorItemBase
{
public:
    static constexpr int kHandleCount = Count;

    // ---- Making and pairing the handles ----------------------------------------------

    // Makes and links every handle; handles still there from before go first.
    void CreateLinkedItems() override;
    // A link to a handle of the owner's class files it into a slot; once
    // every handle is there, their distances are kept.
    void AddOutputConnection(CEditorItemConnection* connection) override;
    // Whole only while every handle is linked.
    bool IsFullyFormed() override;
    bool HoldsPartner(const CEditorItemBase* item) const override;
    // One link out to each handle slot, each to a handle of the owner's class.
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
    // A copy's handles stand at the original's distances.
    void CopyStateFrom(CEditorItemBase* source) override;
    // The handles go with the owner, each as an undoable removal.
    void OnDeleted() override;

    // ---- The handles following the owner ---------------------------------------------

    // A drag keeps the distances of its start, when the owner asks for that.
    void OnDragStart() override;
    // The handles follow the owner at their distances, as recorded moves;
    // while undo or redo replays, their own recorded moves put them back.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;

    // ---- Selection -------------------------------------------------------------------

    bool AlwaysDrawModel() override;
    // The owner or one of its handles is selected.
    virtual bool IsAnyPartSelected() const;

protected:
    explicit CItemHandleOwner(const HandleOwnerSetup_t& setup) : m_Setup(setup) {}

    bool HasAllHandles() const;
    // Some handle that is there is selected.
    bool IsAnyHandleSelected() const;
    bool IsDragging() const { return m_bDragging; }
    // Keeps the handles' present distances for the next drag or copy.
    void SaveHandleDistances();
    // A handle whose link goes is no longer the owner's.
    void ForgetHandle(const CEditorItemBase* item);

    Handle* m_pHandles[Count] = {};
    int m_nSavedDistances[Count] = {};

private:
    // Turns the handle of that slot the way the slot faces, as a new one
    // starts out.
    virtual void AimHandle(Handle& handle, int slot) = 0;
    // Where a new handle is made.
    virtual IntVector3D GetNewHandleVoxel() const { return m_VoxelPosition; }
    // Puts a linked handle into its slot; by default the first empty one,
    // and a handle already filed stays where it is.
    virtual void FileHandle(Handle& handle);
    // Each handle's distance from origin, with up as the owner's up there;
    // left as it is where the owner cannot measure it.
    virtual void MeasureHandles(int distances[Count], const IntVector3D& origin, const IntVector3D& up) const = 0;
    // Puts the handles at those distances, recording their moves when asked.
    virtual void PlaceHandles(const int distances[Count], bool record) = 0;

    // Makes, aims, files and links the handle of one slot; false when none
    // of the handle's class could be made.
    bool CreateHandle(int slot);
    // Handles still linked from before are deleted without undo and the
    // slots emptied.
    void DropOldHandles();
    // A slot that repeats an earlier one is emptied.
    void ForgetRepeatedHandles();

    HandleOwnerSetup_t m_Setup;
    bool m_bDragging = false;
};

// Defined out of the class so that only the owner's own unit, which knows the
// handle's class, makes them (each owner header declares its instance extern).

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::AddOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::AddOutputConnection(connection);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    Handle* handle =
        PartnerOfClass<Handle>(connection->GetReceiver(), m_Setup.foreignHandleLead, m_Setup.foreignHandleTail);
    if (!handle)
        return;
    FileHandle(*handle);
    if (HasAllHandles())
        SaveHandleDistances();
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::FileHandle(Handle& handle)
{
    for (Handle*& slot : m_pHandles)
    {
        if (slot == &handle)
            return;
        if (!slot)
        {
            slot = &handle;
            return;
        }
    }
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::ForgetHandle(const CEditorItemBase* item)
{
    for (Handle*& slot : m_pHandles)
        if (slot == item)
            slot = nullptr;
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::HasAllHandles() const
{
    for (const Handle* handle : m_pHandles)
        if (!handle)
            return false;
    return true;
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::IsFullyFormed()
{
    return HasAllHandles();
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::HoldsPartner(const CEditorItemBase* item) const
{
    for (const Handle* handle : m_pHandles)
        if (item && handle == item)
            return true;
    return false;
}

template <class Handle, int Count>
int CItemHandleOwner<Handle, Count>::CountPartnerLinksKept(int type, const CEditorItemBase* farEnd,
                                                           bool asSender) const
{
    return asSender && type == CONNECTION_BARRIER_ANCHOR_TO_EXTENT && dynamic_cast<const Handle*>(farEnd) ? Count : 0;
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::IsAnyHandleSelected() const
{
    for (const Handle* handle : m_pHandles)
        if (handle && handle->GetSelectionState() == kItemSelected)
            return true;
    return false;
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::IsAnyPartSelected() const
{
    return m_nSelectionState == kItemSelected || IsAnyHandleSelected();
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::AlwaysDrawModel()
{
    return IsAnyPartSelected();
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    // Removing one handle may tell the owner its link went; keep them all first.
    Handle* handles[Count];
    for (int slot = 0; slot < Count; ++slot)
        handles[slot] = m_pHandles[slot];
    for (Handle* handle : handles)
        if (handle)
            CEditorActionManager::GetInstance()->RecordAction(new CAddObject(false, handle));
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::SaveHandleDistances()
{
    MeasureHandles(m_nSavedDistances, m_VoxelPosition, m_UpVector);
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    if (!m_Setup.keepsDistancesThroughDrag)
        return;
    m_bDragging = true;
    SaveHandleDistances();
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    m_bDragging = false;
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                              const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                              const QVector3D& newOffset, const IntVector3D& newAngles)
{
    int distances[Count];
    for (int slot = 0; slot < Count; ++slot)
        distances[slot] = m_nSavedDistances[slot];
    if (!m_bDragging)
    {
        IntVector3D forward, right, up;
        AnglesToIntAxes(oldAngles, &forward, &right, &up);
        MeasureHandles(distances, oldVoxel, up);
    }
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    if (!EditorActions().IsBusy())
        PlaceHandles(distances, true);
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    // Only the owner's own class derives from this base with this handle.
    const auto* original = dynamic_cast<const CItemHandleOwner*>(source);
    if (!original)
        return;
    original->MeasureHandles(m_nSavedDistances, original->GetVoxelPosition(), original->GetUpVector());
    PlaceHandles(m_nSavedDistances, false);
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::CreateLinkedItems()
{
    DropOldHandles();
    for (int slot = 0; slot < Count; ++slot)
    {
        if (!CreateHandle(slot))
        {
            // Without all its handles the owner is not fully formed, which
            // loading and copying clean up.
            ForgetRepeatedHandles();
            return;
        }
    }
    if (!m_Setup.placesNewHandles)
        return;
    const int atOwner[Count] = {};
    PlaceHandles(atOwner, false);
    SaveHandleDistances();
}

template <class Handle, int Count>
bool CItemHandleOwner<Handle, Count>::CreateHandle(int slot)
{
    Handle* handle = CreatePartnerOfClass<Handle>(m_Setup.handleType, GetNewHandleVoxel(), IntVector3D(),
                                                  m_Setup.cannotCreateLead, m_Setup.cannotCreateTail);
    if (!handle)
        return false;
    m_pHandles[slot] = handle;
    AimHandle(*handle, slot);
    RecordHandleLink(this, handle);
    return true;
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::DropOldHandles()
{
    for (Handle*& old : m_pHandles)
    {
        if (old && !old->IsDeleted())
            g_EditorItemFactory.DeleteItem(old, true);
        old = nullptr;
    }
}

template <class Handle, int Count>
void CItemHandleOwner<Handle, Count>::ForgetRepeatedHandles()
{
    for (int slot = 1; slot < Count; ++slot)
        for (int earlier = 0; earlier < slot; ++earlier)
            if (m_pHandles[slot] == m_pHandles[earlier])
                m_pHandles[slot] = nullptr;
}
