/*
 * Checks that equal texts share one symbol, that a symbol leads back to its stored text, and how
 * those texts are packed into pools. The first group gives each test dictionaries of its own and
 * passes them to the static AddString and Find. The second group goes through the CUtlSymbol
 * constructor and Text, which use the one shared dictionary, first from one thread and then from
 * several at once. A symbol is only an index, so it has meaning only with the dictionary that gave
 * it out, and only until that dictionary is cleared.
 */
#include "foundation/utlsymbol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using SymbolDictionaryTest = RuntimeTest;

TEST_F(SymbolDictionaryTest, AddingTheSameTextTwiceGivesOneSymbolAndOneEntry)
{
    // The last argument chooses case-insensitive comparison; false keeps spellings that differ in
    // case apart.
    CUtlSymbolDictionary dictionary(0, 16, false);
    CUtlSymbol first = CUtlSymbol::AddString(dictionary, "activity_idle");
    ASSERT_TRUE(first.IsValid());
    const int used = dictionary.PoolUsed(0);
    EXPECT_EQ(CUtlSymbol::AddString(dictionary, "activity_idle"), first);
    EXPECT_EQ(dictionary.PoolUsed(0), used) << "the text is stored once";
    EXPECT_EQ(dictionary.Count(), 1);
    EXPECT_EQ(CUtlSymbol::Find(dictionary, "activity_idle"), first);
    EXPECT_STREQ(dictionary.Text(first), "activity_idle");
}

TEST_F(SymbolDictionaryTest, NullTextsAndUnknownSymbols)
{
    CUtlSymbolDictionary dictionary(0, 16, false);
    EXPECT_FALSE(CUtlSymbol::AddString(dictionary, nullptr).IsValid());
    EXPECT_FALSE(CUtlSymbol::Find(dictionary, nullptr).IsValid());
    EXPECT_FALSE(CUtlSymbol::Find(dictionary, "absent").IsValid());
    EXPECT_STREQ(dictionary.Text(CUtlSymbol()), "");
    EXPECT_STREQ(dictionary.Text(CUtlSymbol(3)), "") << "a symbol the dictionary never handed out";
    EXPECT_EQ(dictionary.Count(), 0);
    // Neither a failed lookup nor a null text may create a pool.
    EXPECT_EQ(dictionary.PoolCount(), 0) << "nothing was stored";
}

TEST_F(SymbolDictionaryTest, CaseFoldingFollowsTheDictionary)
{
    CUtlSymbolDictionary insensitive(0, 16, true);
    CUtlSymbol foo = CUtlSymbol::AddString(insensitive, "Foo");
    // A different spelling finds the existing entry and adds nothing, so the text read back can
    // differ in case from the text passed in.
    EXPECT_EQ(CUtlSymbol::AddString(insensitive, "FOO"), foo);
    EXPECT_EQ(CUtlSymbol::Find(insensitive, "foo"), foo);
    EXPECT_STREQ(insensitive.Text(foo), "Foo") << "the first spelling is kept";

    CUtlSymbolDictionary sensitive(0, 16, false);
    CUtlSymbol lower = CUtlSymbol::AddString(sensitive, "Foo");
    EXPECT_NE(CUtlSymbol::AddString(sensitive, "FOO"), lower);
    EXPECT_FALSE(CUtlSymbol::Find(sensitive, "foo").IsValid());
}

TEST_F(SymbolDictionaryTest, EntriesTakeHashTextAndNulRoundedUpToEven)
{
    struct Case
    {
        const char* text;
        int bytes;
    };
    // Two bytes of hash, the text and its NUL, rounded up to even: the empty text takes 2 + 0 + 1
    // = 3, so 4, and ten letters take 2 + 10 + 1 = 13, so 14.
    const Case cases[] = {{"", 4}, {"a", 4}, {"ab", 6}, {"abc", 6}, {"abcd", 8}, {"abcdefghij", 14}};
    for (const Case& c : cases)
    {
        // A new dictionary for each case, so PoolUsed(0) measures this one entry.
        CUtlSymbolDictionary dictionary(0, 16, false);
        CUtlSymbol::AddString(dictionary, c.text);
        ASSERT_EQ(dictionary.PoolCount(), 1);
        // The room is the pool's fixed capacity, not what remains: it is the same whatever the
        // entry used.
        EXPECT_EQ(dictionary.PoolRoom(0), 2036) << "a 2048-byte block";
        EXPECT_EQ(dictionary.PoolUsed(0), c.bytes) << '"' << c.text << '"';
    }
}

