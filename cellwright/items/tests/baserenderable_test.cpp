/*
 * Checks how an animated icon steps through its sequences, when it becomes visible or hidden, and
 * what it sends to the renderer. One group of tests shares an icon bound to a definition with
 * separate show, idle and hide sequences: a test plays or queues animations, advances by a chosen
 * frame time and compares cycle, queue and visibility with values worked out by hand. The drawing
 * tests build their own icon and owner item and read back the recorded render calls. The frame
 * time is a global, so it has to be put back to zero after use.
 */
#include "cellwright/items/baserenderable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kModel = 7;
// The three numbers differ from each other and from 0, so a sequence read back from the icon
// identifies one animation and cannot be confused with an unmapped one.
constexpr int kShowSequence = 30;
constexpr int kIdleSequence = 31;
constexpr int kHideSequence = 32;

// An icon description whose show, idle and hide animations play their own
// sequences; every other animation maps to sequence 0.
EditorRenderableDef_t MakeIconDefinition()
{
    EditorRenderableDef_t definition;
    definition.modelHandle = kModel;
    definition.animations[ANIM_ICON_SHOW] = kShowSequence;
    definition.animations[ANIM_ICON_IDLE] = kIdleSequence;
    definition.animations[ANIM_ICON_HIDE] = kHideSequence;
    return definition;
}

class RenderableTest : public EditorWorldTest
{
protected:
    // The definition must be filled before Attach, because Attach takes the model handle out of it
    // at that moment and does not look again when it is merely assigned later.
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        m_Definition = MakeIconDefinition();
        // The pair is the playing rate and whether the sequence loops. Show and hide get no entry
        // here and behave as rate 1 without looping.
        editorworld::SetSequenceInfo(kModel, kIdleSequence, {1.0f, true});
        m_pIcon = std::make_unique<CBaseRenderable>();
        Icon().Attach(&m_Definition, nullptr, kRenderableFaceViewer);
        // At rate 1 a step of 0.25 s moves the cycle by a quarter, so four steps make one full
        // turn. Quarters are exact in binary, so the sum reaches 1.0 without rounding.
        SetFrameStep(0.25);
    }

    void TearDown() override
    {
        // The frame time outlives the fixture, so it is zeroed here to keep one test's step from
        // leaking into the next.
        g_flEditorFrameDelta = 0.0;
        m_pIcon.reset();
        EditorWorldTest::TearDown();
    }

    static void SetFrameStep(double seconds) { g_flEditorFrameDelta = seconds; }

    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Icon().AdvanceAnimation();
    }

    // The icon keeps a pointer to this object rather than a copy, so a test that edits the
    // animation table afterwards changes what the attached icon reports.
    EditorRenderableDef_t m_Definition;
    // Held by pointer so that the icon is built after the base fixture's set-up and destroyed
    // before its tear-down.
    std::unique_ptr<CBaseRenderable> m_pIcon;
    CBaseRenderable& Icon() { return *m_pIcon; }
};

// A new icon already faces the viewer, so the test attaches with the other placement mode to prove
// that Attach stores its argument. Attaching alone must not make the icon visible.
TEST_F(RenderableTest, AttachTakesTheModelHandleAndTouchesNothingElse)
{
    CBaseRenderable icon;
    EXPECT_EQ(icon.GetPlacementMode(), kRenderableFaceViewer);
    EXPECT_FALSE(icon.IsVisible());
    EXPECT_FLOAT_EQ(icon.GetRate(), 1.0f);

    icon.Attach(&m_Definition, nullptr, kRenderablePlaceLikeOwner);
    EXPECT_EQ(icon.GetModelHandle(), kModel);
    EXPECT_EQ(icon.GetDefinition(), &m_Definition);
    EXPECT_EQ(icon.GetPlacementMode(), kRenderablePlaceLikeOwner);
    EXPECT_FALSE(icon.IsVisible());

    CBaseRenderable unbound(&m_Definition);
    EXPECT_EQ(unbound.GetModelHandle(), 0) << "only Attach copies the handle";
}

