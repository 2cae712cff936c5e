// The items part of a chamber file: every live item and connection, written
// under the chamber root and read back from it, the keys each item adds of
// its own, and the checks loaded items go through.
#include "cellwright/items/itemchamberfile.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <utility>
#include <vector>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/partnerlinkchoice.h"
#include "cellwright/items/propertiesinorder.h"
#include "cellwright/items/spareitemblocks.h"
#include "foundation/keyvalues.h"
#include "foundation/keyvalues_textwriter.h"
#include "foundation/strtools.h"

namespace {

// The three components, a blank between, each formatted by format(at, end,
// component) into text of kVectorTextSize bytes.
template <class Component, class Format>
const char* FormatVectorText(const Component (&components)[3], char* text, const Format& format)
{
    char* at = text;
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            *at++ = ' ';
        at = format(at, text + kVectorTextSize - 1, components[i]);
    }
    *at = '\0';
    return text;
}

}  // namespace

// to_chars gives the text of "%d" and "%g" without printf's format parsing
// and locale, which took most of a save's time for the items.
const char* FormatIntVector(const IntVector3D& value, char* text)
{
    const int components[3] = {value.x, value.y, value.z};
    return FormatVectorText(components, text,
                            [](char* at, char* end, int v) { return std::to_chars(at, end, v).ptr; });
}

namespace {

// "%g" writes a whole number of fewer than seven digits as those digits alone,
// as integer formatting does. A negative zero, which turning an item leaves
// behind, is written "0" too: "-0" would mean nothing more to a reader.
bool WrittenAsInteger(double value)
{
    constexpr double kSevenDigits = 1e6;
    return value > -kSevenDigits && value < kSevenDigits && value == double(int(value));
}

// "%g": six significant digits in the shorter of the fixed and exponent forms.
// Most components of positions and facings are whole numbers, which integer
// formatting writes for a fraction of the cost.
char* PutGeneralFloat(char* at, char* end, double value)
{
    if (WrittenAsInteger(value))
        return std::to_chars(at, end, int(value)).ptr;
    return std::to_chars(at, end, value, std::chars_format::general, 6).ptr;
}

}  // namespace

const char* FormatFloatVector(const QVector3D& value, char* text)
{
    const double components[3] = {double(value.x), double(value.y), double(value.z)};
    return FormatVectorText(components, text, PutGeneralFloat);
}

void WriteIntVectorKey(KeyValues* node, const char* key, const IntVector3D& value)
{
    char text[kVectorTextSize];
    node->WriteString(key, FormatIntVector(value, text));
}

void WriteFloatVectorKey(KeyValues* node, const char* key, const QVector3D& value)
{
    char text[kVectorTextSize];
    node->WriteString(key, FormatFloatVector(value, text));
}

// "ConnectionVisiblity" is misspelt in every chamber file already written,
// so it stays that way.
void CEditorItemBase::SaveExtraKeys(KeyValues* node)
{
    WriteFloatVectorKey(node, "Facing", m_Facing);
    node->WriteInt("ConnectionVisiblity", m_nConnectionVisibility);
}

namespace {

// The text of a value the reader typed as a number, written into the
// caller's buffer rather than into the tree's key.
class ValueText
{
public:
    // A whole number in decimal, as "%d" writes it.
    const char* Of(int value)
    {
        *std::to_chars(m_Text, m_Text + sizeof(m_Text) - 1, value).ptr = '\0';
        return m_Text;
    }

