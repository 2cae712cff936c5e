/*
 * Exercises three string stores: a sorted set that returns pointers to its own copies, a pool that
 * counts references behind 16-bit handles, and a path table whose 32-bit handle joins a directory
 * part and a name part. In the pool, entry 0 is reserved, so handle 0 means none and entry counts
 * are one higher than the number of slots used for texts. The pool's binary image is checked by
 * round trips, by its exact bytes, and by images that ImageBuilder lays out field by field and
 * tests then damage. A refused image must leave the reading pool as it was, including its free
 * list.
 */
#include "foundation/stringpool.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/hash.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

namespace {

// ---- CUtlSortedStringSet ---------------------------------------------------------------

using SortedStringSetTest = RuntimeTest;

// Null arguments, repeated strings and failed lookups must not add to the set, so the count is
// still 1 at the end.
TEST_F(SortedStringSetTest, InternKeepsOneCopyOfEachString)
{
    CUtlSortedStringSet set(true);
    char scratch[16] = "models/cube";
    const char* stored = set.Intern(scratch);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, scratch) << "the set keeps its own copy";
    scratch[0] = 'X';
    EXPECT_STREQ(stored, "models/cube");
    EXPECT_EQ(set.Intern("models/cube"), stored);
    EXPECT_EQ(set.Lookup("models/cube"), stored);
    EXPECT_EQ(set.Lookup("models/Cube"), nullptr) << "case-sensitive set";
    EXPECT_EQ(set.Lookup(nullptr), nullptr);
    EXPECT_EQ(set.Intern(nullptr), nullptr);
    EXPECT_EQ(set.Count(), 1);
}

// The first spelling is the one kept: later variants get the same pointer and still read "Foo".
TEST_F(SortedStringSetTest, CaselessSetFoldsLetterCase)
{
    CUtlSortedStringSet set(false);
    const char* foo = set.Intern("Foo");
    EXPECT_EQ(set.Intern("FOO"), foo);
    EXPECT_EQ(set.Lookup("foo"), foo);
    EXPECT_STREQ(foo, "Foo");
    EXPECT_EQ(set.Count(), 1);
}

TEST_F(SortedStringSetTest, ManyStringsAndRelease)
{
    CUtlSortedStringSet set(true);
    std::vector<const char*> stored;
    // 7919 and 600 share no factor, so the products modulo 600 reach each number from 0 to 599
    // once, in a scattered order: 0, 119, 238 and so on. Each temporary string dies after its
    // call, so the pointers collected must refer to the set's copies.
    for (int i = 0; i < 600; ++i)
        stored.push_back(set.Intern(("name" + std::to_string(i * 7919 % 600)).c_str()));
    EXPECT_EQ(set.Count(), 600);
    // Pointers handed out early must still be valid after the set has grown to 600 strings.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(set.Lookup(stored[i]), stored[i]);
    // The pointers in stored must not be used after this call. The set itself remains usable, as
    // the next Intern shows.
    set.ReleaseStrings();
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.Lookup("name5"), nullptr);
    EXPECT_STREQ(set.Intern("again"), "again");
    // The fixture checks that every copy was freed.
}

// ---- CCountedStringPool ------------------------------------------------------------------

using CountedStringPoolTest = RuntimeTest;

TEST_F(CountedStringPoolTest, ReferencesAreCountedAndTheLastReleaseFreesTheEntry)
{
    CCountedStringPool pool(true);
    const unsigned short handle = pool.AddReference("texture");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(pool.AddReference("texture"), handle);
    EXPECT_EQ(pool.AddReference("texture"), handle);
    EXPECT_EQ(pool.ReferenceCount(handle), 3);
    // One text gives a count of 2 because entry 0 is included.
    EXPECT_EQ(pool.EntryCount(), 2);
    EXPECT_STREQ(pool.LookupText("texture"), "texture");

    // Three references need three releases. After two the handle can still be found, and the third
    // frees the entry.
    pool.ReleaseReference("texture");
    pool.ReleaseReference("texture");
    EXPECT_EQ(pool.LookupHandle("texture"), handle);
    pool.ReleaseReference("texture");
    EXPECT_EQ(pool.LookupHandle("texture"), 0);
    EXPECT_EQ(pool.TextOf(handle), nullptr) << "a free entry has no text";

    // A handle kept past its last release is not detected as stale: it now names "model".
    EXPECT_EQ(pool.AddReference("model"), handle) << "the next new text reuses the freed entry";
    EXPECT_EQ(pool.EntryCount(), 2);
}

