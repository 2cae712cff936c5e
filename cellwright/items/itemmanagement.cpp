// The item manager's placed items and connections: creating items for the
// palette and by copy, moving items and connections between the live lists
// and the removed lists that undo relies on, and destroying them for good.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/keptexportmemory.h"
#include "cellwright/items/spareitemblocks.h"

namespace {

// Point lights stand on a grid of this many voxels.
constexpr int kPointLightSpacing = 4;
const char* const kPointLightType = "ITEM_POINT_LIGHT";

// Searched from the tail, where what is taken out soon after being added
// lies: an export's temporary items and connections, dozens a tick. A list
// holds each element once.
template <class T>
bool TakeOut(CUtlDynArray<T*>& list, const T* element)
{
    const int index = list.FindLast(const_cast<T*>(element));
    if (index < 0)
        return false;
    list.Remove(index);
    return true;
}

// A connection that a chamber read replaces keeps its block for the ones the
// read makes; any other is freed.
void DestroyConnectionWhileClearing(CEditorItemConnection* connection, bool keepBlock)
{
    if (!keepBlock || !DestroyIntoSpareBlock(connection))
        delete connection;
}

}  // namespace

// ---- Creating items ---------------------------------------------------------------------------

CEditorItemBase* CEditorItemFactory::CreateItemFromPalette(int definitionIndex, int subType,
                                                           const IntVector3D& voxel)
{
    CEditorItemBase* item = CreateItem(definitionIndex, voxel, IntVector3D(0, 0, 0));
    if (!item)
        return nullptr;
    item->RecreateLinkedItems();
    item->SetPlaced(false);
    const EditorItemDef_t* definition = item->GetDefinition();
    if (definition->subTypes.Count() >= 2)
    {
        CUtlText value;
        value.AssignFormatted("%d", subType);
        item->SetPropertyValue(definition->subTypeProperty, value, true);
    }
    return item;
}

CEditorItemBase* CEditorItemFactory::CopyItem(CEditorItemBase* item)
{
    if (!item)
        return nullptr;
    CEditorItemBase* copy = CreateItemByType(item->GetTypeName(), item->GetVoxelPosition(), item->GetAngles());
    if (!copy)
        return nullptr;
    copy->CopyFrom(item);
    // A broken copy never enters the history: recording it first would
    // leave undo holding an item destroyed a moment later.
    if (!copy->IsFullyFormed())
    {
        const CUtlText type = copy->GetTypeName();
        LogItemMessage({"Copied item,", type.Text(), ", is not fully formed!  DELETING!"});
        CUtlDynArray<CEditorItemBase*> doomed;
        doomed.AddToTail(copy);
        copy->CollectLinkedItems(doomed);
        DiscardItems(doomed);
        return nullptr;
    }
    RecordEditorAction(new CAddObject(true, copy));
    copy->SetPlaced(false);
    return copy;
}

void CEditorItemFactory::DiscardItems(const CUtlDynArray<CEditorItemBase*>& items)
{
    for (int i = items.Count() - 1; i >= 0; --i)
        DeleteItem(items[i], true);
}

void CEditorItemFactory::AddPointLightAt(int x, int y, int z, CUtlDynArray<CEditorItemBase*>& lights)
{
    const bool onGrid = x % kPointLightSpacing == 0 && y % kPointLightSpacing == 0 && z % kPointLightSpacing == 0;
    const IntVector3D voxel(x, y, z);
    if (!onGrid || g_VoxelTestChamber.IsSolid(voxel))
        return;
    CEditorItemBase* light = CreateItemByType(CUtlText::Borrowed(kPointLightType), voxel, IntVector3D(0, 0, 0));
    if (light)
        lights.AddToTail(light);
}

// ---- Live and removed items ---------------------------------------------------------------------

// Both look the item up before asking it anything: history entries may still
// name an item destroyed outside the history, and then find nothing.
bool CEditorItemFactory::RemoveItem(CEditorItemBase* item)
{
    if (!item || m_Items.Find(item) < 0 || item->IsDeleted())
        return false;
    NotifyItemRemoval(item);
    item->SetDeleted(true);
    if (!item->IsDeleted())
        return false;
    TakeOut(m_Items, item);
    m_RemovedItems.AddToTail(item);
    // Whatever takes an item out (the delete key, a cleared block, an undone
    // placement) takes it out of the selection too: the keys and menus act
    // on the selected item, and must never meet one kept only for undo.
    DropFromSelection(item);
    return true;
}

