// Sequences grouped by activity, and the table that shares one mapping per
// model between the CStudioHdr objects of that model.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "keel/memalloc.h"
#include "standin/keel/testcontrol.h"
#include "foundation/utlsymbol.h"
#include "studio/activitymapping.h"
#include "studio/tests/studioscene.h"

namespace studiotest {
namespace {

using Mapping = CStudioHdr::CActivityToSequenceMapping;

// The place of an item in the list passed to BuildModel is its sequence number.
struct SequenceActivity
{
    int activity;
    int weight;
};

// Tests that put a second model at the same address pass their own checksum, so that the change
// written later differs from it.
std::unique_ptr<StudioModelData> BuildModel(const std::string& name, const std::vector<SequenceActivity>& sequences,
                                            int checksum = 1)
{
    StudioModelBuilder builder(name);
    builder.Checksum(checksum);
    for (const SequenceActivity& sequence : sequences)
        builder.Sequence({0, sequence.activity, sequence.weight, 0, 0});
    return builder.Build();
}

// Writes modifier names into the unused bytes of a sequence record: a table of
// offsets at record byte 24, each counted from its own slot, and the names after it.
void PutModifiers(StudioModelData& model, int sequence, const std::vector<const char*>& names)
{
    // For "aim" and "crouch" the table fills bytes 24 to 31. "aim" goes to 32 and "crouch" to 36,
    // after the terminator, so both slots hold the offset 8: 32 - 24 and 36 - 28.
    uint8_t* record = static_cast<uint8_t*>(model.Record(Kind::SEQUENCE, sequence));
    // The table starts right after m_ActivityWeight, and the names must end before m_EntryNode at
    // byte 112.
    const int tableAt = 24;
    int nameAt = tableAt + int(names.size()) * 4;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const int slotAt = tableAt + int(i) * 4;
        // A null name keeps the offset 0, which the mapping reads as a modifier without a name.
        int32_t offset = 0;
        if (names[i])
        {
            offset = nameAt - slotAt;
            memcpy(record + nameAt, names[i], strlen(names[i]) + 1);
            nameAt += int(strlen(names[i])) + 1;
        }
        memcpy(record + slotAt, &offset, 4);
    }
    const int32_t tableOffset = tableAt, count = int32_t(names.size());
    // The table offset counts from the start of the record, while the offsets inside the table
    // count from their own slots.
    memcpy(record + 184, &tableOffset, 4);
    memcpy(record + 188, &count, 4);
}

// Gives each test a bound game and a cleared log, and checks afterwards that no mapping is still
// referenced. A test that keeps a reference fails in TearDown.
class ActivityMappingTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
        // Log checks count matching lines, so lines from setup or an earlier test must be gone.
        keeltest::ClearLog();
    }
    void TearDown() override
    {
        // Every test gives back its references; the report then frees the
        // mappings and empties the table for the next test.
        Mapping::ReportLeakedMappings();
        // The report has to run first, since it writes the line that is looked for here.
        EXPECT_EQ(keeltest::LogCountContaining("leak!"), 0);
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    standin::HeadlessGame m_Game;
};

// Copies one field into a vector, so that a failed comparison prints whole lists instead of a
// single element.
std::vector<int> Sequences(const ActivitySequenceEntry_t* entries, int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back(entries[i].m_Sequence);
    return result;
}

std::vector<int> Weights(const ActivitySequenceEntry_t* entries, int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back(entries[i].m_Weight);
    return result;
}

