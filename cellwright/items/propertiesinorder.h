// A walk of a property map's entries in property order.
#pragma once

#include "cellwright/items/editoritemdef.h"

// The entries' tree indices in order, the way back up kept on a stack of the
// left spines: the tree's Successor checks the node it is given and climbs
// the parent links, several times the work of a step for the few values an
// item has. Values may change during the walk; entries may not come or go.
class PropertiesInOrder
{
public:
    typedef CItemPropertyMap::Tree_t Tree_t;
    typedef Tree_t::IndexType_t Index_t;

    explicit PropertiesInOrder(const Tree_t& tree) : m_Tree(tree) { PushLeftSpine(tree.Root()); }
    PropertiesInOrder(const PropertiesInOrder&) = delete;
    PropertiesInOrder& operator=(const PropertiesInOrder&) = delete;

    // Tree_t::InvalidIndex() after the last.
    Index_t Next()
    {
        if (m_nDepth == 0)
            return Tree_t::InvalidIndex();
        const Index_t node = m_Stack[--m_nDepth];
        PushLeftSpine(m_Tree.RightChild(node));
        return node;
    }

private:
    void PushLeftSpine(Index_t node)
    {
        for (; node != Tree_t::InvalidIndex(); node = m_Tree.LeftChild(node))
            m_Stack[m_nDepth++] = node;
    }

    // A red-black tree is at most twice as deep as the bits of its count.
    static constexpr int kMaxDepth = 2 * 8 * int(sizeof(Index_t));

    const Tree_t& m_Tree;
    Index_t m_Stack[kMaxDepth];
    int m_nDepth = 0;
};