void CEditorItemFactory::DropFromSelection(CEditorItemBase* item)
{
    item->SetSelectionState(kItemNotSelected);
    if (m_pCurrentItem == item)
        m_pCurrentItem = nullptr;
}

void CEditorItemFactory::RestoreItem(CEditorItemBase* item)
{
    if (!item || m_RemovedItems.Find(item) < 0 || !item->IsDeleted())
        return;
    item->SetDeleted(false);
    TakeOut(m_RemovedItems, item);
    m_Items.AddToTail(item);
}

bool CEditorItemFactory::DeleteItem(CEditorItemBase* item, bool force)
{
    if (!item)
        return false;
    CUtlDynArray<CEditorItemBase*>& list = m_RemovedItems.Find(item) >= 0 ? m_RemovedItems : m_Items;
    const int index = list.FindLast(item);
    if (index < 0 || (!force && !item->IsDeletable()))
        return false;
    list.Remove(index);
    DestroyItem(item);
    return true;
}

bool CEditorItemFactory::DeleteItemAt(const IntVector3D& voxel)
{
    return DeleteItem(FindItemAt(voxel, IntVector3D(0, 0, 0)), false);
}

void CEditorItemFactory::SetItemRemovalNotice(ItemRemovalNotice notice, void* context)
{
    m_pRemovalNotice = notice;
    m_pRemovalNoticeContext = context;
}

void CEditorItemFactory::NotifyItemRemoval(const CEditorItemBase* item) const
{
    if (m_pRemovalNotice)
        m_pRemovalNotice(m_pRemovalNoticeContext, item);
}

void CEditorItemFactory::DestroyItem(CEditorItemBase* item)
{
    NotifyItemRemoval(item);
    // Connections still on the item would point at it once it is gone.
    while (item->GetOutputConnections().Count() > 0)
        DeleteConnection(item->GetOutputConnections()[0]);
    while (item->GetInputConnections().Count() > 0)
        DeleteConnection(item->GetInputConnections()[0]);
    if (m_pCurrentItem == item)
        m_pCurrentItem = nullptr;
    DropFromItemGrid(item);
    // What an export destroys are its own temporary items: their blocks serve
    // the next export's.
    if (!m_bExportRunning || !DestroyIntoSpareBlock(item))
        delete item;
}

void CEditorItemFactory::DropFromItemGrid(const CEditorItemBase* item) const
{
    // The items an export makes for itself never enter the grid, and the
    // grid must stay as it is while the export reads it.
    if (m_bExportRunning)
        return;
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i] != item)
            m_Items[i]->AddToVoxelGrid();
    const_cast<CEditorItemFactory*>(this)->RequestItemGridRebuild();
}

// ---- Connections --------------------------------------------------------------------------------

CEditorItemConnection* CEditorItemFactory::CreateConnection(CEditorItemBase* sender, CEditorItemBase* receiver,
                                                            int type, bool fromFile, bool refresh)
{
    if (!sender || !receiver)
        return nullptr;
    CEditorItemConnection* connection = nullptr;
    if (IsAntLineType(type))
    {
        // An export's connections to its temporary items take the blocks of
        // the last export's, and those read from a file the blocks of the
        // connections the file replaced.
        connection = m_bExportRunning || fromFile ? NewAntLineInSpareBlock() : nullptr;
        if (!connection)
            connection = new CEditorItemConnectionAntLine;
        connection->SetType(type);
        // The surface grid is rebuilt before any route search starts.
        if (refresh)
            g_VoxelTestChamber.MarkGeometryChanged();
    }
    else
    {
        connection = new CEditorItemConnection;
    }
    connection->SetSender(sender);
    connection->SetReceiver(receiver);
    connection->SetType(type);
    sender->AddOutputConnection(connection);
    receiver->AddInputConnection(connection, fromFile);
    m_Connections.AddToTail(connection);
    connection->ResetRoute();
    return connection;
}

bool CEditorItemFactory::RemoveConnection(CEditorItemConnection* connection)
{
    if (!connection || !TakeOut(m_Connections, connection))
        return false;
    m_RemovedConnections.AddToTail(connection);
    connection->SetRemoved(true);
    connection->GetSender()->RemoveOutputConnection(connection);
    connection->GetReceiver()->RemoveInputConnection(connection);
    return true;
}