// The flag given to PlayAnimation attaches a handler to that entry, while an entry queued with
// false has none. Three quarter steps leave the cycle at 0.75 and the icon visible; the fourth
// reaches 1.0, runs the handler and starts the successor, which does not show the icon again.
TEST_F(RenderableTest, HideWhenDoneHidesExactlyAtTheEndAndKeepsTheSuccessorHidden)
{
    Icon().PlayAnimation(ANIM_ICON_HIDE, true);
    Icon().QueueAnimation(ANIM_ICON_SHOW, false);
    EXPECT_TRUE(Icon().IsVisible());
    EXPECT_EQ(Icon().GetCurrentEntry().sequence, kHideSequence);
    EXPECT_NE(Icon().GetCurrentEntry().handler, nullptr);
    EXPECT_EQ(Icon().GetQueue()[0].handler, nullptr);

    Advance(3);
    EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.75f);
    EXPECT_TRUE(Icon().IsVisible());
    Advance(1);
    EXPECT_FALSE(Icon().IsVisible()) << "hidden when the cycle reaches 1.0";
    EXPECT_EQ(Icon().GetCurrentEntry().sequence, kShowSequence) << "the successor still starts";
    EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.0f);
    EXPECT_TRUE(Icon().GetQueue().IsEmpty());
}

// Four steps finish the show sequence and leave the idle at cycle 0. Five more add 1.25, and
// taking off one turn gives 0.25 with the idle still playing, since nothing is queued behind it.
TEST_F(RenderableTest, ShowThenIdleLoopsWithoutHandlerCalls)
{
    Icon().PlayAnimation(ANIM_ICON_SHOW, false);
    Icon().QueueAnimation(ANIM_ICON_IDLE, false);
    Advance(4);
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_IDLE);
    EXPECT_TRUE(Icon().IsLooping());
    EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.0f);

    Advance(5);
    EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.25f) << "the wrap at 1.0 subtracts one turn";
    EXPECT_TRUE(Icon().IsVisible());
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_IDLE);
}

// A looping idle with a successor queued runs three times as fast towards
// its nearer end, and the successor then starts at cycle 0.
TEST_F(RenderableTest, LoopingSequenceWithSuccessorHurriesToItsNearerEnd)
{
    struct Case
    {
        double firstStep;   // brings the idle to its starting cycle
        float cycleAfterOneStep;
        int stepsToSwitch;  // further 0.1 s steps until the successor plays
    };
    const Case cases[] = {
        {0.3, 0.0f, 1},  // 0.3 - 3 x 0.1 reaches 0
        {0.7, 1.0f, 1},  // 0.7 + 3 x 0.1 reaches 1.0
    };
    for (const Case& c : cases)
    {
        // Playing again drops the queue and restarts at cycle 0, so each case is independent of
        // the one before.
        Icon().PlayAnimation(ANIM_ICON_IDLE, false);
        SetFrameStep(c.firstStep);
        Advance(1);
        // Queued only after the first step; a successor present earlier would already have tripled
        // that step and spoiled the starting cycle.
        Icon().QueueAnimation(ANIM_ICON_SHOW, false);
        SetFrameStep(0.1);
        Advance(c.stepsToSwitch);
        EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_SHOW) << c.firstStep;
        EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.0f) << c.firstStep;
        EXPECT_FALSE(Icon().IsLooping());
    }

    // From 0.4 the idle runs backwards but has not reached its start yet.
    Icon().PlayAnimation(ANIM_ICON_IDLE, false);
    SetFrameStep(0.4);
    Advance(1);
    Icon().QueueAnimation(ANIM_ICON_SHOW, false);
    SetFrameStep(0.1);
    Advance(1);
    // One hurried step takes 3 x 0.1 off 0.4. Neither number is exact in binary, hence the
    // tolerance.
    EXPECT_NEAR(Icon().GetCycle(), 0.1f, 1e-5f);
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_IDLE);
}

