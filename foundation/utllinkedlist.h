// Doubly linked list whose elements live in one growable block and link by
// 16-bit indices. Freed elements go to a free chain (last in, first out) and
// are reused before new indices are taken.
#pragma once

#include <stdint.h>

#include "foundation/utldynarray.h"

namespace utl_detail {
// Prints the message as a warning while printed is below 10, counting it.
void WarnAtMostTenTimes(int& printed, const char* message);
// Each prints its overflow warning at most 10 times in the life of the process.
void WarnLinkedListMemoryExhausted();
void WarnLinkedListIndexExhausted();

// The growth rule of the growable block for containers with 16-bit indices:
// the capacity for allocated + extra elements (rounded up to a multiple of a
// positive grow size, else doubled from startCount), kept within 65535 when
// it would pass it. Returns allocated when the room cannot be had.
int GrowCountWithin16Bits(int allocated, int extra, int growSize, int startCount);
}  // namespace utl_detail

template <class T>
class CUtlLinkedList
{
public:
    typedef unsigned short IndexType_t;
    static constexpr IndexType_t InvalidIndex() { return 0xFFFF; }

    struct ListElem_t
    {
        T m_Element;
        IndexType_t m_Previous;
        IndexType_t m_Next;
    };

    CUtlLinkedList() = default;
    ~CUtlLinkedList() { Purge(); }
    CUtlLinkedList(const CUtlLinkedList&) = delete;
    CUtlLinkedList& operator=(const CUtlLinkedList&) = delete;

    // An unlinked element index, or InvalidIndex() when none can be had.
    IndexType_t Alloc(bool multilist = false);
    // Links a copy of value before the given element (at the tail for InvalidIndex()).
    IndexType_t InsertBefore(IndexType_t before, const T& value);
    IndexType_t AddToTail(const T& value) { return InsertBefore(InvalidIndex(), value); }
    void Unlink(IndexType_t element);
    // Unlinks the element and puts it on the free chain; the value is not destroyed.
    void Free(IndexType_t element);
    void Remove(IndexType_t element) { Free(element); }
    // Empties the list and releases the element memory.
    void Purge();

    IndexType_t Head() const { return m_Head; }
    IndexType_t Tail() const { return m_Tail; }
    IndexType_t Next(IndexType_t element) const { return Elem(element).m_Next; }
    IndexType_t Previous(IndexType_t element) const { return Elem(element).m_Previous; }
    int Count() const { return m_ElementCount; }
    int NumAllocated() const { return m_Memory.NumAllocated(); }
    bool IsInList(IndexType_t element) const
    {
        return element < m_Memory.NumAllocated() && Elem(element).m_Previous != element;
    }
    T& Element(IndexType_t element) { return Elem(element).m_Element; }
    const T& Element(IndexType_t element) const { return Elem(element).m_Element; }
    T& operator[](IndexType_t element) { return Element(element); }
    const T& operator[](IndexType_t element) const { return Element(element); }

    IndexType_t FirstFree() const { return m_FirstFree; }
    IndexType_t UsedCount() const { return m_NumAlloced; }
    IndexType_t LastUsed() const { return m_LastAlloc; }

private:
    ListElem_t& Elem(IndexType_t i) { return m_Memory[i]; }
    const ListElem_t& Elem(IndexType_t i) const { return m_Memory[i]; }
    // The growth rule of the growable block, kept within 16-bit indices.
    void GrowStorage(int extra);

    CUtlDynStorage<ListElem_t> m_Memory;
    IndexType_t m_Head = InvalidIndex();
    IndexType_t m_Tail = InvalidIndex();
    IndexType_t m_FirstFree = InvalidIndex();
    IndexType_t m_ElementCount = 0;
    IndexType_t m_NumAlloced = 0;
    IndexType_t m_LastAlloc = InvalidIndex();
    ListElem_t* m_pElements = nullptr;  // debugger view of the elements
};