TEST_F(SymbolDictionaryTest, ALongTextGetsABlockOfItsOwn)
{
    CUtlSymbolDictionary dictionary(0, 16, false);
    CUtlSymbol::AddString(dictionary, "short");
    const std::string longText(3000, 'x');
    CUtlSymbol longSymbol = CUtlSymbol::AddString(dictionary, longText.c_str());
    ASSERT_EQ(dictionary.PoolCount(), 2);
    EXPECT_EQ(dictionary.PoolRoom(1), 3000);
    // 2 + 3000 + 1 = 3003, rounded up to 3004. That exceeds the 2036 of a normal pool, so the text
    // cannot share one.
    EXPECT_EQ(dictionary.PoolUsed(1), 3004) << "the entry fills the data area";
    EXPECT_EQ(dictionary.Text(longSymbol), longText);

    CUtlSymbol::AddString(dictionary, "another");
    EXPECT_EQ(dictionary.PoolCount(), 2);
    EXPECT_EQ(dictionary.PoolUsed(1), 3004) << "the full block takes no further entries";
    // Pool 0 holds "short" (8 bytes) and "another" (10 bytes). The 2018 bytes left of 2036 are
    // enough for 2000 but not for 2036, and -1 means that no pool fits.
    EXPECT_EQ(dictionary.FindPoolWithSpace(2000), 0);
    EXPECT_EQ(dictionary.FindPoolWithSpace(2036), -1);
}

TEST_F(SymbolDictionaryTest, PoolsFillUpAndTextsNeverMove)
{
    CUtlSymbolDictionary dictionary(0, 16, false);
    std::vector<CUtlSymbol> symbols;
    std::vector<const char*> stored;
    for (int i = 0; i < 3000; ++i)
    {
        const std::string name = "sequence_name_" + std::to_string(i);
        symbols.push_back(CUtlSymbol::AddString(dictionary, name.c_str()));
        stored.push_back(dictionary.Text(symbols.back()));
    }
    // A name with a four-digit number takes 2 + 18 + 1 = 21, rounded to 22 bytes, so a pool holds
    // about 90 of them and 3000 names need around thirty pools.
    EXPECT_GT(dictionary.PoolCount(), 10);
    EXPECT_EQ(std::set<CUtlSymbol>(symbols.begin(), symbols.end()).size(), symbols.size());
    for (int i = 0; i < 3000; ++i)
    {
        const std::string name = "sequence_name_" + std::to_string(i);
        EXPECT_EQ(CUtlSymbol::Find(dictionary, name.c_str()), symbols[i]);
        // Compares addresses, not characters: adding further pools must not move earlier ones, so
        // a pointer from Text stays good while the dictionary grows.
        EXPECT_EQ(dictionary.Text(symbols[i]), stored[i]) << "stored texts stay where they are";
        EXPECT_EQ(name, stored[i]);
    }
}

TEST_F(SymbolDictionaryTest, ClearAllForgetsEverySymbol)
{
    CUtlSymbolDictionary dictionary(0, 16, false);
    for (const char* text : {"one", "two", "three"})
        CUtlSymbol::AddString(dictionary, text);
    dictionary.ClearAll();
    EXPECT_EQ(dictionary.Count(), 0);
    EXPECT_EQ(dictionary.PoolCount(), 0);
    EXPECT_FALSE(CUtlSymbol::Find(dictionary, "two").IsValid());
    // "two" had index 1 before the clear. An old symbol now reads as empty instead of reaching
    // into released memory.
    EXPECT_STREQ(dictionary.Text(CUtlSymbol(1)), "");
    CUtlSymbol again = CUtlSymbol::AddString(dictionary, "two");
    // The same text had index 1 before. Symbols kept across ClearAll must be dropped, since their
    // numbers can come to stand for other texts.
    EXPECT_EQ(UtlSymId_t(again), 0) << "the node memory was released, so numbering starts again";
    EXPECT_STREQ(dictionary.Text(again), "two");
}

