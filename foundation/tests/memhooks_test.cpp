// The library's allocation operators, debug entry points, pure-virtual trap
// and profiling scopes. This program links the library's global operators.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/memdbg.h"
#include "foundation/profilescope.h"
#include "foundation/purevirtual.h"
#include "keel/memalloc.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

// A base (with external linkage, so no optimiser may assume it knows every
// override) whose constructor reaches a pure slot through its own vtable. The
// object passes through an opaque pointer so no optimiser can see the call.
struct PureBase;
// Set by the PureBase constructor just before the call. Being volatile, it must be read again at
// the call, so the compiler cannot carry over what it knows about the object.
PureBase* volatile g_Constructing = nullptr;

struct PureBase
{
    PureBase();
    virtual ~PureBase() = default;
    virtual void Pure() = 0;
};

// While the PureBase constructor runs, the object still has PureBase's vtable, so this call lands
// in the pure slot even when a PureDerived is being built. Inlining it into the constructor would
// bring the call and the object's type back together.
__attribute__((noinline)) void CallPureOfConstructingObject()
{
    g_Constructing->Pure();
}

PureBase::PureBase()
{
    g_Constructing = this;
    CallPureOfConstructingObject();
}

// PureBase is abstract, so a complete type is needed to start its constructor. The override is not
// in effect until that constructor has finished.
struct PureDerived : PureBase
{
    void Pure() override {}
};

namespace {

// Forwards to the real host allocator and remembers every call by slot.
class SpyAllocator final : public IMemAlloc
{
public:
    struct Call
    {
        // Says which operation was called: 0 Alloc, 1 Realloc, 2 Free, 4 AllocDebug, 5
        // ReallocDebug. Expand and GetSize are not logged.
        int slot;
        // The block handed out, or for a Free the block given back.
        void* block;
        size_t size;
        const char* file;
        int line;
    };

    explicit SpyAllocator(IMemAlloc* real) : m_Real(real) {}

    void* Alloc(size_t size) override { return Record(0, m_Real->Alloc(size), size); }
    void* Realloc(void* block, size_t size) override { return Record(1, m_Real->Realloc(block, size), size); }
    void Free(void* block) override
    {
        Record(2, block, 0);
        m_Real->Free(block);
    }
    void* Expand(void*, size_t) override { return nullptr; }
    void* AllocDebug(size_t size, const char* file, int line) override
    {
        // The real allocator is called through its plain Alloc. The file and line are kept in the
        // log only, where the tests look for them.
        return Record(4, m_Real->Alloc(size), size, file, line);
    }
    void* ReallocDebug(void* block, size_t size, const char* file, int line) override
    {
        return Record(5, m_Real->Realloc(block, size), size, file, line);
    }
    size_t GetSize(void* block) override { return m_Real->GetSize(block); }

    std::vector<Call> calls;

private:
    void* Record(int slot, void* block, size_t size, const char* file = nullptr, int line = 0)
    {
        // The call log itself must not allocate through the spy.
        IMemAlloc* self = g_pMemAlloc;
        // Growing the vector goes through the global operators and so through g_pMemAlloc. With
        // the spy still installed, that would enter Record again in the middle of push_back.
        g_pMemAlloc = m_Real;
        calls.push_back(Call{slot, block, size, file, line});
        g_pMemAlloc = self;
        return block;
    }

    IMemAlloc* m_Real;
};

class MemoryHooksTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Real = g_pMemAlloc;
    }
    void TearDown() override
    {
        // The real allocator goes back before the base class tears down, even if a test ended
        // before it called StopSpying.
        g_pMemAlloc = m_Real;
        RuntimeTest::TearDown();
    }
    void Spy() { g_pMemAlloc = &m_Spy; }
    void StopSpying() { g_pMemAlloc = m_Real; }

    IMemAlloc* m_Real = nullptr;
    // The null here is replaced by the constructor's initialiser, which hands the spy the
    // allocator in place when the fixture is built.
    SpyAllocator m_Spy{nullptr};

public:
    // The call log is sized before the fixture counts live blocks.
    MemoryHooksTest() : m_Spy(g_pMemAlloc) { m_Spy.calls.reserve(64); }
};

