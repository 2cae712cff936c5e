#include "foundation/tslist.h"

#include "keel/dbg.h"
#include "keel/memalloc.h"
#include "keel/platform.h"
#include "keel/threadtools.h"

using tslist_detail::TSPair_t;

namespace {

constexpr uint32_t kDepthMask = 0xFFFF;
constexpr uint32_t kPushStep = 0x10001;  // depth and sequence both up by one

void CheckAlignment(const void* object, const char* message)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(object);
    // The type promises the alignment; hide that so the test stays.
    __asm__("" : "+r"(address));
    if ((address & (tslist_detail::kPairAlignment - 1)) == 0)
        return;
    if (Plat_IsInDebugSession())
        __asm__ volatile("int3");
    Error("%s", message);
}

inline void Pause()
{
    __builtin_ia32_pause();
}

TSPair_t MakePair(void* pointer, uint32_t word)
{
    TSPair_t pair;
    pair.bits = 0;  // the padding of the 16-byte pair takes part in the compare
    pair.parts.pointer = pointer;
    pair.parts.word = word;
    return pair;
}

// Reads both halves. They may come from different moments; then the pair
// compares unequal to the shared one and the compare-and-swap retries.
TSPair_t LoadPair(const TSPair_t& shared)
{
    uint32_t word = __atomic_load_n(&shared.parts.word, __ATOMIC_ACQUIRE);
    void* pointer = __atomic_load_n(&shared.parts.pointer, __ATOMIC_ACQUIRE);
    return MakePair(pointer, word);
}

bool SamePair(const TSPair_t& a, const TSPair_t& b)
{
    return a.parts.pointer == b.parts.pointer && a.parts.word == b.parts.word;
}

bool CompareAndSwapPair(TSPair_t& shared, const TSPair_t& expected, const TSPair_t& desired)
{
#if defined(__x86_64__)
    return ThreadInterlockedAssignIf128(&shared.bits, desired.bits, expected.bits);
#else
    return ThreadInterlockedAssignIf64(&shared.bits, desired.bits, expected.bits);
#endif
}

// Node fields are read by threads that may hold a node another thread is
// reusing; the algorithms tolerate the stale values, and atomic access keeps
// each read whole.
TSLNodeBase_t* LoadNext(const TSLNodeBase_t* node)
{
    return __atomic_load_n(&node->Next, __ATOMIC_ACQUIRE);
}

void StoreNext(TSLNodeBase_t* node, TSLNodeBase_t* next)
{
    __atomic_store_n(&node->Next, next, __ATOMIC_RELEASE);
}

void* LoadValue(const TSLNode_t* node)
{
    return __atomic_load_n(&node->Value, __ATOMIC_ACQUIRE);
}

void StoreValue(TSLNode_t* node, void* value)
{
    __atomic_store_n(&node->Value, value, __ATOMIC_RELEASE);
}

TSLNode_t* AsQueueNode(void* pointer)
{
    return static_cast<TSLNode_t*>(pointer);
}

// FreeLink is the node's first member.
TSLNode_t* QueueNodeOfFreeLink(TSLNodeBase_t* freeLink)
{
    return reinterpret_cast<TSLNode_t*>(freeLink);
}

// The host allocator's blocks are aligned for any fundamental type, which
// covers the link pair.
static_assert(alignof(TSLNode_t) <= alignof(max_align_t), "queue nodes need a wider alignment than blocks have");

TSLNode_t* NewNode()
{
    TSLNode_t* node = static_cast<TSLNode_t*>(g_pMemAlloc->Alloc(sizeof(TSLNode_t)));
    node->FreeLink.Next = nullptr;
    node->Value = nullptr;
    node->Link = MakePair(nullptr, 0);
    return node;
}

}  // namespace

// The constructors report a misaligned container themselves, so the
// sanitizer's own alignment check must not stop them first.
#define CW_REPORTS_OWN_ALIGNMENT __attribute__((no_sanitize("alignment")))

// ---- CTSListBase ---------------------------------------------------------------

CW_REPORTS_OWN_ALIGNMENT CTSListBase::CTSListBase()
{
    CheckAlignment(this, "CTSListBase: Misaligned list\n");
    m_Head = MakePair(nullptr, 0);
}

void CTSListBase::Push(TSLNodeBase_t* node)
{
    for (;;)
    {
        const TSPair_t head = LoadPair(m_Head);
        StoreNext(node, static_cast<TSLNodeBase_t*>(head.parts.pointer));
        if (CompareAndSwapPair(m_Head, head, MakePair(node, head.parts.word + kPushStep)))
            return;
        Pause();
    }
}

TSLNodeBase_t* CTSListBase::Pop()
{
    for (;;)
    {
        const TSPair_t head = LoadPair(m_Head);
        TSLNodeBase_t* node = static_cast<TSLNodeBase_t*>(head.parts.pointer);
        if (!node)
            return nullptr;
        if (CompareAndSwapPair(m_Head, head, MakePair(LoadNext(node), head.parts.word - 1)))
            return node;
        Pause();
    }
}

void CTSListBase::DetachAll()
{
    for (;;)
    {
        const TSPair_t head = LoadPair(m_Head);
        if (!head.parts.pointer)
            return;
        if (CompareAndSwapPair(m_Head, head, MakePair(nullptr, head.parts.word & ~kDepthMask)))
            return;
        Pause();
    }
}

int CTSListBase::Count() const
{
    return int(__atomic_load_n(&m_Head.parts.word, __ATOMIC_ACQUIRE) & kDepthMask);
}