// The handler runs only if the cycle before the step lay strictly between 0 and 1. A single step
// of 1.5 goes from 0 straight past the end, so the hide sequence finishes and the icon stays
// visible.
TEST_F(RenderableTest, FirstStepPastTheEndCallsNoHandler)
{
    Icon().PlayAnimation(ANIM_ICON_HIDE, true);
    SetFrameStep(1.5);
    Advance(1);
    EXPECT_TRUE(Icon().IsVisible()) << "the old cycle 0 is not strictly inside";

    // A sequence that has ended stays at its end; one queued later starts
    // on the next step, again without a handler call.
    Icon().QueueAnimation(ANIM_ICON_SHOW, false);
    Advance(1);
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_SHOW);
    EXPECT_TRUE(Icon().IsVisible());
}

TEST_F(RenderableTest, LoopingCycleBelowZeroComesBackIntoOneTurn)
{
    Icon().PlayAnimation(ANIM_ICON_IDLE, false);
    // With a frame time of zero and no successor, repeated steps must keep the looping cycle
    // within 0 to 1, both ends included.
    SetFrameStep(0.0);
    for (int i = 0; i < 4; ++i)
    {
        Advance(1);
        EXPECT_GE(Icon().GetCycle(), 0.0f);
        EXPECT_LE(Icon().GetCycle(), 1.0f);
    }
}

// The current animation is not stored: it is found by searching the definition's table for the
// playing sequence, lowest index first. Editing the table under a playing icon therefore changes
// the answer, and a table without that sequence yields kNoAnimation.
TEST_F(RenderableTest, CurrentAnimationIsTheSmallestMatchOrNone)
{
    Icon().PlayAnimation(ANIM_ICON_SHOW, false);
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_ICON_SHOW);

    m_Definition.animations[ANIM_IDLE] = kShowSequence;
    EXPECT_EQ(Icon().GetCurrentAnimation(), ANIM_IDLE) << "two indices on one sequence: the smaller";

    for (int& sequence : m_Definition.animations)
        sequence = 99;
    EXPECT_EQ(Icon().GetCurrentAnimation(), kNoAnimation);
}

// Without a definition there is no table to map an animation to a sequence, so each call must
// return without showing the icon, filling the queue or moving the cycle.
TEST_F(RenderableTest, IconWithoutDescriptionIgnoresEverything)
{
    CBaseRenderable icon;
    icon.PlayAnimation(ANIM_ICON_SHOW, true);
    icon.QueueAnimation(ANIM_ICON_IDLE, false);
    icon.AdvanceAnimation();
    icon.Draw();
    EXPECT_FALSE(icon.IsVisible());
    EXPECT_TRUE(icon.GetQueue().IsEmpty());
    EXPECT_FLOAT_EQ(icon.GetCycle(), 0.0f);
    EXPECT_EQ(icon.GetCurrentAnimation(), kNoAnimation);
}

TEST_F(RenderableTest, PlayDropsTheQueueAndAsksForTheSequenceRate)
{
    // Set before PlayAnimation, which is when the rate is fetched. At rate 2 a step of 0.25 s
    // moves the cycle by 0.5.
    editorworld::SetSequenceInfo(kModel, kShowSequence, {2.0f, false});
    Icon().QueueAnimation(ANIM_ICON_IDLE, false);
    Icon().PlayAnimation(ANIM_ICON_SHOW, false);
    EXPECT_TRUE(Icon().GetQueue().IsEmpty());
    EXPECT_FLOAT_EQ(Icon().GetRate(), 2.0f);
    Advance(1);
    EXPECT_FLOAT_EQ(Icon().GetCycle(), 0.5f);
}

