// The two items of a pair that make each other and stay joined by one link of
// the pair's own connection type (a cube and its dropper, a paint splat and
// its dropper, a catapult and its target). Each end keeps the item at the far
// end of that link as its partner, but only one of the partner's class (the
// catapult takes an item of any class), and forgets it as the link
// goes. The link runs one way, so the sending and the receiving end each
// watch their own side of it (CItemPairSender, CItemPairReceiver).
#pragma once

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/itemclasses/itemownedhandle.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

// What a pair end says and makes: the partner's definition type, and the
// console lines when the partner cannot be made or the pair's link comes from
// or goes to an item of another class.
struct ItemPairTexts_t
{
    const char* partnerType;
    // Logged before the partner type and "; it stays incomplete".
    const char* cannotCreateLead;
    // Logged around the far end's type.
    const char* foreignLead;
    const char* foreignTail;
};

template <class Base, class Partner>
class CItemPairEnd : public Base
{
public:
    CEditorItemBase* GetLinkedItem() override { return m_pPartner; }
    bool IsFullyFormed() override { return m_pPartner != nullptr; }
    bool HoldsPartner(const CEditorItemBase* item) const override { return item && item == m_pPartner; }
    // A copy's own partner takes on the state of the original's partner.
    void CopyFrom(CEditorItemBase* source) override;

protected:
    CItemPairEnd(int linkType, const ItemPairTexts_t& texts) : m_nLinkType(linkType), m_Texts(texts) {}

    // Called once a link has made the item at its far end the partner.
    virtual void OnPartnerLinked() {}
    // One link of the pair's type, with an item of the partner's class.
    int RoomForPairLink(int type, const CEditorItemBase* farEnd) const;

    // Makes the partner from its definition at that place; null, logged,
    // when the definition makes an item of another class.
    Partner* CreatePartner(const IntVector3D& voxel, const IntVector3D& angles) const
    {
        return CreatePartnerOfClass<Partner>(m_Texts.partnerType, voxel, angles, m_Texts.cannotCreateLead);
    }
    // A new link of the pair's type, not yet recorded.
    CEditorItemConnection* CreatePairLink(CEditorItemBase* sender, CEditorItemBase* receiver) const
    {
        return g_EditorItemFactory.CreateConnection(sender, receiver, m_nLinkType, false, true);
    }
    // Records the new partner's addition and then its link's placement, so
    // that one undo takes both away.
    static void RecordPartnerAdded(Partner* partner, CEditorItemConnection* link);
    // Turns the partner onto that face as a recorded move.
    void RecordPartnerMove(const IntVector3D& voxel, const IntVector3D& normal);
    // Hands a property on to the partner when its value there differs.
    void PassPropertyToPartner(int property, const CUtlText& value, bool notify);

    // The pair's link arrived or went; farEnd is the item at its other end.
    void TakePartnerFrom(const CEditorItemConnection* connection, CEditorItemBase* farEnd);
    void ForgetPartnerOf(const CEditorItemConnection* connection, const CEditorItemBase* farEnd);

    Partner* m_pPartner = nullptr;

private:
    const int m_nLinkType;
    const ItemPairTexts_t& m_Texts;
};

// The end the pair's link goes out from.
template <class Base, class Partner>
class CItemPairSender : public CItemPairEnd<Base, Partner>
{
public:
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
    void AddOutputConnection(CEditorItemConnection* connection) override;
    void RemoveOutputConnection(CEditorItemConnection* connection) override;

protected:
    using CItemPairEnd<Base, Partner>::CItemPairEnd;

    CEditorItemConnection* CreateLinkTo(Partner* partner) { return this->CreatePairLink(this, partner); }
};

// The end the pair's link comes in to.
template <class Base, class Partner>
class CItemPairReceiver : public CItemPairEnd<Base, Partner>
{
public:
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;

protected:
    using CItemPairEnd<Base, Partner>::CItemPairEnd;

    CEditorItemConnection* CreateLinkFrom(Partner* partner) { return this->CreatePairLink(partner, this); }
};

