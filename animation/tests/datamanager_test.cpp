/*
 * Exercises the data manager, which hands out handles to sized resources, keeps the unpinned ones
 * in order of last use and frees the oldest when room is needed. Each test gets its own manager
 * with a limit of 100 bytes and fills it through the fixture's Add. When the manager destroys a
 * resource, the resource writes its name to a list, so the tests can compare exactly what was
 * freed and in which order. The other checks read the pinned and unpinned lists, the byte count
 * and the values the calls return.
 */
#include "animation/datamanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

// A resource that records its own destruction by name.
struct NamedResource
{
    std::string name;
    unsigned size;
    // Not owned. The list must outlive the resource, because destruction writes to it.
    std::vector<std::string>* freed;

    unsigned Size() const { return size; }
    // The name is recorded before the delete, as no member may be read afterwards. Since the
    // object deletes itself, it has to be created with new.
    void DestroyResource()
    {
        freed->push_back(name);
        delete this;
    }
};

using Manager = CDataManager<NamedResource, int>;
using Names = std::vector<std::string>;

class DataManagerTest : public RuntimeTest
{
protected:
    // Takes an entry first, then attaches the resource to it, which yields the handle. With pinned
    // set, the entry starts with one pin already counted.
    DataHandle_t Add(const std::string& name, unsigned size, bool pinned = false)
    {
        const CDataManagerBase::EntryIndex_t entry = m_Manager->AllocateEntry(pinned);
        return m_Manager->AttachResource(entry, new NamedResource{name, size, &m_Freed}, size);
    }

    // Peeks rather than fetches, because a fetch would move the resource to the recent end and
    // disturb the order being checked. A dead handle gives an empty name.
    std::string NameOf(DataHandle_t handle)
    {
        void* resource = m_Manager->PeekResource(handle);
        return resource ? static_cast<NamedResource*>(resource)->name : "";
    }

    // Unpinned names, most recently used first.
    Names Unpinned()
    {
        CUtlDynArray<DataHandle_t> handles;
        m_Manager->CollectUnpinnedHandles(handles);
        return NamesOf(handles);
    }

    Names Pinned()
    {
        CUtlDynArray<DataHandle_t> handles;
        m_Manager->CollectPinnedHandles(handles);
        return NamesOf(handles);
    }

    Names NamesOf(const CUtlDynArray<DataHandle_t>& handles)
    {
        Names names;
        for (int i = 0; i < handles.Count(); ++i)
            names.push_back(NameOf(handles[i]));
        return names;
    }

    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Manager = std::make_unique<Manager>(100);
    }

    void TearDown() override
    {
        // Destroying the manager here frees what is left while the base fixture is still set up
        // and m_Freed still exists.
        m_Manager.reset();
        RuntimeTest::TearDown();
    }

    // Declared before the manager so that it is destroyed after it; resources freed by the manager
    // append to this list.
    Names m_Freed;
    std::unique_ptr<Manager> m_Manager;
};

TEST_F(DataManagerTest, TrimToLimitFreesLeastRecentlyUsedFirst)
{
    Add("A", 40);
    const DataHandle_t b = Add("B", 40);
    Add("C", 40);
    EXPECT_EQ(m_Manager->BytesUsed(), 120u);
    EXPECT_EQ(m_Manager->BytesAvailable(), 0u) << "over the limit nothing is available";

    // Fetching counts as use, so B moves ahead of C and A becomes the oldest.
    m_Manager->FetchResource(b);
    // The parentheses around the brace list keep the preprocessor from splitting it into several
    // macro arguments at the commas.
    EXPECT_EQ(Unpinned(), (Names{"B", "C", "A"}));
    // 120 bytes are held against a limit of 100. Freeing A alone brings that to 80, so trimming
    // stops there.
    EXPECT_EQ(m_Manager->TrimToLimit(), 40u);
    EXPECT_EQ(m_Freed, (Names{"A"}));

    // With 80 bytes used only 20 are available. Freeing C leaves 40 used and 60 available, which
    // covers the 50 asked for.
    EXPECT_EQ(m_Manager->MakeRoom(50), 40u);
    EXPECT_EQ(m_Freed, (Names{"A", "C"}));
    EXPECT_EQ(NameOf(b), "B");
    EXPECT_EQ(m_Manager->BytesAvailable(), 60u);
}

