/*
 * Hands out handles to resources and keeps their total size near a limit by freeing the least
 * recently used unpinned ones. An entry is first allocated, then given its resource; after that,
 * handles fetch, pin, unpin or discard it. Entries move between the unpinned, pinned and free
 * lists of one store, and the lock count tells which of the first two an entry is on, so it may
 * change only after the entry has been unlinked. Methods that free resources detach them under the
 * lock and call FreeResource once it is released. No method here takes the lock while already
 * holding it.
 */
#include "animation/datamanager.h"

#include "keel/dbg.h"

namespace {

// The largest value the unsigned short lock count can hold.
constexpr unsigned short kMaxLockCount = 0xFFFF;

// Shared by all managers, so the accounting warning appears once per process.
bool g_bWarnedUsedIncorrect = false;

// Adding 1 to the index keeps the low half of a handle from being 0 for a real entry. Entry 0 with
// serial 1 gives 0x00010001.
DataHandle_t MakeHandle(unsigned short serial, unsigned short entry)
{
    return (DataHandle_t(serial) << 16) | uint16_t(entry + 1);
}

}  // namespace

// Holds the manager's lock for a scope, so early returns release it too. The lock functions are
// virtual and do nothing in the base class.
class CDataManagerBase::CScopedLock
{
public:
    explicit CScopedLock(CDataManagerBase& manager) : m_Manager(manager) { m_Manager.LockManager(); }
    ~CScopedLock() { m_Manager.UnlockManager(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CDataManagerBase& m_Manager;
};

CDataManagerBase::CDataManagerBase(unsigned limit) : m_Limit(limit)
{
    m_UnpinnedList = m_Entries.CreateList();
    m_PinnedList = m_Entries.CreateList();
    m_FreeList = m_Entries.CreateList();
}

// ---- Entries and handles ---------------------------------------------------------

CDataManagerBase::EntryIndex_t CDataManagerBase::AllocateEntry(bool pinned)
{
    CScopedLock lock(*this);
    // Reuses a detached entry before growing the store. It keeps its raised serial, which is what
    // stops old handles from matching.
    EntryIndex_t entry = m_Entries.Head(m_FreeList);
    if (entry != InvalidEntry())
        m_Entries.Unlink(m_FreeList, entry);
    else
        entry = m_Entries.Alloc();
    if (entry == InvalidEntry())
        return entry;

    Entry_t& data = m_Entries[entry];
    if (pinned)
    {
        // Pinned from the start, so MakeRoom cannot take the entry before its resource is
        // attached.
        data.m_LockCount = 1;
        m_Entries.LinkToTail(m_PinnedList, entry);
    }
    else
    {
        m_Entries.LinkToTail(m_UnpinnedList, entry);
    }
    return entry;
}

// Adds the caller's size to the total, while DetachEntry later subtracts what SizeOfResource
// reports. The two have to agree, or be reconciled through ResourceSizeChanged.
DataHandle_t CDataManagerBase::AttachResource(EntryIndex_t entry, void* resource, unsigned size)
{
    CScopedLock lock(*this);
    if (!m_Entries.IsValidIndex(entry))
        return INVALID_DATA_HANDLE;
    Entry_t& data = m_Entries[entry];
    data.m_pResource = resource;
    m_Used += size;
    return MakeHandle(data.m_Serial, entry);
}

DataHandle_t CDataManagerBase::HandleOfEntry(EntryIndex_t entry) const
{
    if (!m_Entries.IsValidIndex(entry))
        return INVALID_DATA_HANDLE;
    return MakeHandle(m_Entries[entry].m_Serial, entry);
}

CDataManagerBase::EntryIndex_t CDataManagerBase::EntryOfHandle(DataHandle_t handle) const
{
    // Handle 0 turns into index 0xFFFF here, the value of InvalidEntry().
    const EntryIndex_t entry = EntryIndex_t((handle & 0xFFFF) - 1);
    if (!m_Entries.IsValidIndex(entry) || m_Entries[entry].m_Serial != (handle >> 16))
        return InvalidEntry();
    return entry;
}

CDataManagerBase::EntryIndex_t CDataManagerBase::LiveEntryOfHandle(DataHandle_t handle) const
{
    const EntryIndex_t entry = EntryOfHandle(handle);
    if (entry == InvalidEntry() || m_Entries[entry].m_bDiscardWhenUnpinned)
        return InvalidEntry();
    return entry;
}

// ---- Order and pins -------------------------------------------------------------------

void CDataManagerBase::MoveToUnpinnedTail(EntryIndex_t entry)
{
    // The lock count picks the list to unlink from, so callers change the count only after the
    // move.
    m_Entries.Unlink(m_Entries[entry].m_LockCount ? m_PinnedList : m_UnpinnedList, entry);
    m_Entries.LinkToTail(m_UnpinnedList, entry);
}

void CDataManagerBase::MoveToPinnedTail(EntryIndex_t entry)
{
    m_Entries.Unlink(m_Entries[entry].m_LockCount ? m_PinnedList : m_UnpinnedList, entry);
    m_Entries.LinkToTail(m_PinnedList, entry);
}

void* CDataManagerBase::PeekResource(DataHandle_t handle)
{
    CScopedLock lock(*this);
    const EntryIndex_t entry = LiveEntryOfHandle(handle);
    return entry == InvalidEntry() ? nullptr : m_Entries[entry].m_pResource;
}

// Unlike PeekResource, this counts as a use: an unpinned entry moves to the tail, furthest from
// being freed. Pinned entries stay put, since their order does not affect what is freed for room.
void* CDataManagerBase::FetchResource(DataHandle_t handle)
{
    CScopedLock lock(*this);
    const EntryIndex_t entry = LiveEntryOfHandle(handle);
    if (entry == InvalidEntry())
        return nullptr;
    if (m_Entries[entry].m_LockCount == 0)
        MoveToUnpinnedTail(entry);
    return m_Entries[entry].m_pResource;
}

void CDataManagerBase::RefreshResource(DataHandle_t handle)
{
    FetchResource(handle);
}

// The head is where MakeRoom takes from, so the resource becomes the next to go. Pinned ones are
// left alone.
void CDataManagerBase::DemoteResource(DataHandle_t handle)
{
    CScopedLock lock(*this);
    const EntryIndex_t entry = LiveEntryOfHandle(handle);
    if (entry == InvalidEntry() || m_Entries[entry].m_LockCount != 0)
        return;
    m_Entries.Unlink(m_UnpinnedList, entry);
    m_Entries.LinkToHead(m_UnpinnedList, entry);
}

void* CDataManagerBase::PinResource(DataHandle_t handle)
{
    int lockCount;
    return PinResourceCounted(&lockCount, handle);
}

void* CDataManagerBase::PinResourceCounted(int* lockCount, DataHandle_t handle)
{
    *lockCount = 0;
    CScopedLock lock(*this);
    const EntryIndex_t entry = LiveEntryOfHandle(handle);
    // A pin past the counter's range would wrap it and lose the others.
    if (entry == InvalidEntry() || m_Entries[entry].m_LockCount == kMaxLockCount)
        return nullptr;
    Entry_t& data = m_Entries[entry];
    // Only the first pin changes lists, and it must do so while the count is still 0.
    if (data.m_LockCount == 0)
        MoveToPinnedTail(entry);
    *lockCount = ++data.m_LockCount;
    return data.m_pResource;
}

void CDataManagerBase::ReleaseAllPins(EntryIndex_t entry, ResourceList_t& freed)
{
    Entry_t& data = m_Entries[entry];
    // The count is still nonzero here, so UnlinkAndDetach takes the entry off the pinned list.
    if (data.m_bDiscardWhenUnpinned)
    {
        freed.AddToTail(UnlinkAndDetach(entry));
        return;
    }
    MoveToUnpinnedTail(entry);
    data.m_LockCount = 0;
}

// Returns the pins that remain; 0 also stands for a bad handle or an entry that was not pinned.
int CDataManagerBase::UnpinResource(DataHandle_t handle)
{
    ResourceList_t freed;
    int lockCount = 0;
    {
        CScopedLock lock(*this);
        // Discarded entries must still be found here, or their last pin could never be released
        // and they would never be freed.
        const EntryIndex_t entry = EntryOfHandle(handle);
        if (entry == InvalidEntry() || m_Entries[entry].m_LockCount == 0)
            return 0;
        lockCount = m_Entries[entry].m_LockCount - 1;
        if (lockCount == 0)
            ReleaseAllPins(entry, freed);
        else
            m_Entries[entry].m_LockCount = (unsigned short)lockCount;
    }
    // The inner scope has ended, so the lock is no longer held when the resource is freed.
    FreeResources(freed);
    return lockCount;
}

// Drops all pins at once and returns how many there were.
int CDataManagerBase::ForceUnpin(DataHandle_t handle)
{
    ResourceList_t freed;
    int previous = 0;
    {
        CScopedLock lock(*this);
        const EntryIndex_t entry = EntryOfHandle(handle);
        if (entry == InvalidEntry())
            return 0;
        previous = m_Entries[entry].m_LockCount;
        if (previous != 0)
            ReleaseAllPins(entry, freed);
    }
    FreeResources(freed);
    return previous;
}

// The count returned is of entries, not of single pins.
int CDataManagerBase::UnpinAll()
{
    ResourceList_t freed;
    int count = 0;
    {
        CScopedLock lock(*this);
        EntryIndex_t entry = m_Entries.Head(m_PinnedList);
        while (entry != InvalidEntry())
        {
            // Read before the release, which moves the entry to another list and changes its
            // links.
            const EntryIndex_t next = m_Entries.Next(entry);
            ReleaseAllPins(entry, freed);
            ++count;
            entry = next;
        }
    }
    FreeResources(freed);
    return count;
}

// ---- Detaching and freeing ---------------------------------------------------------------

void CDataManagerBase::ReduceUsed(unsigned bytes)
{
    if (m_Used >= bytes)
    {
        m_Used -= bytes;
        return;
    }
    if (!g_bWarnedUsedIncorrect)
    {
        g_bWarnedUsedIncorrect = true;
        Warning("Data manager 'used' memory incorrect\n");
    }
    m_Used = 0;
}

// Expects an entry already unlinked. The size is asked while the resource still exists, and the
// new serial invalidates all handles given out so far.
void* CDataManagerBase::DetachEntry(EntryIndex_t entry)
{
    Entry_t& data = m_Entries[entry];
    void* resource = data.m_pResource;
    // An entry that never got its resource has nothing to account for.
    if (resource)
        ReduceUsed(SizeOfResource(resource));
    ++data.m_Serial;
    data.m_pResource = nullptr;
    data.m_LockCount = 0;
    data.m_bDiscardWhenUnpinned = false;
    m_Entries.LinkToTail(m_FreeList, entry);
    return resource;
}

void* CDataManagerBase::UnlinkAndDetach(EntryIndex_t entry)
{
    // Must come before DetachEntry, which clears the lock count that selects the list.
    m_Entries.Unlink(m_Entries[entry].m_LockCount ? m_PinnedList : m_UnpinnedList, entry);
    return DetachEntry(entry);
}

void CDataManagerBase::FreeResources(const ResourceList_t& resources)
{
    for (int i = 0; i < resources.Count(); ++i)
    {
        if (resources[i])
            FreeResource(resources[i]);
    }
}

void CDataManagerBase::DiscardResource(DataHandle_t handle)
{
    void* resource = nullptr;
    {
        CScopedLock lock(*this);
        const EntryIndex_t entry = LiveEntryOfHandle(handle);
        if (entry == InvalidEntry())
            return;
        if (m_Entries[entry].m_LockCount != 0)
        {
            // Whoever pinned it may still be using it.
            m_Entries[entry].m_bDiscardWhenUnpinned = true;
            return;
        }
        resource = UnlinkAndDetach(entry);
    }
    if (resource)
        FreeResource(resource);
}

void CDataManagerBase::ResourceSizeChanged(DataHandle_t handle, unsigned oldSize, unsigned newSize)
{
    CScopedLock lock(*this);
    // A resource discarded while pinned still counts towards the total, so its size changes are
    // accepted too.
    if (EntryOfHandle(handle) == InvalidEntry())
        return;
    if (newSize >= oldSize)
        m_Used += newSize - oldSize;
    else
        ReduceUsed(oldSize - newSize);
}

unsigned CDataManagerBase::MakeRoom(unsigned size)
{
    const unsigned usedBefore = m_Used;
    // The first test keeps the unsigned subtraction from wrapping when usage is above the limit. A
    // size larger than the limit can never fit, so the loop then runs until no unpinned entry is
    // left.
    while (m_Limit < m_Used || m_Limit - m_Used < size)
    {
        void* resource;
        {
            // Locked anew for each entry, so that every resource is freed with the lock released.
            CScopedLock lock(*this);
            const EntryIndex_t oldest = m_Entries.Head(m_UnpinnedList);
            if (oldest == InvalidEntry())
                break;
            resource = UnlinkAndDetach(oldest);
        }
        if (resource)
            FreeResource(resource);
    }
    return usedBefore >= m_Used ? usedBefore - m_Used : 0;
}

unsigned CDataManagerBase::ReleaseBytes(unsigned bytes)
{
    // With limit 100, 80 in use and 30 to release, the target is 50 and MakeRoom(50) evicts until
    // at most 50 are in use. Asking for more than is in use gives a target of 0.
    const unsigned target = m_Used > bytes ? m_Used - bytes : 0;
    // Above the limit, trimming to the limit already frees more than asked.
    return MakeRoom(m_Limit > target ? m_Limit - target : 0);
}

void CDataManagerBase::DetachList(unsigned short list, ResourceList_t& freed)
{
    // Detaching moves the head to the free list, so the head is read again each time. Only the
    // pinned and unpinned lists fit here, as UnlinkAndDetach chooses between those two.
    for (EntryIndex_t entry = m_Entries.Head(list); entry != InvalidEntry(); entry = m_Entries.Head(list))
        freed.AddToTail(UnlinkAndDetach(entry));
}

unsigned CDataManagerBase::DiscardUnpinned()
{
    ResourceList_t freed;
    unsigned bytesFreed;
    {
        CScopedLock lock(*this);
        const unsigned usedBefore = m_Used;
        DetachList(m_UnpinnedList, freed);
        bytesFreed = usedBefore - m_Used;
    }
    FreeResources(freed);
    return bytesFreed;
}

// Takes pinned resources too, whatever their lock count, so pointers held by pin owners end here.
unsigned CDataManagerBase::DiscardEverything()
{
    ResourceList_t freed;
    unsigned usedBefore;
    {
        CScopedLock lock(*this);
        usedBefore = m_Used;
        DetachList(m_UnpinnedList, freed);
        DetachList(m_PinnedList, freed);
        // Cleared on each full discard; the derived destructor therefore sets the flag after this
        // call.
        m_Flags &= uint8_t(~FLAG_FINAL_DISCARD_DONE);
    }
    FreeResources(freed);
    return usedBefore;
}

// ---- Handles of the lists -----------------------------------------------------------------

void CDataManagerBase::AppendHandles(unsigned short list, bool fromTail, CUtlDynArray<DataHandle_t>& handles) const
{
    // Reading from the tail of the unpinned list gives the most recently used first. No lock is
    // taken, so the caller must keep the lists from changing during the walk.
    EntryIndex_t entry = fromTail ? m_Entries.Tail(list) : m_Entries.Head(list);
    while (entry != InvalidEntry())
    {
        handles.AddToTail(HandleOfEntry(entry));
        entry = fromTail ? m_Entries.Previous(entry) : m_Entries.Next(entry);
    }
}

void CDataManagerBase::CollectPinnedHandles(CUtlDynArray<DataHandle_t>& handles) const
{
    AppendHandles(m_PinnedList, false, handles);
}

void CDataManagerBase::CollectUnpinnedHandles(CUtlDynArray<DataHandle_t>& handles) const
{
    AppendHandles(m_UnpinnedList, true, handles);
}
