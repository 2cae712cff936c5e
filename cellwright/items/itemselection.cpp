// Selecting and marking placed items, setting their properties through
// undoable actions, and the far-to-near order in which items are drawn.
#include <algorithm>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "math/vector.h"

namespace {

void RecordSelection(CEditorItemBase* item, int state)
{
    CEditorActionManager::GetInstance()->RecordAction(new CSelectItem(item, state));
}

// Whether the item counts as inside the chamber's selection: one of its
// anchor voxels lies in the box and, for a selection of wall faces, it stands
// on walls of the selected face's direction.
bool IsInsideSelection(CEditorItemBase* item, const CVoxelSelection& selection)
{
    if (selection.IsSurface())
    {
        const int face = selection.GetEnd().face;
        if (face < 0 || face >= kOrientationCount || item->GetUpVector() != g_OrientationNormals[face])
            return false;
    }
    return item->OccupiesVoxelInBox(selection.GetMins(), selection.GetMaxs());
}

QVector3D CameraPosition()
{
    IEditorViewServices* viewport = FindEditorViewport();
    return viewport ? viewport->GetMainCamera().m_Eye : QVector3D();
}

float SquaredDistance(const CEditorItemBase* item, const QVector3D& point)
{
    return Vec3LengthSqr(ToQVector3D(item->GetVoxelPosition()) - point);
}

}  // namespace

void CEditorItemFactory::SelectItem(CEditorItemBase* item)
{
    if (item && item == m_pCurrentItem)
        return;
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i]->GetSelectionState() != kItemNotSelected)
            RecordSelection(m_Items[i], kItemNotSelected);
    if (item)
        RecordSelection(item, kItemSelected);
}

void CEditorItemFactory::SelectItemsInSelection()
{
    if (g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG)
        return;
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    int count = 0;
    CEditorItemBase* candidate = nullptr;
    for (int i = 0; i < m_Items.Count(); ++i)
    {
        CEditorItemBase* item = m_Items[i];
        // Handles of other items follow their owners' selection.
        if (item->IsPseudoHandle())
            continue;
        if (!IsInsideSelection(item, selection))
            RecordSelection(item, kItemNotSelected);
        else if (count++ == 0)
            candidate = item;  // selected or marked once it is known whether others join it
        else
            RecordSelection(item, kItemMarked);
    }
    if (count == 1)
        SelectItem(candidate);
    else if (count > 1)
        RecordSelection(candidate, kItemMarked);
}

// While the history replays, the entry's own recorded values come back and
// nothing is worked out again: a value an item's rule would set in reaction
// (a wire taken away switching its receiver back on) is a step nobody took,
// and one the rule once set with no effect had nothing to give back.
void CEditorItemFactory::SetItemProperty(CEditorItemBase* item, int property, const CUtlText& value)
{
    if (item && !EditorActions().IsBusy())
        CEditorActionManager::GetInstance()->RecordAction(new CSetItemProperty(item, property, value));
}

void CEditorItemFactory::SetSelectedItemProperty(int property, const CUtlText& value)
{
    SetItemProperty(m_pCurrentItem, property, value);
}

// Squared distances compared as floats: a strict weak ordering at any
// distance, which the sort needs.
int CompareItemDistanceFromCamera(const CEditorItemBase* a, const CEditorItemBase* b, const QVector3D& camera)
{
    const float distanceA = SquaredDistance(a, camera);
    const float distanceB = SquaredDistance(b, camera);
    if (distanceA > distanceB)
        return -1;
    return distanceA < distanceB ? 1 : 0;
}

int CompareItemDistanceFromCamera(const CEditorItemBase* a, const CEditorItemBase* b)
{
    return CompareItemDistanceFromCamera(a, b, CameraPosition());
}

void CEditorItemFactory::GetItemsSortedByDistance(CUtlDynArray<CEditorItemBase*>& items) const
{
    items.RemoveAll();
    for (int i = 0; i < m_Items.Count(); ++i)
        items.AddToTail(m_Items[i]);
    const QVector3D camera = CameraPosition();
    // Items at the same distance keep their creation order, so the drawing
    // order does not flicker between frames.
    std::stable_sort(items.Base(), items.Base() + items.Count(),
                     [&camera](const CEditorItemBase* a, const CEditorItemBase* b) {
                         return CompareItemDistanceFromCamera(a, b, camera) < 0;
                     });
}
