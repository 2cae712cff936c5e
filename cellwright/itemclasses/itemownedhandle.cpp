/*
 * Links an owner to its new handle and puts both in the undo history, the handle first because the
 * link needs it to exist.
 */
#include "cellwright/itemclasses/itemownedhandle.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/itemactions.h"

void RecordHandleLink(CEditorItemBase* owner, CEditorItemBase* handle)
{
    CEditorActionManager* history = CEditorActionManager::GetInstance();
    history->RecordAction(new CAddObject(true, handle));
    CEditorItemConnection* link =
        g_EditorItemFactory.CreateConnection(owner, handle, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, true);
    history->RecordAction(new CPlaceConnection(link, true));
}
