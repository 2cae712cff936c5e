/*
 * Looks up an item's connection by type, settles which of two items sends and which receives, and
 * tests whether two items may be linked. CanConnectWith takes its direction from
 * OrderAsSenderReceiver and then asks the item factory whether that ordered pair already has a
 * connection.
 */
#include "cellwright/core/itemlinks.h"

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"

namespace {

CEditorItemConnection* FirstOfType(const CUtlDynArray<CEditorItemConnection*>& connections, int type)
{
    for (int i = 0; i < connections.Count(); ++i)
        if (connections[i]->GetType() == type)
            return connections[i];
    return nullptr;
}

}  // namespace

CEditorItemConnection* FindItemConnectionOfType(const CEditorItemBase* item, CEditorItemBase** sender,
                                                CEditorItemBase** receiver, int type)
{
    CEditorItemConnection* connection = FirstOfType(item->GetInputConnections(), type);
    // Inputs win: an output is looked at when no input has the type. Without a match, each out
    // pointer given is set to null.
    if (!connection)
        connection = FirstOfType(item->GetOutputConnections(), type);
    if (sender)
        *sender = connection ? connection->GetSender() : nullptr;
    if (receiver)
        *receiver = connection ? connection->GetReceiver() : nullptr;
    return connection;
}

// When both directions are possible, a becomes the sender. When neither is, both references stay
// untouched, so the caller must set them to null first, as CanConnectWith does.
void OrderAsSenderReceiver(CEditorItemBase* a, CEditorItemBase* b, CEditorItemBase*& sender,
                           CEditorItemBase*& receiver)
{
    if (a->CanAcceptOutput(false) && b->CanAcceptInput(false))
    {
        sender = a;
        receiver = b;
    }
    else if (b->CanAcceptOutput(false) && a->CanAcceptInput(false))
    {
        sender = b;
        receiver = a;
    }
}

bool CEditorItemBase::CanConnectWith(CEditorItemBase* other, bool ignoreLimits)
{
    const bool thisSends = CanAcceptOutput(ignoreLimits) && other->CanAcceptInput(ignoreLimits);
    const bool otherSends = other->CanAcceptOutput(ignoreLimits) && CanAcceptInput(ignoreLimits);
    if (!thisSends && !otherSends)
        return false;

    // The pair is ordered with the limits in force. With limits ignored above,
    // both items may already be full: then there is no pair to link.
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    OrderAsSenderReceiver(this, other, sender, receiver);
    if (!sender)
        return false;
    // A pair already linked in this direction is refused.
    return g_EditorItemFactory.FindConnection(sender, receiver) == nullptr;
}