// Defined out of the class so that only each end's own unit, which knows the
// partner's class, makes them (each end's header declares its instance extern).

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::CopyFrom(CEditorItemBase* source)
{
    Base::CopyFrom(source);
    const CItemPairEnd* original = dynamic_cast<const CItemPairEnd*>(source);
    if (m_pPartner && original && original->m_pPartner)
        m_pPartner->CopyStateFrom(original->m_pPartner);
}

template <class Base, class Partner>
int CItemPairEnd<Base, Partner>::RoomForPairLink(int type, const CEditorItemBase* farEnd) const
{
    return type == m_nLinkType && dynamic_cast<const Partner*>(farEnd) ? 1 : 0;
}

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::RecordPartnerAdded(Partner* partner, CEditorItemConnection* link)
{
    CEditorActionManager* history = CEditorActionManager::GetInstance();
    history->RecordAction(new CAddObject(true, partner));
    history->RecordAction(new CPlaceConnection(link, true));
}

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::RecordPartnerMove(const IntVector3D& voxel, const IntVector3D& normal)
{
    CMoveObject* move = new CMoveObject(m_pPartner, false);
    m_pPartner->OrientToSurface(voxel, normal);
    move->CaptureEnd();
    CEditorActionManager::GetInstance()->RecordAction(move);
}

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::PassPropertyToPartner(int property, const CUtlText& value, bool notify)
{
    // Each end counts the wires into itself alone.
    if (!m_pPartner || IsWireCountProperty(property) || m_pPartner->GetPropertyValue(property).IsEqual(value))
        return;
    m_pPartner->SetPropertyValue(property, value, notify);
}

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::TakePartnerFrom(const CEditorItemConnection* connection, CEditorItemBase* farEnd)
{
    if (connection->GetType() != m_nLinkType)
        return;
    if (Partner* partner = PartnerOfClass<Partner>(farEnd, m_Texts.foreignLead, m_Texts.foreignTail))
    {
        m_pPartner = partner;
        OnPartnerLinked();
    }
}

template <class Base, class Partner>
void CItemPairEnd<Base, Partner>::ForgetPartnerOf(const CEditorItemConnection* connection,
                                                  const CEditorItemBase* farEnd)
{
    // A partner destroyed for good takes its link along: never point at it.
    if (connection->GetType() == m_nLinkType && farEnd == m_pPartner)
        m_pPartner = nullptr;
}

template <class Base, class Partner>
int CItemPairSender<Base, Partner>::CountPartnerLinksKept(int type, const CEditorItemBase* farEnd,
                                                          bool asSender) const
{
    return asSender ? this->RoomForPairLink(type, farEnd) : Base::CountPartnerLinksKept(type, farEnd, asSender);
}

template <class Base, class Partner>
void CItemPairSender<Base, Partner>::AddOutputConnection(CEditorItemConnection* connection)
{
    Base::AddOutputConnection(connection);
    this->TakePartnerFrom(connection, connection->GetReceiver());
}

template <class Base, class Partner>
void CItemPairSender<Base, Partner>::RemoveOutputConnection(CEditorItemConnection* connection)
{
    Base::RemoveOutputConnection(connection);
    this->ForgetPartnerOf(connection, connection->GetReceiver());
}

template <class Base, class Partner>
int CItemPairReceiver<Base, Partner>::CountPartnerLinksKept(int type, const CEditorItemBase* farEnd,
                                                            bool asSender) const
{
    return asSender ? Base::CountPartnerLinksKept(type, farEnd, asSender) : this->RoomForPairLink(type, farEnd);
}

template <class Base, class Partner>
void CItemPairReceiver<Base, Partner>::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    Base::AddInputConnection(connection, fromFile);
    this->TakePartnerFrom(connection, connection->GetSender());
}

template <class Base, class Partner>
void CItemPairReceiver<Base, Partner>::RemoveInputConnection(CEditorItemConnection* connection)
{
    Base::RemoveInputConnection(connection);
    this->ForgetPartnerOf(connection, connection->GetSender());
}
