// Animation data in the model data and in host data blocks: sections, preload,
// stand-in sections, stalls and their fade, and the rule and bone-link records.
#include "studio/studioanimdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace studiotest {
namespace {

// The cache handle under which the fixture registers the model; it is the "5" in the logged host
// calls, as in "AnimationBlock 5 2".
constexpr int kHandle = 5;
// Positions of the animations in the built model, so the order must match the Animation() calls in
// BuildAnimatedModel; Anim(WALK) would otherwise read another record.
enum { IDLE, WALK, INLINE, NONE, HOLEY, RULED, BLOCK_RULED };

// Section s of "walk" lies at 16 s in its block.
AnimationDef Walk()
{
    AnimationDef walk;
    walk.name = "walk";
    walk.frameCount = 16;
    walk.framesPerSection = 4;
    // Sixteen frames at four per section give four full sections plus two extra ones, hence six
    // entries. Sections 1 and 2 share block 2, which the fallback and preload tests rely on.
    const int blocks[] = {1, 2, 2, 3, 4, 5};
    for (int s = 0; s < 6; ++s)
        walk.sections.push_back({blocks[s], 16 * s, {}});
    return walk;
}

std::unique_ptr<StudioModelData> BuildAnimatedModel()
{
    AnimationDef idle;
    idle.name = "idle";
    idle.frameCount = 10;
    // The data sits 8 bytes into block 2, so the expected pointer in the stall tests is Block(2) +
    // 8.
    idle.block = 2;
    idle.dataOffset = 8;

    AnimationDef inlined;
    inlined.name = "inline";
    inlined.data = {7, 7, 7, 7};

    AnimationDef none;
    none.name = "none";
    none.block = -1;

    AnimationDef holey;
    holey.name = "holey";
    holey.frameCount = 8;
    holey.framesPerSection = 4;
    // Section 1 has block -1 between sections that have a real block, so a lookup there can be
    // told apart from a block that is just not loaded.
    holey.sections = {{1, 0, {}}, {-1, 0, {}}, {1, 0, {}}, {1, 0, {}}};

    AnimationDef ruled;
    ruled.name = "ruled";
    ruled.ruleCount = 2;
    ruled.boneLinkCount = 2;

    AnimationDef blockRuled;
    blockRuled.name = "blockruled";
    // Rules and bone links both live in block 3. Two rule records of 152 bytes from offset 32 end
    // at 336, which leaves the links at 400 clear of them.
    blockRuled.block = 3;
    blockRuled.ruleCount = 2;
    blockRuled.rulesInModel = false;
    blockRuled.ruleBlockOffset = 32;
    blockRuled.boneLinkCount = 2;
    blockRuled.boneLinkBlockOffset = 400;

    return StudioModelBuilder("walker")
        .CacheHandle(kHandle)
        .FullName("models/walker.mdl")
        .Animation(idle)
        .Animation(Walk())
        .Animation(inlined)
        .Animation(none)
        .Animation(holey)
        .Animation(ruled)
        .Animation(blockRuled)
        .Build();
}

class StudioAnimDataTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The clock stands still at 100 seconds until a test moves it, which makes stall times and
        // the log's time stamps exact.
        keeltest::UseManualClock(100.0);
        m_Game.Bind();
        m_Model = BuildAnimatedModel();
        m_Game.Models().AddModel(kHandle, m_Model->Header());
        // The blocks exist from here on but are unknown to the host until a test calls Serve, so
        // each test starts with its blocks missing.
        for (int block = 1; block <= 5; ++block)
            m_Blocks.push_back(MakeBlock(1024));
    }
    void TearDown() override
    {
        // These variables are shared by the whole test program; a value left behind would change
        // later tests, including the one that checks the defaults.
        mod_load_showstall.Revert();
        mod_load_preload.Revert();
        m_Game.Unbind();
        keeltest::UseRealClock();
        RuntimeTest::TearDown();
    }

    StudioAnimDesc* Anim(int index) { return m_Model->Header()->LocalAnimation(index); }
    // Block numbers start at 1 while the vector starts at 0. The pointers stay good through a test
    // because no block is added or resized after SetUp.
    const uint8_t* Block(int block) const { return m_Blocks[size_t(block - 1)].data(); }
    void Serve(int block, bool available = true)
    {
        m_Game.Models().SetAnimationBlock(kHandle, block, Block(block), available);
    }
    standin::ModelCache& Cache() { return m_Game.Models(); }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioModelData> m_Model;
    std::vector<std::vector<uint8_t>> m_Blocks;
};