TEST_F(ActivityMappingTest, SequencesAreGroupedByActivityInSequenceOrderWithAbsoluteWeights)
{
    // A weight of 0 counts as 1, so activity 5 has the weights 2, 1 and 3 and a total of 5. The
    // sequence with activity -1 gets no entry, which leaves six entries for seven sequences.
    auto model = BuildModel("walker", {{5, -2}, {7, 4}, {-1, 9}, {5, 0}, {7, -1}, {5, 3}, {1000000, 2}});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    ASSERT_NE(mapping, Mapping::EmptyMapping());
    EXPECT_EQ(mapping->EntryCount(), 6);

    struct Case
    {
        int activity;
        std::vector<int> sequences, weights;
        int total;
    };
    const Case cases[] = {
        {5, {0, 3, 5}, {2, 1, 3}, 5},
        {7, {1, 4}, {4, 1}, 5},
        {1000000, {6}, {2}, 2},  // large activity numbers need no storage of their size
    };
    for (const Case& c : cases)
    {
        int count = -1, total = -1;
        const ActivitySequenceEntry_t* entries = mapping->ActivityEntries(c.activity, &count, &total);
        ASSERT_NE(entries, nullptr) << c.activity;
        EXPECT_EQ(count, int(c.sequences.size())) << c.activity;
        EXPECT_EQ(total, c.total) << c.activity;
        EXPECT_EQ(Sequences(entries, count), c.sequences) << c.activity;
        EXPECT_EQ(Weights(entries, count), c.weights) << c.activity;
        EXPECT_EQ(mapping->ActivitySequenceCount(c.activity), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(entries[i].m_pModifiers, nullptr);
    }

    // The starting value -7 shows that a lookup without a match leaves both outputs as they were.
    int count = -7, total = -7;
    EXPECT_EQ(mapping->ActivityEntries(6, &count, &total), nullptr);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(total, -7);
    EXPECT_EQ(mapping->ActivitySequenceCount(-1), 0);
    EXPECT_TRUE(mapping->MatchesHeader(&hdr));
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, WeightsBeyondTheirFieldsSaturateInsteadOfWrapping)
{
    // The magnitude of INT32_MIN does not fit an int, and the sum of the three weights does not
    // either, so the total must stop at INT32_MAX. The 70000 exceeds just the 16-bit weight of an
    // entry.
    auto model = BuildModel("heavy", {{2, INT32_MIN}, {2, INT32_MAX}, {2, 70000}});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    int count = 0, total = 0;
    const ActivitySequenceEntry_t* entries = mapping->ActivityEntries(2, &count, &total);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(total, INT32_MAX);
    EXPECT_EQ(Weights(entries, count), (std::vector<int>{INT16_MAX, INT16_MAX, INT16_MAX}));
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, ModifierNamesBecomeSharedSymbols)
{
    SkipBalanceCheck();  // the process-wide modifier symbol table keeps its texts
    auto model = BuildModel("aimer", {{3, 1}, {3, 1}, {4, 1}});
    PutModifiers(*model, 0, {"aim", "crouch"});
    // Puts "crouch" in the first slot here and the second slot of sequence 0, so equal symbols
    // must come from the text and not from the position.
    PutModifiers(*model, 1, {"crouch", nullptr});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    int count = 0;
    // The total is optional; a null pointer for it is accepted.
    const ActivitySequenceEntry_t* entries = mapping->ActivityEntries(3, &count, nullptr);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(entries[0].m_ModifierCount, 2);
    ASSERT_EQ(entries[1].m_ModifierCount, 2);
    EXPECT_NE(entries[0].m_pModifiers[0], entries[0].m_pModifiers[1]);
    EXPECT_EQ(entries[0].m_pModifiers[1], entries[1].m_pModifiers[0]);  // "crouch" both times
    EXPECT_EQ(entries[1].m_pModifiers[1], UTL_INVAL_SYMBOL);           // no name
    const ActivitySequenceEntry_t* other = mapping->ActivityEntries(4, &count, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_pModifiers, nullptr);
    EXPECT_EQ(other->m_ModifierCount, 0);
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, ModelsWithoutAMappingGetTheEmptyOne)
{
    // One sequence is not enough for a mapping, even though it has an activity.
    auto single = BuildModel("single", {{5, 1}});
    // Two sequences would qualify by number, so the missing include index is what leads to the
    // empty mapping here.
    auto includes = StudioModelBuilder("unindexed").IncludeModels(1).Sequence({0, 5, 1, 0, 0}).Sequence({0, 5, 1, 0, 0}).Build();
    CStudioHdr empty;
    CStudioHdr one(single->Header(), nullptr);
    CStudioHdr noIndex(includes->Header(), nullptr);  // the host has no include index for it
    for (CStudioHdr* hdr : {&empty, &one, &noIndex})
    {
        Mapping* mapping = Mapping::FindMapping(hdr);
        EXPECT_EQ(mapping, Mapping::EmptyMapping());
        EXPECT_EQ(mapping->ActivitySequenceCount(5), 0);
        EXPECT_TRUE(mapping->MatchesHeader(hdr));
        // The empty mapping may be released like any other, so callers need not tell it apart.
        Mapping::ReleaseMapping(mapping);
    }
    // -1 means that the table has no entry for the model, while 0 means an entry without holders.
    EXPECT_EQ(Mapping::ReferenceCount(single->Header()), -1);
    Mapping::ReleaseMapping(nullptr);
}

TEST_F(ActivityMappingTest, ModelWithoutActivitiesHasNoEntries)
{
    // Two sequences are needed to get past the empty mapping. The result is a real mapping that
    // belongs to the model but has no entries.
    auto model = BuildModel("idle", {{-1, 0}, {-5, 3}});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    EXPECT_NE(mapping, Mapping::EmptyMapping());
    EXPECT_EQ(mapping->EntryCount(), 0);
    for (int activity : {-1, 0, 5})
        EXPECT_EQ(mapping->ActivitySequenceCount(activity), 0);
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, HeadersOfOneModelShareOneCountedMapping)
{
    auto model = BuildModel("shared", {{1, 1}, {2, 1}});
    CStudioHdr first(model->Header(), nullptr);
    CStudioHdr second(model->Header(), nullptr);
    Mapping* a = Mapping::FindMapping(&first);
    Mapping* b = Mapping::FindMapping(&second);
    EXPECT_EQ(a, b);
    // References are counted per call of FindMapping, so each of the two needs its own release.
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 2);

    Mapping::ReleaseMapping(a);
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 1);
    Mapping::ReleaseMapping(b);
    // The last release keeps the mapping for the next holder of the model.
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 0);
    // The pointer may still be read after the last release, because the table keeps the mapping at
    // a count of 0.
    EXPECT_EQ(b->ActivitySequenceCount(2), 1);

    CStudioHdr third(model->Header(), nullptr);
    // The same address shows that the mapping was reused and not built again.
    EXPECT_EQ(Mapping::FindMapping(&third), a);
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 1);
    Mapping::ReleaseMapping(a);
}

