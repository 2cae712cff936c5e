// The chamber's operations on the items in it rather than on its voxels:
// tracing a line from an item until something stops it, and clearing a
// block together with the items left hanging on its outer faces.
#include <stdlib.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/itemactions.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"

namespace {

constexpr int kEveryConnectionType = 10;

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

// The layer of voxels just outside the box on the side the orientation's
// normal points to.
void GetOuterSideLayer(const IntVector3D& mins, const IntVector3D& maxs, int orientation, IntVector3D& layerMins,
                       IntVector3D& layerMaxs)
{
    const IntVector3D& normal = g_OrientationNormals[orientation];
    const int depth = abs((maxs - mins).Dot(normal)) + 1;
    if (orientation < 3)
    {
        layerMins = mins + normal * depth;
        layerMaxs = maxs + normal;
    }
    else
    {
        layerMins = mins + normal;
        layerMaxs = maxs + normal * depth;
    }
}

}  // namespace

IntVector3D CVoxelTestChamber::TraceToObstruction(CEditorItemBase* /*item*/, const IntVector3D& start,
                                                  const IntVector3D& step, IntVector3D* out, int /*blockFlags*/,
                                                  bool stopAtGoo) const
{
    IntVector3D current = start;
    // A zero step would never reach the border; the walk stays where it is.
    if (step != IntVector3D(0, 0, 0))
    {
        for (;;)
        {
            const IntVector3D next = current + step;
            const bool blocked = IsSolid(next) || (stopAtGoo && IsGoo(next));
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
        GetOuterSideLayer(mins, maxs, orientation, layerMins, layerMaxs);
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
            hanging[i]->DisconnectAllOfType(kEveryConnectionType);
        }
    }
    SetRegionSolid(m_Selection.GetMins(), m_Selection.GetMaxs(), false, true, keepVoxels);
    g_EditorItemFactory.RequestItemGridRebuild();
}
