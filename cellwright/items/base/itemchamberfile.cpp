// The items part of a chamber file: every live item and connection, written
// under the chamber root and read back from it, the keys each item adds of
// its own, and the checks loaded items go through.
#include "cellwright/items/base/itemchamberfile.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/base/spareitemblocks.h"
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

namespace {

// A whole number in decimal, as "%d" writes it.
class IntDigits
{
public:
    const char* Of(int value)
    {
        *std::to_chars(m_Text, m_Text + sizeof(m_Text) - 1, value).ptr = '\0';
        return m_Text;
    }

private:
    char m_Text[16];
};

// A key of item and connection blocks whose name becomes the tree's key
// symbol once rather than once per block. Like a path look-up it matches
// names in any letter case and takes the first match; a name that is not one
// plain key is looked up as a path. A name no key has had yet has no symbol:
// it is asked for again until it has one, which the host then keeps for the
// life of the process.
class BlockKey
{
public:
    BlockKey() = default;
    explicit BlockKey(const char* name)
        : m_pName(name), m_bPlain(name && *name && !strchr(name, '/') && strlen(name) < kLongestPlainName)
    {
    }

    KeyValues* In(KeyValues* block) const
    {
        if (!m_bPlain)
            return block->LookupPath(m_pName, false);
        if (m_Symbol == INVALID_KEY_SYMBOL)
            m_Symbol = KeyValuesSystem()->GetSymbolForString(m_pName, false);
        // A name no key has yet has no symbol, and so no key in the block.
        return m_Symbol == INVALID_KEY_SYMBOL ? nullptr : block->FindChildBySymbol(m_Symbol);
    }
    const char* ReadString(KeyValues* block, const char* defaultValue) const
    {
        KeyValues* key = In(block);
        return key ? key->ReadString(nullptr, defaultValue) : defaultValue;
    }
    int ReadInt(KeyValues* block, int defaultValue) const
    {
        KeyValues* key = In(block);
        return key ? key->ReadInt(nullptr, defaultValue) : defaultValue;
    }
    // ReadString's text, a whole number written into the caller's digits
    // rather than into the tree's key.
    const char* ReadText(KeyValues* block, const char* defaultValue, IntDigits& digits) const
    {
        KeyValues* key = In(block);
        if (key && key->GetValueType() == KeyValues::TYPE_INT)
            return digits.Of(key->ReadInt());
        return key ? key->ReadString(nullptr, defaultValue) : defaultValue;
    }

private:
    // Well inside the length of one key of a path.
    static constexpr size_t kLongestPlainName = 64;

    const char* m_pName = nullptr;
    bool m_bPlain = false;
    mutable HKeySymbol m_Symbol = INVALID_KEY_SYMBOL;
};

}  // namespace