TEST_F(DataManagerTest, OrderOperations)
{
    const DataHandle_t a = Add("A", 10);
    const DataHandle_t b = Add("B", 10);
    const DataHandle_t c = Add("C", 10);

    // Peeking keeps the order; refreshing and demoting move.
    m_Manager->PeekResource(a);
    EXPECT_EQ(Unpinned(), (Names{"C", "B", "A"}));
    m_Manager->RefreshResource(a);
    EXPECT_EQ(Unpinned(), (Names{"A", "C", "B"}));
    m_Manager->DemoteResource(c);
    EXPECT_EQ(Unpinned(), (Names{"A", "B", "C"}));

    // Demoting a pinned resource does nothing.
    m_Manager->PinResource(b);
    m_Manager->DemoteResource(b);
    EXPECT_EQ(Pinned(), (Names{"B"}));
    EXPECT_EQ(Unpinned(), (Names{"A", "C"}));

    // 30 bytes are used, so 70 are available; freeing one resource of 10 bytes is enough to reach
    // 75.
    EXPECT_EQ(m_Manager->MakeRoom(75), 10u);
    EXPECT_EQ(m_Freed, (Names{"C"})) << "the demoted one goes first";
}

TEST_F(DataManagerTest, PinnedResourcesSurviveRoomMaking)
{
    const DataHandle_t pinned = Add("P", 60, true);
    Add("U", 60);
    EXPECT_EQ(Pinned(), (Names{"P"}));

    // Asking for the whole limit would need everything gone, but P is pinned. The call frees what
    // it can and returns that amount, 60, though only 40 bytes are then available.
    EXPECT_EQ(m_Manager->MakeRoom(100), 60u);
    EXPECT_EQ(m_Freed, (Names{"U"}));
    Add("V", 10);
    EXPECT_EQ(m_Manager->DiscardUnpinned(), 10u);
    EXPECT_EQ(m_Freed, (Names{"U", "V"}));
    EXPECT_EQ(NameOf(pinned), "P");

    // Unlike the two calls before it, this one frees pinned resources too, and their handles go
    // dead.
    EXPECT_EQ(m_Manager->DiscardEverything(), 60u);
    EXPECT_EQ(m_Freed, (Names{"U", "V", "P"}));
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    EXPECT_EQ(m_Manager->PeekResource(pinned), nullptr);
}

TEST_F(DataManagerTest, PinCounting)
{
    const DataHandle_t h = Add("A", 10);
    int count = -1;
    EXPECT_EQ(NameOf(h), static_cast<NamedResource*>(m_Manager->PinResourceCounted(&count, h))->name);
    EXPECT_EQ(count, 1);
    m_Manager->PinResourceCounted(&count, h);
    EXPECT_EQ(count, 2);

    // Returns the pins that remain; the resource rejoins the unpinned list only when that reaches
    // 0.
    EXPECT_EQ(m_Manager->UnpinResource(h), 1);
    EXPECT_EQ(Pinned(), (Names{"A"}));
    EXPECT_EQ(m_Manager->UnpinResource(h), 0);
    EXPECT_EQ(Unpinned(), (Names{"A"}));
    EXPECT_EQ(m_Manager->UnpinResource(h), 0) << "unpinning an unpinned resource changes nothing";

    m_Manager->PinResource(h);
    m_Manager->PinResource(h);
    m_Manager->PinResource(h);
    // Returns the number of pins dropped, here 3, where UnpinResource returns the number left.
    EXPECT_EQ(m_Manager->ForceUnpin(h), 3);
    EXPECT_EQ(Unpinned(), (Names{"A"}));
    EXPECT_EQ(m_Manager->ForceUnpin(h), 0);
}

TEST_F(DataManagerTest, UnpinAllMovesPinnedInOrderToTheRecentEnd)
{
    Add("U", 10);
    const DataHandle_t p = Add("P", 10, true);
    const DataHandle_t q = Add("Q", 10, true);
    m_Manager->PinResource(q);
    // Counts resources, not pins: Q holds two pins but adds one to the result. P is moved to the
    // recent end first and Q after it, so Q ends up in front.
    EXPECT_EQ(m_Manager->UnpinAll(), 2);
    EXPECT_EQ(Pinned(), Names{});
    EXPECT_EQ(Unpinned(), (Names{"Q", "P", "U"}));
    EXPECT_EQ(m_Manager->UnpinResource(p), 0);
    EXPECT_EQ(m_Manager->UnpinResource(q), 0);
}