TEST_F(ActivityMappingTest, ExtraReleasesDoNotDriveTheCountBelowZero)
{
    auto model = BuildModel("overreleased", {{1, 1}, {1, 1}});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    Mapping::ReleaseMapping(mapping);
    // The second release has no matching find. It is logged and the count stays at 0 instead of
    // going to -1.
    Mapping::ReleaseMapping(mapping);
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 0);
    EXPECT_EQ(keeltest::LogCountContaining("released more often than found"), 1);
    // A later holder is counted from zero, so its release frees nothing early.
    EXPECT_EQ(Mapping::FindMapping(&hdr), mapping);
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 1);
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, AnotherModelAtAnUnreferencedAddressReplacesTheEntry)
{
    auto model = BuildModel("before", {{1, 1}, {1, 1}}, 11);
    CStudioHdr hdr(model->Header(), nullptr);
    // The count drops to 0 but the entry stays in the table, which sets up the replacement below.
    Mapping::ReleaseMapping(Mapping::FindMapping(&hdr));

    // A different model loaded into the same memory.
    model->PutInt(8, 22);
    // Six bytes include the terminator. The header keeps its address, so the table can tell the
    // models apart by their contents alone.
    memcpy(model->Header()->m_Name, "after", 6);
    // Moves one of the two sequences to activity 2. An old mapping would still report two
    // sequences for activity 1.
    static_cast<StudioSequenceDesc*>(model->Record(Kind::SEQUENCE, 1))->m_Activity = 2;
    Mapping* mapping = Mapping::FindMapping(&hdr);
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 1);
    EXPECT_EQ(mapping->ActivitySequenceCount(1), 1);
    EXPECT_EQ(mapping->ActivitySequenceCount(2), 1);
    Mapping::ReleaseMapping(mapping);
}

