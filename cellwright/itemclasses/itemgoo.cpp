/*
 * Keeps the goo state of the chamber's voxels in step with the goo items and draws the item's two
 * models. Creating or restoring an item adds one flood to the goo already there. Deleting, moving
 * or re-anchoring it, or a change in whether it has blocking errors, clears the whole chamber and
 * floods again, since the shared state does not tell which item a voxel's goo came from.
 */
#include "cellwright/itemclasses/itemgoo.h"

#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utldynarray.h"

namespace {

constexpr const char* kGooType = "ITEM_GOO";
constexpr int kItemModel = 0;
constexpr int kSurfaceModel = 1;
// The goo model lies flat whatever surface the item was dropped on.
const IntVector3D kGooAngles(0, 0, 1);

}  // namespace

void CItemGoo::RefreshAllGoo(bool includeSelf)
{
    // Clearing comes first, so that voxels reached only from an old position or a removed item do
    // not stay flooded.
    g_VoxelTestChamber.ClearGoo();
    CUtlDynArray<CEditorItemBase*> gooItems;
    g_EditorItemFactory.CollectItemsOfType(CUtlText::Borrowed(kGooType), gooItems);
    for (int i = 0; i < gooItems.Count(); ++i)
    {
        CEditorItemBase* goo = gooItems[i];
        if (goo->HasNoBlockingErrors() && (includeSelf || goo != this))
            g_VoxelTestChamber.FloodFillGoo(goo->GetVoxelPosition());
    }
    RequestItemGridRebuild();
}

void CItemGoo::UpdateErrorState()
{
    // Read before the base class works out the flags again; the comparison below needs the old
    // answer.
    const bool wasFlooding = HasNoBlockingErrors();
    CEditorItemBase::UpdateErrorState();
    // Standing in goo is an error for every other item, never for the goo.
    SetErrorFlag(ITEM_ERROR_IN_GOO, false);
    // Compared after the goo flag is cleared, so the item's own pool cannot count as a change. An
    // unchanged result skips the rebuild.
    if (HasNoBlockingErrors() != wasFlooding)
        RefreshAllGoo(true);
}

void CItemGoo::OnCreated() { g_VoxelTestChamber.FloodFillGoo(GetVoxelPosition()); }

void CItemGoo::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    // Leaving this item out by pointer works even if the factory still lists it at this point.
    RefreshAllGoo(false);
}

void CItemGoo::OnRestored()
{
    CEditorItemBase::OnRestored();
    // Unlike a new item, a restored one with blocking errors adds no goo.
    if (HasNoBlockingErrors())
        g_VoxelTestChamber.FloodFillGoo(GetVoxelPosition());
}

void CItemGoo::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    RefreshAllGoo(true);
}

void CItemGoo::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                       const QVector3D&, const IntVector3D&)
{
    RefreshAllGoo(true);
}

void CItemGoo::DrawGooModel(int model, int renderName)
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    int modelInfo[3];
    GetSubTypeModelInfo(model, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), kGooAngles,
                           renderName, m_nID, 0, 0.0f);
}

void CItemGoo::DrawModel() { DrawGooModel(kItemModel, RENDER_NAME_MODEL); }

void CItemGoo::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (viewport && (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) != 0)
        DrawGooModel(kSurfaceModel, RENDER_NAME_NO_MOVE_MODEL);
}