TEST_F(StudioAnimDataTest, BlockDataComesFromTheRecordOrTheHost)
{
    const StudioAnimDesc* record = Anim(IDLE);
    const uint8_t* recordBytes = reinterpret_cast<const uint8_t*>(record);
    EXPECT_EQ(StudioRecordHeader(record), m_Model->Header());
    // Block -1 means no data and block 0 means an offset from the record itself. Neither reaches
    // the host, which is why the call list below begins with block 2.
    EXPECT_EQ(StudioAnimBlockData(record, -1, 8, true), nullptr);
    EXPECT_EQ(StudioAnimBlockData(record, 0, 8, true), recordBytes + 8);
    EXPECT_EQ(StudioAnimBlockData(record, 2, 8, false), nullptr);
    EXPECT_FALSE(StudioAnimBlockResident(record, 2));
    Serve(2);
    EXPECT_EQ(StudioAnimBlockData(record, 2, 8, true), Block(2) + 8);
    EXPECT_TRUE(StudioAnimBlockResident(record, 2));
    // The last argument of StudioAnimBlockData decides whether the request is logged with
    // "preload"; the residency question goes out as a separate call that loads nothing.
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{"AnimationBlock 5 2", "IsAnimationBlockAvailable 5 2",
                                                         "AnimationBlock 5 2 preload",
                                                         "IsAnimationBlockAvailable 5 2"}));
}

TEST_F(StudioAnimDataTest, UnsectionedAnimationReadsItsOwnData)
{
    int frame = 6;
    // The starting value of -1 is one the function would not produce, so reading 0 afterwards
    // proves that it wrote the blend.
    float blend = -1.0f;
    const uint8_t* data = StudioAnimationSectionData(Anim(INLINE), &frame, &blend);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(frame, 6);
    EXPECT_EQ(blend, 0.0f);
    EXPECT_EQ(StudioAnimationData(Anim(INLINE), &frame), data);
    EXPECT_TRUE(Cache().Calls().empty());
}

TEST_F(StudioAnimDataTest, StallFadesOutOverTwoTenthsOfASecond)
{
    StudioAnimDesc* idle = Anim(IDLE);
    int frame = 3;
    float blend = -1.0f;
    // The first miss records the current time in the animation record and reports a full blend, so
    // the caller can cover the missing data.
    EXPECT_EQ(StudioAnimationSectionData(idle, &frame, &blend), nullptr);
    EXPECT_EQ(blend, 1.0f);
    EXPECT_EQ(idle->m_StallTime, 100.0f);

    Serve(2);
    // The data is back, but the blend still starts at 1 because no time has passed since the stall
    // at 100.0. It then falls to 0.5 at 100.1 and to 0 at 100.2.
    EXPECT_EQ(StudioAnimationSectionData(idle, &frame, &blend), Block(2) + 8);
    EXPECT_EQ(blend, 1.0f);
    keeltest::UseManualClock(100.1);
    StudioAnimationSectionData(idle, &frame, &blend);
    EXPECT_NEAR(blend, 0.5f, 1e-5f);
    EXPECT_EQ(idle->m_StallTime, 100.0f);
    keeltest::UseManualClock(100.2);
    EXPECT_EQ(StudioAnimationSectionData(idle, &frame, &blend), Block(2) + 8);
    EXPECT_EQ(blend, 0.0f);
    // Zero stands for "no stall", so the end of the fade also clears the record for the next miss.
    EXPECT_EQ(idle->m_StallTime, 0.0f);
    EXPECT_EQ(frame, 3);

    // A stall time ahead of the host's clock counts as faded out.
    idle->m_StallTime = 150.0f;
    StudioAnimationSectionData(idle, &frame, &blend);
    EXPECT_EQ(blend, 0.0f);
    EXPECT_EQ(idle->m_StallTime, 0.0f);
}

TEST_F(StudioAnimDataTest, FramesMapToTheirSections)
{
    for (int block = 1; block <= 5; ++block)
        Serve(block);
    struct Case
    {
        int frame;
        const uint8_t* data;
        int frameInSection;
    };
    // Expected offsets follow from 16 bytes per section: frame 14 is section 14 / 4 = 3, at 3 * 16
    // = 48, and frame 14 - 12 = 2 within it.
    const Case cases[] = {
        {0, Block(1), 0},
        {5, Block(2) + 16, 1},
        {9, Block(2) + 32, 1},
        {14, Block(3) + 48, 2},
        // The last frame is frame 0 of the extra section after the last full one.
        {15, Block(5) + 80, 0},
    };
    for (const Case& c : cases)
    {
        int frame = c.frame;
        float blend = -1.0f;
        EXPECT_EQ(StudioAnimationSectionData(Anim(WALK), &frame, &blend), c.data) << c.frame;
        EXPECT_EQ(frame, c.frameInSection) << c.frame;
        EXPECT_EQ(blend, 0.0f) << c.frame;
    }
}

