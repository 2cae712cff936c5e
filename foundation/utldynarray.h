// Growable memory block and growable array: the storage behind every
// variable-length collection, string and buffer of the library.
#pragma once

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <new>
#include <type_traits>
#include <utility>

#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace utl_detail {
// Reallocates block to count elements of elementSize bytes through the host
// allocator. Refuses (false, block untouched) when the byte size overflows.
bool ReallocateElements(void*& block, int64_t count, size_t elementSize);
void FreeElements(void* block);
}  // namespace utl_detail

// A block of elements that knows its capacity and how it grows. It never
// constructs or destroys elements. A negative grow size marks memory that
// belongs to someone else: -1 writable, -2 read-only; it never grows or frees.
template <class T>
class CUtlDynStorage
{
public:
    enum { EXTERNAL_BUFFER_MARKER = -1, EXTERNAL_CONST_BUFFER_MARKER = -2 };

    explicit CUtlDynStorage(int growSize = 0) : m_pMemory(nullptr), m_nAllocationCount(0), m_nGrowSize(growSize) {}
    CUtlDynStorage(T* external, int count, bool readOnly = false)
        : m_pMemory(external),
          m_nAllocationCount(count),
          m_nGrowSize(readOnly ? EXTERNAL_CONST_BUFFER_MARKER : EXTERNAL_BUFFER_MARKER)
    {
    }
    ~CUtlDynStorage() { Purge(); }
    CUtlDynStorage(const CUtlDynStorage&) = delete;
    CUtlDynStorage& operator=(const CUtlDynStorage&) = delete;

    // Start count of doubling growth: about 32 bytes of elements.
    static constexpr int DefaultStartCount() { return int((31 + sizeof(T)) / sizeof(T)); }

    // Makes room for at least NumAllocated() + extra elements.
    void Grow(int extra);
    // Frees owned memory; external memory is left alone.
    void Purge();
    // Sets the capacity to exactly count elements (owned memory only); false
    // when the size cannot be represented, leaving the block as it was.
    bool Reallocate(int count);

    void SetExternalBuffer(T* memory, int count, bool readOnly = false)
    {
        Purge();
        m_pMemory = memory;
        m_nAllocationCount = count;
        m_nGrowSize = readOnly ? EXTERNAL_CONST_BUFFER_MARKER : EXTERNAL_BUFFER_MARKER;
    }
    void SetGrowSize(int growSize) { m_nGrowSize = growSize; }
    // Exchanges the blocks, their capacities and grow sizes.
    void Swap(CUtlDynStorage& other)
    {
        std::swap(m_pMemory, other.m_pMemory);
        std::swap(m_nAllocationCount, other.m_nAllocationCount);
        std::swap(m_nGrowSize, other.m_nGrowSize);
    }

    T* Base() { return m_pMemory; }
    const T* Base() const { return m_pMemory; }
    int NumAllocated() const { return m_nAllocationCount; }
    int GrowSize() const { return m_nGrowSize; }
    bool IsExternallyAllocated() const { return m_nGrowSize < 0; }
    bool IsReadOnly() const { return m_nGrowSize == EXTERNAL_CONST_BUFFER_MARKER; }

    T& operator[](int i) { return m_pMemory[i]; }
    const T& operator[](int i) const { return m_pMemory[i]; }

private:
    T* m_pMemory;
    int m_nAllocationCount;
    int m_nGrowSize;
};

template <class T>
bool CUtlDynStorage<T>::Reallocate(int count)
{
    if (IsExternallyAllocated())
        return false;
    void* block = m_pMemory;
    if (!utl_detail::ReallocateElements(block, count, sizeof(T)))
        return false;
    m_pMemory = static_cast<T*>(block);
    m_nAllocationCount = count;
    return true;
}