// The count stops at 255. From then on the true number of holders is unknown, so releases no
// longer lower it, since freeing could take the text from someone still using it. After 300
// additions and 400 releases the entry is still there.
TEST_F(CountedStringPoolTest, TwoHundredFiftyFiveReferencesArePermanent)
{
    CCountedStringPool pool(true);
    unsigned short handle = 0;
    for (int i = 0; i < 300; ++i)
        handle = pool.AddReference("forever");
    EXPECT_EQ(pool.ReferenceCount(handle), 255);
    for (int i = 0; i < 400; ++i)
        pool.ReleaseReference("forever");
    EXPECT_EQ(pool.LookupHandle("forever"), handle);
    EXPECT_EQ(pool.ReferenceCount(handle), 255);
}

TEST_F(CountedStringPoolTest, NullAndUnknownTexts)
{
    CCountedStringPool pool(true);
    EXPECT_EQ(pool.AddReference(nullptr), 0);
    EXPECT_EQ(pool.AddReferenceText(nullptr), nullptr);
    EXPECT_EQ(pool.LookupHandle(nullptr), 0);
    EXPECT_EQ(pool.LookupText("absent"), nullptr);
    EXPECT_EQ(pool.TextOf(0), nullptr);
    EXPECT_EQ(pool.TextOf(999), nullptr);
    pool.ReleaseReference(nullptr);
    pool.ReleaseReference("absent");
    // Only entry 0 exists, so none of the refused calls above, nor the release of an unknown text,
    // made an entry.
    EXPECT_EQ(pool.EntryCount(), 1);
    EXPECT_STREQ(pool.AddReferenceText("present"), "present");
}

TEST_F(CountedStringPoolTest, CaselessPoolSharesCaseVariants)
{
    CCountedStringPool caseless(false);
    const unsigned short foo = caseless.AddReference("Foo");
    EXPECT_EQ(caseless.AddReference("FOO"), foo);
    EXPECT_EQ(caseless.ReferenceCount(foo), 2);
    EXPECT_STREQ(caseless.TextOf(foo), "Foo");

    CCountedStringPool sensitive(true);
    // The compiler may evaluate the two calls in either order, which does not matter because only
    // the difference between the handles is checked.
    EXPECT_NE(sensitive.AddReference("Foo"), sensitive.AddReference("FOO"));
}

TEST_F(CountedStringPoolTest, ClearForgetsEverything)
{
    CCountedStringPool pool(true);
    for (const char* text : {"a", "b", "c"})
        pool.AddReference(text);
    // Puts entry 2 on the free list before the clear. If the list outlived it, the next addition
    // would get handle 2 instead of 1.
    pool.ReleaseReference("b");
    pool.Clear();
    EXPECT_EQ(pool.EntryCount(), 1);
    EXPECT_EQ(pool.LookupHandle("a"), 0);
    EXPECT_EQ(pool.AddReference("z"), 1) << "no free entry survives a clear";
}

TEST_F(CountedStringPoolTest, PrintAllListsEveryEntry)
{
    CCountedStringPool pool(true);
    pool.AddReference("abc");
    pool.AddReference("abc");
    pool.PrintAll();
    // Entry 0 is printed as well and is part of the total, so a single text referenced twice is
    // reported as two strings.
    EXPECT_EQ(LogCountContaining("String 0: ref:0 EMPTY - ok for slot zero only!\n"), 1u);
    EXPECT_EQ(LogCountContaining("String 1: ref:2 abc\n"), 1u);
    EXPECT_EQ(LogCountContaining("\n2 total counted strings."), 1u);
}

