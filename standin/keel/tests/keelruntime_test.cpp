// The runtime stand-in: what the plug-in and the tests rely on.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "keel/dbg.h"
#include "keel/keyvaluessystem.h"
#include "keel/memalloc.h"
#include "keel/platform.h"
#include "keel/threadtools.h"
#include "standin/keel/testcontrol.h"

namespace {

// Checks the runtime through its public functions, using the keeltest controls to set inputs and
// read results. Every fixture test starts with an empty log and ends with the real clock, the real
// command line and the seeded random generator back in place. Other settings, such as the echo,
// the processor bits and the debugger flag, are restored by the tests that change them. Allocator
// and node counts belong to the whole process, so tests compare them with a value taken at their
// start.
class KeelTest : public testing::Test
{
protected:
    void SetUp() override { keeltest::ClearLog(); }
    void TearDown() override
    {
        keeltest::UseRealClock();
        keeltest::SetCommandLine(nullptr);
        keeltest::SetRandomSequence(nullptr, 0);
    }
};

// Sends one message through each of the five functions and compares the captured entries in order.
// The warnings carry no "warning: " prefix, because that belongs to the echo.
TEST_F(KeelTest, LogKeepsChannelLevelAndText)
{
    Msg("plain %d\n", 1);
    Warning("careful %s\n", "now");
    DevMsg("dev\n");
    DevWarning("dev careful\n");
    ConMsg("console\n");
    // Stops the test on a wrong count, since the loop below would only compare the empty entries
    // that LogAt gives past the end.
    ASSERT_EQ(keeltest::LogCount(), 5u);
    struct Expected
    {
        keeltest::LogChannel channel;
        keeltest::LogLevel level;
        const char* text;
    } expected[] = {
        {keeltest::LogChannel::General, keeltest::LogLevel::Message, "plain 1\n"},
        {keeltest::LogChannel::General, keeltest::LogLevel::Warning, "careful now\n"},
        {keeltest::LogChannel::Developer, keeltest::LogLevel::Message, "dev\n"},
        {keeltest::LogChannel::Developer, keeltest::LogLevel::Warning, "dev careful\n"},
        {keeltest::LogChannel::Console, keeltest::LogLevel::Message, "console\n"},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        keeltest::LogEntry entry = keeltest::LogAt(i);
        EXPECT_EQ(entry.channel, expected[i].channel) << i;
        EXPECT_EQ(entry.level, expected[i].level) << i;
        EXPECT_STREQ(entry.text, expected[i].text) << i;
    }
    // "careful" occurs in the plain warning and in the developer warning, which shows that the
    // search crosses channels.
    EXPECT_EQ(keeltest::LogCountContaining("careful"), 2u);
    keeltest::ClearLog();
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

// EXPECT_EXIT runs each statement in a child process, so ending it leaves the test program alive.
// The last argument is a pattern for the child's standard error, which is why the parentheses are
// escaped.
TEST(KeelDeathTest, ErrorAndExitEndTheProcessWithAStatus)
{
    EXPECT_EXIT(Error("broken %d", 7), testing::ExitedWithCode(1), "Error: broken 7");
    EXPECT_EXIT(Plat_ExitProcess(3), testing::ExitedWithCode(3), "Plat_ExitProcess\\(3\\)");
    EXPECT_EXIT(_ExitOnFatalAssert("lib/file", 12), testing::ExitedWithCode(1), "lib/file \\(12\\)");
}

// The assertion must be captured as an Error entry even with the echo off.
TEST_F(KeelTest, AssertionsAreLoggedAndNoDialogIsShown)
{
    keeltest::SetLogEcho(false);
    LoggingSystem_LogAssert("%s (%d) : %s\n", "lib/file", 7, "Assertion Failed: x");
    // Switched back at once, because the fixture does not restore the echo and the ASSERT below
    // can leave the test early.
    keeltest::SetLogEcho(true);
    ASSERT_EQ(keeltest::LogCount(), 1u);
    EXPECT_EQ(keeltest::LogAt(0).level, keeltest::LogLevel::Error);
    EXPECT_STREQ(keeltest::LogAt(0).text, "lib/file (7) : Assertion Failed: x\n");
    EXPECT_FALSE(ShouldUseNewAssertDialog());
    EXPECT_FALSE(DoNewAssertDialog("lib/file", 7, "x")) << "nothing to break for";
}

// Follows two blocks through allocation, resizing and release, then tries three frees that have to
// be refused.
TEST_F(KeelTest, AllocatorCountsLiveBlocksAndCatchesBadFrees)
{
    keeltest::AllocStats start = keeltest::GetAllocStats();
    void* a = g_pMemAlloc->Alloc(10);
    void* b = g_pMemAlloc->Alloc(0);
    EXPECT_NE(b, nullptr) << "never null, even for nothing";
    a = g_pMemAlloc->Realloc(a, 1000);
    EXPECT_EQ(g_pMemAlloc->GetSize(a), 1000u);
    // The resized block still counts as one, so a and b make two.
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, start.liveBlocks + 2);
    g_pMemAlloc->Free(a);
    g_pMemAlloc->Free(b);
    // Freeing null is allowed and must not count as a bad free, as the check two lines below
    // confirms.
    g_pMemAlloc->Free(nullptr);
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, start.liveBlocks);
    EXPECT_EQ(keeltest::GetAllocStats().badFrees, start.badFrees);

