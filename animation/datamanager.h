// Budgeted data manager: keeps resources of varying size within a byte limit.
//
// Every resource is reached through a 32-bit handle (serial << 16 | index + 1)
// that stays safe after the resource is gone: detaching a resource bumps its
// entry's serial, so old handles stop matching even once the entry is reused.
// Unpinned resources stay in least-recently-used order (oldest at the head)
// and are freed oldest first when room is needed; pinned resources sit on a
// separate list and are never freed for room.
//
// The base class does not know the resources: a derived class tells their
// size, frees them and supplies the lock. Resources are always freed after
// the lock is released, so freeing may take other locks.
#pragma once

#include <stdint.h>

#include "foundation/utldynarray.h"
#include "foundation/utlmultilist.h"
#include "keel/threadtools.h"

typedef uint32_t DataHandle_t;
constexpr DataHandle_t INVALID_DATA_HANDLE = 0;

class CDataManagerBase
{
public:
    typedef unsigned short EntryIndex_t;
    static constexpr EntryIndex_t InvalidEntry() { return 0xFFFF; }

    // Flag bits.
    enum
    {
        // Set by the derived destructor once its final discard is done.
        FLAG_FINAL_DISCARD_DONE = 1,
        // Discard every resource when the derived object is destroyed.
        FLAG_DISCARD_ON_DESTROY = 2,
    };

    explicit CDataManagerBase(unsigned limit);
    CDataManagerBase(const CDataManagerBase&) = delete;
    CDataManagerBase& operator=(const CDataManagerBase&) = delete;

    virtual void LockManager() {}
    virtual bool TryLockManager() { return true; }
    virtual void UnlockManager() {}
    // Frees the entry store, not the resources.
    virtual ~CDataManagerBase() = default;
    virtual void FreeResource(void* resource) = 0;
    virtual unsigned SizeOfResource(void* resource) = 0;

    // The four size accessors take no lock.
    void SetLimit(unsigned bytes) { m_Limit = bytes; }
    unsigned Limit() const { return m_Limit; }
    // 0 while more than the limit is in use.
    unsigned BytesAvailable() const { return m_Used < m_Limit ? m_Limit - m_Used : 0; }
    unsigned BytesUsed() const { return m_Used; }
    uint8_t Flags() const { return m_Flags; }

    // An entry without a resource at the tail of the pinned (lock count 1)
    // or unpinned list; InvalidEntry() when the store cannot make one.
    EntryIndex_t AllocateEntry(bool pinned);
    // Hands the resource to the entry; INVALID_DATA_HANDLE (the resource not
    // taken) for an entry that does not exist.
    DataHandle_t AttachResource(EntryIndex_t entry, void* resource, unsigned size);
    // No lock.
    DataHandle_t HandleOfEntry(EntryIndex_t entry) const;

    // Every handle operation ignores a bad or stale handle: null, 0 or nothing.
    void* PeekResource(DataHandle_t handle);
    void* FetchResource(DataHandle_t handle);
    void RefreshResource(DataHandle_t handle);
    void DemoteResource(DataHandle_t handle);
    void* PinResource(DataHandle_t handle);
    void* PinResourceCounted(int* lockCount, DataHandle_t handle);
    int UnpinResource(DataHandle_t handle);
    int ForceUnpin(DataHandle_t handle);
    int UnpinAll();
    // A pinned resource is freed when its last pin is released; until then its
    // handle only serves to unpin it.
    void DiscardResource(DataHandle_t handle);
    void ResourceSizeChanged(DataHandle_t handle, unsigned oldSize, unsigned newSize);

    // Each returns the bytes freed.
    unsigned MakeRoom(unsigned size);
    unsigned ReleaseBytes(unsigned bytes);
    unsigned TrimToLimit() { return MakeRoom(0); }
    unsigned DiscardUnpinned();
    // Returns the bytes in use before.
    unsigned DiscardEverything();

    // No lock. Pinned: head to tail; unpinned: most recently used first.
    void CollectPinnedHandles(CUtlDynArray<DataHandle_t>& handles) const;
    void CollectUnpinnedHandles(CUtlDynArray<DataHandle_t>& handles) const;

protected:
    void SetFlag(uint8_t flag) { m_Flags |= flag; }

private:
    struct Entry_t
    {
        unsigned short m_LockCount = 0;
        unsigned short m_Serial = 1;
        void* m_pResource = nullptr;
        // Discarded while pinned: freed when the last pin goes.
        bool m_bDiscardWhenUnpinned = false;
    };
    typedef CUtlMultiList<Entry_t> EntryStore_t;
    typedef CUtlDynArray<void*> ResourceList_t;

    class CScopedLock;

    // Valid entry of a handle, or InvalidEntry().
    EntryIndex_t EntryOfHandle(DataHandle_t handle) const;
    // As above, but not for a resource already discarded while pinned.
    EntryIndex_t LiveEntryOfHandle(DataHandle_t handle) const;
    void MoveToUnpinnedTail(EntryIndex_t entry);
    void MoveToPinnedTail(EntryIndex_t entry);
    // Takes the resource off an entry that is on no list; the caller frees it.
    void* DetachEntry(EntryIndex_t entry);
    void* UnlinkAndDetach(EntryIndex_t entry);
    // Lock count to 0: the entry becomes unpinned, or is detached into freed
    // when it was discarded while pinned.
    void ReleaseAllPins(EntryIndex_t entry, ResourceList_t& freed);
    void DetachList(unsigned short list, ResourceList_t& freed);
    void FreeResources(const ResourceList_t& resources);
    void ReduceUsed(unsigned bytes);
    void AppendHandles(unsigned short list, bool fromTail, CUtlDynArray<DataHandle_t>& handles) const;

    unsigned m_Limit;
    unsigned m_Used = 0;
    EntryStore_t m_Entries;
    unsigned short m_UnpinnedList;
    unsigned short m_PinnedList;
    unsigned short m_FreeList;
    uint8_t m_Flags = FLAG_DISCARD_ON_DESTROY;
};

// The manager of one resource type. STORAGE_TYPE provides Size() (bytes) and
// DestroyResource() (frees itself); CREATE_PARAMS is what its owner builds
// one from and LOCK_TYPE what the owner hands out for a pinned one.
template <class STORAGE_TYPE, class CREATE_PARAMS, class LOCK_TYPE = STORAGE_TYPE*,
          class MUTEX_TYPE = CThreadFastMutex>
class CDataManager : public CDataManagerBase
{
public:
    explicit CDataManager(unsigned limit) : CDataManagerBase(limit) {}
    ~CDataManager() override
    {
        if (Flags() & FLAG_DISCARD_ON_DESTROY)
        {
            DiscardEverything();
            SetFlag(FLAG_FINAL_DISCARD_DONE);
        }
    }

    void LockManager() override { m_Mutex.Lock(); }
    bool TryLockManager() override { return m_Mutex.TryLock(); }
    void UnlockManager() override { m_Mutex.Unlock(); }

    void FreeResource(void* resource) override
    {
        if (resource)
            static_cast<STORAGE_TYPE*>(resource)->DestroyResource();
    }
    unsigned SizeOfResource(void* resource) override { return static_cast<STORAGE_TYPE*>(resource)->Size(); }

private:
    MUTEX_TYPE m_Mutex;
};