void CEditorItemBase::LoadExtraKeys(KeyValues* node)
{
    // Kept from item to item: a look-up by path would hash the names again
    // for every item.
    static const BlockKey facing("Facing");
    static const BlockKey connectionVisibility("ConnectionVisiblity");
    m_Facing = ParseQVector3D(facing.ReadString(node, ""));
    m_nConnectionVisibility = connectionVisibility.ReadInt(node, 0);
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

// ---- Reading -------------------------------------------------------------------------------------

namespace {

// The file's Index values point at the items made from their blocks; a
// connection names its items by these values.
struct LoadedItemIndex
{
    int index;
    int order;  // among the loaded blocks, in file order
    CEditorItemBase* item;
};

// By Index, then in file order.
bool CompareLoadedItemIndex(const LoadedItemIndex& a, const LoadedItemIndex& b)
{
    return a.index != b.index ? CompareFileItemIndex(a.index, b.index) : a.order < b.order;
}

// The loaded items by Index: filled in file order, then sorted once for the
// connections. A later block with an Index already seen takes it over.
class LoadedItemIndexMap
{
public:
    explicit LoadedItemIndexMap(int expected) { m_Entries.EnsureCapacity(expected); }

    void Add(int index, CEditorItemBase* item) { m_Entries.AddToTail({index, m_Entries.Count(), item}); }
    // Keeps of each Index the entry of the last block that had it.
    void Sort();
    // The item of that Index, or null.
    CEditorItemBase* Find(int index) const;

private:
    CUtlDynArray<LoadedItemIndex> m_Entries;
};

void LoadedItemIndexMap::Sort()
{
    LoadedItemIndex* entries = m_Entries.Base();
    const int count = m_Entries.Count();
    std::sort(entries, entries + count, CompareLoadedItemIndex);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (i + 1 == count || entries[i + 1].index != entries[i].index)
            entries[kept++] = entries[i];
    m_Entries.SetCount(kept);
}

CEditorItemBase* LoadedItemIndexMap::Find(int index) const
{
    const LoadedItemIndex* begin = m_Entries.Base();
    const LoadedItemIndex* end = begin + m_Entries.Count();
    const LoadedItemIndex* found = std::lower_bound(
        begin, end, index,
        [](const LoadedItemIndex& entry, int wanted) { return CompareFileItemIndex(entry.index, wanted); });
    return found != end && found->index == index ? found->item : nullptr;
}

// At most this many item blocks are loaded from one file; the rest are
// counted and dropped.
constexpr int kMaxLoadedItems = 65535;

CEditorItemBase* FindLoadedItem(const LoadedItemIndexMap& map, int index)
{
    return index < 0 ? nullptr : map.Find(index);
}

// Whether a node is named exactly so, letter case included: compared by the
// symbol of the name as written.
class ExactBlockName
{
public:
    explicit ExactBlockName(const char* name)
    {
        HKeySymbol anyCase;
        m_Symbol = KeyValuesSystem()->GetSymbolForStringCaseSensitive(anyCase, name, false);
    }
    bool Names(const KeyValues* node) const
    {
        return m_Symbol != INVALID_KEY_SYMBOL && node->GetCaseSymbol() == m_Symbol;
    }

private:
    HKeySymbol m_Symbol;
};

// The keys a chamber file's item and connection blocks are read by, the
// property keys resolved when an item first has the property.
class ChamberBlockKeys
{
public:
    explicit ChamberBlockKeys(const CEditorItemFactory& factory) : m_Factory(factory) {}

    const BlockKey& Property(int property)
    {
        if (!m_PropertyResolved[property])
        {
            m_Properties[property] = BlockKey(m_Factory.GetPropertyInfo(property).key.Text());
            m_PropertyResolved[property] = true;
        }
        return m_Properties[property];
    }

    const ExactBlockName item{"Item"};
    const ExactBlockName connection{"Connection"};
    const BlockKey index{"Index"};
    const BlockKey type{"Type"};
    const BlockKey voxelPos{"VoxelPos"};
    const BlockKey localPos{"LocalPos"};
    const BlockKey angles{"Angles"};
    const BlockKey sender{"Sender"};
    const BlockKey receiver{"Receiver"};

private:
    const CEditorItemFactory& m_Factory;
    BlockKey m_Properties[ITEM_PROPERTY_COUNT];
    bool m_PropertyResolved[ITEM_PROPERTY_COUNT] = {};
};

// Compared without adding the grid's offset, which a file's value could
// overflow.
bool IsInItemGrid(const IntVector3D& voxel)
{
    const IntVector3D low = IntVector3D(0, 0, 0) - g_SmallGridOffset;
    const IntVector3D high = IntVector3D(kSmallGridCells, kSmallGridCells, kSmallGridCells) - g_SmallGridOffset;
    return voxel >= low && voxel < high;
}

bool IsUnitAxis(const IntVector3D& v) { return abs(v.x) + abs(v.y) + abs(v.z) == 1; }

// Items stand square to the walls: every angle a multiple of 90 degrees,
// giving axes that index the orientation tables.
bool AreRightAngles(const IntVector3D& angles)
{
    if (angles.x % 90 != 0 || angles.y % 90 != 0 || angles.z % 90 != 0)
        return false;
    IntVector3D forward, up;
    AnglesToIntAxes(angles, &forward, nullptr, &up);
    return IsUnitAxis(forward) && IsUnitAxis(up) && forward.Dot(up) == 0;
}

// Property values go into the map source text between double quotes, where
// a quote or a control character could start keys or entities of its own.
bool IsSafePropertyValue(const char* value)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(value); *c; ++c)
        if (*c == '"' || *c < 0x20 || *c == 0x7F)
            return false;
    return true;
}

