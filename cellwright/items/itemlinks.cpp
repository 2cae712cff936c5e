#include "cellwright/items/itemlinks.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"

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