TEST_F(CountedStringPoolTest, AHandleIsRefusedWhenAllAreTaken)
{
    CCountedStringPool pool(true);
    // With 0 reserved, 16 bits leave the handles 1 to 65535. They are given out in order, so text
    // "17" has handle 17, which the end of the test relies on. ASSERT ends the loop at the first
    // mismatch instead of reporting thousands.
    for (int i = 1; i <= 65535; ++i)
        ASSERT_EQ(pool.AddReference(std::to_string(i).c_str()), i);
    EXPECT_EQ(pool.AddReference("one too many"), 0);
    EXPECT_EQ(LogCountContaining("no handle left"), 1u);
    pool.ReleaseReference("17");
    EXPECT_EQ(pool.AddReference("one too many"), 17) << "a freed handle can be had again";
}

// ---- The "CSP1" image ----------------------------------------------------------------------

// A pool with live strings, a permanent one and two freed entries.
void FillSamplePool(CCountedStringPool& pool)
{
    // Handles follow this order, so "gone" is entry 3 and "also gone" is entry 5.
    for (const char* text : {"materials/", "cube.kms", "gone", "maps/", "also gone", ""})
        pool.AddReference(text);
    pool.AddReference("maps/");
    // 260 additions go past the limit of 255, so the image also carries a permanent entry.
    for (int i = 0; i < 260; ++i)
        pool.AddReference("permanent");
    // Two releases make a free list with a link in it, so a round trip has to keep the order of
    // the freed entries and not just the head.
    pool.ReleaseReference("gone");
    pool.ReleaseReference("also gone");
}

// Copies the written bytes out, because the buffer and its memory end with this function.
std::vector<unsigned char> ImageOf(const CCountedStringPool& pool)
{
    CUtlBuffer buffer;
    EXPECT_TRUE(pool.WriteImage(buffer));
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer.Base());
    return std::vector<unsigned char>(bytes, bytes + buffer.TellPut());
}

// The vector is taken by value, so its bytes outlive the buffer that reads them.
bool ReadImageBytes(CCountedStringPool& pool, std::vector<unsigned char> bytes)
{
    CUtlBuffer buffer(bytes.data(), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER);
    return pool.ReadImage(buffer);
}

// Compares entry by entry under the same handle. Where the expected pool has no text, as for entry
// 0 and freed entries, the other must have none either, and counts are not compared. The lookup by
// text shows that the hash chains were restored too, not only the entries.
void ExpectSamePool(const CCountedStringPool& actual, const CCountedStringPool& expected)
{
    // ASSERT leaves only this helper; the calling test continues.
    ASSERT_EQ(actual.EntryCount(), expected.EntryCount());
    for (int i = 0; i < expected.EntryCount(); ++i)
    {
        const unsigned short handle = static_cast<unsigned short>(i);
        const char* text = expected.TextOf(handle);
        if (!text)
        {
            EXPECT_EQ(actual.TextOf(handle), nullptr) << i;
            continue;
        }
        EXPECT_STREQ(actual.TextOf(handle), text) << i;
        EXPECT_EQ(actual.ReferenceCount(handle), expected.ReferenceCount(handle)) << i;
        EXPECT_EQ(actual.LookupHandle(text), handle) << i;
    }
}

using StringPoolImageTest = RuntimeTest;

TEST_F(StringPoolImageTest, RoundTripRestoresHandlesCountsAndFreeEntries)
{
    CCountedStringPool original(true);
    FillSamplePool(original);
    const std::vector<unsigned char> image = ImageOf(original);

    CCountedStringPool copy(true);
    // Reading must replace what the pool held, not merge with it.
    copy.AddReference("overwritten");
    ASSERT_TRUE(ReadImageBytes(copy, image));
    ExpectSamePool(copy, original);
    EXPECT_EQ(copy.LookupHandle("overwritten"), 0);

    // Both reuse the same freed entries in the same order.
    EXPECT_EQ(copy.AddReference("new one"), original.AddReference("new one"));
    EXPECT_EQ(copy.AddReference("new two"), original.AddReference("new two"));
    // A release has to find and unlink the entry in a chain that came from the image.
    copy.ReleaseReference("cube.kms");
    EXPECT_EQ(copy.LookupHandle("cube.kms"), 0);
}