void LogSkippedItem(const CUtlText& type, const char* why, const char* key, const IntVector3D& value)
{
    const CFmtStrN<256> text("%d %d %d", value.x, value.y, value.z);
    LogItemMessage({"Loaded item,", type.Text(), why, key, text.Get()});
}

// Each property the item has takes the value under its chamber-file key, or
// the table's default when the key is missing or its value is unsafe.
// Setting a value never adds or removes a property, so the walk in property
// order stays valid while the values change.
void ReadPropertyValues(const CEditorItemFactory& factory, ChamberBlockKeys& keys, KeyValues* node,
                        CEditorItemBase* item)
{
    const CItemPropertyMap::Tree_t& entries = item->GetPropertyMap().Entries();
    for (auto i = entries.FirstInorder(); i != entries.InvalidIndex(); i = entries.Successor(i))
    {
        const int property = entries[i].property;
        const ItemPropertyInfo_t& info = factory.GetPropertyInfo(property);
        IntDigits digits;
        const char* value = keys.Property(property).ReadText(node, nullptr, digits);
        if (value && !IsSafePropertyValue(value))
        {
            const CUtlText type = item->GetTypeName();
            LogItemMessage({"Loaded item,", type.Text(), ", property", info.key.Text(),
                            "holds a quote or a control character!  Using its default."});
            value = nullptr;
        }
        if (value)
            item->SetPropertyValue(property, CUtlText::Borrowed(value), false);
        else
            item->SetPropertyValue(property, info.defaultValue, false);
    }
}

void LogInvalidConnectionEnd(const char* what, int index)
{
    const CFmtStrN<32> text("%d", index);
    LogItemMessage({what, text.Get()});
}

// A block that cannot be loaded is reported and left out; null then.
CEditorItemBase* ReadItemNode(CEditorItemFactory& factory, ChamberBlockKeys& keys, KeyValues* node)
{
    const CUtlText type = CUtlText::Borrowed(keys.type.ReadString(node, ""));
    const int definition = factory.FindItemDefinitionIndex(type);
    if (definition < 0)
        return nullptr;
    const IntVector3D voxel = ParseIntVector3D(keys.voxelPos.ReadString(node, ""));
    const IntVector3D angles = ParseIntVector3D(keys.angles.ReadString(node, ""));
    if (!IsInItemGrid(voxel))
    {
        LogSkippedItem(type, ", lies outside the item grid!  SKIPPING!", "VoxelPos:", voxel);
        return nullptr;
    }
    if (!AreRightAngles(angles))
    {
        LogSkippedItem(type, ", is not turned by right angles!  SKIPPING!", "Angles:", angles);
        return nullptr;
    }
    CEditorItemBase* item = factory.CreateLoadedItem(definition, voxel, angles);
    if (!item)
        return nullptr;
    item->SetLocalOffset(ParseQVector3D(keys.localPos.ReadString(node, "")));
    ReadPropertyValues(factory, keys, node, item);
    item->LoadExtraKeys(node);
    return item;
}

int CountItemNodes(const ChamberBlockKeys& keys, const KeyValues* items)
{
    int count = 0;
    for (const KeyValues* node = items ? items->FirstChild() : nullptr; node && count < kMaxLoadedItems;
         node = node->NextSibling())
        if (keys.item.Names(node))
            ++count;
    return count;
}

