// The item manager's side of what the chamber needs of its items.
#include "cellwright/items/chamberitemlink.h"

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/signagetable.h"

namespace {

CEditorItemFactory& Manager() { return g_EditorItemFactory; }

// Adds no data of its own: each call goes straight to the global manager, to the item passed in or
// to the undo helpers, so one shared instance is enough.
class CItemManagerChamberItems final : public IChamberItems
{
public:
    void CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                           CUtlDynArray<CEditorItemBase*>& items) const override
    {
        Manager().CollectItemsInBox(mins, maxs, items);
    }
    void CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const override
    {
        Manager().CollectItemsAtVoxel(voxel, items);
    }
    int GetItemCount() const override { return Manager().GetItemCount(); }
    CEditorItemBase* GetItem(int index) const override { return Manager().GetItem(index); }
    bool CheckIfItemEmbeds(int x, int y, int z) const override { return Manager().CheckIfItemEmbeds(x, y, z); }
    // Both calls fill the same array, so the caller gets barriers and light bridges together only
    // while CollectItemsOfType adds to the array without emptying it.
    void CollectTraceBlockers(CUtlDynArray<CEditorItemBase*>& blockers) const override
    {
        Manager().CollectItemsOfType("ITEM_BARRIER", blockers);
        Manager().CollectItemsOfType("ITEM_LIGHT_BRIDGE", blockers);
    }
    // Asks the blocker whether the line between the two points meets its anchor surface.
    // GetAnchorSurface also wants somewhere to put a distance, which is dropped here because the
    // chamber needs only the yes or no.
    bool TestChamberEdit(CEditorItemBase* blocker, const IntVector3D& from, const IntVector3D& to,
                         int blockFlags) const override
    {
        float distance = 0.0f;
        return blocker->GetAnchorSurface(from, to, &distance, blockFlags);
    }
    // With nothing selected the answer is false.
    bool CanCurrentItemAnchorOnGoo() const override
    {
        const CEditorItemBase* item = Manager().GetSelectedItem();
        return item && item->CanAnchorOnGoo();
    }

    // This and the item queries below dereference the item unchecked, so callers must pass a real
    // one.
    IntVector3D GetVoxelPosition(const CEditorItemBase* item) const override { return item->GetVoxelPosition(); }
    IntVector3D GetUpVector(const CEditorItemBase* item) const override { return item->GetUpVector(); }
    bool IsDeletable(const CEditorItemBase* item) const override { return item->IsDeletable(); }
    bool IsPseudoHandle(const CEditorItemBase* item) const override { return item->IsPseudoHandle(); }
    bool OccupiesVoxelInBox(CEditorItemBase* item, const IntVector3D& mins, const IntVector3D& maxs) const override
    {
        return item->OccupiesVoxelInBox(mins, maxs);
    }
    const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxels(CEditorItemBase* item) const override
    {
        return item->GetOccupiedVoxels();
    }

    // The end state is absolute, worked out from where the item stands now: at voxel (2, 3, 0) a
    // delta of (1, 0, 0) gives (3, 3, 0), with offset and angles kept. Call it before the item is
    // moved, or the delta counts twice.
    void RecordItemMove(CEditorItemBase* item, const IntVector3D& delta, bool notify) override
    {
        CMoveObject* move = new CMoveObject(item, notify);
        move->SetEndState(item->GetVoxelPosition() + delta, item->GetLocalOffset(), item->GetAngles());
        RecordEditorAction(move);
    }
    void RecordItemRemoval(CEditorItemBase* item) override { RecordItemRemovalWithPartners(item); }
    void SelectItemsInSelection() override { Manager().SelectItemsInSelection(); }

    void ClearItems() override { Manager().Clear(); }
    // A type the manager can't create is passed over silently. Unlike AddItemAtSelection, this
    // records no CAddObject for undo.
    void AddDefaultItem(const char* type, const IntVector3D& voxel, const IntVector3D& angles) override
    {
        if (CEditorItemBase* item = Manager().CreateItemByType(type, voxel, angles))
            item->RecreateLinkedItems();
    }
    // The zero vector takes the place of a face normal, so the lookup names no particular face. At
    // most one item is told, and an empty voxel is ignored.
    void NotifySurfaceChanged(const IntVector3D& voxel) override
    {
        if (CEditorItemBase* item = Manager().FindItemAt(voxel, IntVector3D(0, 0, 0)))
            item->OnSurfaceChanged();
    }
    // The shape index is reset before the refresh is requested, so connection work that follows
    // starts from the reset index.
    void OnGeometryChanged() override
    {
        GetSignageTable().ResetShapeIndex();
        Manager().RequestConnectionRefresh();
    }
    void TranslateAntLines(const IntVector3D& delta) override { Manager().TranslateAntLines(delta); }
    void RequestItemGridRebuild() override { Manager().RequestItemGridRebuild(); }
    void RequestAnchorUpdate() override { Manager().RequestAnchorUpdate(); }

    void WriteItems(KeyValues* root) override { Manager().WriteItems(root); }
    void WriteItemsText(KeyValuesTextWriter& out, int depth) override { Manager().WriteItemsText(out, depth); }
    void ReadItems(KeyValues* root) override { Manager().ReadItems(root); }
    void ReadItemsOfCutFile(KeyValues* root) override { Manager().ReadItemsOfCutFile(root); }
    int GetWireCount() const override { return Manager().GetWireCount(); }
};

CItemManagerChamberItems g_ItemManagerChamberItems;

}  // namespace

// The object has static storage, so callers may keep the reference but must never delete it.
IChamberItems& ItemManagerChamberItems() { return g_ItemManagerChamberItems; }