TEST_F(StringPoolImageTest, LayoutOfTheImage)
{
    CCountedStringPool pool(true);
    pool.AddReference("ab");
    const std::vector<unsigned char> image = ImageOf(pool);
    // In order: magic, free-list head, bucket count, 1024 bucket heads of two bytes, entry count,
    // then one entry made of a two-byte link, a one-byte count and "ab" with its terminator. That
    // makes 2068 bytes.
    ASSERT_EQ(image.size(), size_t(4 + 2 + 4 + 1024 * 2 + 4 + (2 + 1 + 3)));
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "CSP1");
    EXPECT_EQ(image[4] | image[5] << 8, 0) << "no free entry";
    // Numbers are stored with the low byte first.
    EXPECT_EQ(image[6] | image[7] << 8 | image[8] << 16 | image[9] << 24, 1024);
    const size_t bucket = PermutationHashText("ab") % 1024;
    // The bucket heads start at offset 10 and take two bytes each. The only text has handle 1, so
    // the low byte of its bucket's head is 1.
    EXPECT_EQ(image[10 + 2 * bucket], 1);
    const size_t entries = 10 + 2048;
    EXPECT_EQ(image[entries], 2) << "entry count including entry 0";
    // Link 0 ends the chain, then come one reference and the text. Entry 0 is included in the
    // entry count but has no bytes of its own.
    const unsigned char entry[] = {0, 0, 1, 'a', 'b', 0};
    EXPECT_EQ(std::vector<unsigned char>(image.begin() + entries + 4, image.end()),
              std::vector<unsigned char>(entry, entry + sizeof(entry)));
}

TEST_F(StringPoolImageTest, EmptyPoolWritesNothing)
{
    CCountedStringPool pool(true);
    CUtlBuffer buffer;
    EXPECT_TRUE(pool.WriteImage(buffer));
    EXPECT_EQ(buffer.TellPut(), 0);
    CCountedStringPool reader(true);
    reader.AddReference("kept");
    // The refused read must leave "kept" under its handle.
    EXPECT_FALSE(reader.ReadImage(buffer)) << "an empty image has no magic";
    EXPECT_EQ(reader.LookupHandle("kept"), 1);
}

TEST_F(StringPoolImageTest, TextsOf1024CharactersOrMoreAreNotWritten)
{
    CCountedStringPool pool(true);
    // 1023 characters and the terminator make 1024 bytes, the longest text an image takes.
    pool.AddReference(std::string(1023, 'x').c_str());
    CUtlBuffer fits;
    EXPECT_TRUE(pool.WriteImage(fits));
    CCountedStringPool copy(true);
    EXPECT_TRUE(copy.ReadImage(fits));
    ExpectSamePool(copy, pool);

    // One text that is too long refuses the whole image, although the other text in the pool would
    // fit.
    pool.AddReference(std::string(1024, 'y').c_str());
    CUtlBuffer refused;
    EXPECT_FALSE(pool.WriteImage(refused));
    EXPECT_EQ(refused.TellPut(), 0) << "nothing of the image is left behind";
}

// The image is binary, so a buffer in text mode is refused for writing and for reading, and the
// pool keeps its entry.
TEST_F(StringPoolImageTest, TextBuffersAreRefused)
{
    CCountedStringPool pool(true);
    pool.AddReference("text");
    CUtlBuffer text(0, 0, CUtlBuffer::TEXT_BUFFER);
    EXPECT_FALSE(pool.WriteImage(text));
    EXPECT_FALSE(pool.ReadImage(text));
    EXPECT_EQ(pool.LookupHandle("text"), 1);
}

// Writes an image field by field, so that tests can damage any of them.
struct ImageBuilder
{
    struct Entry
    {
        // Handle of the next entry in the same bucket or, for a free entry, of the next one on the
        // free list. 0 ends either list.
        uint16_t next;
        // 0 marks a free entry, which must be on the free list and on no bucket chain.
        uint8_t count;
        std::string text;
        // When false, the text is written without its zero byte.
        bool terminated = true;
    };
    // Written low byte first, this gives the characters "CSP1".
    int32_t magic = 0x31505343;
    uint16_t freeHead = 0;
    int32_t bucketCount = 1024;
    // Kept apart from bucketCount. A valid image needs both to agree, so a test that wants another
    // number of buckets must change both, while changing bucketCount alone damages the image.
    std::vector<uint16_t> buckets = std::vector<uint16_t>(1024, 0);
    int32_t entryCount = -1;  // -1: entries.size() + 1
    std::vector<Entry> entries;