TEST_F(DataManagerTest, BadAndStaleHandlesAreIgnored)
{
    const DataHandle_t live = Add("A", 10, true);
    const DataHandle_t stale = Add("B", 10);
    m_Manager->DiscardResource(stale);
    ASSERT_EQ(m_Freed, (Names{"B"}));

    // The entry is reused, the old handle stays dead.
    const DataHandle_t reused = Add("C", 10);
    // The low 16 bits of a handle name the entry and the high 16 bits hold a serial, which changes
    // when the entry is discarded. That is how the old handle differs from the new one for the
    // same entry.
    EXPECT_EQ(reused & 0xFFFF, stale & 0xFFFF);
    EXPECT_NE(reused, stale);

    // In order: the zero handle, a valid serial without an entry index, a discarded handle, a live
    // entry with the wrong serial, the top index with serial 0, and an index beyond the two
    // entries in use.
    const DataHandle_t badHandles[] = {0, live & 0xFFFF0000u, stale, live + 0x10000u, 0x0000FFFFu, 0x00010009u};
    for (DataHandle_t bad : badHandles)
    {
        SCOPED_TRACE(bad);
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int count = -1;
        EXPECT_EQ(m_Manager->PeekResource(bad), nullptr);
        EXPECT_EQ(m_Manager->FetchResource(bad), nullptr);
        EXPECT_EQ(m_Manager->PinResource(bad), nullptr);
        EXPECT_EQ(m_Manager->PinResourceCounted(&count, bad), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(m_Manager->UnpinResource(bad), 0);
        EXPECT_EQ(m_Manager->ForceUnpin(bad), 0);
        m_Manager->RefreshResource(bad);
        m_Manager->DemoteResource(bad);
        // Were the handle accepted, this would add 1000 to the byte count, which is checked to be
        // still 20 after the loop.
        m_Manager->ResourceSizeChanged(bad, 0, 1000);
        m_Manager->DiscardResource(bad);
    }
    EXPECT_EQ(m_Freed, (Names{"B"}));
    EXPECT_EQ(m_Manager->BytesUsed(), 20u);
    EXPECT_EQ(Pinned(), (Names{"A"}));
    EXPECT_EQ(Unpinned(), (Names{"C"}));
    EXPECT_EQ(NameOf(reused), "C");
}

TEST_F(DataManagerTest, DiscardingAPinnedResourceWaitsForTheLastUnpin)
{
    // Pinned on creation and once more below, so two unpins are needed before the pending discard
    // takes effect.
    const DataHandle_t h = Add("A", 30, true);
    m_Manager->PinResource(h);
    m_Manager->DiscardResource(h);
    EXPECT_EQ(m_Freed, Names{}) << "still in use by whoever pinned it";
    // After the discard the handle no longer finds the resource or takes new pins, but it must
    // still work for unpinning, or the existing pins could never be given back.
    EXPECT_EQ(m_Manager->PeekResource(h), nullptr);
    EXPECT_EQ(m_Manager->PinResource(h), nullptr);

    EXPECT_EQ(m_Manager->UnpinResource(h), 1);
    EXPECT_EQ(m_Freed, Names{});
    EXPECT_EQ(m_Manager->UnpinResource(h), 0);
    EXPECT_EQ(m_Freed, (Names{"A"}));
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    EXPECT_EQ(Unpinned(), Names{});
    EXPECT_EQ(m_Manager->UnpinResource(h), 0) << "the handle is stale once it is freed";

    // Forced unpinning frees it at once, as does unpinning everything.
    const DataHandle_t f = Add("F", 10, true);
    const DataHandle_t g = Add("G", 10, true);
    m_Manager->DiscardResource(f);
    m_Manager->DiscardResource(g);
    EXPECT_EQ(m_Manager->ForceUnpin(f), 1);
    EXPECT_EQ(m_Manager->UnpinAll(), 1);
    EXPECT_EQ(m_Freed, (Names{"A", "F", "G"}));
}

TEST_F(DataManagerTest, ReleaseBytes)
{
    // Within the limit: at least the asked bytes go.
    Add("A", 40);
    Add("B", 40);
    Add("C", 40);
    // A's 40 bytes fall short of 50, so B goes as well and 80 are freed.
    EXPECT_EQ(m_Manager->ReleaseBytes(50), 80u);
    EXPECT_EQ(m_Freed, (Names{"A", "B"}));

    // Far above the limit: trimming to the limit is enough, the rest stays.
    for (const char* name : {"D", "E", "F", "G"})
        Add(name, 40);
    EXPECT_EQ(m_Manager->BytesUsed(), 200u);
    // Getting from 200 down to 100 takes three resources of 40 bytes, C, D and E, which leaves 80
    // used.
    EXPECT_EQ(m_Manager->ReleaseBytes(10), 120u);
    EXPECT_EQ(Unpinned(), (Names{"G", "F"}));
}

TEST_F(DataManagerTest, AccountingNeverGoesBelowZero)
{
    const DataHandle_t a = Add("A", 40);
    const DataHandle_t b = Add("B", 40);
    // Adjusts the total by the difference between the two sizes; the resource's own size field
    // stays at 40.
    m_Manager->ResourceSizeChanged(a, 40, 50);
    EXPECT_EQ(m_Manager->BytesUsed(), 90u);
    m_Manager->ResourceSizeChanged(a, 50, 0);
    EXPECT_EQ(m_Manager->BytesUsed(), 40u);

    m_Manager->DiscardResource(a);  // its 40 bytes were already given back
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    // Claims a drop of 1000 bytes when the total is already 0; the count stays at 0 instead of
    // wrapping round as an unsigned value would.
    m_Manager->ResourceSizeChanged(b, 1000, 0);
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    m_Manager->DiscardResource(b);
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    EXPECT_EQ(m_Freed, (Names{"A", "B"}));
    EXPECT_LE(LogCountContaining("Data manager 'used' memory incorrect"), 1u) << "once in the life of the process";
}

TEST_F(DataManagerTest, LimitAndFlags)
{
    EXPECT_EQ(m_Manager->Limit(), 100u);
    Add("A", 80);
    m_Manager->SetLimit(50);
    EXPECT_EQ(m_Freed, Names{}) << "a new limit frees nothing by itself";
    EXPECT_EQ(m_Manager->Flags(), CDataManagerBase::FLAG_DISCARD_ON_DESTROY);
    // The only resource is larger than the new limit of 50, so trimming empties the manager.
    EXPECT_EQ(m_Manager->TrimToLimit(), 80u);
}

TEST_F(DataManagerTest, DestructionFreesEveryResource)
{
    // Declared outside the inner block because the manager's destructor writes to it at the end of
    // that block.
    Names freed;
    {
        Manager manager(1000);
        for (bool pinned : {true, false, true})
        {
            const auto entry = manager.AllocateEntry(pinned);
            manager.AttachResource(entry, new NamedResource{pinned ? "pinned" : "unpinned", 1, &freed}, 1);
        }
    }
    // The unpinned resource was added second but is freed first; the pinned ones follow.
    EXPECT_EQ(freed, (Names{"unpinned", "pinned", "pinned"}));
}

TEST_F(DataManagerTest, EntriesWithoutResource)
{
    const auto entry = m_Manager->AllocateEntry(false);
    const DataHandle_t handle = m_Manager->HandleOfEntry(entry);
    EXPECT_NE(handle, INVALID_DATA_HANDLE);
    EXPECT_EQ(m_Manager->FetchResource(handle), nullptr);
    m_Manager->DiscardResource(handle);
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
    // Discarding an entry advances its serial by one even if nothing was ever attached, so the
    // earlier handle is dead.
    EXPECT_EQ(m_Manager->HandleOfEntry(entry), handle + 0x10000u) << "serial moved on";

    EXPECT_EQ(m_Manager->HandleOfEntry(CDataManagerBase::InvalidEntry()), INVALID_DATA_HANDLE);
    EXPECT_EQ(m_Manager->AttachResource(CDataManagerBase::InvalidEntry(), nullptr, 10), INVALID_DATA_HANDLE);
    EXPECT_EQ(m_Manager->BytesUsed(), 0u);
}

TEST_F(DataManagerTest, EntryStoreOverflowIsRefused)
{
    int created = 0;
    while (m_Manager->AllocateEntry(false) != CDataManagerBase::InvalidEntry())
        ++created;
    // Entries run from 0 to 65534. A handle stores the entry number plus one, which keeps 0 free
    // for the invalid handle and makes 0xFFFF the highest index.
    EXPECT_EQ(created, 65535);
    EXPECT_GE(LogCountContaining("CUtlMultiList overflow! (exhausted index range)"), 1u);
    // The last entry's handle uses the top of the index range.
    EXPECT_EQ(m_Manager->HandleOfEntry(65534) & 0xFFFF, 0xFFFFu);
}

TEST_F(DataManagerTest, LockIsRecursiveForItsOwnerOnly)
{
    m_Manager->LockManager();
    EXPECT_TRUE(m_Manager->TryLockManager());
    // Gives back only the inner lock; the first one is still held, so the other thread has to
    // fail.
    m_Manager->UnlockManager();
    bool otherThreadGotIt = true;
    // Joining at once ensures the result is written before it is read. The flag starts as true so
    // that a failed attempt has to change it.
    std::thread([&] { otherThreadGotIt = m_Manager->TryLockManager(); }).join();
    EXPECT_FALSE(otherThreadGotIt);
    m_Manager->UnlockManager();
    // The lock belongs to the thread that took it, so this thread must release it itself before it
    // ends.
    std::thread([&] {
        otherThreadGotIt = m_Manager->TryLockManager();
        if (otherThreadGotIt)
            m_Manager->UnlockManager();
    }).join();
    EXPECT_TRUE(otherThreadGotIt);
}

}  // namespace
