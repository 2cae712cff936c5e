// The chamber's operations that involve the items in it rather than only its
// voxels: tracing a line from an item until something stops it, and clearing
// a block together with the items left hanging on its outer faces; and the
// chamber's side of reaching its items.
#include "cellwright/core/chamberitems.h"

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/nochamberitems.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"

namespace {

CNoChamberItems g_NoChamberItems;
IChamberItems* g_pChamberItems = nullptr;

// Some blocker other than the traced item stops the step.
bool IsStepBlockedByItem(const IChamberItems& items, const CUtlDynArray<CEditorItemBase*>& blockers,
                         const CEditorItemBase* traced, const IntVector3D& current, const IntVector3D& next,
                         int blockFlags)
{
    for (int i = 0; i < blockers.Count(); ++i)
        if (blockers[i] != traced && items.TestChamberEdit(blockers[i], current, next, blockFlags))
            return true;
    return false;
}

}  // namespace

IChamberItems& ChamberItems() { return g_pChamberItems ? *g_pChamberItems : g_NoChamberItems; }

void SetChamberItems(IChamberItems* items) { g_pChamberItems = items; }

IntVector3D CVoxelTestChamber::TraceToObstruction(CEditorItemBase* item, const IntVector3D& start,
                                                  const IntVector3D& step, IntVector3D* out, int blockFlags,
                                                  bool stopAtGoo) const
{
    // Barrier fields and light bridges only matter to traces that heed them.
    const IChamberItems& items = ChamberItems();
    CUtlDynArray<CEditorItemBase*> blockers;
    if (blockFlags != 0)
        items.CollectTraceBlockers(blockers);

    IntVector3D current = start;
    // A zero step would never reach the border; the walk stays where it is.
    if (step != IntVector3D(0, 0, 0))
    {
        for (;;)
        {
            const IntVector3D next = current + step;
            bool blocked = IsSolid(next);
            if (!blocked && blockFlags != 0)
                blocked = IsStepBlockedByItem(items, blockers, item, current, next, blockFlags);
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
    const IChamberItems& items = ChamberItems();
    return TraceToObstruction(item, items.GetVoxelPosition(item), items.GetUpVector(item), out, blockFlags,
                              stopAtGoo);
}

void CVoxelTestChamber::CollectItemsOnOuterFaces(CUtlDynArray<CEditorItemBase*>& items) const
{
    const IChamberItems& chamberItems = ChamberItems();
    const IntVector3D& mins = m_Selection.GetMins();
    const IntVector3D& maxs = m_Selection.GetMaxs();
    for (int orientation = 0; orientation < kOrientationCount; ++orientation)
    {
        IntVector3D layerMins, layerMaxs;
        GetOutsideLayer(mins, maxs, orientation, layerMins, layerMaxs);
        CUtlDynArray<CEditorItemBase*> inLayer;
        chamberItems.CollectItemsInBox(layerMins, layerMaxs, inLayer);
        for (int i = 0; i < inLayer.Count(); ++i)
        {
            CEditorItemBase* item = inLayer[i];
            // Only items standing on the block's face, facing away from it,
            // lose their support.
            if (chamberItems.IsDeletable(item) &&
                chamberItems.GetUpVector(item) == g_OrientationNormals[orientation] && items.Find(item) < 0)
                items.AddToTail(item);
        }
    }
}

void CVoxelTestChamber::ClearSelectedRegion(bool keepVoxels)
{
    IChamberItems& items = ChamberItems();
    if (!m_Selection.IsSurface())
    {
        CUtlDynArray<CEditorItemBase*> hanging;
        CollectItemsOnOuterFaces(hanging);
        for (int i = 0; i < hanging.Count(); ++i)
            items.RecordItemRemoval(hanging[i]);
    }
    SetRegionSolid(m_Selection.GetMins(), m_Selection.GetMaxs(), false, true, keepVoxels);
    items.RequestItemGridRebuild();
}
