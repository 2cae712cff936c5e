#include "cellwright/itemclasses/itemstairs.h"

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

const char* const kDeployed = "1";
const char* const kRetracted = "0";

void RecordStartDeployed(CEditorItemBase* stairs, const char* value)
{
    g_EditorItemFactory.SetItemProperty(stairs, ITEM_PROPERTY_START_DEPLOYED, CUtlText(value));
}

}  // namespace

bool CItemStairs::IsDeployed() const { return GetPropertyValue(ITEM_PROPERTY_START_DEPLOYED).EqualsCString(kDeployed); }

// Stairs something drives start retracted; a chamber file already holds the
// start state its author chose.
void CItemStairs::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (!fromFile && GetInputCount() == 1)
        RecordStartDeployed(this, kRetracted);
}

void CItemStairs::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    if (GetInputCount() == 0)
        RecordStartDeployed(this, kDeployed);
}

// The property's own row only asks for the item grid to be rebuilt, which
// re-reads voxels already marked stale.
void CItemStairs::OnPropertyChanged(int property, const CUtlText&, const CUtlText&)
{
    if (property == ITEM_PROPERTY_START_DEPLOYED)
        InvalidateOccupiedVoxels();
}

void CItemStairs::DrawModel() { DrawStillModel(IsDeployed() ? kStairsModelDeployed : kStairsModelRetracted); }

void CItemStairs::RefreshOccupiedVoxels() { RefreshDeployableVoxels(); }
