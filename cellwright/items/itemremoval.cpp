#include "cellwright/items/itemremoval.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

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
        CUtlDynArray<CEditorItemBase*> linked;
        group[i]->CollectLinkedItems(linked);
        for (int j = 0; j < linked.Count(); ++j)
            if (linked[j] && group.Find(linked[j]) < 0)
                group.AddToTail(linked[j]);
    }
    for (int i = 1; i < group.Count(); ++i)
        partners.AddToTail(group[i]);
}

CEditorItemBase* FindDeletableGroupMember(CEditorItemBase* item)
{
    if (!item || item->IsDeletable())
        return item;
    CUtlDynArray<CEditorItemBase*> partners;
    CollectPartnerItems(item, partners);
    for (int i = 0; i < partners.Count(); ++i)
        if (partners[i]->IsDeletable())
            return partners[i];
    return nullptr;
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