    g_pMemAlloc->Free(a);  // double free: reported, not passed to libc
    int onStack = 0;
    g_pMemAlloc->Free(&onStack);  // foreign block
    void* heap = malloc(8);
    g_pMemAlloc->Free(heap);  // another heap's block
    // The allocator refused this block and left it alone, so the test still owns it and has to
    // release it to libc.
    free(heap);
    EXPECT_EQ(keeltest::GetAllocStats().badFrees, start.badFrees + 3);
}

// Four threads make 8000 allocate-and-free pairs with sizes from 0 to 63. Addresses pass quickly
// between threads, so a table entry removed after the libc free instead of before it could show up
// as a bad free or a wrong live count.
TEST_F(KeelTest, AllocatorIsThreadSafe)
{
    keeltest::AllocStats start = keeltest::GetAllocStats();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i)
                g_pMemAlloc->Free(g_pMemAlloc->Alloc(size_t(i % 64)));
        });
    }
    // The counts are final only when every thread has finished.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, start.liveBlocks);
    EXPECT_EQ(keeltest::GetAllocStats().badFrees, start.badFrees);
}

// Takes the clock through its three modes; exact comparison works because 5.25, 0.5 and the other
// values have exact binary forms.
TEST_F(KeelTest, ClockModes)
{
    keeltest::UseManualClock(5.0);
    EXPECT_EQ(Plat_FloatTime(), 5.0);
    EXPECT_EQ(Plat_FloatTime(), 5.0);
    // 5.0 plus 0.25 gives 5.25, and the time then stands still again.
    keeltest::AdvanceClock(0.25);
    EXPECT_EQ(Plat_FloatTime(), 5.25);

    keeltest::UseSteppingClock(1.0, 0.5);
    // Each query returns the value before the step, so the first reading is the start itself.
    EXPECT_EQ(Plat_FloatTime(), 1.0);
    EXPECT_EQ(Plat_FloatTime(), 1.5);
    EXPECT_EQ(Plat_FloatTime(), 2.0);

    keeltest::UseRealClock();
    double first = Plat_FloatTime();
    // Two quick readings may be equal, so the test asks only that time does not go back.
    EXPECT_GE(Plat_FloatTime(), first);
}

// The line splits into game (0), -allowdebug (1), -game (2), mymod (3), +map (4) and test (5),
// hence index 1 for -allowdebug and a count of 6.
TEST_F(KeelTest, CommandLineFindsParametersAndValues)
{
    keeltest::SetCommandLine("game -allowdebug -game mymod +map test");
    ICommandLine* line = CommandLine();
    EXPECT_EQ(line->FindParm("-allowdebug"), 1);
    EXPECT_EQ(line->FindParm("-ALLOWDEBUG"), 1);
    // 0 stands for an absent option, as index 0 is the program.
    EXPECT_EQ(line->FindParm("-xlsp"), 0);
    EXPECT_STREQ(line->ParmValue("-game", "none"), "mymod");
    EXPECT_STREQ(line->ParmValue("-allowdebug", "none"), "none") << "followed by another option";
    EXPECT_STREQ(line->ParmValue("+map", "none"), "test");
    EXPECT_EQ(line->ParmCount(), 6);
    EXPECT_STREQ(line->GetCmdLine(), "game -allowdebug -game mymod +map test");
}

// Covers settings the fixture does not reset, so the test puts each of them back itself.
TEST_F(KeelTest, ProcessorAndDebuggerSettings)
{
    const CPUInformation& cpu = GetCPUInformation();
    // Reads the raw byte at offset 4 to pin the layout: the feature bits must follow directly
    // after a four-byte size field.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&cpu)[4], CPU_FEATURE_SSE | CPU_FEATURE_SSE2);
    keeltest::SetCPUFeatureBits(CPU_FEATURE_SSE);
    EXPECT_EQ(GetCPUInformation().m_FeatureBits, CPU_FEATURE_SSE);
    keeltest::SetCPUFeatureBits(CPU_FEATURE_SSE | CPU_FEATURE_SSE2);

    EXPECT_FALSE(Plat_IsInDebugSession());
    keeltest::SetDebuggerAttached(true);
    EXPECT_TRUE(Plat_IsInDebugSession());
    keeltest::SetDebuggerAttached(false);
}