int CTSListBase::Sequence() const
{
    return int(__atomic_load_n(&m_Head.parts.word, __ATOMIC_ACQUIRE) >> 16);
}

// ---- CTSQueueBase --------------------------------------------------------------

CW_REPORTS_OWN_ALIGNMENT CTSQueueBase::CTSQueueBase()
{
    // The free nodes checked their own alignment when they were constructed.
    CheckAlignment(&m_Head, "CTSQueue: Misaligned queue\n");
    CheckAlignment(&m_Tail, "CTSQueue: Misaligned queue\n");
    m_FreeNodes.DetachAll();
    __atomic_store_n(&m_Count, 0, __ATOMIC_RELEASE);
    TSLNode_t* dummy = NewNode();
    dummy->Link = MakePair(EndMarker(), 0);
    m_Head = MakePair(dummy, 0);
    m_Tail = MakePair(dummy, 0);
}

CTSQueueBase::~CTSQueueBase()
{
    void* value;
    while (TSLNode_t* oldDummy = DetachHead(&value))
        g_pMemAlloc->Free(oldDummy);
    while (TSLNodeBase_t* spare = m_FreeNodes.Pop())
        g_pMemAlloc->Free(QueueNodeOfFreeLink(spare));
    g_pMemAlloc->Free(m_Head.parts.pointer);
    __atomic_store_n(&m_Count, 0, __ATOMIC_RELEASE);
    m_Head = MakePair(nullptr, 0);
    m_FreeNodes.DetachAll();
}

int CTSQueueBase::Count() const
{
    return __atomic_load_n(&m_Count, __ATOMIC_ACQUIRE);
}

TSLNode_t* CTSQueueBase::TakeNode(void* value)
{
    TSLNodeBase_t* spare = m_FreeNodes.Pop();
    TSLNode_t* node = spare ? QueueNodeOfFreeLink(spare) : NewNode();
    StoreValue(node, value);
    // A spare node's link still names the successor it had as a dummy, so no
    // stale push can link to it; the new count makes sure none can once it
    // is marked as an end.
    TSPair_t link = LoadPair(node->Link);
    while (!CompareAndSwapPair(node->Link, link, MakePair(EndMarker(), link.parts.word + 1)))
        link = LoadPair(node->Link);
    return node;
}

CTSQueueBase::TailSnapshot_t CTSQueueBase::ReadTail()
{
    for (;;)
    {
        TailSnapshot_t snapshot;
        snapshot.tail = LoadPair(m_Tail);
        snapshot.link = LoadPair(AsQueueNode(snapshot.tail.parts.pointer)->Link);
        // Every change of the tail moves its sequence on: an unchanged tail
        // means the link was read while its node ended the queue.
        if (SamePair(LoadPair(m_Tail), snapshot.tail))
            return snapshot;
    }
}

bool CTSQueueBase::TryLinkAfter(const TailSnapshot_t& snapshot, TSLNode_t* node)
{
    TSLNode_t* last = AsQueueNode(snapshot.tail.parts.pointer);
    if (snapshot.link.parts.pointer == EndMarker())
        return CompareAndSwapPair(last->Link, snapshot.link, MakePair(node, snapshot.link.parts.word + 1));
    // Another push linked its node after the tail first: move the tail on for
    // it (this fails harmlessly when the tail has moved already).
    CompareAndSwapPair(m_Tail, snapshot.tail, MakePair(snapshot.link.parts.pointer, snapshot.tail.parts.word + 1));
    return false;
}

void CTSQueueBase::PushValue(void* value)
{
    AppendNode(TakeNode(value));
}

void CTSQueueBase::AppendNode(TSLNode_t* node)
{
    TailSnapshot_t snapshot = ReadTail();
    while (!TryLinkAfter(snapshot, node))
        snapshot = ReadTail();
    // A failure means another thread has advanced the tail already.
    CompareAndSwapPair(m_Tail, snapshot.tail, MakePair(node, snapshot.tail.parts.word + 1));
    __atomic_fetch_add(&m_Count, 1, __ATOMIC_SEQ_CST);
}

TSLNode_t* CTSQueueBase::DetachHead(void** value)
{
    for (;;)
    {
        const TSPair_t head = LoadPair(m_Head);
        const TSPair_t tail = LoadPair(m_Tail);
        TSLNode_t* dummy = AsQueueNode(head.parts.pointer);
        void* next = LoadPair(dummy->Link).parts.pointer;
        if (!next || !SamePair(LoadPair(m_Head), head))
            continue;
        if (dummy == tail.parts.pointer)
        {
            if (next == EndMarker())
                return nullptr;
            // The tail lags behind a push that has linked its node already.
            CompareAndSwapPair(m_Tail, tail, MakePair(next, tail.parts.word + 1));
            continue;
        }
        if (next == EndMarker())
            continue;  // read while the chain changed
        TSLNode_t* first = AsQueueNode(next);
        void* taken = LoadValue(first);
        if (!CompareAndSwapPair(m_Head, head, MakePair(first, head.parts.word + 1)))
            continue;
        __atomic_fetch_sub(&m_Count, 1, __ATOMIC_SEQ_CST);
        *value = taken;
        return dummy;
    }
}

bool CTSQueueBase::PopValue(void** value)
{
    TSLNode_t* oldDummy = DetachHead(value);
    if (!oldDummy)
        return false;
    StoreValue(oldDummy, *value);
    m_FreeNodes.Push(&oldDummy->FreeLink);
    return true;
}