    // Entry handle into the bucket its text hashes to (case-sensitive pool).
    void Chain(uint16_t handle)
    {
        // Handles start at 1 because entry 0 is not in the vector, hence the minus one. The entry
        // goes to the front of its chain and links to the old head. Call it once for each live
        // entry, after the texts and the number of buckets are final; a second call could link the
        // entry to itself.
        uint16_t& head = buckets[PermutationHashText(entries[handle - 1].text.c_str()) % buckets.size()];
        entries[handle - 1].next = head;
        head = handle;
    }

    // Writes the fields as they stand and checks nothing, so that damaged values reach the reader.
    std::vector<unsigned char> Bytes() const
    {
        CUtlBuffer buffer;
        buffer.PutInt(magic);
        buffer.PutUnsignedShort(freeHead);
        buffer.PutInt(bucketCount);
        for (uint16_t head : buckets)
            buffer.PutUnsignedShort(head);
        // The default adds one for entry 0, which is counted but not written.
        buffer.PutInt(entryCount >= 0 ? entryCount : int32_t(entries.size() + 1));
        for (const Entry& entry : entries)
        {
            buffer.PutUnsignedShort(entry.next);
            buffer.PutUnsignedChar(entry.count);
            // The extra byte is the zero that c_str() guarantees after the text.
            buffer.WriteBytes(entry.text.c_str(), int(entry.text.size() + (entry.terminated ? 1 : 0)));
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer.Base());
        return std::vector<unsigned char>(bytes, bytes + buffer.TellPut());
    }
};

// Entries 1 and 2 live ("alpha" twice referenced, "beta"), entry 3 free.
ImageBuilder SampleImage()
{
    ImageBuilder image;
    image.entries = {{0, 2, "alpha"}, {0, 1, "beta"}, {0, 0, ""}};
    // Only the live entries are chained. Entry 3 is reached through freeHead instead, so each
    // entry is on exactly one list.
    image.Chain(1);
    image.Chain(2);
    image.freeHead = 3;
    return image;
}

// The undamaged sample must be accepted; otherwise the refusals in the damage test would prove
// nothing about the damage.
TEST_F(StringPoolImageTest, BuiltSampleImageIsAccepted)
{
    CCountedStringPool pool(true);
    ASSERT_TRUE(ReadImageBytes(pool, SampleImage().Bytes()));
    EXPECT_EQ(pool.LookupHandle("alpha"), 1);
    EXPECT_EQ(pool.ReferenceCount(1), 2);
    EXPECT_EQ(pool.LookupHandle("beta"), 2);
    EXPECT_EQ(pool.TextOf(3), nullptr);
    EXPECT_EQ(pool.AddReference("gamma"), 3);
}

TEST_F(StringPoolImageTest, ImagesWithOtherBucketCountsKeepOneBucketRule)
{
    // Adding, looking up and releasing must agree on a text's bucket however many buckets the
    // image brought. With one bucket, all texts share a single chain.
    for (int32_t bucketCount : {1, 7, 4096})
    {
        SCOPED_TRACE(bucketCount);
        ImageBuilder image;
        image.bucketCount = bucketCount;
        image.buckets.assign(size_t(bucketCount), 0);
        image.entries = {{0, 1, "Foo"}};
        image.Chain(1);
        CCountedStringPool pool(true);
        ASSERT_TRUE(ReadImageBytes(pool, image.Bytes()));
        EXPECT_EQ(pool.LookupHandle("Foo"), 1);
        // In one bucket with "Foo", "FOO" is still another string.
        EXPECT_EQ(pool.AddReference("FOO"), 2);
        std::vector<std::string> texts;
        // With one or seven buckets, fifty texts are bound to share chains, so the releases also
        // unlink entries that have neighbours.
        for (int i = 0; i < 50; ++i)
            texts.push_back("text" + std::to_string(i));
        for (const std::string& text : texts)
            pool.AddReference(text.c_str());
        // Releasing finds each text in the bucket that adding put it in.
        for (const std::string& text : texts)
            pool.ReleaseReference(text.c_str());
        pool.ReleaseReference("Foo");
        for (const std::string& text : texts)
            EXPECT_EQ(pool.LookupHandle(text.c_str()), 0) << text;
        EXPECT_EQ(pool.LookupHandle("Foo"), 0);
        // "FOO" was never released, so it must have survived the removal of the other entries
        // around it.
        EXPECT_EQ(pool.LookupHandle("FOO"), 2);
    }
}

