#include "cellwright/itemclasses/itembasedropper.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

void CItemBaseDropper::SetDeleted(bool deleted)
{
    // A removal the dropper answered by switching itself off is never
    // replayed (its action keeps the refusal; the switch replays on its
    // own), so a deletion asked while undo or redo replays is the undo of
    // the dropper's addition, which takes away what the addition brought.
    if (!deleted || !m_bEnabled || EditorActions().IsBusy())
    {
        CEditorItemBase::SetDeleted(deleted);
        return;
    }
    DisconnectAllOfType(CONNECTION_STANDARD);
    RecordEditorAction(new CSetItemProperty(this, ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0")));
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