TEST_F(StudioAnimDataTest, MissIsServedByTheNearestEarlierLoadedSection)
{
    Serve(1);
    int frame = 13;  // section 3, in block 3; sections 2 and 1 (block 2) are missing too
    float blend = -1.0f;
    EXPECT_EQ(StudioAnimationSectionData(Anim(WALK), &frame, &blend), Block(1));
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(blend, 0.0f);
    EXPECT_EQ(Anim(WALK)->m_StallTime, 0.0f);
    // The stand-ins are asked for without a load request.
    EXPECT_EQ(Cache().CallCount("AnimationBlock 5 2"), 2u);
    EXPECT_EQ(Cache().CallCount("AnimationBlock 5 1"), 1u);
}

TEST_F(StudioAnimDataTest, MissingSectionBlockLeavesTheBlendAlone)
{
    Serve(1);
    int frame = 5;
    float blend = 0.7f;
    // Section 1 has no block at all, so the search for an earlier section is not made, although
    // section 0 is loaded. The frame has still been reduced from 5 to 5 - 4 = 1.
    EXPECT_EQ(StudioAnimationSectionData(Anim(HOLEY), &frame, &blend), nullptr);
    EXPECT_EQ(blend, 0.7f);
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(Anim(HOLEY)->m_StallTime, 0.0f);

    frame = 0;
    EXPECT_EQ(StudioAnimationSectionData(Anim(NONE), &frame, &blend), nullptr);
    EXPECT_EQ(blend, 0.7f);
}

TEST_F(StudioAnimDataTest, SectionsAheadAreRequestedUnlessLoadedOrSharingABlock)
{
    Serve(1);
    Serve(3);
    int frame = 0;
    float blend = 0.0f;
    // Section 2 shares block 2 with section 1 and is not asked about again. Block 3 is asked about
    // but, being loaded, not requested.
    ASSERT_EQ(StudioAnimationSectionData(Anim(WALK), &frame, &blend), Block(1));
    // One second at 30 frames per second covers every later section.
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{
                                   "AnimationBlock 5 1 preload",
                                   "IsAnimationBlockAvailable 5 2",
                                   "AnimationBlock 5 2 preload",
                                   "IsAnimationBlockAvailable 5 3",
                                   "IsAnimationBlockAvailable 5 4",
                                   "AnimationBlock 5 4 preload",
                                   "IsAnimationBlockAvailable 5 5",
                                   "AnimationBlock 5 5 preload",
                               }));

    // A tenth of a second covers less than one section: only the next one.
    mod_load_preload.AssignFloat(0.1f);
    Cache().ClearCalls();
    // The frame is both input and output, so it is set again before each call.
    frame = 0;
    StudioAnimationSectionData(Anim(WALK), &frame, &blend);
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{"AnimationBlock 5 1 preload",
                                                         "IsAnimationBlockAvailable 5 2",
                                                         "AnimationBlock 5 2 preload"}));
}

TEST_F(StudioAnimDataTest, ShowStallPrintsHitchesAtOneAndEverythingAtTwo)
{
    struct Case
    {
        int level;
        std::vector<std::string> lines;
    };
    // In these lines the numbers after the animation name are the section and the block; a stall
    // that found no data prints -1 for the section.
    const Case cases[] = {
        {0, {}},
        {1, {"[ 100.000] hitch on models/walker.mdl:walk:1:2\n"}},
        {2,
         {"[ 100.000] hitch on models/walker.mdl:walk:1:2\n", "[ 100.000] stall on models/walker.mdl:idle:-1:2\n",
          "[ 100.000] stall blend 1.00 on models/walker.mdl:idle:0:2\n"}},
    };
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        mod_load_showstall.AssignInt(c.level);
        // The previous round left a stall time and a loaded block 2; this reset and the Serve(2,
        // false) below put both back, so each level sees the same events.
        Anim(IDLE)->m_StallTime = 0.0f;
        Serve(1);
        Serve(2, false);
        int frame = 5;
        float blend = 0.0f;
        StudioAnimationSectionData(Anim(WALK), &frame, &blend);  // hitch: section 1 missing
        frame = 0;
        StudioAnimationSectionData(Anim(IDLE), &frame, &blend);  // stall
        // With the block back and the clock unmoved, the next call is at the very start of the
        // fade, hence "stall blend 1.00".
        Serve(2);
        StudioAnimationSectionData(Anim(IDLE), &frame, &blend);  // fading

        std::vector<std::string> lines;
        for (size_t i = 0; i < keeltest::LogCount(); ++i)
            lines.push_back(keeltest::LogAt(i).text);
        EXPECT_EQ(lines, c.lines) << "level " << c.level;
    }
}