    // The editor writes a number property as "%g", so that text gives back
    // what the file held; the tree's own "%f" would add digits at every open.
    // A value "%g" would round (a file written by hand) keeps its exact
    // value in the shortest text that reads back as it.
    const char* Of(float value)
    {
        char* const end = m_Text + sizeof(m_Text) - 1;
        char* at = PutGeneralFloat(m_Text, end, double(value));
        float readBack = 0.0f;
        std::from_chars(m_Text, at, readBack);
        if (!(readBack == value))
            at = std::to_chars(m_Text, end, value).ptr;
        *at = '\0';
        return m_Text;
    }

private:
    // "%g" and the shortest exact text of a float both fit in well under this.
    char m_Text[32];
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
        // Only a plain name ever has a symbol: one test for the usual look-up.
        if (m_Symbol != INVALID_KEY_SYMBOL)
            return block->FindChildBySymbol(m_Symbol);
        if (!m_bPlain)
            return block->LookupPath(m_pName, false);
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
    // ReadString's text, a number written into the caller's text rather
    // than into the tree's key.
    const char* ReadText(KeyValues* block, const char* defaultValue, ValueText& text) const
    {
        KeyValues* key = In(block);
        if (key && key->GetValueType() == KeyValues::TYPE_INT)
            return text.Of(key->ReadInt());
        if (key && key->GetValueType() == KeyValues::TYPE_FLOAT)
            return text.Of(key->ReadFloat());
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

// Where the keys of the items part go: blocks of the chamber's tree, or the
// lines of the chamber file's text, which a save writes without the tree.
class IItemsPartOutput
{
public:
    virtual void BeginBlock(const char* name) = 0;
    virtual void EndBlock() = 0;
    virtual void WriteInt(const char* name, int value) = 0;
    virtual void WriteString(const char* name, const char* value) = 0;
    // The item's own keys (SaveExtraKeys) in the current block.
    virtual void WriteExtraKeys(CEditorItemBase& item) = 0;

protected:
    ~IItemsPartOutput() = default;
};

class CItemsPartTree final : public IItemsPartOutput
{
public:
    explicit CItemsPartTree(KeyValues* root) { m_Blocks[0] = root; }

    void BeginBlock(const char* name) override
    {
        m_Blocks[m_nDepth + 1] = m_Blocks[m_nDepth]->CreateChild(name);
        ++m_nDepth;
    }
    void EndBlock() override { --m_nDepth; }
    void WriteInt(const char* name, int value) override { m_Blocks[m_nDepth]->WriteInt(name, value); }
    void WriteString(const char* name, const char* value) override { m_Blocks[m_nDepth]->WriteString(name, value); }
    void WriteExtraKeys(CEditorItemBase& item) override { item.SaveExtraKeys(m_Blocks[m_nDepth]); }

private:
    KeyValues* m_Blocks[3] = {};  // the root, a part's block, an item's or connection's block
    int m_nDepth = 0;
};

// The lines the tree above would be written as. Only an item's own keys
// pass through a node, one reused from item to item.
class CItemsPartText final : public IItemsPartOutput
{
public:
    CItemsPartText(KeyValuesTextWriter& out, int depth)
        : m_Out(out), m_nDepth(depth), m_pExtraKeys(new KeyValues("Item"))
    {
        m_pExtraKeys->EnableEscapes(out.Escapes());
    }
    ~CItemsPartText() { KeyValues::Destroy(m_pExtraKeys); }
    CItemsPartText(const CItemsPartText&) = delete;
    CItemsPartText& operator=(const CItemsPartText&) = delete;

    void BeginBlock(const char* name) override { m_Out.BeginBlock(m_nDepth++, QuotedName(name)); }
    void EndBlock() override { m_Out.EndBlock(--m_nDepth); }
    void WriteInt(const char* name, int value) override { m_Out.WriteIntKey(m_nDepth, QuotedName(name), value); }
    void WriteString(const char* name, const char* value) override
    {
        m_Out.WriteStringKey(m_nDepth, QuotedName(name), value);
    }
    void WriteExtraKeys(CEditorItemBase& item) override
    {
        m_pExtraKeys->ClearChildren();
        item.SaveExtraKeys(m_pExtraKeys);
        for (KeyValues* key = m_pExtraKeys->FirstChild(); key; key = key->NextSibling())
            m_Out.WriteNode(key, m_nDepth);
    }

private:
    // Every name of the items part is quoted once per save rather than once
    // per item. The names come from this file's literals and the item tables,
    // which stay as they are for the length of a save: a name is known by
    // its address.
    const KeyValuesTextWriter::KeyName& QuotedName(const char* name)
    {
        KeyValuesTextWriter::KeyName& entry = m_Names[(reinterpret_cast<uintptr_t>(name) >> 3) % kNameEntries];
        if (entry.Text() != name)
            entry = KeyValuesTextWriter::KeyName(name, m_Out.Escapes());
        return entry;
    }

    static constexpr size_t kNameEntries = 64;

    KeyValuesTextWriter& m_Out;
    int m_nDepth;
    KeyValues* const m_pExtraKeys;
    KeyValuesTextWriter::KeyName m_Names[kNameEntries];
};

// The properties the item has, each under its chamber-file key, in table
// order: the order of the item's map.
void WritePropertyKeys(const CEditorItemFactory& factory, const CEditorItemBase& item, IItemsPartOutput& out)
{
    const CItemPropertyMap::Tree_t& entries = item.GetPropertyMap().Entries();
    PropertiesInOrder walk(entries);
    for (auto i = walk.Next(); i != entries.InvalidIndex(); i = walk.Next())
        out.WriteString(factory.GetPropertyInfo(entries[i].property).key.Text(), entries[i].value.Text());
}

void WriteItemKeys(const CEditorItemFactory& factory, int index, CEditorItemBase& item, IItemsPartOutput& out)
{
    char vector[kVectorTextSize];
    out.WriteInt("Index", index);
    out.WriteString("Type", item.GetDefinition() ? item.GetDefinition()->type.Text() : "");
    out.WriteInt("Deletable", item.IsDeletable() ? 1 : 0);
    out.WriteString("VoxelPos", FormatIntVector(item.GetVoxelPosition(), vector));
    out.WriteString("LocalPos", FormatFloatVector(item.GetLocalOffset(), vector));
    out.WriteString("Angles", FormatIntVector(item.GetAngles(), vector));
    WritePropertyKeys(factory, item, out);
    out.WriteExtraKeys(item);
}

// The list position of each item, as CEditorItemFactory::IndexOfItem gives
// it, found by a binary search over the items in address order: a walk of
// the list for every end of every connection would grow with the items
// times the connections.
class ItemIndices
{
public:
    explicit ItemIndices(const CEditorItemFactory& factory)
    {
        m_ByAddress.reserve(size_t(factory.GetItemCount()));
        for (int i = 0; i < factory.GetItemCount(); ++i)
            m_ByAddress.emplace_back(factory.GetItem(i), i);
        // An item listed twice is found at its first position, as in the list.
        std::sort(m_ByAddress.begin(), m_ByAddress.end(), std::less<Entry>());
    }

    // -1 for no item, a deleted item or one not in the list.
    int Of(const CEditorItemBase* item) const
    {
        if (!item || item->IsDeleted())
            return -1;
        const auto found = std::lower_bound(m_ByAddress.begin(), m_ByAddress.end(), Entry(item, INT_MIN),
                                            std::less<Entry>());
        return found != m_ByAddress.end() && found->first == item ? found->second : -1;
    }

private:
    using Entry = std::pair<const CEditorItemBase*, int>;
    std::vector<Entry> m_ByAddress;
};

void WriteItemsPart(const CEditorItemFactory& factory, IItemsPartOutput& out)
{
    if (factory.GetItemCount() > 0)
    {
        out.BeginBlock("Items");
        for (int i = 0; i < factory.GetItemCount(); ++i)
        {
            out.BeginBlock("Item");
            WriteItemKeys(factory, i, *factory.GetItem(i), out);
            out.EndBlock();
        }
        out.EndBlock();
    }
    if (factory.GetConnectionCount() > 0)
    {
        const ItemIndices indices(factory);
        out.BeginBlock("Connections");
        for (int i = 0; i < factory.GetConnectionCount(); ++i)
        {
            const CEditorItemConnection* connection = factory.GetConnection(i);
            out.BeginBlock("Connection");
            out.WriteInt("Sender", indices.Of(connection->GetSender()));
            out.WriteInt("Receiver", indices.Of(connection->GetReceiver()));
            out.WriteString("Type", factory.GetConnectionTypeName(connection->GetType()).Text());
            out.EndBlock();
        }
        out.EndBlock();
    }
}

}  // namespace

void CEditorItemFactory::WriteItems(KeyValues* root)
{
    CItemsPartTree tree(root);
    WriteItemsPart(*this, tree);
}

void CEditorItemFactory::WriteItemsText(KeyValuesTextWriter& out, int depth)
{
    CItemsPartText text(out, depth);
    WriteItemsPart(*this, text);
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
    // Room for the item blocks counted; one more is not entered.
    explicit LoadedItemIndexMap(int counted) { m_Entries.SetCount(counted); }

    // Written in place: an append would go through the general insert.
    void Add(int index, CEditorItemBase* item)
    {
        if (m_nAdded == m_Entries.Count())
            return;
        m_Entries[m_nAdded] = {index, m_nAdded, item};
        ++m_nAdded;
    }
    // Keeps of each Index the entry of the last block that had it.
    void Sort();
    // The item of that Index, or null.
    CEditorItemBase* Find(int index) const;

private:
    CUtlDynArray<LoadedItemIndex> m_Entries;
    int m_nAdded = 0;
};

void LoadedItemIndexMap::Sort()
{
    LoadedItemIndex* entries = m_Entries.Base();
    const int count = m_nAdded;
    // The writer's items come in order of Index already.
    if (!std::is_sorted(entries, entries + count, CompareLoadedItemIndex))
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
    // The writer numbers the items from 0 on: each then stands at its Index,
    // since the entries are sorted by it and have it once.
    if (index >= 0 && index < m_Entries.Count() && begin[index].index == index)
        return begin[index].item;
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

bool IsUnitAxis(const IntVector3D& v) { return abs(v.x) + abs(v.y) + abs(v.z) == 1; }

// Items stand square to the walls: every angle a multiple of 90 degrees,
// giving axes that index the orientation tables. The orientation is set
// whenever the angles are multiples of 90 degrees.
bool AreRightAngles(const IntVector3D& angles, ItemOrientation_t& orientation)
{
    if (angles.x % 90 != 0 || angles.y % 90 != 0 || angles.z % 90 != 0)
        return false;
    orientation = OrientationOfAngles(angles);
    return IsUnitAxis(orientation.forward) && IsUnitAxis(orientation.up) && orientation.forward.Dot(orientation.up) == 0;
}

// The orientation of an item's angles when they are right angles, the last
// answer kept: most items of a chamber share their angles, and each answer
// works out the axes, which the item then takes as they are.
class RightAngleOrientation
{
public:
    // Null when the angles are not right angles.
    const ItemOrientation_t* Of(const IntVector3D& angles)
    {
        if (!m_bAsked || !(angles == m_Last.angles))
        {
            m_bLastHeld = AreRightAngles(angles, m_Last);
            m_Last.angles = angles;
            m_bAsked = true;
        }
        return m_bLastHeld ? &m_Last : nullptr;
    }

private:
    ItemOrientation_t m_Last;
    bool m_bLastHeld = false;
    bool m_bAsked = false;
};

// The row a type named in a block finds (an item definition, a connection
// type), the last few types found kept by their text: a chamber names a few
// types over and over, and the rows are searched name by name. A type no row
// has is looked up every time, so that each block says so.
class FoundTypeRows
{
public:
    // The row of the name, or -1 after the lookup's message.
    typedef int (CEditorItemFactory::*Lookup)(const CUtlText& name) const;

    FoundTypeRows(const CEditorItemFactory& factory, Lookup lookup) : m_Factory(factory), m_Lookup(lookup) {}

    // The tree holds the type texts until the read ends.
    int Find(const char* type)
    {
        for (const FoundType& found : m_Found)
            if (found.type && strcmp(found.type, type) == 0)
                return found.row;
        const int row = (m_Factory.*m_Lookup)(CUtlText::Borrowed(type));
        if (row >= 0)
        {
            m_Found[m_nNextSlot] = {type, row};
            m_nNextSlot = (m_nNextSlot + 1) % kKept;
        }
        return row;
    }

private:
    static constexpr int kKept = 4;
    struct FoundType
    {
        const char* type;
        int row;
    };

    const CEditorItemFactory& m_Factory;
    const Lookup m_Lookup;
    FoundType m_Found[kKept] = {};
    int m_nNextSlot = 0;
};

// The keys a chamber file's item and connection blocks are read by, the
// property keys resolved when an item first has the property.
class ChamberBlockKeys
{
public:
    explicit ChamberBlockKeys(const CEditorItemFactory& factory)
        : itemTypes(factory, &CEditorItemFactory::FindItemDefinitionIndex),
          connectionTypes(factory, &CEditorItemFactory::FindConnectionTypeIndex),
          m_Factory(factory)
    {
    }

    // A property's table row and the key it is read by.
    struct PropertyKey
    {
        const ItemPropertyInfo_t* info = nullptr;
        BlockKey key;
    };
    const PropertyKey& Property(int property)
    {
        PropertyKey& resolved = m_Properties[property];
        if (!resolved.info)
        {
            resolved.info = &m_Factory.GetPropertyInfo(property);
            resolved.key = BlockKey(resolved.info->key.Text());
        }
        return resolved;
    }

    const ExactBlockName item{"Item"};
    const ExactBlockName connection{"Connection"};
    // Kept from read to read, as a key's symbol is once it has one.
    static inline const BlockKey index{"Index"};
    static inline const BlockKey type{"Type"};
    static inline const BlockKey voxelPos{"VoxelPos"};
    static inline const BlockKey localPos{"LocalPos"};
    static inline const BlockKey angles{"Angles"};
    static inline const BlockKey sender{"Sender"};
    static inline const BlockKey receiver{"Receiver"};
    RightAngleOrientation rightAngles;
    FoundTypeRows itemTypes;
    FoundTypeRows connectionTypes;

private:
    const CEditorItemFactory& m_Factory;
    PropertyKey m_Properties[ITEM_PROPERTY_COUNT];
};

// Compared without adding the grid's offset, which a file's value could
// overflow.
bool IsInItemGrid(const IntVector3D& voxel)
{
    const IntVector3D low = IntVector3D(0, 0, 0) - g_SmallGridOffset;
    const IntVector3D high = IntVector3D(kSmallGridCells, kSmallGridCells, kSmallGridCells) - g_SmallGridOffset;
    return voxel >= low && voxel < high;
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

void LogSkippedItem(const char* type, const char* why, const char* key, const IntVector3D& value)
{
    const CFmtStrN<256> text("%d %d %d", value.x, value.y, value.z);
    LogItemMessage({"Loaded item,", type, why, key, text.Get()});
}

// Each property the item has takes the value under its chamber-file key, or
// the table's default when the key is missing or its value is unsafe.
// Setting a value never adds or removes a property, so the walk in property
// order stays valid while the values change.
void ReadPropertyValues(ChamberBlockKeys& keys, KeyValues* node, CEditorItemBase* item)
{
    const CItemPropertyMap::Tree_t& entries = item->GetPropertyMap().Entries();
    PropertiesInOrder walk(entries);
    for (auto i = walk.Next(); i != entries.InvalidIndex(); i = walk.Next())
    {
        const int property = entries[i].property;
        const ChamberBlockKeys::PropertyKey& key = keys.Property(property);
        const ItemPropertyInfo_t& info = *key.info;
        ValueText text;
        const char* value = key.key.ReadText(node, nullptr, text);
        if (value && !IsSafePropertyValue(value))
        {
            const CUtlText type = item->GetTypeName();
            LogItemMessage({"Loaded item,", type.Text(), ", property", info.key.Text(),
                            "holds a quote or a control character!  Using its default."});
            value = nullptr;
        }
        item->SetPropertyText(property, value ? value : info.defaultValue.Text(), false);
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
    const char* const type = keys.type.ReadString(node, "");
    const int definition = keys.itemTypes.Find(type);
    if (definition < 0)
        return nullptr;
    const IntVector3D voxel = ParseIntVector3D(keys.voxelPos.ReadString(node, ""));
    const IntVector3D angles = ParseIntVector3D(keys.angles.ReadString(node, ""));
    if (!IsInItemGrid(voxel))
    {
        LogSkippedItem(type, ", lies outside the item grid!  SKIPPING!", "VoxelPos:", voxel);
        return nullptr;
    }
    const ItemOrientation_t* orientation = keys.rightAngles.Of(angles);
    if (!orientation)
    {
        LogSkippedItem(type, ", is not turned by right angles!  SKIPPING!", "Angles:", angles);
        return nullptr;
    }
    CEditorItemBase* item = factory.CreateLoadedItem(definition, voxel, *orientation);
    if (!item)
        return nullptr;
    item->SetLocalOffset(ParseQVector3D(keys.localPos.ReadString(node, "")));
    ReadPropertyValues(keys, node, item);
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

// The connection blocks in file order, those whose ends were found; an end
// not found is said in a line.
std::vector<LoadedConnection> ReadConnectionNodes(ChamberBlockKeys& keys, KeyValues* connections,
                                                  const LoadedItemIndexMap& map)
{
    std::vector<LoadedConnection> links;
    for (KeyValues* node = connections ? connections->FirstChild() : nullptr; node; node = node->NextSibling())
    {
        if (!keys.connection.Names(node))
            continue;
        const int senderIndex = keys.sender.ReadInt(node, -1);
        const int receiverIndex = keys.receiver.ReadInt(node, -1);
        const int type = keys.connectionTypes.Find(keys.type.ReadString(node, ""));
        if (type < 0)
            continue;
        CEditorItemBase* sender = FindLoadedItem(map, senderIndex);
        if (!sender)
            LogInvalidConnectionEnd("Invalid sender in connection! Sender: ", senderIndex);
        CEditorItemBase* receiver = FindLoadedItem(map, receiverIndex);
        if (!receiver)
            LogInvalidConnectionEnd("Invalid receiver in connection! Receiver: ", receiverIndex);
        if (sender && receiver)
            links.push_back({sender, receiver, type});
    }
    return links;
}

// A partner link the open leaves out, said in one line by its type and the
// types of its ends.
void LogDroppedPartnerLink(const CEditorItemFactory& factory, const CEditorItemBase* sender,
                           const CEditorItemBase* receiver, int type)
{
    const CUtlText typeName = factory.GetConnectionTypeName(type);
    const CUtlText from = sender->GetTypeName();
    const CUtlText to = receiver->GetTypeName();
    LogItemMessage({"Loaded connection,", typeName.Text(), ", from", from.Text(), "to", to.Text(),
                    ", joins no pair!  DROPPING!"});
}

// Makes the loaded connections but the partner links left out, which are
// said. A new ant line marks the chamber's geometry changed, so that
// its route is searched on fresh surfaces. Nothing reads the mark while
// connections are made: one mark after the last serves them all.
void MakeLoadedConnections(CEditorItemFactory& factory, const std::vector<LoadedConnection>& links)
{
    const std::vector<bool> leftOut = FindPartnerLinksLeftOut(links);
    bool antLineMade = false;
    for (size_t i = 0; i < links.size(); ++i)
    {
        const LoadedConnection& link = links[i];
        if (leftOut[i])
            LogDroppedPartnerLink(factory, link.sender, link.receiver, link.type);
        else if (factory.CreateConnection(link.sender, link.receiver, link.type, true, false))
            antLineMade = antLineMade || IsAntLineType(link.type);
    }
    if (antLineMade)
        g_VoxelTestChamber.MarkGeometryChanged();
}

// Whether a live partner link joins the two items, either way.
bool HasPartnerLinkBetween(const CEditorItemBase* a, const CEditorItemBase* b)
{
    const CUtlDynArray<CEditorItemConnection*>& outputs = a->GetOutputConnections();
    for (int i = 0; i < outputs.Count(); ++i)
        if (IsPartnerLinkType(outputs[i]->GetType()) && outputs[i]->GetReceiver() == b)
            return true;
    const CUtlDynArray<CEditorItemConnection*>& inputs = a->GetInputConnections();
    for (int i = 0; i < inputs.Count(); ++i)
        if (IsPartnerLinkType(inputs[i]->GetType()) && inputs[i]->GetSender() == b)
            return true;
    return false;
}

// An end of a dropped link that still keeps the other end as its partner,
// with no link between them left, is not whole: it joins the list once.
void NoteEndLeftHolding(CEditorItemBase* end, const CEditorItemBase* other, CUtlDynArray<CEditorItemBase*>& held)
{
    if (end->HoldsPartner(other) && !HasPartnerLinkBetween(end, other) && held.Find(end) < 0)
        held.AddToTail(end);
}

// A partner link of a damaged or hand-edited file may name an item outside
// its own pair: it pairs nothing, and kept, it would make the open take that
// item along with an incomplete partner, or leave one of its ends thinking it
// is paired. Such a link is dropped with a line naming it; its items then
// stand or fall on their own. The ends that still keep the other as their
// partner, which a link of their class going does not undo, are listed.
void DropLinksThatPairNothing(CEditorItemFactory& factory, CUtlDynArray<CEditorItemBase*>& leftHolding)
{
    CUtlDynArray<CEditorItemConnection*> unpaired;
    for (int i = 0; i < factory.GetConnectionCount(); ++i)
    {
        CEditorItemConnection* connection = factory.GetConnection(i);
        const CEditorItemBase* sender = connection->GetSender();
        const CEditorItemBase* receiver = connection->GetReceiver();
        if (IsPartnerLinkType(connection->GetType()) &&
            (!sender->HoldsPartner(receiver) || !receiver->HoldsPartner(sender)))
            unpaired.AddToTail(connection);
    }
    for (int i = 0; i < unpaired.Count(); ++i)
    {
        CEditorItemBase* sender = unpaired[i]->GetSender();
        CEditorItemBase* receiver = unpaired[i]->GetReceiver();
        LogDroppedPartnerLink(factory, sender, receiver, unpaired[i]->GetType());
        factory.DeleteConnection(unpaired[i]);
        NoteEndLeftHolding(sender, receiver, leftHolding);
        NoteEndLeftHolding(receiver, sender, leftHolding);
    }
}

// The partner link type that pairs the sender with the receiver as the two
// ends of one pair of their own kind; -1 when none does.
int OwnPairLinkType(const CEditorItemBase* sender, const CEditorItemBase* receiver)
{
    if (!sender->IsOwnPartnerKind(receiver) || !receiver->IsOwnPartnerKind(sender))
        return -1;
    for (int type = 0; type < CONNECTION_TYPE_COUNT; ++type)
        if (IsPartnerLinkType(type) && sender->CountPartnerLinksKept(type, receiver, true) > 0 &&
            receiver->CountPartnerLinksKept(type, sender, false) > 0)
            return type;
    return -1;
}

// The unpaired items of one definition. Which items pair is a question of
// their kinds, so one of each kind answers for all of it.
struct UnpairedKind
{
    const EditorItemDef_t* definition;
    std::vector<CEditorItemBase*> items;
};

std::vector<UnpairedKind> GroupByKind(const CUtlDynArray<CEditorItemBase*>& unpaired)
{
    std::vector<UnpairedKind> kinds;
    for (int i = 0; i < unpaired.Count(); ++i)
    {
        const EditorItemDef_t* definition = unpaired[i]->GetDefinition();
        auto kind = std::find_if(kinds.begin(), kinds.end(),
                                 [definition](const UnpairedKind& k) { return k.definition == definition; });
        if (kind == kinds.end())
            kind = kinds.insert(kinds.end(), UnpairedKind{definition, {}});
        kind->items.push_back(unpaired[i]);
    }
    return kinds;
}

// The link that pairs a and b, a the sender unless only the other way round
// pairs them; no type (-1) when neither does.
struct PairLink
{
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    int type = -1;
};

PairLink PairLinkBetween(CEditorItemBase* a, CEditorItemBase* b)
{
    const int type = OwnPairLinkType(a, b);
    if (type >= 0)
        return {a, b, type};
    return {b, a, OwnPairLinkType(b, a)};
}

// The earlier of the two in the chamber first: of two that pair either way
// round, it sends, as the first of a pair is the one that made its partner.
PairLink PairLinkInChamberOrder(const CEditorItemFactory& factory, CEditorItemBase* a, CEditorItemBase* b)
{
    return factory.IndexOfItem(b) < factory.IndexOfItem(a) ? PairLinkBetween(b, a) : PairLinkBetween(a, b);
}

// How many links of the pair's type the item keeps with the other end.
int RoomOf(const CEditorItemBase* item, const PairLink& link)
{
    const bool sends = item == link.sender;
    return item->CountPartnerLinksKept(link.type, sends ? link.receiver : link.sender, sends);
}

// Two kinds of unpaired items, each the other's only match.
struct MatchedKinds
{
    size_t a;
    size_t b;
};

// Whether every item of the two kinds can keep a link with every item of the
// other: then they are what the cut parted, one owner and its handles, one
// door and its twin. Two items of one kind pair only as the only two.
bool PairWhole(const std::vector<UnpairedKind>& kinds, const MatchedKinds& matched)
{
    const UnpairedKind& a = kinds[matched.a];
    const UnpairedKind& b = kinds[matched.b];
    if (matched.a == matched.b)
        return a.items.size() == 2;
    const PairLink link = PairLinkBetween(a.items[0], b.items[0]);
    return size_t(RoomOf(a.items[0], link)) >= b.items.size() && size_t(RoomOf(b.items[0], link)) >= a.items.size();
}

// The pairs of kinds that pair with each other and with no other kind.
std::vector<MatchedKinds> KindsMatchedOnlyWithEachOther(const std::vector<UnpairedKind>& kinds)
{
    const size_t count = kinds.size();
    std::vector<MatchedKinds> pairs;
    std::vector<size_t> matches(count, 0);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i; j < count; ++j)
        {
            const UnpairedKind& a = kinds[i];
            const UnpairedKind& b = kinds[j];
            if (i == j && a.items.size() < 2)
                continue;
            if (PairLinkBetween(a.items[0], b.items[i == j ? 1 : 0]).type < 0)
                continue;
            pairs.push_back({i, j});
            ++matches[i];
            if (i != j)
                ++matches[j];
        }
    std::vector<MatchedKinds> only;
    for (const MatchedKinds& pair : pairs)
        if (matches[pair.a] == 1 && matches[pair.b] == 1)
            only.push_back(pair);
    return only;
}

// Links the items of two kinds that match only each other when every item
// of each can keep a link with every item of the other, in chamber order:
// the pairs the cut parted.
void LinkOnlyMatches(CEditorItemFactory& factory, const std::vector<UnpairedKind>& kinds)
{
    for (const MatchedKinds& matched : KindsMatchedOnlyWithEachOther(kinds))
    {
        if (!PairWhole(kinds, matched))
            continue;
        const std::vector<CEditorItemBase*>& a = kinds[matched.a].items;
        const std::vector<CEditorItemBase*>& b = kinds[matched.b].items;
        if (matched.a == matched.b)
        {
            const PairLink link = PairLinkInChamberOrder(factory, a[0], a[1]);
            factory.CreateConnection(link.sender, link.receiver, link.type, true, false);
            continue;
        }
        for (CEditorItemBase* first : a)
            for (CEditorItemBase* second : b)
            {
                const PairLink link = PairLinkInChamberOrder(factory, first, second);
                factory.CreateConnection(link.sender, link.receiver, link.type, true, false);
            }
    }
}

}  // namespace

void CEditorItemFactory::MendPairsTheCutBroke()
{
    CUtlDynArray<CEditorItemBase*> unpaired;
    for (int i = 0; i < GetItemCount(); ++i)
        if (!GetItem(i)->IsFullyFormed())
            unpaired.AddToTail(GetItem(i));
    LinkOnlyMatches(*this, GroupByKind(unpaired));
    // Any other end makes its partners anew, as its placement does; one that
    // cannot stays incomplete and goes with the check of loaded items.
    for (int i = 0; i < unpaired.Count(); ++i)
        if (!unpaired[i]->IsDeleted() && !unpaired[i]->IsFullyFormed())
            unpaired[i]->MakeMissingPartners();
}

int CEditorItemFactory::GetWireCount() const
{
    int wires = 0;
    for (int i = 0; i < GetConnectionCount(); ++i)
        if (IsAntLineType(GetConnection(i)->GetType()))
            ++wires;
    return wires;
}

void CEditorItemFactory::ReadItems(KeyValues* root) { ReadItemBlocks(root, false); }

void CEditorItemFactory::ReadItemsOfCutFile(KeyValues* root) { ReadItemBlocks(root, true); }

void CEditorItemFactory::ReadItemBlocks(KeyValues* root, bool cutShort)
{
    ChamberBlockKeys keys(*this);
    KeyValues* items = root ? root->LookupPath("Items") : nullptr;
    // Sized before the old items go: a larger block asked for right after
    // many small ones were freed makes the C library merge them all first.
    LoadedItemIndexMap map(CountItemNodes(keys, items));
    ClearItems(true);
    ReadItemNodes(*this, keys, items, map);
    map.Sort();
    MakeLoadedConnections(*this, ReadConnectionNodes(keys, root ? root->LookupPath("Connections") : nullptr, map));
    CUtlDynArray<CEditorItemBase*> leftHolding;
    DropLinksThatPairNothing(*this, leftHolding);
    DiscardWithPartners(leftHolding);
    if (cutShort)
        MendPairsTheCutBroke();
    // What no loaded item or connection took of the kept plain items and
    // ant-line blocks (the old chamber's and the last export's).
    ReleaseSpareItemBlocks();
    ValidateLoadedItems();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        // The file may have paired ends that were never paired, each with
        // values of its own: one value then stands for the pair, so that
        // the next edit of it changes both ends and its undo both back.
        GetItem(i)->TakeValuesSharedWithPartner();
        // A count the file's wires do not bear out (written from a copy of a
        // wired item, or handed over from a partner) gives way to the wires:
        // the map would have the item wait for inputs that never come.
        GetItem(i)->UpdateConnectionCountProperty(false);
        GetItem(i)->InvalidateOccupiedVoxels();
    }
    RequestItemGridRebuild();
}

// ---- Validation ----------------------------------------------------------------------------------

bool CEditorItemFactory::ValidateLoadedItems()
{
    // Taking a group out can leave another item without its partner: the
    // check runs again until it finds none.
    bool whole = true;
    while (DiscardIncompleteItems())
        whole = false;
    return whole;
}

bool CEditorItemFactory::DiscardIncompleteItems()
{
    CUtlDynArray<CEditorItemBase*> incomplete;
    for (int i = 0; i < GetItemCount(); ++i)
        if (!GetItem(i)->IsFullyFormed())
            incomplete.AddToTail(GetItem(i));
    DiscardWithPartners(incomplete);
    return incomplete.Count() > 0;
}

void CEditorItemFactory::DiscardWithPartners(const CUtlDynArray<CEditorItemBase*>& incomplete)
{
    // An item and its partners can list each other: each is listed once and
    // deleted once, its connections with it. Every item taken out is named,
    // the incomplete ones first.
    CUtlDynArray<CEditorItemBase*> doomed;
    for (int i = 0; i < incomplete.Count(); ++i)
    {
        const CUtlText type = incomplete[i]->GetTypeName();
        LogItemMessage({"Loaded item,", type.Text(), ", is not fully formed!  DELETING!"});
        doomed.AddToTail(incomplete[i]);
    }
    for (int i = 0; i < incomplete.Count(); ++i)
        CollectPartnerItems(incomplete[i], doomed);
    for (int i = incomplete.Count(); i < doomed.Count(); ++i)
    {
        if (doomed.Find(doomed[i]) < i)
        {
            doomed.Remove(i--);
            continue;
        }
        const CUtlText type = doomed[i]->GetTypeName();
        LogItemMessage({"Loaded item,", type.Text(), ", goes with its partner that is not fully formed!  DELETING!"});
    }
    DiscardItems(doomed);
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
