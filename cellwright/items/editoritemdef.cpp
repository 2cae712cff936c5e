#include "cellwright/items/editoritemdef.h"

#include "cellwright/items/propertiesinorder.h"

const CUtlText g_DefaultSubTypeSounds[kSoundCount] = {
    "JqEditor.PlaceOther", "JqEditor.ExpandOther", "JqEditor.CollapseOther", "JqEditor.RemoveOther", "", "",
};

bool CItemPropertyMap::Replace(int property, const CUtlText& value)
{
    // Probed by number alone: the value is copied once, where it ends up.
    const Tree_t::IndexType_t found = m_Tree.FindElement(ItemPropertyValue_t{property, CUtlText()});
    if (found == Tree_t::InvalidIndex())
        return false;
    m_Tree.Element(found).value = value;
    return true;
}

void CItemPropertyMap::Set(int property, const CUtlText& value)
{
    if (!Replace(property, value))
        m_Tree.Insert(ItemPropertyValue_t{property, value});
}

void CItemPropertyMap::Set(const ItemPropertyValue_t& entry)
{
    if (!Replace(entry.property, entry.value))
        m_Tree.Insert(entry);
}

void CItemPropertyMap::SetAll(const CItemPropertyMap& values)
{
    const Tree_t& entries = values.m_Tree;
    // An empty map, as every new item's, takes the values in one block, each
    // inserted without first being looked for.
    const bool empty = m_Tree.Count() == 0;
    if (empty)
        m_Tree.EnsureCapacity(entries.Count());
    for (auto i = entries.FirstInorder(); i != entries.InvalidIndex(); i = entries.Successor(i))
    {
        if (empty)
            m_Tree.Insert(entries[i]);
        else
            Set(entries[i]);
    }
}

void CItemPropertyMap::ResetTo(const CItemPropertyMap& values) { ResetTo(values, true); }

void CItemPropertyMap::ResetPropertiesTo(const CItemPropertyMap& values) { ResetTo(values, false); }

void CItemPropertyMap::ResetTo(const CItemPropertyMap& values, bool copyTexts)
{
    if (m_Tree.Count() != values.m_Tree.Count())
    {
        m_Tree.RemoveAll();
        SetAll(values);
        return;
    }
    // As many entries on both sides: each takes the property and value of
    // its counterpart in order, so the tree stays sorted by number and every
    // text keeps its memory, also for an item restarted in kept memory that
    // had another type's properties (an open reuses the replaced items in
    // any order). Taken as a copy of the text would take it, up to its
    // first NUL.
    PropertiesInOrder mine(m_Tree);
    PropertiesInOrder theirs(values.m_Tree);
    for (auto from = theirs.Next(); from != Tree_t::InvalidIndex(); from = theirs.Next())
    {
        ItemPropertyValue_t& entry = m_Tree[mine.Next()];
        entry.property = values.m_Tree[from].property;
        if (copyTexts)
            StoreText(entry.value, values.m_Tree[from].value.Text());
    }
}

namespace {

// Whether the value's bytes are the text's up to its NUL and the NUL, as
// SetText would leave them. Compared a byte at a time: values are a few
// characters long, shorter than what a length and a block compare cost.
bool HoldsText(const CUtlText& value, const char* text)
{
    const char* const held = value.Text();
    const int size = value.Size();
    for (int i = 0; i < size; ++i)
    {
        if (held[i] != text[i])
            return false;
        if (text[i] == '\0')
            return i + 1 == size;
    }
    return false;
}

}  // namespace

void CItemPropertyMap::StoreText(CUtlText& value, const char* text)
{
    if (!HoldsText(value, text))
        value.SetText(text);
}

const CUtlText* CItemPropertyMap::Find(int property) const
{
    // The tree's own search takes a whole element, whose text would be made
    // and freed on every look-up: items look their values up many times.
    Tree_t::IndexType_t node = m_Tree.Root();
    while (node != Tree_t::InvalidIndex())
    {
        const ItemPropertyValue_t& entry = m_Tree.Element(node);
        if (ComparePropertyIndex(property, entry.property))
            node = m_Tree.LeftChild(node);
        else if (ComparePropertyIndex(entry.property, property))
            node = m_Tree.RightChild(node);
        else
            return &entry.value;
    }
    return nullptr;
}

CUtlText* CItemPropertyMap::Find(int property)
{
    return const_cast<CUtlText*>(static_cast<const CItemPropertyMap*>(this)->Find(property));
}

EditorItemSubType_t::EditorItemSubType_t()
{
    for (int i = 0; i < kAnimationCount; ++i)
        animations[i] = i;
    for (int i = 0; i < kSoundCount; ++i)
        sounds[i] = g_DefaultSubTypeSounds[i];
}

EditorRenderableDef_t::EditorRenderableDef_t()
{
    for (int& sequence : animations)
        sequence = 0;
}