// An empty pool writes no image, so an image of empty buckets and entry 0
// alone, once read, wrote back as nothing that a read accepts. It is refused
// with a message; an image whose entries are all free still reads, and
// writes back what it read.
TEST_F(StringPoolImageTest, AnImageOfNoEntriesIsRefusedAsNoWriteMakesOne)
{
    for (const int32_t bucketCount : {1024, 1})
    {
        SCOPED_TRACE(bucketCount);
        ImageBuilder image;
        image.bucketCount = bucketCount;
        image.buckets.assign(size_t(bucketCount), 0);
        CCountedStringPool pool(true);
        pool.AddReference("kept");
        // Each round expects exactly one message, so the one from the round before has to go.
        keeltest::ClearLog();
        EXPECT_FALSE(ReadImageBytes(pool, image.Bytes()));
        EXPECT_EQ(keeltest::LogCountContaining("the string pool image holds no entries"), 1u);
        EXPECT_EQ(pool.LookupHandle("kept"), 1);
    }

    ImageBuilder allFree;
    // Entry 1 links to entry 2, which ends the free list. The pool has entries although it has no
    // texts, so unlike an empty pool it writes an image, and the bytes must match, free order
    // included.
    allFree.entries = {{2, 0, ""}, {0, 0, ""}};
    allFree.freeHead = 1;
    CCountedStringPool pool(true);
    ASSERT_TRUE(ReadImageBytes(pool, allFree.Bytes()));
    EXPECT_EQ(ImageOf(pool), allFree.Bytes());
}

