// Ordered container: a red-black tree whose nodes live in one growable block
// and refer to each other by 16-bit indices. Nodes are recycled through a
// free list; single elements are never removed, only the whole tree is
// cleared. Equal elements are allowed (they go to the right).
#pragma once

#include <stdint.h>

#include <new>
#include <type_traits>
#include <utility>

#include "foundation/utldynarray.h"
#include "foundation/utllinkedlist.h"
#include "keel/dbg.h"

// The ordering is a "less than" of two elements: a function pointer by
// default, or any object callable as less(a, b).
template <class T, class L = bool (*)(const T&, const T&)>
class CUtlRBTree
{
public:
    typedef unsigned short IndexType_t;
    typedef L LessFunc_t;
    static constexpr IndexType_t InvalidIndex() { return 0xFFFF; }

    enum NodeColor_t : unsigned short { RED = 0, BLACK = 1 };

    struct Links_t
    {
        IndexType_t m_Left;
        IndexType_t m_Right;
        IndexType_t m_Parent;
        IndexType_t m_Tag;  // colour; unused on the free list
    };

    struct Node_t
    {
        Links_t m_Links;
        T m_Data;
    };

    // initialSize nodes are allocated at once when it is positive.
    CUtlRBTree(int growSize, int initialSize, L less);
    ~CUtlRBTree() { ReleaseMemory(); }
    CUtlRBTree(const CUtlRBTree&) = delete;
    CUtlRBTree& operator=(const CUtlRBTree&) = delete;

    // A node whose element is equal to key (neither is less), or InvalidIndex().
    IndexType_t FindElement(const T& key) const;
    // Stores a copy of element and returns its node. Running out of 16-bit
    // indices (the 65536th node) is fatal.
    IndexType_t InsertElement(const T& element);
    IndexType_t Insert(const T& element) { return InsertElement(element); }
    // Makes room for count nodes at once (at most 65535), so that a tree
    // filled with a known number of elements takes one block rather than
    // one per doubling.
    void EnsureCapacity(int count);

    // In-order walk: FirstInorder, then Successor until InvalidIndex().
    IndexType_t FirstInorder() const;
    IndexType_t Successor(IndexType_t i) const;

    // Every node goes back to the free list; the memory stays.
    void ClearAll();
    void RemoveAll() { ClearAll(); }
    // ClearAll, then the node memory is freed.
    void ReleaseMemory();
    // Exchanges the elements and the node memory; nothing is copied.
    void Swap(CUtlRBTree& other)
    {
        std::swap(m_Less, other.m_Less);
        m_Nodes.Swap(other.m_Nodes);
        std::swap(m_Root, other.m_Root);
        std::swap(m_NumElements, other.m_NumElements);
        std::swap(m_FirstFree, other.m_FirstFree);
        std::swap(m_LastAlloc, other.m_LastAlloc);
        RefreshPointerCopy();
        other.RefreshPointerCopy();
    }

    bool IsLiveNode(IndexType_t i) const;
    int Count() const { return m_NumElements; }
    int NumAllocated() const { return m_Nodes.NumAllocated(); }
    IndexType_t Root() const { return m_Root; }
    IndexType_t FirstFree() const { return m_FirstFree; }
    IndexType_t LastAllocated() const { return m_LastAlloc; }

    // Links of InvalidIndex() read as InvalidIndex() and its colour as black.
    IndexType_t LeftChild(IndexType_t i) const { return i == InvalidIndex() ? i : Links(i).m_Left; }
    IndexType_t RightChild(IndexType_t i) const { return i == InvalidIndex() ? i : Links(i).m_Right; }
    IndexType_t Parent(IndexType_t i) const { return i == InvalidIndex() ? i : Links(i).m_Parent; }
    bool IsRed(IndexType_t i) const { return i != InvalidIndex() && Links(i).m_Tag == RED; }
    bool IsBlack(IndexType_t i) const { return !IsRed(i); }
    bool IsRoot(IndexType_t i) const { return i == m_Root; }
    bool IsLeftChild(IndexType_t i) const { return LeftChild(Parent(i)) == i; }
    bool IsRightChild(IndexType_t i) const { return RightChild(Parent(i)) == i; }

    T& Element(IndexType_t i) { return m_Nodes[i].m_Data; }
    const T& Element(IndexType_t i) const { return m_Nodes[i].m_Data; }
    T& operator[](IndexType_t i) { return Element(i); }
    const T& operator[](IndexType_t i) const { return Element(i); }

private:
    Links_t& Links(IndexType_t i) { return m_Nodes[i].m_Links; }
    const Links_t& Links(IndexType_t i) const { return m_Nodes[i].m_Links; }
    void SetColor(IndexType_t i, NodeColor_t color) { Links(i).m_Tag = color; }
    bool Less(const T& a, const T& b) const { return m_Less(a, b); }