TEST_F(MemoryHooksTest, GlobalOperatorsUseSlotsZeroAndTwo)
{
    // Direct operator calls: an optimiser may elide a new-expression whose
    // block never escapes.
    Spy();
    void* single = ::operator new(sizeof(int));
    ::operator delete(single);
    void* many = ::operator new[](40);
    ::operator delete[](many);
    StopSpying();

    // Expected order: new, delete, new[], delete[]. The array forms use the same slots as the
    // single ones.
    ASSERT_EQ(m_Spy.calls.size(), 4u);
    EXPECT_EQ(m_Spy.calls[0].slot, 0);
    EXPECT_EQ(m_Spy.calls[0].size, sizeof(int));
    EXPECT_EQ(m_Spy.calls[1].slot, 2);
    // The address freed is the address the allocator returned, so the operators put no header of
    // their own in front of the block.
    EXPECT_EQ(m_Spy.calls[1].block, m_Spy.calls[0].block);
    EXPECT_EQ(m_Spy.calls[2].slot, 0);
    EXPECT_EQ(m_Spy.calls[2].size, 40u);
    EXPECT_EQ(m_Spy.calls[3].slot, 2);
}

TEST_F(MemoryHooksTest, DeletingNullPassesTheNullOn)
{
    Spy();
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    StopSpying();
    // Both deletes must reach Free with a null block. The operators do not filter it out, so an
    // installed allocator has to accept null.
    ASSERT_EQ(m_Spy.calls.size(), 2u);
    for (const SpyAllocator::Call& call : m_Spy.calls)
    {
        EXPECT_EQ(call.slot, 2);
        EXPECT_EQ(call.block, nullptr);
    }
}

TEST_F(MemoryHooksTest, DebugEntryPointsUseTheSourceLocationSlots)
{
    static const char kFile[] = "chamber.cpp";
    Spy();
    void* a = MemAlloc_AllocDebug(16, 1, kFile, 10);
    void* b = MemAlloc_AllocDebugFlagged(8, 3, 1, kFile, 11);
    // The reallocation may move the block, so the result replaces the old pointer, and that is
    // what gets freed.
    a = MemAlloc_ReallocDebug(a, 64, 1, kFile, 12);
    MemAlloc_FreeDebug(a, 1);
    MemAlloc_FreeDebug(b, 1);
    // The new-expression with a source location uses the debug slot, while the plain delete that
    // matches it uses slot 2.
    int* typed = new (1, kFile, 13) int(3);
    delete typed;
    StopSpying();

    std::vector<int> slots;
    for (const SpyAllocator::Call& call : m_Spy.calls)
        slots.push_back(call.slot);
    // Read in order: two debug allocations, the reallocation, two frees, then the typed new and
    // its delete.
    EXPECT_EQ(slots, (std::vector<int>{4, 4, 5, 2, 2, 4, 2}));
    // This compares pointers and not text: the file name must be passed on as given, not copied.
    EXPECT_EQ(m_Spy.calls[0].file, kFile);
    EXPECT_EQ(m_Spy.calls[2].line, 12);
    EXPECT_EQ(m_Spy.calls[2].size, 64u);
    EXPECT_EQ(MemAlloc_CrtCheckMemory(), 0);
    EXPECT_EQ(MemAlloc_DumpStats(), 0);
}

TEST_F(MemoryHooksTest, CallocZeroFillsAndRefusesAnOverflowingProduct)
{
    // Seven times nine is 63 bytes, the number the loop checks.
    unsigned char* block = static_cast<unsigned char*>(MemAlloc_CallocDebug(7, 9, 1, __FILE__, __LINE__));
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
    MemAlloc_FreeDebug(block, 1);

    keeltest::AllocStats before = keeltest::GetAllocStats();
    // The product does not fit in size_t, so the call must return null. The unchanged allocation
    // count shows that it gave up before asking the allocator for a wrapped size.
    EXPECT_EQ(MemAlloc_CallocDebug(SIZE_MAX / 2, 4, 1, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, before.totalAllocs) << "no short block handed out";
}

TEST(PureVirtualTrapDeathTest, WritesMiniDumpThenExitsWithStatusOne)
{
    // The statement runs in a child process, which ends while the object is still being
    // constructed. The pattern also fixes the order: the dump is reported before the exit.
    EXPECT_EXIT({ PureDerived object; }, testing::ExitedWithCode(1), "minidump written.*Plat_ExitProcess\\(1\\)");
}

TEST(PureVirtualTrapDeathTest, HandlerCalledDirectlyEndsTheSameWay)
{
    // The handler needs no object or failed call around it, so it can be tested directly and must
    // give the same exit status.
    EXPECT_EXIT(PureVirtualCallHandler(), testing::ExitedWithCode(1), "minidump written");
}

// ---- Profiling scopes ----------------------------------------------------------

class ProfileScopeTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        keeltest::EnableProfiler(true);
    }
    void TearDown() override
    {
        // The profiler is switched off before the base class tears down, so it does not stay on
        // for later tests.
        keeltest::EnableProfiler(false);
        RuntimeTest::TearDown();
    }
    static CVProfile& Profile() { return g_VProfCurrentProfile; }
};