// ---- The process-wide dictionary ------------------------------------------------------
// It lives for the whole process, so these tests do not check allocations.

TEST(SharedSymbolTest, ConstructorAddsAndTextReadsBack)
{
    CUtlSymbol symbol("shared_symbol_test_name");
    CUtlSymbol again("shared_symbol_test_name");
    EXPECT_EQ(symbol, again);
    EXPECT_STREQ(symbol.Text(), "shared_symbol_test_name");
    EXPECT_TRUE(symbol.EqualsText("shared_symbol_test_name"));
    EXPECT_FALSE(symbol.EqualsText("Shared_symbol_test_name")) << "comparison is case-sensitive";
    EXPECT_FALSE(symbol.EqualsText(nullptr));
    // An invalid symbol reads as "" but equals no text, not even the empty one.
    EXPECT_FALSE(CUtlSymbol().EqualsText(""));
    EXPECT_STREQ(CUtlSymbol().Text(), "");
    EXPECT_EQ(CUtlSymbol::Find(*CUtlSymbol::SharedDictionary(), "shared_symbol_test_name"), symbol);

    // TextUnlocked is used only between these two calls, and each begin needs its matching end.
    CUtlSymbol::BeginSharedRead();
    EXPECT_STREQ(symbol.TextUnlocked(), "shared_symbol_test_name");
    CUtlSymbol::EndSharedRead();
}

TEST(SharedSymbolTest, ThreadsAddingAndReadingAgreeOnEverySymbol)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 400;
    auto nameOf = [](int i) { return "threaded_name_" + std::to_string(i); };

    // Sized before the threads start and not resized afterwards, so each thread can fill its own
    // map without a lock.
    std::vector<std::map<int, CUtlSymbol>> seen(kThreads);
    std::atomic<int> mismatches{0};
    std::atomic<bool> writersDone{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        threads.emplace_back([&, t] {
            // Every thread adds every name, each in its own order, and reads
            // the texts back while the others are still adding.
            for (int k = 0; k < kNames; ++k)
            {
                // Even threads count up and odd ones down, each from another offset: thread 0
                // starts at name 0, thread 1 at (399 + 101) % 400 = 100 going down. Each still
                // visits all 400 names once, and different threads often race to add the same one.
                const int step = t % 2 ? kNames - 1 - k : k;
                const int i = (step + t * 101) % kNames;
                CUtlSymbol symbol(nameOf(i).c_str());
                seen[t][i] = symbol;
                if (nameOf(i) != symbol.Text())
                    ++mismatches;
            }
        });
    }
    // Plain readers of a name added up front, throughout the writing.
    CUtlSymbol known("threaded_known_name");
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
    {
        readers.emplace_back([&] {
            while (!writersDone)
            {
                CUtlSymbol::BeginSharedRead();
                // The copy into a std::string is made before the shared read ends, so the
                // characters are read while it is still held.
                if (std::string(known.TextUnlocked()) != "threaded_known_name")
                    ++mismatches;
                CUtlSymbol::EndSharedRead();
                // Called outside the shared read, so the self-contained comparison is exercised
                // against the writers too.
                if (!known.EqualsText("threaded_known_name"))
                    ++mismatches;
            }
        });
    }
    // The order matters: readers loop until the flag is set, so joining them before that would
    // never return, and setting it before the writers finish would end the overlap early.
    for (std::thread& thread : threads)
        thread.join();
    writersDone = true;
    for (std::thread& thread : readers)
        thread.join();

    EXPECT_EQ(mismatches, 0);
    std::set<CUtlSymbol> distinct;
    for (int i = 0; i < kNames; ++i)
    {
        // Whichever thread added a name first, the others must have received the same symbol.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]) << nameOf(i) << " got two symbols";
        distinct.insert(seen[0][i]);
        // Adding the name once more from the main thread must find the existing entry.
        EXPECT_EQ(CUtlSymbol(nameOf(i).c_str()), seen[0][i]);
    }
    EXPECT_EQ(distinct.size(), size_t(kNames));
}

}  // namespace
