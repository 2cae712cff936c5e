// The chamber's operations on the items in it rather than on its voxels:
// tracing a line from an item until something stops it, linking, adding,
// moving and configuring items, and clearing a block together with the
// items left hanging on its outer faces.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/itemactions.h"
#include "cellwright/core/itemlinks.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemdef.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "keel/dbg.h"

namespace {

constexpr int kConnectItemsSound = 1;
// Offsets closer than this on every axis count as the same place.
constexpr float kMoveTolerance = 0.01f;

// The types AddStockItem offers for n 1 to 9.
const char* const kStockItemTypes[] = {
    "ITEM_CUBE_WEIGHTED",
    "ITEM_BUTTON_PEDESTAL",
    "ITEM_CATAPULT",
    "ITEM_GOO",
    "ITEM_LASER_EMITTER_CENTER",
    "ITEM_FIZZLER",
    "ITEM_TBEAM",
    "ITEM_BARRIER",
    "ITEM_PANEL_STAIRS",
};
constexpr int kStockItemTypeCount = sizeof(kStockItemTypes) / sizeof(kStockItemTypes[0]);

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

// The live barriers, then the live light bridges.
void CollectTraceBlockers(CUtlDynArray<CEditorItemBase*>& blockers)
{
    g_EditorItemFactory.CollectItemsOfType("ITEM_BARRIER", blockers);
    g_EditorItemFactory.CollectItemsOfType("ITEM_LIGHT_BRIDGE", blockers);
}

// Some blocker other than the traced item stops the step.
bool IsStepBlockedByItem(const CUtlDynArray<CEditorItemBase*>& blockers, const CEditorItemBase* traced,
                         const IntVector3D& current, const IntVector3D& next, int blockFlags)
{
    for (int i = 0; i < blockers.Count(); ++i)
    {
        if (blockers[i] == traced)
            continue;
        float distance = 0.0f;
        if (blockers[i]->GetAnchorSurface(current, next, &distance, blockFlags))
            return true;
    }
    return false;
}

bool IsTractorBeam(const CEditorItemBase* item) { return item->GetTypeName().EqualsCString("ITEM_TBEAM"); }

// The definition index AddStockItem(n) picks, or -1 when there is none.
int StockItemDefinitionIndex(int n, int definitionCount)
{
    static unsigned int s_nNextCycledDefinition = 0;
    if (definitionCount <= 0)
        return -1;
    int index = n;
    if (n == 0)
        index = int(s_nNextCycledDefinition++ % unsigned(definitionCount));
    else if (n >= 1 && n <= kStockItemTypeCount)
        index = g_EditorItemFactory.FindItemDefinitionIndex(kStockItemTypes[n - 1]);
    return index >= 0 && index < definitionCount ? index : -1;
}

}  // namespace

IntVector3D CVoxelTestChamber::TraceToObstruction(CEditorItemBase* item, const IntVector3D& start,
                                                  const IntVector3D& step, IntVector3D* out, int blockFlags,
                                                  bool stopAtGoo) const
{
    // Barrier fields and light bridges only matter to traces that heed them.
    CUtlDynArray<CEditorItemBase*> blockers;
    if (blockFlags != 0)
        CollectTraceBlockers(blockers);

    IntVector3D current = start;
    // A zero step would never reach the border; the walk stays where it is.
    if (step != IntVector3D(0, 0, 0))
    {
        for (;;)
        {
            const IntVector3D next = current + step;
            bool blocked = IsSolid(next);
            if (!blocked && blockFlags != 0)
                blocked = IsStepBlockedByItem(blockers, item, current, next, blockFlags);
            if (stopAtGoo)
                blocked = blocked || IsGoo(next);
            if (blocked)
                break;
            current = next;
        }
    }
    if (out)
        *out = current;
    return current;
}

IntVector3D CVoxelTestChamber::TraceItemToObstruction(CEditorItemBase* item, IntVector3D* out, int blockFlags,
                                                      bool stopAtGoo) const
{
    return TraceToObstruction(item, item->GetVoxelPosition(), item->GetUpVector(), out, blockFlags, stopAtGoo);
}