void InnerWork()
{
    PANELKIT_PROFILE_SCOPE("Inner");
    EXPECT_STREQ(g_VProfCurrentProfile.m_pCurNode->GetName(), "Inner");
}

void OuterWork()
{
    PANELKIT_PROFILE_SCOPE("Outer");
    EXPECT_STREQ(g_VProfCurrentProfile.m_pCurNode->GetName(), "Outer");
    InnerWork();
    InnerWork();
    // After the inner scopes have closed, the current node must be this function's own again.
    EXPECT_STREQ(g_VProfCurrentProfile.m_pCurNode->GetName(), "Outer");
}

TEST_F(ProfileScopeTest, NestedScopesBalanceBackToTheRoot)
{
    OuterWork();
    OuterWork();
    EXPECT_EQ(Profile().m_pCurNode, Profile().GetRoot());
    EXPECT_TRUE(Profile().m_fAtRoot);

    CVProfNode* outer = Profile().GetRoot()->GetChild();
    ASSERT_NE(outer, nullptr);
    EXPECT_STREQ(outer->GetName(), "Outer");
    // Two calls of OuterWork give 2 here. Each of them runs InnerWork twice, which gives the 4
    // expected of the child.
    EXPECT_EQ(outer->GetTotalCalls(), 2);
    EXPECT_EQ(outer->GetRecursions(), 0);
    ASSERT_NE(outer->GetChild(), nullptr);
    EXPECT_EQ(outer->GetChild()->GetTotalCalls(), 4) << "the same node serves every call";
    int group = outer->GetBudgetGroupID();
    EXPECT_STREQ(Profile().GetBudgetGroupName(group), "Panelkit");
    // Tests the lowest flag bit alone, so other flags may be set as well.
    EXPECT_EQ(Profile().m_BudgetGroups[group].m_BudgetFlags & 1, 1);
}

void RecursiveWork(int depth)
{
    PANELKIT_PROFILE_SCOPE("Recursive");
    if (depth > 0)
        RecursiveWork(depth - 1);
}

TEST_F(ProfileScopeTest, RecursionReentersOneNode)
{
    RecursiveWork(3);
    EXPECT_EQ(Profile().m_pCurNode, Profile().GetRoot());
    CVProfNode* node = Profile().GetRoot()->GetChild();
    ASSERT_NE(node, nullptr);
    // Depths 3, 2, 1 and 0 open the scope four times. The calls inside add to the same node and do
    // not hang a child of the same name below it.
    EXPECT_EQ(node->GetChild(), nullptr);
    EXPECT_EQ(node->GetTotalCalls(), 4);
}

TEST_F(ProfileScopeTest, ScopeOpenedWhileOffIsNotClosed)
{
    keeltest::EnableProfiler(false);
    // The record remembers whether the scope was really entered. Leaving has to go by that and not
    // by whether the profiler is on at that moment.
    ProfileScopeRecord record = EnterProfileScope("Off", "Panelkit", 1);
    EXPECT_FALSE(record.entered);
    keeltest::EnableProfiler(true);
    {
        PANELKIT_PROFILE_SCOPE("Open");
        LeaveProfileScope(record);  // must not close "Open"
        EXPECT_STREQ(Profile().m_pCurNode->GetName(), "Open");
    }
    EXPECT_EQ(Profile().m_pCurNode, Profile().GetRoot());
}

TEST_F(ProfileScopeTest, OtherThreadsLeaveTheProfileAlone)
{
    // Keeps a scope open on the main thread, so there is something the other thread could wrongly
    // close or add to.
    ProfileScopeRecord record = EnterProfileScope("Main", "Panelkit", 1);
    CVProfNode* current = Profile().m_pCurNode;
    std::thread other([] {
        PANELKIT_PROFILE_SCOPE("Worker");
        // The record is made by hand and claims to be entered, so it gives no reason to skip the
        // leave. The profile may stay unchanged only because this is another thread.
        LeaveProfileScope(ProfileScopeRecord{true});
    });
    // The thread must have finished before the profile is read, or the checks could run ahead of
    // its calls.
    other.join();
    EXPECT_EQ(Profile().m_pCurNode, current);
    // No "Worker" node may have been added under the open scope.
    EXPECT_EQ(current->GetChild(), nullptr);
    LeaveProfileScope(record);
    EXPECT_EQ(Profile().m_pCurNode, Profile().GetRoot());
}

}  // namespace