template <class T>
void CUtlLinkedList<T>::GrowStorage(int extra)
{
    if (m_Memory.IsExternallyAllocated() || extra <= 0)
        return;
    const int count = utl_detail::GrowCountWithin16Bits(m_Memory.NumAllocated(), extra, m_Memory.GrowSize(), 4);
    if (count != m_Memory.NumAllocated() && m_Memory.Reallocate(count))
        m_pElements = m_Memory.Base();
}

template <class T>
typename CUtlLinkedList<T>::IndexType_t CUtlLinkedList<T>::Alloc(bool multilist)
{
    IndexType_t element;
    if (m_FirstFree != InvalidIndex())
    {
        element = m_FirstFree;
        m_FirstFree = Elem(element).m_Next;
    }
    else
    {
        int next = (m_LastAlloc == InvalidIndex()) ? 0 : m_LastAlloc + 1;
        if (next >= m_Memory.NumAllocated())
            GrowStorage(1);
        if (next >= m_Memory.NumAllocated())
        {
            utl_detail::WarnLinkedListMemoryExhausted();
            return InvalidIndex();
        }
        if (next == InvalidIndex())
        {
            utl_detail::WarnLinkedListIndexExhausted();
            return InvalidIndex();
        }
        element = IndexType_t(next);
        m_LastAlloc = element;
        ++m_NumAlloced;
    }
    ListElem_t& elem = Elem(element);
    elem.m_Previous = elem.m_Next = multilist ? InvalidIndex() : element;
    return element;
}

template <class T>
typename CUtlLinkedList<T>::IndexType_t CUtlLinkedList<T>::InsertBefore(IndexType_t before, const T& value)
{
    // value may live in this list, whose memory may move.
    T copy(value);
    IndexType_t element = Alloc(false);
    if (element == InvalidIndex())
        return element;
    ListElem_t& elem = Elem(element);
    elem.m_Next = before;
    if (before == InvalidIndex())
    {
        elem.m_Previous = m_Tail;
        m_Tail = element;
    }
    else
    {
        elem.m_Previous = Elem(before).m_Previous;
        Elem(before).m_Previous = element;
    }
    if (elem.m_Previous == InvalidIndex())
        m_Head = element;
    else
        Elem(elem.m_Previous).m_Next = element;
    ++m_ElementCount;
    new (static_cast<void*>(&elem.m_Element)) T(copy);
    return element;
}

template <class T>
void CUtlLinkedList<T>::Unlink(IndexType_t element)
{
    if (element >= m_Memory.NumAllocated() || m_LastAlloc == InvalidIndex() || element > m_LastAlloc)
        return;
    ListElem_t& elem = Elem(element);
    if (elem.m_Previous == element)
        return;
    if (elem.m_Previous == InvalidIndex())
        m_Head = elem.m_Next;
    else
        Elem(elem.m_Previous).m_Next = elem.m_Next;
    if (elem.m_Next == InvalidIndex())
        m_Tail = elem.m_Previous;
    else
        Elem(elem.m_Next).m_Previous = elem.m_Previous;
    elem.m_Previous = elem.m_Next = element;
    --m_ElementCount;
}

template <class T>
void CUtlLinkedList<T>::Free(IndexType_t element)
{
    if (!IsInList(element) || element > m_LastAlloc)
        return;
    Unlink(element);
    Elem(element).m_Next = m_FirstFree;
    m_FirstFree = element;
}

template <class T>
void CUtlLinkedList<T>::Purge()
{
    if (m_LastAlloc != InvalidIndex() && m_Head != InvalidIndex())
    {
        IndexType_t element = m_Head;
        for (;;)
        {
            ListElem_t& elem = Elem(element);
            IndexType_t next = elem.m_Next;
            elem.m_Previous = element;
            if (next == InvalidIndex())
            {
                elem.m_Next = m_FirstFree;
                break;
            }
            element = next;
        }
        m_FirstFree = m_Head;
        m_Head = m_Tail = InvalidIndex();
        m_ElementCount = 0;
    }
    m_Memory.Purge();
    m_Head = m_Tail = m_FirstFree = m_LastAlloc = InvalidIndex();
    m_ElementCount = m_NumAlloced = 0;
    m_pElements = nullptr;
}