void ReadItemNodes(CEditorItemFactory& factory, ChamberBlockKeys& keys, KeyValues* items, LoadedItemIndexMap& map)
{
    int read = 0;
    int dropped = 0;
    for (KeyValues* node = items ? items->FirstChild() : nullptr; node; node = node->NextSibling())
    {
        if (!keys.item.Names(node))
            continue;
        if (read == kMaxLoadedItems)
        {
            ++dropped;
            continue;
        }
        ++read;
        if (CEditorItemBase* item = ReadItemNode(factory, keys, node))
            map.Add(keys.index.ReadInt(node, 0), item);
    }
    if (dropped > 0)
    {
        const CFmtStrN<32> count("%d", dropped);
        const CFmtStrN<32> limit("%d", kMaxLoadedItems);
        LogItemMessage({"Too many items in chamber file! Only the first", limit.Get(), "are loaded; dropped:",
                        count.Get()});
    }
}

void ReadConnectionNodes(CEditorItemFactory& factory, const ChamberBlockKeys& keys, KeyValues* connections,
                         const LoadedItemIndexMap& map)
{
    for (KeyValues* node = connections ? connections->FirstChild() : nullptr; node; node = node->NextSibling())
    {
        if (!keys.connection.Names(node))
            continue;
        const int senderIndex = keys.sender.ReadInt(node, -1);
        const int receiverIndex = keys.receiver.ReadInt(node, -1);
        const int type = factory.FindConnectionTypeIndex(CUtlText::Borrowed(keys.type.ReadString(node, "")));
        if (type < 0)
            continue;
        CEditorItemBase* sender = FindLoadedItem(map, senderIndex);
        if (!sender)
            LogInvalidConnectionEnd("Invalid sender in connection! Sender: ", senderIndex);
        CEditorItemBase* receiver = FindLoadedItem(map, receiverIndex);
        if (!receiver)
            LogInvalidConnectionEnd("Invalid receiver in connection! Receiver: ", receiverIndex);
        if (sender && receiver)
            factory.CreateConnection(sender, receiver, type, true, true);
    }
}

}  // namespace

void CEditorItemFactory::ReadItems(KeyValues* root)
{
    ChamberBlockKeys keys(*this);
    KeyValues* items = root ? root->LookupPath("Items") : nullptr;
    // Sized before the old items go: a larger block asked for right after
    // many small ones were freed makes the C library merge them all first.
    LoadedItemIndexMap map(CountItemNodes(keys, items));
    ClearItems(true);
    ReadItemNodes(*this, keys, items, map);
    // What no loaded item took of the kept plain items (the old chamber's and
    // the last export's) and the export's kept ant-line blocks.
    ReleaseSpareItemBlocks();
    map.Sort();
    ReadConnectionNodes(*this, keys, root ? root->LookupPath("Connections") : nullptr, map);
    ValidateLoadedItems();
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->InvalidateOccupiedVoxels();
    RequestItemGridRebuild();
}

// ---- Validation ----------------------------------------------------------------------------------

bool CEditorItemFactory::ValidateLoadedItems()
{
    // An item and its partners can list each other: each is listed once and
    // deleted once, its connections with it.
    CUtlDynArray<CEditorItemBase*> doomed;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        CEditorItemBase* item = GetItem(i);
        if (item->IsFullyFormed())
            continue;
        const CUtlText type = item->GetTypeName();
        LogItemMessage({"Loaded item,", type.Text(), ", is not fully formed!  DELETING!"});
        if (doomed.Find(item) < 0)
            doomed.AddToTail(item);
        item->CollectLinkedItems(doomed);
    }
    DiscardItems(doomed);
    return doomed.Count() == 0;
}

bool CEditorItemFactory::ValidateItems()
{
    const IEditorViewServices* view = GetEditorViewServices();
    if (view && view->IsSelectedItemBeingPlaced())
        return false;
    ValidateLoadedItems();
    bool valid = true;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CEditorItemBase* item = GetItem(i);
        if (item->HasNoBlockingErrors())
            continue;
        const IntVector3D& voxel = item->GetVoxelPosition();
        const CFmtStrN<16> x("%d", voxel.x), y("%d", voxel.y), z("%d", voxel.z);
        LogItemMessage({"INVALID ITEM: ", item->GetDefinition()->targetName.Text(), "\t(", x.Get(), ",", y.Get(), ",",
                        z.Get(), ")"});
        valid = false;
    }
    return valid;
}
