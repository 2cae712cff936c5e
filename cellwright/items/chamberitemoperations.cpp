// The chamber's operations on the items in it: linking two items, adding an
// item at the selection, from the stock choices or from the palette onto a
// face, and moving, configuring and deleting one. They are the chamber's
// members, defined here because they need the item manager, which sits above
// the chamber.
#include "cellwright/items/chamberitemoperations.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlinks.h"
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

struct TractorBeamMenu
{
    TractorBeamMenuCallback callback = nullptr;
    void* context = nullptr;
};
TractorBeamMenu g_TractorBeamMenu;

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

void SetTractorBeamMenuCallback(TractorBeamMenuCallback callback, void* context)
{
    g_TractorBeamMenu.callback = callback;
    g_TractorBeamMenu.context = context;
}

void* GetTractorBeamMenuContext() { return g_TractorBeamMenu.context; }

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
        if (g_TractorBeamMenu.callback)
            g_TractorBeamMenu.callback(g_TractorBeamMenu.context, sender, receiver);
        return;
    }
    CEditorItemConnection* connection = g_EditorItemFactory.CreateConnection(sender, receiver, type, false, true);
    if (connection)
        RecordEditorAction(new CPlaceConnection(connection, true));
}

CEditorItemBase* CVoxelTestChamber::AddItemAtSelection(const CUtlText& typeName)
{
    CEditorItemBase* item =
        g_EditorItemFactory.CreateItemByType(typeName, m_Selection.GetStart().voxel, IntVector3D(0, 0, 0));
    if (item)
        RecordEditorAction(new CAddObject(true, item));
    return item;
}

CEditorItemBase* CVoxelTestChamber::AddPaletteItemOnSurface(int typeIndex, int subtypeIndex, const IntVector3D& voxel,
                                                            const IntVector3D& normal)
{
    if (g_EditorItemFactory.FindItemAt(voxel, normal))
        return nullptr;
    CEditorItemBase* item = g_EditorItemFactory.CreateItemFromPalette(typeIndex, subtypeIndex, voxel);
    if (!item)
        return nullptr;
    const IntVector3D oldVoxel = item->GetVoxelPosition(), oldAngles = item->GetAngles();
    const QVector3D oldOffset = item->GetLocalOffset();
    item->PlaceOnSurface(voxel, normal);
    item->OnMoved(oldVoxel, oldOffset, oldAngles, item->GetVoxelPosition(), item->GetLocalOffset(), item->GetAngles());
    RecordEditorAction(new CAddObject(true, item));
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
        RecordEditorAction(new CSetConfig(item, config));
}

void CVoxelTestChamber::DeleteItemAt(const IntVector3D& voxel)
{
    if (g_EditorItemFactory.FindItemAt(voxel, IntVector3D(0, 0, 0)))
        g_EditorItemFactory.DeleteItemAt(voxel);
}