bool CEditorItemFactory::RestoreConnection(CEditorItemConnection* connection)
{
    if (!connection || !TakeOut(m_RemovedConnections, connection))
        return false;
    m_Connections.AddToTail(connection);
    connection->SetRemoved(false);
    connection->GetSender()->AddOutputConnection(connection);
    connection->GetReceiver()->AddInputConnection(connection, false);
    return true;
}

void CEditorItemFactory::DeleteConnection(CEditorItemConnection* connection)
{
    if (!connection)
        return;
    const bool removed = m_RemovedConnections.Find(connection) >= 0;
    if (!removed && m_Connections.FindLast(connection) < 0)
        return;
    if (!connection->IsRemoved())
    {
        connection->GetSender()->RemoveOutputConnection(connection);
        connection->GetReceiver()->RemoveInputConnection(connection);
    }
    if (!TakeOut(m_RemovedConnections, connection))
        TakeOut(m_Connections, connection);
    if (!m_bExportRunning || !DestroyIntoSpareBlock(connection))
        delete connection;
}

int CEditorItemFactory::IndexOfConnection(const CEditorItemConnection* connection) const
{
    return connection ? m_Connections.Find(const_cast<CEditorItemConnection*>(connection)) : -1;
}

CEditorItemConnection* CEditorItemFactory::FindConnection(const CEditorItemBase* sender,
                                                          const CEditorItemBase* receiver) const
{
    for (int i = 0; i < m_Connections.Count(); ++i)
        if (m_Connections[i]->GetSender() == sender && m_Connections[i]->GetReceiver() == receiver)
            return m_Connections[i];
    return nullptr;
}

void CEditorItemFactory::TranslateAntLines(const IntVector3D& delta)
{
    for (int i = 0; i < m_Connections.Count(); ++i)
        if (IsAntLineType(m_Connections[i]->GetType()))
            RecordEditorAction(new CMoveAntLine(static_cast<CEditorItemConnectionAntLine*>(m_Connections[i]), delta));
}

// ---- Clearing -----------------------------------------------------------------------------------

void CEditorItemFactory::DestroyAllItemsAndConnections(bool keepListMemory)
{
    if (keepListMemory)
        ReserveSpareItemBlocks(m_Items.Count() + m_RemovedItems.Count(),
                               m_Connections.Count() + m_RemovedConnections.Count());
    for (int i = 0; i < m_Items.Count(); ++i)
        DestroyWhileClearing(m_Items[i], keepListMemory);
    for (int i = 0; i < m_RemovedItems.Count(); ++i)
        DestroyWhileClearing(m_RemovedItems[i], keepListMemory);
    for (int i = 0; i < m_Connections.Count(); ++i)
        DestroyConnectionWhileClearing(m_Connections[i], keepListMemory);
    for (int i = 0; i < m_RemovedConnections.Count(); ++i)
        DestroyConnectionWhileClearing(m_RemovedConnections[i], keepListMemory);
    if (keepListMemory)
    {
        m_Items.RemoveAll();
        m_RemovedItems.RemoveAll();
        m_Connections.RemoveAll();
        m_RemovedConnections.RemoveAll();
    }
    else
    {
        m_Items.Purge();
        m_RemovedItems.Purge();
        m_Connections.Purge();
        m_RemovedConnections.Purge();
    }
    m_pCurrentItem = nullptr;
    m_nNextItemID = 0;
    if (!keepListMemory)
        ReleaseSpareItemBlocks();
}

void CEditorItemFactory::DestroyWhileClearing(CEditorItemBase* item, bool keepPlainBlock)
{
    NotifyItemRemoval(item);
    if (!keepPlainBlock || !DestroyIntoSpareBlock(item))
        delete item;
}

void CEditorItemFactory::Clear() { ClearItems(false); }

void CEditorItemFactory::ClearItems(bool keepListMemory)
{
    const bool hadItems = !m_Items.IsEmpty() || !m_RemovedItems.IsEmpty();
    DestroyAllItemsAndConnections(keepListMemory);
    // The item grid must not point at the items just destroyed.
    if (hadItems)
        g_VoxelTestChamber.ClearSmallGrid();
    if (!keepListMemory)
        ReleaseKeptExportMemory();
}

// ---- Queries ------------------------------------------------------------------------------------

void CEditorItemFactory::ShowHeartIfConnectable(CEditorItemBase* source, CEditorItemBase* target)
{
    if (source && target && source->CanConnectWith(target, false))
        target->PlayHeartAnimation(ANIM_ICON_HEART_SUCCESS, true);
}