TEST_F(ActivityMappingTest, AnotherModelAtAReferencedAddressIsAFatalAssertion)
{
    auto model = BuildModel("held", {{1, 1}, {1, 1}}, 11);
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* held = Mapping::FindMapping(&hdr);
    // Byte 8 is the checksum. This time the mapping is still held, so the table may not replace
    // it.
    model->PutInt(8, 22);
    // The statement runs in a child process, so its exit leaves this process and its table intact.
    // The pattern matches the assertion text, including its number, so a change to that text needs
    // a change here.
    EXPECT_EXIT(Mapping::FindMapping(&hdr), testing::ExitedWithCode(1),
                "public/studio \\(2085\\) : Assertion Failed: g_StudioHdrToActivityMaps\\[i\\]\\.nRefs == 0");
    Mapping::ReleaseMapping(held);
}

TEST_F(ActivityMappingTest, ReleasingTheHeaderReleasesItsMappingAndTheReportNamesLeaks)
{
    auto model = BuildModel("leaky", {{1, 1}, {1, 1}});
    CStudioHdr hdr(model->Header(), nullptr);
    Mapping* mapping = Mapping::FindMapping(&hdr);
    // The mapping was taken with FindMapping directly and the header object does not own that
    // reference, so the count must stay at 1.
    hdr.ReleaseActivityMapping();  // holds none: nothing changes
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), 1);

    Mapping::ReportLeakedMappings();
    EXPECT_EQ(keeltest::LogCountContaining("Studio activity sequence mapping leak! (leaky, 1)"), 1);
    EXPECT_EQ(keeltest::LogCountContaining("DO NOT IGNORE ME"), 1);
    // The report takes the entry out of the table even though one reference was left.
    EXPECT_EQ(Mapping::ReferenceCount(model->Header()), -1);
    // TearDown fails on a logged leak, so the one provoked here has to be cleared.
    keeltest::ClearLog();
    // The table has let go of the leaked mapping; free it here as the table would.
    mapping->~Mapping();
    // The memory goes back to the allocator by hand, so the destructor has to run as a separate
    // step before it.
    g_pMemAlloc->Free(mapping);
}

TEST(ActivityRangeHashTest, ZeroBucketsAreTakenAsOne)
{
    // A bucket number is taken modulo the count, which a count of 0 would make impossible.
    CActivityRangeHash hash(0);
    EXPECT_EQ(hash.BucketCount(), 1);
    hash.Add({9, 0, 1, 1});
    ASSERT_NE(hash.Find(9), nullptr);
    // With one bucket, 9 and 10 land in the same place, so Find must compare the activity itself
    // and not just the bucket.
    EXPECT_EQ(hash.Find(10), nullptr);

    CActivityRangeHash odd(3);  // not a power of two: taken modulo
    // Twenty activities in three buckets put at least seven in one of them. Each total equals its
    // activity, so a hit on a neighbour in the same bucket would show.
    for (int activity = 0; activity < 20; ++activity)
        odd.Add({activity, 0, 1, activity});
    for (int activity = 0; activity < 20; ++activity)
        EXPECT_EQ(odd.Find(activity)->m_TotalWeight, activity);
}

}  // namespace
}  // namespace studiotest
