// The items part of a chamber file: every live item and connection, written
// under the chamber root, and the keys each item adds of its own.
#include "cellwright/items/base/itemchamberfile.h"

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"

void WriteIntVectorKey(KeyValues* node, const char* key, const IntVector3D& value)
{
    const CFmtStrN<256> text("%d %d %d", value.x, value.y, value.z);
    node->WriteString(key, text.Get());
}

void WriteFloatVectorKey(KeyValues* node, const char* key, const QVector3D& value)
{
    const CFmtStrN<256> text("%g %g %g", double(value.x), double(value.y), double(value.z));
    node->WriteString(key, text.Get());
}

// "ConnectionVisiblity" is misspelt in every chamber file already written,
// so it stays that way.
void CEditorItemBase::SaveExtraKeys(KeyValues* node)
{
    WriteFloatVectorKey(node, "Facing", m_Facing);
    node->WriteInt("ConnectionVisiblity", m_nConnectionVisibility);
}

void CEditorItemBase::LoadExtraKeys(KeyValues* node)
{
    m_Facing = ParseQVector3D(CUtlText(node->ReadString("Facing", "")));
    m_nConnectionVisibility = node->ReadInt("ConnectionVisiblity", 0);
}

namespace {

// The properties the item has, each under its chamber-file key, in table order.
void WritePropertyKeys(const CEditorItemFactory& factory, const CEditorItemBase& item, KeyValues* node)
{
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
    {
        const CUtlText* value = item.GetPropertyMap().Find(property);
        if (value)
            node->WriteString(factory.GetPropertyInfo(property).key.Text(), value->Text());
    }
}

void WriteItemNode(const CEditorItemFactory& factory, int index, CEditorItemBase* item, KeyValues* node)
{
    node->WriteInt("Index", index);
    node->WriteString("Type", item->GetTypeName().Text());
    node->WriteInt("Deletable", item->IsDeletable() ? 1 : 0);
    WriteIntVectorKey(node, "VoxelPos", item->GetVoxelPosition());
    WriteFloatVectorKey(node, "LocalPos", item->GetLocalOffset());
    WriteIntVectorKey(node, "Angles", item->GetAngles());
    WritePropertyKeys(factory, *item, node);
    item->SaveExtraKeys(node);
}

}  // namespace

void CEditorItemFactory::WriteItems(KeyValues* root)
{
    if (GetItemCount() > 0)
    {
        KeyValues* items = root->CreateChild("Items");
        for (int i = 0; i < GetItemCount(); ++i)
            WriteItemNode(*this, i, GetItem(i), items->CreateChild("Item"));
    }
    if (GetConnectionCount() > 0)
    {
        KeyValues* connections = root->CreateChild("Connections");
        for (int i = 0; i < GetConnectionCount(); ++i)
        {
            const CEditorItemConnection* connection = GetConnection(i);
            KeyValues* node = connections->CreateChild("Connection");
            node->WriteInt("Sender", IndexOfItem(connection->GetSender()));
            node->WriteInt("Receiver", IndexOfItem(connection->GetReceiver()));
            node->WriteString("Type", GetConnectionTypeName(connection->GetType()).Text());
        }
    }
}