    IndexType_t NewNode();
    void GrowNodes();
    void LinkToParent(IndexType_t node, IndexType_t parent, bool asLeftChild);
    void RebalanceAfterInsert(IndexType_t node);
    // Raises node's child on the side opposite toLeft into node's place.
    void Rotate(IndexType_t node, bool toLeft);
    IndexType_t Child(IndexType_t i, bool left) const { return left ? LeftChild(i) : RightChild(i); }
    IndexType_t& ChildLink(IndexType_t i, bool left) { return left ? Links(i).m_Left : Links(i).m_Right; }
    // Puts node in place of its parent's link to old (or at the root).
    void ReplaceChild(IndexType_t old, IndexType_t node);
    void RefreshPointerCopy() { m_pElements = m_Nodes.Base(); }

    L m_Less;
    CUtlDynStorage<Node_t> m_Nodes;
    IndexType_t m_Root;
    IndexType_t m_NumElements;
    IndexType_t m_FirstFree;
    IndexType_t m_LastAlloc;
    Node_t* m_pElements;  // debugger view of the nodes
};

template <class T, class L>
CUtlRBTree<T, L>::CUtlRBTree(int growSize, int initialSize, L less)
    : m_Less(less),
      m_Nodes(growSize),
      m_Root(InvalidIndex()),
      m_NumElements(0),
      m_FirstFree(InvalidIndex()),
      m_LastAlloc(InvalidIndex()),
      m_pElements(nullptr)
{
    if (initialSize > 0)
    {
        m_Nodes.Reallocate(initialSize < 0xFFFF ? initialSize : 0xFFFF);
        RefreshPointerCopy();
    }
}

template <class T, class L>
bool CUtlRBTree<T, L>::IsLiveNode(IndexType_t i) const
{
    if (i >= m_Nodes.NumAllocated() || m_LastAlloc == InvalidIndex() || i > m_LastAlloc)
        return false;
    return Links(i).m_Left != i;
}

template <class T, class L>
typename CUtlRBTree<T, L>::IndexType_t CUtlRBTree<T, L>::FindElement(const T& key) const
{
    IndexType_t current = m_Root;
    while (current != InvalidIndex())
    {
        if (Less(key, Element(current)))
            current = LeftChild(current);
        else if (Less(Element(current), key))
            current = RightChild(current);
        else
            break;
    }
    return current;
}

template <class T, class L>
void CUtlRBTree<T, L>::EnsureCapacity(int count)
{
    const int capped = count < 0xFFFF ? count : 0xFFFF;
    if (m_Nodes.IsExternallyAllocated() || capped <= m_Nodes.NumAllocated())
        return;
    m_Nodes.Reallocate(capped);
    RefreshPointerCopy();
}

template <class T, class L>
void CUtlRBTree<T, L>::GrowNodes()
{
    if (m_Nodes.IsExternallyAllocated())
        return;
    const int count = utl_detail::GrowCountWithin16Bits(m_Nodes.NumAllocated(), 1, m_Nodes.GrowSize(),
                                                        CUtlDynStorage<Node_t>::DefaultStartCount());
    if (count != m_Nodes.NumAllocated())
    {
        m_Nodes.Reallocate(count);
        RefreshPointerCopy();
    }
}

template <class T, class L>
typename CUtlRBTree<T, L>::IndexType_t CUtlRBTree<T, L>::NewNode()
{
    if (m_FirstFree != InvalidIndex())
    {
        IndexType_t node = m_FirstFree;
        m_FirstFree = Links(node).m_Right;
        return node;
    }
    int next = m_LastAlloc == InvalidIndex() ? 0 : m_LastAlloc + 1;
    if (next >= m_Nodes.NumAllocated())
        GrowNodes();
    // Index 0xFFFF names no node, so 65535 nodes are the most a tree holds.
    if (next >= m_Nodes.NumAllocated() || next == InvalidIndex())
        Error("CUtlRBTree overflow!\n");
    m_LastAlloc = IndexType_t(next);
    return m_LastAlloc;
}

template <class T, class L>
void CUtlRBTree<T, L>::LinkToParent(IndexType_t node, IndexType_t parent, bool asLeftChild)
{
    Links_t& links = Links(node);
    links.m_Parent = parent;
    links.m_Left = links.m_Right = InvalidIndex();
    links.m_Tag = RED;
    if (parent == InvalidIndex())
        m_Root = node;
    else if (asLeftChild)
        Links(parent).m_Left = node;
    else
        Links(parent).m_Right = node;
}