template <class T>
void CUtlDynStorage<T>::Grow(int extra)
{
    if (IsExternallyAllocated() || extra <= 0)
        return;
    const int64_t need = int64_t(m_nAllocationCount) + extra;
    int64_t count;
    if (m_nGrowSize > 0)
    {
        count = int64_t(m_nGrowSize) * ((need - 1) / m_nGrowSize + 1);
    }
    else
    {
        count = m_nAllocationCount ? m_nAllocationCount : DefaultStartCount();
        while (count < need)
            count *= 2;
    }
    // The count is an int: past its range, settle for exactly what is needed.
    if (count > INT_MAX)
        count = need;
    if (count > INT_MAX)
    {
        Warning("CUtlDynStorage: cannot hold %lld elements\n", static_cast<long long>(need));
        return;
    }
    Reallocate(int(count));
}

template <class T>
void CUtlDynStorage<T>::Purge()
{
    if (IsExternallyAllocated())
        return;
    if (m_pMemory)
        utl_detail::FreeElements(m_pMemory);
    m_pMemory = nullptr;
    m_nAllocationCount = 0;
}

// Contiguous elements on a CUtlDynStorage. Elements are moved bitwise, so an
// element type must not point into itself.
template <class T>
class CUtlDynArray
{
public:
    explicit CUtlDynArray(int growSize = 0) : m_Memory(growSize), m_Size(0), m_pElements(nullptr) {}
    // Over caller memory that never grows; numElements of it are live already.
    CUtlDynArray(T* memory, int allocationCount, int numElements = 0)
        : m_Memory(memory, allocationCount), m_Size(numElements), m_pElements(memory)
    {
    }
    ~CUtlDynArray() { Purge(); }
    CUtlDynArray(const CUtlDynArray&) = delete;
    CUtlDynArray& operator=(const CUtlDynArray&) = delete;

    // Inserts a copy of value at index (0..Count()). Returns the index, or -1
    // when the array is full and cannot grow (caller memory, or no memory).
    int InsertBefore(int index, const T& value);
    int AddToTail(const T& value) { return InsertBefore(m_Size, value); }
    int AddToHead(const T& value) { return InsertBefore(0, value); }

    // Grows (default-constructing new elements) or shrinks (destroying the
    // removed ones) to count elements.
    void SetCount(int count);
    // On an array of rows that are arrays themselves (a batch's rows of
    // records): sets the element count of that row as SetCount does. False,
    // nothing changed, for a row that does not exist; false too when the row
    // could not grow to n.
    bool SetBatchPrimitiveCount(int row, int n);
    // Adds count unconstructed elements at the tail; false when there is no room.
    bool AddElementsToTail(int count);
    // Moves the elements from index up by count places, opening a gap.
    void ShiftElementsRight(int index, int count);
    // Makes room for count elements in total, growing as adding them one by
    // one would; false when it cannot.
    bool EnsureCapacity(int count);

    // Removes the element at index; the elements behind it move down.
    void Remove(int index);
    // Destroys every element; the memory stays for reuse.
    void RemoveAll();
    // Destroys every element and releases the memory.
    void Purge();
    // Exchanges the elements and the memory holding them; nothing is copied.
    void Swap(CUtlDynArray& other)
    {
        m_Memory.Swap(other.m_Memory);
        std::swap(m_Size, other.m_Size);
        RefreshPointerCopy();
        other.RefreshPointerCopy();
    }

    int Count() const { return m_Size; }
    bool IsEmpty() const { return m_Size == 0; }
    bool IsValidIndex(int index) const { return index >= 0 && index < m_Size; }
    int NumAllocated() const { return m_Memory.NumAllocated(); }
    T* Base() { return m_Memory.Base(); }
    const T* Base() const { return m_Memory.Base(); }
    T& operator[](int index) { return m_Memory[index]; }
    const T& operator[](int index) const { return m_Memory[index]; }
    T& Element(int index) { return m_Memory[index]; }
    const T& Element(int index) const { return m_Memory[index]; }
    T& Head() { return m_Memory[0]; }
    T& Tail() { return m_Memory[m_Size - 1]; }
    // Index of the first element equal to value, or -1.
    int Find(const T& value) const;
    // Index of the last element equal to value, or -1: found at once where
    // what is looked for was added lately.
    int FindLast(const T& value) const;