TEST_F(StudioAnimDataTest, StallOfASectionedAnimationNamesTheLastBlockTried)
{
    mod_load_showstall.AssignInt(2);
    int frame = 5;
    float blend = 0.0f;
    // Frame 5 needs section 1 in block 2, then falls back to section 0 in block 1. Both are
    // missing, so the stall is reported with block 1.
    EXPECT_EQ(StudioAnimationSectionData(Anim(WALK), &frame, &blend), nullptr);
    EXPECT_EQ(blend, 1.0f);
    EXPECT_EQ(LogCountContaining("stall on models/walker.mdl:walk:-1:1\n"), 1u);
}

TEST_F(StudioAnimDataTest, RuleRecordsAndBoneLinksStayInsideTheirTables)
{
    const StudioAnimDesc* ruled = Anim(RULED);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(StudioAnimationRuleRecord(ruled, i), nullptr);
        EXPECT_EQ(StudioAnimationRuleRecord(ruled, i)->m_Index, i);
        ASSERT_NE(StudioAnimationBoneLink(ruled, i), nullptr);
        EXPECT_EQ(StudioAnimationBoneLink(ruled, i)->m_Bone, i);
    }
    // The indices are just below, just past and far past a table of two; the counts in the record
    // are what bounds them.
    for (int outside : {-1, 2, 1000000})
    {
        EXPECT_EQ(StudioAnimationRuleRecord(ruled, outside), nullptr) << outside;
        EXPECT_EQ(StudioAnimationBoneLink(ruled, outside), nullptr) << outside;
    }
    EXPECT_EQ(StudioAnimationRuleRecord(Anim(IDLE), 0), nullptr);
    EXPECT_EQ(StudioAnimationBoneLink(Anim(IDLE), 0), nullptr);

    // In a block: absent until the host has it, then read from the block.
    const StudioAnimDesc* blockRuled = Anim(BLOCK_RULED);
    EXPECT_EQ(StudioAnimationRuleRecord(blockRuled, 1), nullptr);
    EXPECT_EQ(StudioAnimationBoneLink(blockRuled, 1), nullptr);
    // Each of the two failed lookups above asked the host to load the block, so a caller can
    // simply try again later.
    EXPECT_EQ(Cache().CallCount("AnimationBlock 5 3 preload"), 2u);
    Serve(3);
    // Record 1 lies one record size after the table's start: 152 bytes for a rule, 48 for a bone
    // link.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(StudioAnimationRuleRecord(blockRuled, 1)), Block(3) + 32 + 152);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(StudioAnimationBoneLink(blockRuled, 1)), Block(3) + 400 + 48);
    // Block 3 is loaded and has bytes at this position, so it is the count of 2 that turns the
    // index down.
    EXPECT_EQ(StudioAnimationRuleRecord(blockRuled, 2), nullptr);
    EXPECT_EQ(StudioAnimationBoneLink(blockRuled, 2), nullptr);
}

// No fixture is used here, so the values are the defaults only as long as other tests revert what
// they assign.
TEST(StudioAnimDataVarsTest, DefaultsAndHelpTexts)
{
    EXPECT_STREQ(mod_load_preload.GetString(), "1.0");
    EXPECT_EQ(mod_load_preload.GetFloat(), 1.0f);
    EXPECT_STREQ(mod_load_preload.HelpText(), "Indicates how far ahead in seconds to preload animations.");
    EXPECT_STREQ(mod_load_showstall.GetString(), "0");
    EXPECT_STREQ(mod_load_showstall.HelpText(), "1 - show hitches , 2 - show stalls");
    EXPECT_FALSE(mod_load_showstall.IsRegisteredWithHost());
}

}  // namespace
}  // namespace studiotest