// Fixes the draws to make the scaling visible: over ten values 0.0, 0.5 and 0.999 give 0, 5 and 9.
TEST_F(KeelTest, RandomNumbersFollowASetSequence)
{
    const float sequence[] = {0.0f, 0.5f, 0.999f};
    keeltest::SetRandomSequence(sequence, 3);
    EXPECT_EQ(RandomInt(0, 9), 0);
    EXPECT_EQ(RandomInt(0, 9), 5);
    EXPECT_EQ(RandomInt(0, 9), 9);
    // The fourth draw wraps round to 0.0, so the result is the lower bound: 2 + 0 * 2.
    EXPECT_FLOAT_EQ(RandomFloat(2.0f, 4.0f), 2.0f) << "the sequence cycles";
    keeltest::SetRandomSequence(nullptr, 0);
    // The generator's values are not fixed here, so only the bounds are checked.
    for (int i = 0; i < 100; ++i)
    {
        int value = RandomInt(-3, 3);
        EXPECT_GE(value, -3);
        EXPECT_LE(value, 3);
    }
}

// The arguments are the target, the new value and the expected old value. The first call expects 4
// where 5 is stored, so it must fail and leave the word alone.
TEST_F(KeelTest, CompareAndSwap)
{
    alignas(8) volatile int64_t word = 5;
    EXPECT_FALSE(ThreadInterlockedAssignIf64(&word, 9, 4));
    EXPECT_EQ(word, 5);
    // A value above 32 bits shows that the whole word is swapped.
    EXPECT_TRUE(ThreadInterlockedAssignIf64(&word, int64_t(1) << 40, 5));
    EXPECT_EQ(word, int64_t(1) << 40);
#if defined(__x86_64__)
    // The 16-byte compare-and-exchange instruction on x86-64 needs an operand aligned to 16 bytes.
    alignas(16) volatile __int128 pair = 7;
    // Sets both halves, 3 in the upper and 1 in the lower, so a swap of only one half would be
    // noticed.
    __int128 big = (__int128(3) << 64) | 1;
    EXPECT_FALSE(ThreadInterlockedAssignIf128(&pair, big, 6));
    EXPECT_TRUE(ThreadInterlockedAssignIf128(&pair, big, 7));
    EXPECT_TRUE(pair == big);
#endif
}

// Enters spellings of one name one after another, then looks up others with create false. No
// absolute symbol numbers are expected, because the table is shared by the whole process and is
// never emptied.
TEST_F(KeelTest, KeyValuesSymbolsFoldCaseOnly)
{
    IKeyValuesSystem* system = KeyValuesSystem();
    HKeySymbol ci = INVALID_KEY_SYMBOL;
    HKeySymbol exact = system->GetSymbolForStringCaseSensitive(ci, "ChamberSize");
    HKeySymbol ci2 = INVALID_KEY_SYMBOL;
    HKeySymbol exact2 = system->GetSymbolForStringCaseSensitive(ci2, "chambersize");
    EXPECT_NE(exact, exact2) << "spellings keep their own case-preserving symbol";
    EXPECT_EQ(ci, ci2) << "names differing only in case share the case-insensitive one";
    EXPECT_EQ(system->GetSymbolForString("CHAMBERSIZE"), ci);
    EXPECT_STREQ(system->GetStringForSymbol(exact2), "chambersize");
    // One more letter makes a different name, so its case-insensitive symbol must differ.
    EXPECT_NE(system->GetSymbolForString("ChamberSizes"), ci);
    EXPECT_EQ(system->GetSymbolForString("never seen before", false), INVALID_KEY_SYMBOL);
    EXPECT_EQ(system->GetSymbolForString("cHaMbErSiZe", false), ci) << "an unseen spelling of a known name";
    HKeySymbol ci3 = INVALID_KEY_SYMBOL;
    // The exact lookup fails for this unseen spelling and must not add it, yet the out parameter
    // still receives the shared symbol.
    EXPECT_EQ(system->GetSymbolForStringCaseSensitive(ci3, "CHAMBERsize", false), INVALID_KEY_SYMBOL);
    EXPECT_EQ(ci3, ci);
    EXPECT_LT(exact2, 1 << 24);
}

