#include "cellwright/itemclasses/itembasedropper.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

void CItemBaseDropper::SetDeleted(bool deleted)
{
    if (!deleted || !m_bEnabled)
    {
        CEditorItemBase::SetDeleted(deleted);
        return;
    }
    // While a batch replays, the steps recorded by the first attempt replay
    // with it; recording them again would leave the dropper's state to
    // actions that undo never sees.
    CEditorActionManager* history = CEditorActionManager::GetInstance();
    if (history->IsBusy())
        return;
    DisconnectAllOfType(CONNECTION_STANDARD);
    history->RecordAction(new CSetItemProperty(this, ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0")));
}

void CItemBaseDropper::RefreshOccupiedVoxels()
{
    if (m_bEnabled)
    {
        CEditorItemBase::RefreshOccupiedVoxels();
        return;
    }
    SetOccupiedVoxels(CUtlDynArray<ItemVoxel_t>());
}

void CItemBaseDropper::BuildConnectionPoints()
{
    if (m_bEnabled)
    {
        CEditorItemBase::BuildConnectionPoints();
        return;
    }
    // Points built while it was enabled must not outlive the switch.
    m_ConnectionPointGroups.RemoveAll();
    m_bConnectionPointsDirty = false;
}

void CItemBaseDropper::UpdateErrorState()
{
    if (m_bEnabled)
    {
        CEditorItemBase::UpdateErrorState();
        return;
    }
    for (int bit = 0; bit < kItemErrorBitCount; ++bit)
        SetErrorFlag(bit, false);
}

void CItemBaseDropper::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    m_bEnabled = GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("1");
    InvalidateOccupiedVoxels();
}

void CItemBaseDropper::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    if (const CItemBaseDropper* original = dynamic_cast<const CItemBaseDropper*>(source))
        m_bEnabled = original->m_bEnabled;
}

void CItemBaseDropper::RecordRemovalWithPartner()
{
    // Cleared first, the flag makes the removal a real one.
    m_bEnabled = false;
    DisconnectAllOfType(CONNECTION_STANDARD);
    CEditorActionManager::GetInstance()->RecordAction(new CAddObject(false, this));
}
