// A chamber whose item manager is not there: nothing to find or tell. The
// chamber stands on it until the items install their side; a test of the
// chamber alone may build on it to see what the chamber sends up.
#pragma once

#include "cellwright/core/chamberitems.h"

// Answers every query with an empty result and ignores every notice, so chamber code can call
// through the interface without testing for a missing manager. It reads none of its arguments, so
// null items and any index are accepted. Nothing it is told is kept: moves, removals and rebuild
// requests made while it stands in cannot be replayed to a manager that takes over later.
class CNoChamberItems : public IChamberItems
{
public:
    // The caller's array is left as it came, not cleared, so entries already in it remain.
    void CollectItemsInBox(const IntVector3D&, const IntVector3D&, CUtlDynArray<CEditorItemBase*>&) const override {}
    void CollectItemsAtVoxel(const IntVector3D&, CUtlDynArray<CEditorItemBase*>&) const override {}
    int GetItemCount() const override { return 0; }
    // Null for any index, in step with the count of 0.
    CEditorItemBase* GetItem(int) const override { return nullptr; }
    bool CheckIfItemEmbeds(int, int, int) const override { return false; }
    void CollectTraceBlockers(CUtlDynArray<CEditorItemBase*>&) const override {}
    bool TestChamberEdit(CEditorItemBase*, const IntVector3D&, const IntVector3D&, int) const override
    {
        return false;
    }
    bool CanCurrentItemAnchorOnGoo() const override { return false; }

    IntVector3D GetVoxelPosition(const CEditorItemBase*) const override { return IntVector3D(); }
    IntVector3D GetUpVector(const CEditorItemBase*) const override { return IntVector3D(); }
    bool IsDeletable(const CEditorItemBase*) const override { return false; }
    bool IsPseudoHandle(const CEditorItemBase*) const override { return false; }
    bool OccupiesVoxelInBox(CEditorItemBase*, const IntVector3D&, const IntVector3D&) const override { return false; }
    // The result is a reference, so it needs an array that outlives the call; the member serves
    // for every item, and the reference holds only as long as this object does.
    const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxels(CEditorItemBase*) const override { return m_NoVoxels; }

    void RecordItemMove(CEditorItemBase*, const IntVector3D&, bool) override {}
    void RecordItemRemoval(CEditorItemBase*) override {}
    void SelectItemsInSelection() override {}

    void ClearItems() override {}
    void AddDefaultItem(const char*, const IntVector3D&, const IntVector3D&) override {}
    void NotifySurfaceChanged(const IntVector3D&) override {}
    void OnGeometryChanged() override {}
    void TranslateAntLines(const IntVector3D&) override {}
    void RequestItemGridRebuild() override {}
    void RequestAnchorUpdate() override {}

    // Adds nothing to the tree, so what is saved through this object has no items in it.
    void WriteItems(KeyValues*) override {}
    void WriteItemsText(KeyValuesTextWriter&, int) override {}
    // Items described in the tree are passed over without an error.
    void ReadItems(KeyValues*) override {}
    void ReadItemsOfCutFile(KeyValues*) override {}
    int GetWireCount() const override { return 0; }

private:
    // Stays empty: no method adds to it, and it is handed out only as const.
    CUtlDynArray<ItemVoxel_t> m_NoVoxels;
};
