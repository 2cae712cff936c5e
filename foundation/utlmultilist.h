// Several doubly linked lists that share one growable block of elements with
// 16-bit indices and one pool of list heads. An element belongs to at most one
// list at a time and can move between lists without being copied.
//
// Element states, told apart by the links:
//   linked into a list   previous/next are the neighbours (0xFFFF at the ends)
//   allocated, unlinked  previous == next == its own index
//   on the free chain    previous == its own index, next the next free one
#pragma once

#include <stdint.h>

#include <new>

#include "foundation/utldynarray.h"
#include "foundation/utllinkedlist.h"

namespace utl_detail {
// Each prints its overflow warning at most 10 times in the life of the process.
void WarnMultiListMemoryExhausted();
void WarnMultiListIndexExhausted();
}  // namespace utl_detail

template <class T>
class CUtlMultiList
{
public:
    typedef unsigned short IndexType_t;
    typedef unsigned short ListHandle_t;
    static constexpr IndexType_t InvalidIndex() { return 0xFFFF; }
    static constexpr ListHandle_t InvalidList() { return 0xFFFF; }

    CUtlMultiList() = default;
    ~CUtlMultiList() { Purge(); }
    CUtlMultiList(const CUtlMultiList&) = delete;
    CUtlMultiList& operator=(const CUtlMultiList&) = delete;

    // A new empty list, or InvalidList() when no head can be had.
    ListHandle_t CreateList() { return m_Lists.AddToTail(ListHead_t()); }

    // An unlinked element holding a default-constructed T, from the free chain
    // or appended; InvalidIndex() (after a warning) when none can be had.
    IndexType_t Alloc();
    // Unlinks the element (from the list it is in) and puts it on the free chain.
    void Free(ListHandle_t list, IndexType_t element);

    void LinkToHead(ListHandle_t list, IndexType_t element) { LinkBefore(list, Head(list), element); }
    void LinkToTail(ListHandle_t list, IndexType_t element) { LinkAfter(list, Tail(list), element); }
    // Links an unlinked element before / after one of the list (before
    // InvalidIndex() is the tail end, after InvalidIndex() the head end).
    void LinkBefore(ListHandle_t list, IndexType_t before, IndexType_t element);
    void LinkAfter(ListHandle_t list, IndexType_t after, IndexType_t element);
    // Takes a linked element out of its list; it stays allocated.
    void Unlink(ListHandle_t list, IndexType_t element);

    // Releases every element and list head.
    void Purge();

    IndexType_t Head(ListHandle_t list) const { return m_Lists[list].m_Head; }
    IndexType_t Tail(ListHandle_t list) const { return m_Lists[list].m_Tail; }
    int Count(ListHandle_t list) const { return m_Lists[list].m_Count; }
    IndexType_t Next(IndexType_t element) const { return m_Memory[element].m_Next; }
    IndexType_t Previous(IndexType_t element) const { return m_Memory[element].m_Previous; }

    // Elements ever created; indices below it are allocated or on the free chain.
    int CreatedCount() const { return m_Created; }
    int NumAllocated() const { return m_Memory.NumAllocated(); }
    // Created and not on the free chain.
    bool IsValidIndex(IndexType_t element) const
    {
        if (element >= m_Created)
            return false;
        const ListElem_t& elem = m_Memory[element];
        return elem.m_Previous != element || elem.m_Next == element;
    }

    T& Element(IndexType_t element) { return m_Memory[element].m_Element; }
    const T& Element(IndexType_t element) const { return m_Memory[element].m_Element; }
    T& operator[](IndexType_t element) { return Element(element); }
    const T& operator[](IndexType_t element) const { return Element(element); }

private:
    struct ListElem_t
    {
        T m_Element;
        IndexType_t m_Previous;
        IndexType_t m_Next;
    };
    struct ListHead_t
    {
        IndexType_t m_Head = InvalidIndex();
        IndexType_t m_Tail = InvalidIndex();
        IndexType_t m_Count = 0;
    };

