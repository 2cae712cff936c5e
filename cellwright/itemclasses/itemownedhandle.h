// The handle items that another item makes for itself and links to itself
// (barrier extents, hazard far ends, lift and rail handles): what every such
// handle does the same way, and the owner's side of making and pairing them.
// Owner and handle find each other through a link of the partner type that
// other pairs use too, so each side checks the class of the item at the other
// end.
#pragma once

#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itemhandlemoves.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"

// The item at the other end of a partner link, as the class expected; one of
// another class is logged as "lead <its type> tail" and null returned.
template <class Partner>
Partner* PartnerOfClass(CEditorItemBase* partner, const char* lead, const char* tail)
{
    Partner* typed = dynamic_cast<Partner*>(partner);
    if (!typed && partner)
    {
        const CUtlText type = partner->GetTypeName();
        LogItemMessage({lead, type.Text(), tail});
    }
    return typed;
}

// A handle the owner just made, when it is of the class expected. An item of
// another class is deleted again, so that nothing half made stays; null then,
// as when nothing was made.
template <class Handle>
Handle* KeepHandleOfClass(CEditorItemBase* created)
{
    Handle* handle = dynamic_cast<Handle*>(created);
    if (created && !handle)
        g_EditorItemFactory.DeleteItem(created, true);
    return handle;
}

// Makes an item its maker cannot be whole without, of the class expected; when
// the definition of that type makes no such item, logs "lead <type> tail" and
// returns null, nothing half made kept.
template <class Partner>
Partner* CreatePartnerOfClass(const char* type, const IntVector3D& voxel, const IntVector3D& angles,
                              const char* lead, const char* tail = "; it stays incomplete")
{
    Partner* partner = KeepHandleOfClass<Partner>(g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles));
    if (!partner)
        LogItemMessage({lead, type, tail});
    return partner;
}

// Records the new handle's addition and the owner's partner link to it, so
// that one undo takes both away again.
void RecordHandleLink(CEditorItemBase* owner, CEditorItemBase* handle);

template <class Owner>
class CItemOwnedHandle : public CEditorItemBase
{
public:
    // A partner link from an item of the owner's class makes it the owner.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    // A handle is whole only while its owner is linked.
    bool IsFullyFormed() override { return m_pOwner != nullptr; }
    bool HoldsPartner(const CEditorItemBase* item) const override { return item && item == m_pOwner; }
    // One link in, from an item of the owner's class.
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
    // Dragging starts with the chamber selection on the handle's own face.
    void OnDragStart() override { SelectFaceUnderItem(*this); }
    // Letting go of the handle selects its owner again.
    void OnPlaced() override;
    // The handle model shows in the translucent passes, and in the picking
    // pass so that it can be grabbed.
    void DrawModel() override;
    void DrawSecondPass() override { DrawHandle(); }
    void DrawThirdPass() override { DrawHandle(); }

    virtual void DrawHandle() = 0;

protected:
    // The log texts around the sender's type when a partner link comes from
    // an item that is not of the owner's class.
    CItemOwnedHandle(const char* foreignOwnerLead, const char* foreignOwnerTail)
        : m_pForeignOwnerLead(foreignOwnerLead), m_pForeignOwnerTail(foreignOwnerTail)
    {
    }

    // A handle stands where its owner lets it, so it never shows an
    // attachment or goo error of its own.
    void ClearPlacementErrors()
    {
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, false);
        SetErrorFlag(ITEM_ERROR_IN_GOO, false);
    }

    Owner* m_pOwner = nullptr;

private:
    const char* m_pForeignOwnerLead;
    const char* m_pForeignOwnerTail;
};

// Defined out of the class so that only the handle's own unit, which knows the
// owner's class, makes them (each handle header declares its instance extern).

template <class Owner>
void CItemOwnedHandle<Owner>::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    if (Owner* owner = PartnerOfClass<Owner>(connection->GetSender(), m_pForeignOwnerLead, m_pForeignOwnerTail))
        m_pOwner = owner;
}

template <class Owner>
int CItemOwnedHandle<Owner>::CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const
{
    return !asSender && type == CONNECTION_BARRIER_ANCHOR_TO_EXTENT && dynamic_cast<const Owner*>(farEnd) ? 1 : 0;
}

template <class Owner>
void CItemOwnedHandle<Owner>::OnPlaced()
{
    SelectHandleOwner(m_pOwner);
}

template <class Owner>
void CItemOwnedHandle<Owner>::DrawModel()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (viewport && (viewport->GetRenderPassBits() & PASS_BIT_PICKING) != 0)
        DrawHandle();
}

// A handle that slides on a line out from its owner (lift and rail handles):
// the owner's voxels reach out to it, it slides back to where it may stand
// once the anchors are brought up to date, and it stands where its owner lets
// it, so it shows no error of its own.
template <class Owner>
class CItemSlidingHandle : public CItemOwnedHandle<Owner>
{
public:
    void UpdateErrorState() override;
    void UpdateAnchorOffset() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;

protected:
    using CItemOwnedHandle<Owner>::CItemOwnedHandle;
};

template <class Owner>
void CItemSlidingHandle<Owner>::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    this->ClearPlacementErrors();
}

template <class Owner>
void CItemSlidingHandle<Owner>::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    RecordHandleReslide(*this);
}

template <class Owner>
void CItemSlidingHandle<Owner>::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                        const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                        const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    if (this->m_pOwner)
        this->m_pOwner->InvalidateOccupiedVoxels();
}