// The counter counts blocks, not bytes, so 48 bytes raise it by one.
TEST_F(KeelTest, KeyValuesNodeMemoryIsCounted)
{
    IKeyValuesSystem* system = KeyValuesSystem();
    int64_t start = keeltest::GetKeyValuesNodeMemoryCount();
    void* node = system->AllocKeyValuesMemory(48);
    EXPECT_EQ(keeltest::GetKeyValuesNodeMemoryCount(), start + 1);
    system->FreeKeyValuesMemory(node);
    EXPECT_EQ(keeltest::GetKeyValuesNodeMemoryCount(), start);
}

// An unknown expression is false, so the first and last checks see the same answer as for one set
// to false. The lookup in lower case shows that case does not matter.
TEST_F(KeelTest, ExpressionSymbolsAreSettable)
{
    IKeyValuesSystem* system = KeyValuesSystem();
    EXPECT_FALSE(system->GetKeyValuesExpressionSymbol("$CUSTOM"));
    keeltest::SetExpressionSymbol("$CUSTOM", true);
    EXPECT_TRUE(system->GetKeyValuesExpressionSymbol("$custom"));
    // Also clears up for other tests, since the fixture leaves expressions alone.
    keeltest::ResetExpressionSymbols();
    EXPECT_FALSE(system->GetKeyValuesExpressionSymbol("$CUSTOM"));
}

TEST_F(KeelTest, UnicodeToUTF8NeverSplitsACharacter)
{
    char out[8];
    EXPECT_EQ(V_UnicodeToUTF8(L"a\u00e9\u20ac", out, sizeof(out)), 7);
    EXPECT_STREQ(out, "a\xc3\xa9\xe2\x82\xac");
    // The second character would need three more bytes, so with room for 3 in all it is left out
    // whole, and the result is the a with its terminator.
    EXPECT_EQ(V_UnicodeToUTF8(L"a\u20ac", out, 3), 2);
    EXPECT_STREQ(out, "a");
    // With no room even for a terminator the result is 0.
    EXPECT_EQ(V_UnicodeToUTF8(L"x", out, 0), 0);
}

// Each lock protects its own plain int. If a lock let two threads in together, increments could be
// lost and a total could fall short of 4 * 1000.
TEST_F(KeelTest, LocksExcludeEachOther)
{
    CThreadFastMutex mutex;
    CThreadRWLock rwLock;
    CThreadSpinRWLock spinLock;
    int mutexCounter = 0, rwCounter = 0, spinCounter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
            {
                {
                    // The inner braces end the guard's life here, so the mutex is released before
                    // the next lock is taken.
                    CAutoLockT<CThreadFastMutex> lock(mutex);
                    ++mutexCounter;
                }
                rwLock.LockForWrite();
                ++rwCounter;
                rwLock.UnlockWrite();
                spinLock.SpinLockForWrite();
                ++spinCounter;
                spinLock.UnlockWrite();
                // Taking the read side too would hang the test if the write side had not been
                // released properly.
                spinLock.SpinLockForRead();
                spinLock.UnlockRead();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mutexCounter, 4000);
    EXPECT_EQ(rwCounter, 4000);
    EXPECT_EQ(spinCounter, 4000);

    CThreadEvent event;
    // Nobody has set the event yet, so the wait has to run out and report false.
    EXPECT_FALSE(event.Wait(1));
    std::thread setter([&] { event.Set(); });
    // Succeeds whether the other thread sets the event before or after this wait begins, because
    // the event stays set until someone takes it.
    EXPECT_TRUE(event.Wait());
    setter.join();
    EXPECT_FALSE(event.Check()) << "an auto-reset event clears when taken";
}

// WaitForRead also takes the read lock, so each call is paired with UnlockRead.
TEST_F(KeelTest, WaitForReadWaitsOutTheWriterOnly)
{
    CThreadRWLock lock;
    lock.LockForWrite();
    bool read = false;
    std::thread reader([&] {
        lock.WaitForRead();
        // Atomic because the main thread reads the flag while this thread may be writing it.
        __atomic_store_n(&read, true, __ATOMIC_RELEASE);
        lock.UnlockRead();
    });
    // Gives the reader time to reach the lock. If it starts late the flag is still false, so a
    // slow machine cannot make the next check fail.
    ThreadSleep(20);
    EXPECT_FALSE(__atomic_load_n(&read, __ATOMIC_ACQUIRE)) << "held off while the writer holds the lock";
    lock.UnlockWrite();
    reader.join();
    EXPECT_TRUE(read);

    // Readers share the lock.
    lock.WaitForRead();
    // The main thread holds the read lock during this; if readers shut each other out, the join
    // below would never return.
    std::thread second([&] {
        lock.WaitForRead();
        lock.UnlockRead();
    });
    second.join();
    lock.UnlockRead();
}

}  // namespace
