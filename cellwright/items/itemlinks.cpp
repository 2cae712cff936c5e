#include "cellwright/items/itemlinks.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/itemnames.h"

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

// What the connection rule answers for an end that is full; empty for any
// other answer.
CUtlText FullEndText(ConnectionRefusal refusal)
{
    CUtlText why;
    if (refusal == ConnectionRefusal::AtMostConnections)
        why.AssignFormatted("already has %d wires, the most an item can have", kMaxItemConnections);
    else if (refusal == ConnectionRefusal::NoFreeConnectionPoint)
        why = "has no free connection point for another wire";
    return why;
}

bool TakesNoWires(CEditorItemBase* item)
{
    return item->WhyRefusesOutput(true) == ConnectionRefusal::NoStandardCommand &&
           item->WhyRefusesInput(true) == ConnectionRefusal::NoStandardCommand;
}

// Why neither of two items can send to the other, whatever they hold.
CUtlText RefusalOfUnorderedPair(CEditorItemBase* a, CEditorItemBase* b)
{
    const bool aTakesNone = TakesNoWires(a);
    const bool bTakesNone = TakesNoWires(b);
    if (aTakesNone && bTakesNone)
        return "neither takes wires";
    CUtlText why("neither can take a wire from the other");
    if (aTakesNone || bTakesNone)
        why.AssignFormatted("the %s takes no wires", ReadableItemName(aTakesNone ? a : b).Text());
    return why;
}

// What stops a pair whose sender could send to its receiver: an existing
// wire or a full end; empty when nothing does.
CUtlText RefusalOfOrderedPair(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    if (g_EditorItemFactory.FindConnection(sender, receiver))
        return "they are already wired";
    const CUtlText senderFull = FullEndText(sender->WhyRefusesOutput(false));
    if (senderFull.CharCount() > 0)
        return CUtlText("the sender ").Concat(senderFull);
    const CUtlText receiverFull = FullEndText(receiver->WhyRefusesInput(false));
    if (receiverFull.CharCount() > 0)
        return CUtlText("the receiver ").Concat(receiverFull);
    return CUtlText();
}

// The way round a refused pair is named: the way the editor would wire it
// (a first when both ways are open), as CanConnectWith orders it; when
// every way is full, the way it would go were nothing full, from the item
// placed first when either could send, so that a refusal the click order
// cannot change reads the same whichever item the player clicked first.
void OrderForRefusal(CEditorItemBase* a, CEditorItemBase* b, CEditorItemBase*& sender, CEditorItemBase*& receiver)
{
    OrderPair(a, b, false, sender, receiver);
    if (sender)
        return;
    const bool aPlacedFirst = g_EditorItemFactory.IndexOfItem(a) <= g_EditorItemFactory.IndexOfItem(b);
    OrderPair(aPlacedFirst ? a : b, aPlacedFirst ? b : a, true, sender, receiver);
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
        text.AssignFormatted("Cannot wire %s to itself", ReadableItemNameAndPlace(a).Text());
        return text;
    }
    if (a->CanConnectWith(b, false))
        return text;

    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    OrderForRefusal(a, b, sender, receiver);
    const CUtlText reason = sender ? RefusalOfOrderedPair(sender, receiver) : RefusalOfUnorderedPair(a, b);
    if (!sender)
    {
        sender = a;
        receiver = b;
    }
    text.AssignFormatted("Cannot wire %s to %s%s%s", ReadableItemNameAndPlace(sender).Text(),
                         ReadableItemNameAndPlace(receiver).Text(), reason.CharCount() > 0 ? ": " : "", reason.Text());
    return text;
}

void LogRefusedWire(CEditorItemBase* a, CEditorItemBase* b)
{
    const CUtlText text = DescribeRefusedWire(a, b);
    if (text.CharCount() > 0)
        LogItemMessage({text.Text()});
}