template <class T, class L>
typename CUtlRBTree<T, L>::IndexType_t CUtlRBTree<T, L>::InsertElement(const T& element)
{
    // element may live in this tree, whose nodes may move when they grow.
    alignas(T) unsigned char copyStorage[sizeof(T)];
    T* copy = new (copyStorage) T(element);

    IndexType_t parent = InvalidIndex();
    bool asLeftChild = false;
    for (IndexType_t current = m_Root; current != InvalidIndex();)
    {
        parent = current;
        asLeftChild = Less(*copy, Element(current));
        current = asLeftChild ? LeftChild(current) : RightChild(current);
    }

    IndexType_t node = NewNode();
    LinkToParent(node, parent, asLeftChild);
    RebalanceAfterInsert(node);
    ++m_NumElements;
    // Bitwise move: elements are moved bitwise like those of every growable block.
    memcpy(static_cast<void*>(&Element(node)), static_cast<const void*>(copy), sizeof(T));
    return node;
}

template <class T, class L>
void CUtlRBTree<T, L>::ReplaceChild(IndexType_t old, IndexType_t node)
{
    IndexType_t parent = Parent(old);
    if (node != InvalidIndex())
        Links(node).m_Parent = parent;
    if (parent == InvalidIndex())
        m_Root = node;
    else if (LeftChild(parent) == old)
        Links(parent).m_Left = node;
    else
        Links(parent).m_Right = node;
}

template <class T, class L>
void CUtlRBTree<T, L>::Rotate(IndexType_t node, bool toLeft)
{
    // Rotating to the left raises the right child, and the other way round.
    IndexType_t pivot = Child(node, !toLeft);
    IndexType_t inner = Child(pivot, toLeft);
    ChildLink(node, !toLeft) = inner;
    if (inner != InvalidIndex())
        Links(inner).m_Parent = node;
    ReplaceChild(node, pivot);
    ChildLink(pivot, toLeft) = node;
    Links(node).m_Parent = pivot;
}

template <class T, class L>
void CUtlRBTree<T, L>::RebalanceAfterInsert(IndexType_t node)
{
    while (!IsRoot(node) && IsRed(Parent(node)))
    {
        IndexType_t parent = Parent(node);
        IndexType_t grandparent = Parent(parent);
        const bool parentIsLeft = IsLeftChild(parent);
        IndexType_t uncle = Child(grandparent, !parentIsLeft);
        if (IsRed(uncle))
        {
            SetColor(parent, BLACK);
            SetColor(uncle, BLACK);
            SetColor(grandparent, RED);
            node = grandparent;
            continue;
        }
        // An inner child first turns into an outer one.
        if (Child(parent, !parentIsLeft) == node)
        {
            node = parent;
            Rotate(node, parentIsLeft);
        }
        parent = Parent(node);
        SetColor(parent, BLACK);
        SetColor(grandparent, RED);
        Rotate(grandparent, !parentIsLeft);
    }
    SetColor(m_Root, BLACK);
}

template <class T, class L>
typename CUtlRBTree<T, L>::IndexType_t CUtlRBTree<T, L>::FirstInorder() const
{
    IndexType_t node = m_Root;
    while (LeftChild(node) != InvalidIndex())
        node = LeftChild(node);
    return node;
}

template <class T, class L>
typename CUtlRBTree<T, L>::IndexType_t CUtlRBTree<T, L>::Successor(IndexType_t i) const
{
    if (!IsLiveNode(i))
        return InvalidIndex();
    if (RightChild(i) != InvalidIndex())
    {
        i = RightChild(i);
        while (LeftChild(i) != InvalidIndex())
            i = LeftChild(i);
        return i;
    }
    while (IsRightChild(i))
        i = Parent(i);
    return Parent(i);
}

template <class T, class L>
void CUtlRBTree<T, L>::ClearAll()
{
    if (m_LastAlloc != InvalidIndex())
    {
        for (int i = 0; i <= m_LastAlloc; ++i)
        {
            const IndexType_t node = IndexType_t(i);
            if (!IsLiveNode(node))
                continue;
            if (!std::is_trivially_destructible<T>::value)
                Element(node).~T();
            Links(node).m_Left = node;
            Links(node).m_Right = m_FirstFree;
            m_FirstFree = node;
        }
    }
    m_Root = InvalidIndex();
    m_NumElements = 0;
}

template <class T, class L>
void CUtlRBTree<T, L>::ReleaseMemory()
{
    ClearAll();
    m_Nodes.Purge();
    RefreshPointerCopy();
    m_FirstFree = InvalidIndex();
    m_LastAlloc = InvalidIndex();
}
