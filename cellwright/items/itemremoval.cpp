#include "cellwright/items/itemremoval.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

namespace {

void AppendPartner(CUtlDynArray<CEditorItemBase*>& group, const CEditorItemConnection* connection,
                   CEditorItemBase* farEnd)
{
    if (farEnd && !IsAntLineType(connection->GetType()) && group.Find(farEnd) < 0)
        group.AddToTail(farEnd);
}

}  // namespace

void CollectPartnerItems(CEditorItemBase* item, CUtlDynArray<CEditorItemBase*>& partners)
{
    if (!item)
        return;
    // The item heads the list while it grows, so that it never counts as a
    // partner of its own partners.
    CUtlDynArray<CEditorItemBase*> group;
    group.AddToTail(item);
    for (int i = 0; i < group.Count(); ++i)
    {
        const CUtlDynArray<CEditorItemConnection*>& outputs = group[i]->GetOutputConnections();
        for (int j = 0; j < outputs.Count(); ++j)
            AppendPartner(group, outputs[j], outputs[j]->GetReceiver());
        const CUtlDynArray<CEditorItemConnection*>& inputs = group[i]->GetInputConnections();
        for (int j = 0; j < inputs.Count(); ++j)
            AppendPartner(group, inputs[j], inputs[j]->GetSender());
    }
    for (int i = 1; i < group.Count(); ++i)
        partners.AddToTail(group[i]);
}

bool RecordItemRemovalWithPartners(CEditorItemBase* item)
{
    if (!item)
        return false;
    // Gathered before anything goes: a removal may unlink its partners.
    CUtlDynArray<CEditorItemBase*> partners;
    CollectPartnerItems(item, partners);
    CEditorActionManager* history = CEditorActionManager::GetInstance();
    history->RecordAction(new CAddObject(false, item));
    if (!item->IsDeleted())
        return false;
    // A partner its owner already took along records nothing more here.
    for (int i = 0; i < partners.Count(); ++i)
        history->RecordAction(new CAddObject(false, partners[i]));
    item->DisconnectAllOfType(CONNECTION_ANY);
    for (int i = 0; i < partners.Count(); ++i)
        if (partners[i]->IsDeleted())
            partners[i]->DisconnectAllOfType(CONNECTION_ANY);
    return true;
}