    void Link(ListHandle_t list, IndexType_t previous, IndexType_t next, IndexType_t element);

    CUtlDynStorage<ListElem_t> m_Memory;
    CUtlLinkedList<ListHead_t> m_Lists;
    IndexType_t m_FirstFree = InvalidIndex();
    int m_Created = 0;
};

template <class T>
typename CUtlMultiList<T>::IndexType_t CUtlMultiList<T>::Alloc()
{
    IndexType_t element;
    if (m_FirstFree != InvalidIndex())
    {
        element = m_FirstFree;
        m_FirstFree = m_Memory[element].m_Next;
        m_Memory[element].m_Element.~T();
    }
    else
    {
        if (m_Created >= int(InvalidIndex()))
        {
            utl_detail::WarnMultiListIndexExhausted();
            return InvalidIndex();
        }
        if (m_Created >= m_Memory.NumAllocated())
        {
            const int count = utl_detail::GrowCountWithin16Bits(m_Memory.NumAllocated(), 1, 0, 3);
            if (count <= m_Created || !m_Memory.Reallocate(count) || m_Memory.Base() == nullptr)
            {
                utl_detail::WarnMultiListMemoryExhausted();
                return InvalidIndex();
            }
        }
        element = IndexType_t(m_Created++);
    }
    ListElem_t& elem = m_Memory[element];
    new (static_cast<void*>(&elem.m_Element)) T();
    elem.m_Previous = elem.m_Next = element;
    return element;
}

template <class T>
void CUtlMultiList<T>::Free(ListHandle_t list, IndexType_t element)
{
    if (!IsValidIndex(element))
        return;
    Unlink(list, element);
    ListElem_t& elem = m_Memory[element];
    elem.m_Next = m_FirstFree;
    m_FirstFree = element;
}

template <class T>
void CUtlMultiList<T>::LinkBefore(ListHandle_t list, IndexType_t before, IndexType_t element)
{
    const IndexType_t previous = (before == InvalidIndex()) ? Tail(list) : Previous(before);
    Link(list, previous, before, element);
}

template <class T>
void CUtlMultiList<T>::LinkAfter(ListHandle_t list, IndexType_t after, IndexType_t element)
{
    const IndexType_t next = (after == InvalidIndex()) ? Head(list) : Next(after);
    Link(list, after, next, element);
}

template <class T>
void CUtlMultiList<T>::Link(ListHandle_t list, IndexType_t previous, IndexType_t next, IndexType_t element)
{
    ListHead_t& head = m_Lists[list];
    ListElem_t& elem = m_Memory[element];
    elem.m_Previous = previous;
    elem.m_Next = next;
    if (previous == InvalidIndex())
        head.m_Head = element;
    else
        m_Memory[previous].m_Next = element;
    if (next == InvalidIndex())
        head.m_Tail = element;
    else
        m_Memory[next].m_Previous = element;
    ++head.m_Count;
}

template <class T>
void CUtlMultiList<T>::Unlink(ListHandle_t list, IndexType_t element)
{
    ListElem_t& elem = m_Memory[element];
    if (elem.m_Previous == element)
        return;  // not in a list
    ListHead_t& head = m_Lists[list];
    if (elem.m_Previous == InvalidIndex())
        head.m_Head = elem.m_Next;
    else
        m_Memory[elem.m_Previous].m_Next = elem.m_Next;
    if (elem.m_Next == InvalidIndex())
        head.m_Tail = elem.m_Previous;
    else
        m_Memory[elem.m_Next].m_Previous = elem.m_Previous;
    elem.m_Previous = elem.m_Next = element;
    --head.m_Count;
}

template <class T>
void CUtlMultiList<T>::Purge()
{
    for (int i = 0; i < m_Created; ++i)
        m_Memory[i].m_Element.~T();
    m_Memory.Purge();
    m_Lists.Purge();
    m_FirstFree = InvalidIndex();
    m_Created = 0;
}
