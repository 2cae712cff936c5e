// Lock-free containers: a stack of nodes (CTSListBase) and a first-in
// first-out queue of pointers (CTSQueue). Any number of threads may push and
// pop at once. Each shared head is a pointer and a 32-bit word that change
// together in one compare-and-swap, so a stale read never succeeds: the word
// carries a sequence number that every change moves on.
//
// The pair is 8 bytes where pointers are 4 bytes (the 32-bit deliverable,
// 64-bit compare-and-swap) and 16 bytes where they are 8 (64-bit builds,
// 16-byte compare-and-swap). Containers must lie on a multiple of the pair's
// size; construction elsewhere ends the process.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

namespace tslist_detail {

#if defined(__x86_64__)
typedef __int128 PairBits_t;
#else
typedef int64_t PairBits_t;
#endif

constexpr size_t kPairAlignment = sizeof(PairBits_t);

// A pointer (low half) and a 32-bit word, changed only as a whole.
union alignas(kPairAlignment) TSPair_t
{
    PairBits_t bits;
    struct
    {
        void* pointer;
        uint32_t word;
    } parts;
};
static_assert(sizeof(TSPair_t) == kPairAlignment, "the pair must fit one compare-and-swap");

}  // namespace tslist_detail

// Link of every node; a CTSListBase links any record that starts with one.
struct TSLNodeBase_t
{
    TSLNodeBase_t* Next;
};

// Node of CTSQueue. Link is its place in the queue's chain: the next node and
// a count of the link's changes, compared together. Nodes are reused, and the
// count keeps a push that read a node while it ended the chain from linking
// to it after it was taken out and reused. FreeLink chains the spare nodes.
struct TSLNode_t
{
    TSLNodeBase_t FreeLink;
    void* Value;
    tslist_detail::TSPair_t Link;
};

// Lock-free stack of nodes. Word bits 0-15: depth; bits 16-31: sequence.
class alignas(tslist_detail::kPairAlignment) CTSListBase
{
public:
    CTSListBase();
    ~CTSListBase() { DetachAll(); }
    CTSListBase(const CTSListBase&) = delete;
    CTSListBase& operator=(const CTSListBase&) = delete;

    void Push(TSLNodeBase_t* node);
    // The node at the head, or null when the list is empty.
    TSLNodeBase_t* Pop();
    // Empties the list in one step without freeing the nodes.
    void DetachAll();

    int Count() const;
    int Sequence() const;

private:
    tslist_detail::TSPair_t m_Head;
};

// Untyped core of CTSQueue. The chain always holds one node more than there
// are values: head is a dummy whose value was taken already. The last node's
// link names the queue's own address; a null link never ends a chain, and
// readers that meet one retry.
class alignas(tslist_detail::kPairAlignment) CTSQueueBase
{
public:
    CTSQueueBase(const CTSQueueBase&) = delete;
    CTSQueueBase& operator=(const CTSQueueBase&) = delete;

    int Count() const;
    // Spare nodes kept for later pushes.
    int FreeNodeCount() const { return m_FreeNodes.Count(); }

protected:
    CTSQueueBase();
    ~CTSQueueBase();

    void PushValue(void* value);
    bool PopValue(void** value);

private:
    friend struct TSQueueTestAccess;

    // The tail and the link of its node, read while that node was the tail.
    struct TailSnapshot_t
    {
        tslist_detail::TSPair_t tail;
        tslist_detail::TSPair_t link;
    };

    void* EndMarker() { return this; }
    // A spare or new node holding value, marked as the end of a chain but in none yet.
    TSLNode_t* TakeNode(void* value);
    TailSnapshot_t ReadTail();
    // Links node after the snapshot's last node; false when that node has a
    // successor already (the tail is moved on to it) or the link changed.
    bool TryLinkAfter(const TailSnapshot_t& snapshot, TSLNode_t* node);
    // Links a taken node at the end, moves the tail to it and counts it.
    void AppendNode(TSLNode_t* node);
    // Unlinks the dummy and hands out the value after it; the old dummy is the
    // caller's. Null when the queue is empty.
    TSLNode_t* DetachHead(void** value);

    tslist_detail::TSPair_t m_Head;
    tslist_detail::TSPair_t m_Tail;
    volatile int32_t m_Count;
    CTSListBase m_FreeNodes;
};

// Lock-free FIFO of pointers. Destroying the queue drops the values still in
// it; what they point to is the owner's business.
template <class T>
class CTSQueue : public CTSQueueBase
{
    static_assert(std::is_pointer<T>::value, "CTSQueue holds pointer values");

public:
    CTSQueue() = default;

    void Push(T value) { PushValue(const_cast<void*>(static_cast<const volatile void*>(value))); }

    // False, and value untouched, when the queue is empty.
    bool Pop(T* value)
    {
        void* slot;
        if (!PopValue(&slot))
            return false;
        *value = static_cast<T>(slot);
        return true;
    }
};
