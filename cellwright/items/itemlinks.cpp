#include "cellwright/items/itemlinks.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"

namespace {

CEditorItemConnection* FirstOfType(const CUtlDynArray<CEditorItemConnection*>& connections, int type)
{
    for (int i = 0; i < connections.Count(); ++i)
        if (connections[i]->GetType() == type)
            return connections[i];
    return nullptr;
}

// a sends to b when it can, else b to a; when neither can, sender and
// receiver are left as they were.
void OrderPair(CEditorItemBase* a, CEditorItemBase* b, bool ignoreLimits, CEditorItemBase*& sender,
               CEditorItemBase*& receiver)
{
    if (a->CanAcceptOutput(ignoreLimits) && b->CanAcceptInput(ignoreLimits))
    {
        sender = a;
        receiver = b;
    }
    else if (b->CanAcceptOutput(ignoreLimits) && a->CanAcceptInput(ignoreLimits))
    {
        sender = b;
        receiver = a;
    }
}

// Why the item can take no further wire at the end that already holds count
// wires; empty while it can.
CUtlText ConnectionLimitReached(CEditorItemBase* item, int count)
{
    CUtlText why;
    if (count >= kMaxItemConnections)
        why.AssignFormatted("already has %d wires, the most an item can have", kMaxItemConnections);
    else if (count >= item->GetConnectionPointCount())
        why = "has no free connection point for another wire";
    return why;
}

// What stops a pair whose sender could send to its receiver: an existing
// wire or a full end; empty when nothing does.
CUtlText RefusalOfOrderedPair(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    if (g_EditorItemFactory.FindConnection(sender, receiver))
        return "they are already wired";
    const CUtlText senderFull = ConnectionLimitReached(sender, sender->GetOutputConnections().Count());
    if (senderFull.CharCount() > 0)
        return CUtlText("the sender ").Concat(senderFull);
    const CUtlText receiverFull = ConnectionLimitReached(receiver, receiver->GetInputConnections().Count());
    if (receiverFull.CharCount() > 0)
        return CUtlText("the receiver ").Concat(receiverFull);
    return CUtlText();
}

}  // namespace

CEditorItemConnection* FindItemConnectionOfType(const CEditorItemBase* item, CEditorItemBase** sender,
                                                CEditorItemBase** receiver, int type)
{
    CEditorItemConnection* connection = FirstOfType(item->GetInputConnections(), type);
    if (!connection)
        connection = FirstOfType(item->GetOutputConnections(), type);
    if (sender)
        *sender = connection ? connection->GetSender() : nullptr;
    if (receiver)
        *receiver = connection ? connection->GetReceiver() : nullptr;
    return connection;
}

void OrderAsSenderReceiver(CEditorItemBase* a, CEditorItemBase* b, CEditorItemBase*& sender,
                           CEditorItemBase*& receiver)
{
    OrderPair(a, b, false, sender, receiver);
}

CUtlText DescribeRefusedWire(CEditorItemBase* a, CEditorItemBase* b)
{
    CUtlText text;
    if (a == b)
    {
        text.AssignFormatted("Cannot wire %s to itself", a->GetTypeName().Text());
        return text;
    }
    if (a->CanConnectWith(b, false))
        return text;

    // The way round the pair would be wired if nothing were full yet.
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    OrderPair(a, b, true, sender, receiver);
    if (!sender)
    {
        text.AssignFormatted("Cannot wire %s to %s: neither can take a wire from the other", a->GetTypeName().Text(),
                             b->GetTypeName().Text());
        return text;
    }
    const CUtlText reason = RefusalOfOrderedPair(sender, receiver);
    text.AssignFormatted("Cannot wire %s to %s%s%s", sender->GetTypeName().Text(), receiver->GetTypeName().Text(),
                         reason.CharCount() > 0 ? ": " : "", reason.Text());
    return text;
}

void LogRefusedWire(CEditorItemBase* a, CEditorItemBase* b)
{
    const CUtlText text = DescribeRefusedWire(a, b);
    if (text.CharCount() > 0)
        LogItemMessage({text.Text()});
}
