// The item's own model animation through its subtype's table, stepped
// together with its icons.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Subtype 0 plays its own sequences for idle and activate (every other
// index maps to 18); subtype 1 has no table, so index i plays sequence i.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_LAMP
        ItemClass FinishProbe
        Editor
        {
            SubType
            {
                Model { ModelName "lamp.mdl" }
                Animations { ANIM_IDLE 40 ANIM_EDITING_ACTIVATE 41 }
            }
            SubType { Model { ModelName "lamp.mdl" } }
        }
    }
    Renderables
    {
        Item { Type ErrorState Model "error.mdl" Animations { ANIM_ICON_SHOW 1 ANIM_ICON_IDLE 2 } }
        Item
        {
            Type ConnectionHeartSolid
            Model "heart.mdl"
            Animations { ANIM_ICON_HEART_BREAK 6 ANIM_ICON_HEART_SUCCESS 7 ANIM_ICON_HEART_HAPPY_IDLE 8 }
        }
    }
})";

// SetUp gives this handle to both subtypes, so a SetSequenceInfo call on it describes whatever the
// item is playing, whichever subtype is set.
constexpr int kModel = 9;
// This and kActivateSequence repeat the numbers in subtype 0's Animations block, so the two places
// have to change together.
constexpr int kIdleSequence = 40;
constexpr int kActivateSequence = 41;

// An item class that queues an entry of its own with a finish handler.
class FinishProbe : public CEditorItemBase
{
public:
    // Fills the entry by hand because one made by PlayAnimation has a null handler and the
    // argument 1, which could not show that a handler was called with its own argument.
    void QueueWithHandler(int animation, int argument)
    {
        AnimationEntry_t entry;
        entry.sequence = GetAnimationSequence(animation);
        entry.target = this;
        // The entry holds a handler of the general type, so the pointer to a FinishProbe member
        // needs the cast. It fits because target is this same object.
        entry.handler = static_cast<AnimationFinishedFn>(&FinishProbe::OnAnimationFinished);
        entry.argument = argument;
        m_AnimationQueue.AddToTail(entry);
    }
    // Records the argument and nothing else, so the vector shows both how often the handler ran
    // and with what.
    void OnAnimationFinished(int argument) override { finished.push_back(argument); }
    std::vector<int> finished;
};

class ItemAnimation : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        g_EditorItemFactory.RegisterItemClass("finishprobe", &CEditorItemFactory::CreateItemOfClass<FinishProbe>);
        EditorWorldTest::SetUp();
        ReadDefinitionText(g_EditorItemFactory, kDefinitions);
        g_EditorItemFactory.SetSubTypeModelInfo(0, 0, 0, kModel, 0, 0);
        g_EditorItemFactory.SetSubTypeModelInfo(0, 1, 0, kModel, 0, 0);
        // The cast is unchecked: it holds only because ITEM_LAMP names FinishProbe as its
        // ItemClass and that class was registered above.
        m_pItem = static_cast<FinishProbe*>(
            g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_LAMP"), IntVector3D(1, 1, 0), IntVector3D()));
        // At a playback rate of 1 each frame adds 0.1 to the cycle, so a sequence ends on its
        // tenth frame.
        g_flEditorFrameDelta = 0.1;
    }

    void TearDown() override
    {
        // The frame time is a global that outlives the fixture, so it is put back for the tests
        // that follow.
        g_flEditorFrameDelta = 0.0;
        EditorWorldTest::TearDown();
    }

    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_pItem->AdvanceAnimations();
    }

    FinishProbe& Item() { return *m_pItem; }

    FinishProbe* m_pItem = nullptr;
};

TEST_F(ItemAnimation, PlayStartsTheSubtypesSequenceWithTheHostsRate)
{
    editorworld::SetSequenceInfo(kModel, kActivateSequence, {2.0f, true});
    // Queued only so that the play below has something to drop.
    Item().QueueAnimation(ANIM_IDLE);
    Item().PlayAnimation(ANIM_EDITING_ACTIVATE);
    EXPECT_EQ(Item().GetModelHandle(), kModel);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().sequence, kActivateSequence);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().argument, 1);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().handler, nullptr);
    EXPECT_TRUE(Item().GetAnimationQueue().IsEmpty()) << "playing drops what was queued";
    EXPECT_FLOAT_EQ(Item().GetCycle(), 0.0f);
    EXPECT_FLOAT_EQ(Item().GetPlaybackRate(), 2.0f);
    EXPECT_TRUE(Item().IsLooping());
    EXPECT_EQ(Item().GetCurrentAnimation(), ANIM_EDITING_ACTIVATE);
}

