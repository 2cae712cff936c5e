// Doubles of the item base's connection rules and the item manager's
// connection list, with the editorworld helpers that make items and links.
#include <memory>
#include <vector>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "tests/support/editorworld.h"

CEditorItemFactory g_EditorItemFactory;

namespace {

// An item whose definition's standard commands and connection-point count
// come from the test.
class TestItem : public CEditorItemBase
{
public:
    explicit TestItem(const editorworld::ItemSpec& spec) : m_Spec(spec)
    {
        m_VoxelPosition = spec.voxel;
        m_UpVector = spec.up;
    }

    void AddInput(CEditorItemConnection* connection) { m_InputConnections.AddToTail(connection); }
    void AddOutput(CEditorItemConnection* connection) { m_OutputConnections.AddToTail(connection); }

    // A full list refuses unless the limit is ignored; then only the
    // definition decides.
    bool CanAccept(bool sending, bool ignoreLimit) const
    {
        const int count = sending ? m_OutputConnections.Count() : m_InputConnections.Count();
        if (!ignoreLimit && (count == m_Spec.connectionPoints || count == 8))
            return false;
        return sending ? m_Spec.canSend : m_Spec.canReceive;
    }

private:
    editorworld::ItemSpec m_Spec;
};

std::vector<std::unique_ptr<TestItem>> g_Items;
std::vector<std::unique_ptr<CEditorItemConnection>> g_Connections;

TestItem* FindTestItem(const CEditorItemBase* item)
{
    for (const auto& owned : g_Items)
        if (owned.get() == item)
            return owned.get();
    return nullptr;
}

}  // namespace

bool CEditorItemBase::CanAcceptOutput(bool ignoreLimit) const
{
    const TestItem* item = FindTestItem(this);
    return item && item->CanAccept(true, ignoreLimit);
}

bool CEditorItemBase::CanAcceptInput(bool ignoreLimit) const
{
    const TestItem* item = FindTestItem(this);
    return item && item->CanAccept(false, ignoreLimit);
}

CEditorItemConnection* CEditorItemFactory::FindConnection(const CEditorItemBase* sender,
                                                          const CEditorItemBase* receiver) const
{
    for (const auto& connection : g_Connections)
        if (connection->GetSender() == sender && connection->GetReceiver() == receiver)
            return connection.get();
    return nullptr;
}

namespace editorworld {

CEditorItemBase* AddItem(const ItemSpec& spec)
{
    g_Items.push_back(std::make_unique<TestItem>(spec));
    return g_Items.back().get();
}

CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver, int type)
{
    auto connection = std::make_unique<CEditorItemConnection>();
    connection->SetSender(sender);
    connection->SetReceiver(receiver);
    connection->SetType(type);
    FindTestItem(sender)->AddOutput(connection.get());
    FindTestItem(receiver)->AddInput(connection.get());
    g_Connections.push_back(std::move(connection));
    return g_Connections.back().get();
}

void Clear()
{
    g_Connections.clear();
    g_Items.clear();
    ResetChamber(IntVector3D(8, 6, 4));
    ResetEntryObject();
    ResetViewport();
    ClearHandledEvents();
    SetMainWindowExists(true);
}

}  // namespace editorworld