class RenderableDrawTest : public DrawTest
{
};

TEST_F(RenderableDrawTest, WallOwnerDrawsTowardsTheWallThroughEverything)
{
    editorworld::RenderCameraSpec camera;
    camera.forward = QVector3D(0, 1, 0);
    editorworld::SetRenderCamera(camera);
    // Adds models for indices 0 to 7, so that kModel refers to an entry in the list.
    for (int i = 0; i <= kModel; ++i)
        editorworld::AddUnloadedModel();

    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(3, 4, 1);
    // An up vector along +x puts the owner on a wall. Its voxel centre is (3.5, 4.5, 1.5), and
    // going 0.45 against the up vector gives x = 3.05.
    spec.up = IntVector3D(1, 0, 0);
    CEditorItemBase* owner = editorworld::AddItem(spec);

    EditorRenderableDef_t definition = MakeIconDefinition();
    CBaseRenderable icon;
    icon.Attach(&definition, owner, kRenderableFaceViewer);
    icon.Draw();
    EXPECT_TRUE(editorworld::ModelRenders().empty()) << "hidden icons draw nothing";

    icon.PlayAnimation(ANIM_ICON_SHOW, false);
    g_flEditorFrameDelta = 0.25;
    icon.AdvanceAnimation();
    g_flEditorFrameDelta = 0.0;
    // Drops calls recorded so far, so that position 0 in the log is the first call of the Draw
    // below.
    Render().ClearRecording();
    icon.Draw();

    ASSERT_EQ(editorworld::ModelRenders().size(), 1u);
    const editorworld::ModelRender& render = editorworld::ModelRenders()[0];
    EXPECT_EQ(render.modelIndex, kModel);
    EXPECT_EQ(render.sequence, kShowSequence);
    EXPECT_EQ(render.cycle, 0.25f) << "a cycle between whole numbers reaches the model as it is";
    EXPECT_EQ(render.colour, (ColorRGBA{255, 255, 255, 255}));

    const standin::CallLog& calls = Render().Calls();
    // Gives the position of the first call whose text matches exactly, or -1. Positions let the
    // test check that the matrix push comes first and the pop last.
    const auto at = [&](const std::string& call) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return int(i);
        return -1;
    };
    EXPECT_GE(at("Translate 3.05 4.5 1.5"), 0) << "pulled 0.45 towards the wall, then to the voxel centre";
    EXPECT_EQ(at("PushMatrix"), 0);
    EXPECT_EQ(at("PopMatrix"), int(calls.size()) - 1);
    EXPECT_EQ(drawtest::CountCalls(calls, "OverrideDepthEnable 1 1 0"), 1u) << "depth test off for the model";
    EXPECT_FALSE(ImmDraw_State().m_bTexturing);
    EXPECT_TRUE(ImmDraw_State().m_bDepthTest) << "depth testing is back on afterwards";
}

// A floor owner gets no pull towards a surface: the centre of voxel (1, 2, 3) is (1.5, 2.5, 3.5),
// and the offset lifts z to 4.5.
TEST_F(RenderableDrawTest, FloorOwnerStandsAtItsVoxelCentrePlusTheOffset)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(1, 2, 3);
    CEditorItemBase* owner = editorworld::AddItem(spec);
    EditorRenderableDef_t definition = MakeIconDefinition();
    CBaseRenderable icon;
    icon.Attach(&definition, owner, kRenderablePlaceLikeOwner);
    icon.SetOffset(QVector3D(0, 0, 1));
    icon.PlayAnimation(ANIM_ICON_SHOW, false);
    g_flEditorFrameDelta = 0.25;
    icon.AdvanceAnimation();
    g_flEditorFrameDelta = 0.0;
    Render().ClearRecording();
    icon.Draw();
    EXPECT_EQ(drawtest::CountCalls(Render().Calls(), "Translate 1.5 2.5 4.5"), 1u);
}

}  // namespace