TEST_F(StringPoolImageTest, DamagedImagesAreRefusedAndThePoolIsKept)
{
    // One named change to a fresh copy of the sample image; the name appears in the trace when a
    // case fails.
    struct Damage
    {
        const char* what;
        std::function<void(ImageBuilder&)> apply;
    };
    // The bucket whose head leads to "alpha", so the damage lands on a chain in use.
    const uint16_t alphaBucket = uint16_t(PermutationHashText("alpha") % 1024);
    // The sample has the handles 1 to 3, so 4 is the first value past the entries. A next of 1 in
    // entries[0], which is handle 1, makes the entry its own successor. A freeHead of 1 puts
    // "alpha" on the free list as well as in its bucket, and a freeHead of 0 leaves entry 3 on no
    // list. 0x10001 is one more than the 65536 values that 16 bits can hold.
    const Damage damages[] = {
        {"wrong magic", [](ImageBuilder& i) { i.magic = 0x32505343; }},
        {"no buckets", [](ImageBuilder& i) { i.bucketCount = 0; }},
        {"negative bucket count", [](ImageBuilder& i) { i.bucketCount = -5; }},
        {"more buckets than a 16-bit hash can reach", [](ImageBuilder& i) { i.bucketCount = 0x10001; }},
        {"more buckets than the image holds", [](ImageBuilder& i) { i.bucketCount = 1025; }},
        {"no entry 0", [](ImageBuilder& i) { i.entryCount = 0; }},
        {"more entries than handles", [](ImageBuilder& i) { i.entryCount = 0x10001; }},
        {"more entries than the image holds", [](ImageBuilder& i) { i.entryCount = 5; }},
        {"bucket head past the entries", [=](ImageBuilder& i) { i.buckets[alphaBucket] = 4; }},
        {"chain link past the entries", [](ImageBuilder& i) { i.entries[0].next = 9; }},
        {"free-list head past the entries", [](ImageBuilder& i) { i.freeHead = 4; }},
        {"chain that loops", [](ImageBuilder& i) { i.entries[0].next = 1; }},
        {"entry on two chains", [](ImageBuilder& i) { i.freeHead = 1; }},
        {"entry on no chain", [](ImageBuilder& i) { i.freeHead = 0; }},
        {"unreferenced entry on a chain", [](ImageBuilder& i) { i.entries[0].count = 0; }},
        {"referenced entry on the free list", [](ImageBuilder& i) { i.entries[2].count = 1; }},
        {"text of 1024 characters", [](ImageBuilder& i) { i.entries[1].text = std::string(1024, 'b'); }},
        {"text without its terminator", [](ImageBuilder& i) { i.entries[2].terminated = false; }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        ImageBuilder image = SampleImage();
        damage.apply(image);
        CCountedStringPool pool(true);
        // Leaves a live entry 1 and a freed entry 2, so the checks after the refusal cover both
        // kinds. With entry 0 that makes three entries.
        pool.AddReference("kept");
        pool.AddReference("released");
        pool.ReleaseReference("released");
        EXPECT_FALSE(ReadImageBytes(pool, image.Bytes()));
        EXPECT_EQ(pool.LookupHandle("kept"), 1);
        EXPECT_EQ(pool.EntryCount(), 3);
        EXPECT_EQ(pool.AddReference("after"), 2) << "the free list survives too";
    }
}

TEST_F(StringPoolImageTest, EveryCutShortImageIsRefused)
{
    CCountedStringPool original(true);
    FillSamplePool(original);
    const std::vector<unsigned char> image = ImageOf(original);
    CCountedStringPool pool(true);
    pool.AddReference("kept");
    // Tries each proper prefix, from no bytes to all but the last one. The same pool is used
    // throughout, so a change made by any refused read would still show in the checks after the
    // loop.
    for (size_t length = 0; length < image.size(); ++length)
    {
        ASSERT_FALSE(ReadImageBytes(pool, std::vector<unsigned char>(image.begin(), image.begin() + length)))
            << "cut at " << length;
    }
    EXPECT_EQ(pool.LookupHandle("kept"), 1);
    EXPECT_EQ(pool.EntryCount(), 2);
    // The whole image is accepted by the same pool, so the refusals came from the cuts.
    EXPECT_TRUE(ReadImageBytes(pool, image));
}

// ---- CUtlPathSymbolTable -----------------------------------------------------------------

using PathSymbolTableTest = RuntimeTest;

std::string PathTextOf(CUtlPathSymbolTable& table, PathHandle_t handle)
{
    // Room for 259 characters and the terminator, the longest path the table takes.
    char out[260];
    EXPECT_TRUE(table.PathText(&handle, out, sizeof(out)));
    return out;
}

TEST_F(PathSymbolTableTest, PathsAreCleanedAndSplit)
{
    CUtlPathSymbolTable table;
    const PathHandle_t handle = table.AddPath("a/b/../c.txt");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(PathTextOf(table, handle), "a/c.txt");
    EXPECT_EQ(table.LookupPath("a/c.txt"), handle);
    EXPECT_EQ(table.LookupPath("a\\.\\c.txt"), handle);
    EXPECT_EQ(table.LookupPath("A//C.TXT"), handle) << "letter case does not matter";

    const PathHandle_t sibling = table.AddPath("a/d.txt");
    // The low 16 bits of a handle stand for the directory and the high 16 bits for the file name.
    // The two files share "a/", so only the high halves differ.
    EXPECT_EQ(sibling & 0xFFFF, handle & 0xFFFF) << "the directory part is shared";
    EXPECT_NE(sibling >> 16, handle >> 16);

    const PathHandle_t bare = table.AddPath("readme.txt");
    ASSERT_NE(bare, 0u);
    EXPECT_EQ(PathTextOf(table, bare), "readme.txt") << "an empty directory part";
    EXPECT_EQ(table.AddPath("readme.txt"), bare);
}

TEST_F(PathSymbolTableTest, MissingPathsAndHandles)
{
    CUtlPathSymbolTable table;
    EXPECT_EQ(table.LookupPath(nullptr), 0u);
    EXPECT_EQ(table.AddPath(nullptr), 0u);
    EXPECT_EQ(table.LookupPath("never/added.txt"), 0u);
    table.AddPath("dir/file.txt");
    // The directory is known and the name is not. A lookup reports this as 0 and must not return a
    // handle with half of it filled in.
    EXPECT_EQ(table.LookupPath("dir/other.txt"), 0u) << "both parts must be known";

    char out[32] = "junk";
    EXPECT_FALSE(table.PathText(nullptr, out, sizeof(out)));
    EXPECT_STREQ(out, "");
    // Both halves are 9, which is past the entries that a single path creates.
    const PathHandle_t unknown = 0x00090009;
    EXPECT_FALSE(table.PathText(&unknown, out, sizeof(out)));
    EXPECT_STREQ(out, "");
}

TEST_F(PathSymbolTableTest, PathsThatDoNotFitAreRefused)
{
    CUtlPathSymbolTable table;
    // 4 characters and 255 more make 259, which with the terminator is the limit of 260 bytes.
    const std::string longest = "dir/" + std::string(255, 'f');
    EXPECT_NE(table.AddPath(longest.c_str()), 0u) << "259 characters fit";
    // Cut to 259 characters this would equal the path added above and return its handle, so it has
    // to be refused instead.
    const std::string tooLong = longest + "g";
    EXPECT_EQ(table.AddPath(tooLong.c_str()), 0u);
    EXPECT_EQ(table.LookupPath(tooLong.c_str()), 0u) << "never mistaken for the 259-character path";
    EXPECT_EQ(LogCountContaining("too long"), 1u);

    const PathHandle_t handle = table.AddPath("folder/name.txt");
    // Seven characters and the terminator fit, which is exactly "folder/". The cut text is left in
    // the buffer, so callers must go by the result.
    char small[8];
    EXPECT_FALSE(table.PathText(&handle, small, sizeof(small))) << "a cut path is not reported as the path";
    EXPECT_STREQ(small, "folder/");
}

TEST_F(PathSymbolTableTest, ImageRoundTripAndClear)
{
    CUtlPathSymbolTable table;
    const PathHandle_t a = table.AddPath("maps/one.kmx");
    const PathHandle_t b = table.AddPath("maps/two.kmx");
    CUtlBuffer image;
    ASSERT_TRUE(table.WriteImage(image));
    // The image was written before the clear and must not depend on the table any longer. The
    // restored table has to give the same handles, as callers may have kept them.
    table.Clear();
    EXPECT_EQ(table.LookupPath("maps/one.kmx"), 0u);

    CUtlPathSymbolTable restored;
    ASSERT_TRUE(restored.ReadImage(image));
    EXPECT_EQ(restored.LookupPath("maps/one.kmx"), a);
    EXPECT_EQ(restored.LookupPath("maps/two.kmx"), b);
    restored.PrintAll();
    EXPECT_EQ(LogCountContaining("one.kmx"), 1u);
}

// Spreads the paths over ten directories: 37 gives "dir7/file37.txt". Threads thus compete for
// shared directory parts as well as for names.
std::string PathNumbered(int i)
{
    return "dir" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".txt";
}

TEST_F(PathSymbolTableTest, ThreadsAddingTheSamePathsAgree)
{
    CUtlPathSymbolTable table;
    constexpr int kThreads = 4;
    constexpr int kPaths = 200;
    // Sized before the threads start. Each thread writes only its own row, so the results need no
    // lock.
    std::vector<std::vector<PathHandle_t>> handles(kThreads, std::vector<PathHandle_t>(kPaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kPaths; ++k)
            {
                // Even threads count up and odd ones down, so paths are first added from both ends
                // and meet in between. The handle is stored under the path's number, not the step,
                // so the rows can be compared directly.
                const int i = t % 2 ? kPaths - 1 - k : k;
                handles[t][i] = table.AddPath(PathNumbered(i).c_str());
            }
        });
    }
    // The rows may be read only after all the threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kPaths; ++i)
    {
        ASSERT_NE(handles[0][i], 0u);
        // Whichever thread added a path first, the others must have received the same handle, and
        // its text must still read back as the path.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(handles[t][i], handles[0][i]) << i;
        EXPECT_EQ(PathTextOf(table, handles[0][i]), PathNumbered(i));
    }
}

}  // namespace