TEST_F(ItemAnimation, TableLooksUpAndCurrentAnimationFallsBackTo18)
{
    EXPECT_EQ(Item().GetAnimationSequence(ANIM_IDLE), kIdleSequence);
    EXPECT_EQ(Item().GetAnimationSequence(ANIM_DISAPPEAR), 18) << "a name the table leaves out";

    Item().PlayAnimation(ANIM_IDLE);
    EXPECT_EQ(Item().GetCurrentAnimation(), ANIM_IDLE);
    // The entry with sequence 40 stays current across the change. GetCurrentAnimation works back
    // from sequence to index through the subtype now set, so 40 stops meaning ANIM_IDLE.
    Item().SetSubType(1);
    EXPECT_EQ(Item().GetAnimationSequence(ANIM_DISAPPEAR), ANIM_DISAPPEAR) << "no table: the index itself";
    EXPECT_EQ(Item().GetCurrentAnimation(), kNoAnimation) << "sequence 40 is no index of the new subtype";
    Item().PlayAnimation(ANIM_REAPPEAR);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().sequence, ANIM_REAPPEAR);
    EXPECT_EQ(Item().GetCurrentAnimation(), ANIM_REAPPEAR);
}

TEST_F(ItemAnimation, SetNextReplacesTheQueueAndQueueAppends)
{
    Item().PlayAnimation(ANIM_IDLE);
    Item().QueueAnimation(ANIM_EDITING_ACTIVATE);
    // Two entries wait here, so the count of 1 below proves a replacement; an append would give 3.
    Item().QueueAnimation(ANIM_EDITING_ACTIVATE);
    Item().SetNextAnimation(ANIM_IDLE);
    ASSERT_EQ(Item().GetAnimationQueue().Count(), 1);
    EXPECT_EQ(Item().GetAnimationQueue()[0].sequence, kIdleSequence);
    EXPECT_EQ(Item().GetAnimationQueue()[0].argument, 1);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().sequence, kIdleSequence) << "the current one keeps playing";
    Item().QueueAnimation(ANIM_EDITING_ACTIVATE);
    ASSERT_EQ(Item().GetAnimationQueue().Count(), 2);
    EXPECT_EQ(Item().GetAnimationQueue()[1].sequence, kActivateSequence);
}

TEST_F(ItemAnimation, StepsLikeAnIconAndCallsTheFinishedEntrysHandler)
{
    editorworld::SetSequenceInfo(kModel, kIdleSequence, {1.0f, true});
    Item().PlayAnimation(ANIM_IDLE);
    Advance(2);
    EXPECT_NEAR(Item().GetCycle(), 0.2f, 1e-5f) << "one cycle per second at 0.1 s a frame";

    // A looping idle with a successor hurries backwards to its start.
    Item().QueueWithHandler(ANIM_EDITING_ACTIVATE, 7);
    // The cycle stands at 0.2, and an ordinary frame moves it by only 0.1, yet this single frame
    // finishes the idle. The successor then starts at exactly 0, with nothing carried over.
    Advance(1);
    EXPECT_EQ(Item().GetCurrentAnimationEntry().sequence, kActivateSequence);
    EXPECT_FLOAT_EQ(Item().GetCycle(), 0.0f);
    EXPECT_TRUE(Item().finished.empty()) << "the idle had no handler";

    // Nine frames bring the activate to about 0.9, short of its end; the tenth, below, reaches 1
    // and calls the handler once with 7.
    Advance(9);
    EXPECT_TRUE(Item().finished.empty());
    Advance(1);
    EXPECT_EQ(Item().finished, std::vector<int>{7}) << "the activate ends at cycle 1";
}

TEST_F(ItemAnimation, AdvanceAlsoStepsBothIcons)
{
    Item().GetErrorIcon().PlayAnimation(ANIM_ICON_SHOW, false);
    Item().PlayHeartAnimation(ANIM_ICON_HEART_SUCCESS, true);
    Item().QueueHeartAnimation(ANIM_ICON_HEART_HAPPY_IDLE, false);
    EXPECT_TRUE(Item().GetConnectionHeart().IsVisible());
    EXPECT_EQ(Item().GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_HEART_SUCCESS);
    ASSERT_EQ(Item().GetConnectionHeart().GetQueue().Count(), 1);

    // Only the item is advanced, so a cycle of 0.3 on each icon shows that the item passes the
    // step on to both.
    Advance(3);
    EXPECT_NEAR(Item().GetErrorIcon().GetCycle(), 0.3f, 1e-5f);
    EXPECT_NEAR(Item().GetConnectionHeart().GetCycle(), 0.3f, 1e-5f);
    // Eleven frames in all would take the success sequence to 1.1, past its end, so the queued
    // idle has become current by now.
    Advance(8);
    EXPECT_EQ(Item().GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_HEART_HAPPY_IDLE);
    EXPECT_FALSE(Item().GetConnectionHeart().IsVisible()) << "the success heart hid itself when done";
}

}  // namespace