void CVoxelTestChamber::CollectItemsOnOuterFaces(CUtlDynArray<CEditorItemBase*>& items) const
{
    const IntVector3D& mins = m_Selection.GetMins();
    const IntVector3D& maxs = m_Selection.GetMaxs();
    for (int orientation = 0; orientation < kOrientationCount; ++orientation)
    {
        IntVector3D layerMins, layerMaxs;
        GetOutsideLayer(mins, maxs, orientation, layerMins, layerMaxs);
        CUtlDynArray<CEditorItemBase*> inLayer;
        g_EditorItemFactory.CollectItemsInBox(layerMins, layerMaxs, inLayer);
        for (int i = 0; i < inLayer.Count(); ++i)
        {
            CEditorItemBase* item = inLayer[i];
            // Only items standing on the block's face, facing away from it,
            // lose their support.
            if (item->IsDeletable() && item->GetUpVector() == g_OrientationNormals[orientation] &&
                items.Find(item) < 0)
                items.AddToTail(item);
        }
    }
}

void CVoxelTestChamber::ClearSelectedRegion(bool keepVoxels)
{
    if (!m_Selection.IsSurface())
    {
        CUtlDynArray<CEditorItemBase*> hanging;
        CollectItemsOnOuterFaces(hanging);
        for (int i = 0; i < hanging.Count(); ++i)
        {
            Record(new CAddObject(false, hanging[i]));
            hanging[i]->DisconnectAllOfType(CONNECTION_ANY);
        }
    }
    SetRegionSolid(m_Selection.GetMins(), m_Selection.GetMaxs(), false, true, keepVoxels);
    g_EditorItemFactory.RequestItemGridRebuild();
}

void CVoxelTestChamber::ConnectItems(CEditorItemBase* a, CEditorItemBase* b, int type)
{
    if (a == b)
        return;
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    OrderAsSenderReceiver(a, b, sender, receiver);
    // Neither can send to the other: there is nothing to link.
    if (!sender)
        return;

    g_EditorItemFactory.PlayEditorSound(kConnectItemsSound);
    if (IsTractorBeam(sender) || IsTractorBeam(receiver))
    {
        // The beam's menu asks which kind of link to make and makes it.
        if (IEditorViewServices* view = GetEditorViewServices())
            view->ShowTractorBeamConnectionMenu(sender, receiver);
        return;
    }
    CEditorItemConnection* connection = g_EditorItemFactory.CreateConnection(sender, receiver, type, false, true);
    if (connection)
        Record(new CPlaceConnection(connection, true));
}

CEditorItemBase* CVoxelTestChamber::AddItemAtSelection(const CUtlText& typeName)
{
    CEditorItemBase* item =
        g_EditorItemFactory.CreateItemByType(typeName, m_Selection.GetStart().voxel, IntVector3D(0, 0, 0));
    if (item)
        Record(new CAddObject(true, item));
    return item;
}

void CVoxelTestChamber::AddStockItem(int n)
{
    const int index = StockItemDefinitionIndex(n, g_EditorItemFactory.GetItemDefinitionCount());
    if (index < 0)
    {
        Warning("No item definition for stock item %d; nothing is added\n", n);
        return;
    }
    const CUtlText typeName = g_EditorItemFactory.GetItemDefinition(index)->type;
    CEditorActionManager::GetInstance()->FlushBatches();
    CEditorItemBase* item = AddItemAtSelection(typeName);
    if (!item)
        return;
    g_EditorItemFactory.SelectItem(item);
    item->OnPlaced();
}

bool CVoxelTestChamber::MoveItem(CEditorItemBase* item, const IntVector3D& voxel, const QVector3D& offset,
                                 const IntVector3D& up)
{
    if (!item)
        return false;
    const bool alreadyThere = voxel == item->GetVoxelPosition() && up == item->GetUpVector() &&
                              !DiffersOnSomeAxis(offset, item->GetLocalOffset(), kMoveTolerance);
    if (alreadyThere)
        return false;
    item->SetLocalOffset(offset);
    item->PlaceOnSurface(voxel, up);
    g_EditorItemFactory.RequestItemGridRebuild();
    return false;
}

void CVoxelTestChamber::SetItemConfigWithUndo(CEditorItemBase* item, int config)
{
    if (item)
        Record(new CSetConfig(item, config));
}

void CVoxelTestChamber::DeleteItemAt(const IntVector3D& voxel)
{
    if (g_EditorItemFactory.FindItemAt(voxel, IntVector3D(0, 0, 0)))
        g_EditorItemFactory.DeleteItemAt(voxel);
}