    CUtlDynStorage<T>& Storage() { return m_Memory; }
    const CUtlDynStorage<T>& Storage() const { return m_Memory; }

private:
    void RefreshPointerCopy() { m_pElements = m_Memory.Base(); }
    void Destroy(int first, int end);

    CUtlDynStorage<T> m_Memory;
    int m_Size;
    T* m_pElements;  // debugger view of the elements
};

template <class T>
bool CUtlDynArray<T>::EnsureCapacity(int count)
{
    if (count > m_Memory.NumAllocated())
        m_Memory.Grow(count - m_Memory.NumAllocated());
    return count <= m_Memory.NumAllocated();
}

template <class T>
void CUtlDynArray<T>::Destroy(int first, int end)
{
    if (!std::is_trivially_destructible<T>::value)
    {
        for (int i = end - 1; i >= first; --i)
            m_Memory[i].~T();
    }
}

template <class T>
int CUtlDynArray<T>::InsertBefore(int index, const T& value)
{
    if (index < 0 || index > m_Size)
        return -1;
    // value may live inside this array, which may move: insert a copy instead.
    if (m_Size > 0 && &value >= Base() && &value < Base() + m_Size)
    {
        T copy(value);
        return InsertBefore(index, copy);
    }
    if (m_Size == INT_MAX || !EnsureCapacity(m_Size + 1))
        return -1;
    ++m_Size;
    RefreshPointerCopy();
    if (m_Size - 1 > index)
        memmove(static_cast<void*>(Base() + index + 1), static_cast<const void*>(Base() + index),
                sizeof(T) * size_t(m_Size - 1 - index));
    new (static_cast<void*>(Base() + index)) T(value);
    return index;
}

template <class T>
void CUtlDynArray<T>::SetCount(int count)
{
    if (count < 0 || count == m_Size)
        return;
    if (count > m_Size)
    {
        if (!EnsureCapacity(count))
            return;
        int old = m_Size;
        m_Size = count;
        RefreshPointerCopy();
        for (int i = old; i < count; ++i)
            new (static_cast<void*>(Base() + i)) T();
        return;
    }
    Destroy(count, m_Size);
    m_Size = count;
}

template <class T>
bool CUtlDynArray<T>::SetBatchPrimitiveCount(int row, int n)
{
    if (!IsValidIndex(row) || n < 0)
        return false;
    m_Memory[row].SetCount(n);
    return m_Memory[row].Count() == n;
}

template <class T>
bool CUtlDynArray<T>::AddElementsToTail(int count)
{
    if (count <= 0)
        return count == 0;
    if (int64_t(m_Size) + count > INT_MAX || !EnsureCapacity(m_Size + count))
        return false;
    m_Size += count;
    RefreshPointerCopy();
    return true;
}

template <class T>
void CUtlDynArray<T>::ShiftElementsRight(int index, int count)
{
    int moving = m_Size - index - count;
    if (moving > 0 && count > 0)
        memmove(static_cast<void*>(Base() + index + count), static_cast<const void*>(Base() + index),
                sizeof(T) * size_t(moving));
}

template <class T>
void CUtlDynArray<T>::Remove(int index)
{
    if (!IsValidIndex(index))
        return;
    Destroy(index, index + 1);
    int behind = m_Size - index - 1;
    if (behind > 0)
        memmove(static_cast<void*>(Base() + index), static_cast<const void*>(Base() + index + 1),
                sizeof(T) * size_t(behind));
    --m_Size;
}

template <class T>
void CUtlDynArray<T>::RemoveAll()
{
    Destroy(0, m_Size);
    m_Size = 0;
}

template <class T>
void CUtlDynArray<T>::Purge()
{
    RemoveAll();
    m_Memory.Purge();
    RefreshPointerCopy();
}

template <class T>
int CUtlDynArray<T>::Find(const T& value) const
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Memory[i] == value)
            return i;
    }
    return -1;
}

template <class T>
int CUtlDynArray<T>::FindLast(const T& value) const
{
    for (int i = m_Size - 1; i >= 0; --i)
    {
        if (m_Memory[i] == value)
            return i;
    }
    return -1;
}
