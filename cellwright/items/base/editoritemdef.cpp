#include "cellwright/items/base/editoritemdef.h"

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

bool CItemPropertyMap::HasSamePropertiesAs(const CItemPropertyMap& other) const
{
    if (m_Tree.Count() != other.m_Tree.Count())
        return false;
    auto mine = m_Tree.FirstInorder();
    for (auto theirs = other.m_Tree.FirstInorder(); theirs != other.m_Tree.InvalidIndex();
         theirs = other.m_Tree.Successor(theirs), mine = m_Tree.Successor(mine))
        if (m_Tree[mine].property != other.m_Tree[theirs].property)
            return false;
    return true;
}

void CItemPropertyMap::ResetTo(const CItemPropertyMap& values)
{
    if (!HasSamePropertiesAs(values))
    {
        m_Tree.RemoveAll();
        SetAll(values);
        return;
    }
    // Both walks meet the same properties in the same order: each value goes
    // into the text that holds the property already, whose memory the
    // export's temporary items reuse on every pass. Taken as a copy of the
    // text would take it, up to its first NUL.
    auto mine = m_Tree.FirstInorder();
    for (auto theirs = values.m_Tree.FirstInorder(); theirs != values.m_Tree.InvalidIndex();
         theirs = values.m_Tree.Successor(theirs), mine = m_Tree.Successor(mine))
        m_Tree[mine].value.SetText(values.m_Tree[theirs].value.Text());
}

const CUtlText* CItemPropertyMap::Find(int property) const
{
    const Tree_t::IndexType_t found = m_Tree.FindElement(ItemPropertyValue_t{property, CUtlText()});
    return found == Tree_t::InvalidIndex() ? nullptr : &m_Tree.Element(found).value;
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
