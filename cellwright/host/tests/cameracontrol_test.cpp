// The camera through the entry object's queue: wheel steps and their limits,
// zooming toward the pointer, orbit limits, flicks that die away, and the
// state a camera drag returns to.
#include <gmock/gmock.h>

#include <functional>

#include "cellwright/core/hostservices.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

constexpr int kHostControlKey = 83;

class CameraControl : public ChamberInputTest
{
protected:
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        View().ResetCamera();
        g_flEditorFrameDelta = 0.0;
    }

    void TearDown() override
    {
        g_flEditorTime = 0.0;
        g_flEditorFrameDelta = 0.0;
        ChamberInputTest::TearDown();
    }

    static CQJqEditorViewport& View() { return *GetEditorViewport(); }
    static const CEditorCamera& Camera() { return View().GetMainCamera(); }

    void Wheel(int steps)
    {
        Editor().MouseWheel(steps);
        Drain();
    }

    // One tick of the main window's timer of the given length.
    static void Tick(double seconds)
    {
        g_flEditorFrameDelta = seconds;
        View().UpdateCameraMotion();
    }
};

TEST_F(CameraControl, AWheelStepScalesTheDistanceByOneFactorWithinTheLimits)
{
    struct Case
    {
        int steps;
        float distance;
    };
    // The border controls show the zoom indicator for every step.
    editorworld::StartViewport();
    // A fast spin of several steps counts as one.
    CEditorUIBorderControls& border = *View().GetUIManager().GetBorderControls();
    for (const Case c : {Case{1, 33.15f}, Case{4, 33.15f}, Case{-1, 39.0f / 0.85f}, Case{-4, 39.0f / 0.85f}})
    {
        View().ResetCamera();
        // Long after the last step, the indicator has gone.
        g_flEditorTime += 10.0;
        border.Think();
        ASSERT_FALSE(border.IsZoomIndicatorVisible());
        Wheel(c.steps);
        EXPECT_NEAR(View().GetDistance(), c.distance, 1e-4f) << c.steps;
        EXPECT_TRUE(border.IsZoomIndicatorVisible()) << c.steps;
    }

    View().ResetCamera();
    for (int step = 0; step < 10; ++step)
        Wheel(1);
    EXPECT_EQ(View().GetDistance(), 12.0f);
    QueuedMove(500, 100);
    // The hover brought the camera up to date; the target settles at the
    // edge of the view before the step.
    View().KeepTargetInChamber();
    const QVector3D target = Camera().m_Target;
    Wheel(1);
    EXPECT_EQ(View().GetDistance(), 12.0f);
    EXPECT_LT(Vec3Length(Camera().m_Target - target), 1e-3f) << "a step the limit stops moves nothing toward the pointer";

    for (int step = 0; step < 20; ++step)
        Wheel(-1);
    EXPECT_EQ(View().GetDistance(), 140.0f);
}

TEST_F(CameraControl, TheWheelRestsDuringAnOrbitOrAPanButZoomsDuringAZoomDrag)
{
    QueuedPress(HOST_MOUSE_MIDDLE, 100, 100);
    Wheel(1);
    EXPECT_EQ(View().GetDistance(), 39.0f) << "orbit";
    QueuedRelease(HOST_MOUSE_MIDDLE, 100, 100);

    QueuedPress(HOST_MOUSE_RIGHT, 100, 100);
    Wheel(1);
    EXPECT_EQ(View().GetDistance(), 39.0f) << "pan";
    QueuedRelease(HOST_MOUSE_RIGHT, 100, 100);

    const std::pair<int, int> zoomBar = editorworld::PointInUIRegion(UI_REGION_ZOOM_BAR);
    QueuedPress(HOST_MOUSE_LEFT, zoomBar.first, zoomBar.second);
    ASSERT_EQ(g_InteractionState, INTERACTION_ZOOM);
    Wheel(1);
    EXPECT_NEAR(View().GetDistance(), 33.15f, 1e-4f);
}

TEST_F(CameraControl, ZoomingInGoesTowardThePointerAndZoomingOutOnlyWithControl)
{
    ASSERT_EQ(View().GetZoomToMouseMode(), 1);
    // How far the target moved along the camera's right and up since the
    // last call.
    QVector3D last = Camera().m_Target;
    const auto moved = [&](float* right, float* up) {
        const QVector3D delta = Camera().m_Target - last;
        *right = Vec3Dot(delta, Camera().m_Right);
        *up = Vec3Dot(delta, Camera().m_Up);
        last = Camera().m_Target;
    };
    float right = 0.0f, up = 0.0f;

    QueuedMove(500, 100);
    Wheel(-1);
    moved(&right, &up);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(up, 0.0f);

    m_Game.InputState().Press(kHostControlKey);
    Wheel(-1);
    m_Game.InputState().Release(kHostControlKey);
    moved(&right, &up);
    EXPECT_LT(right, 0.0f) << "Ctrl zooms out away from the pointer";
    EXPECT_LT(up, 0.0f);

    // Zooming in from 39 to 33.15 at 180 pixels right of the centre and 60
    // below it brings the target that far toward the pointer.
    View().ResetCamera();
    last = Camera().m_Target;
    QueuedMove(500, 300);
    Wheel(1);
    moved(&right, &up);
    const float unit = 5.85f * Camera().m_flPixelScale;
    EXPECT_NEAR(right, 180.0f * unit, 1e-4f);
    EXPECT_NEAR(up, -60.0f * unit, 1e-4f);

    // A step out stays put even within 20 pixels of a step in.
    QueuedMove(510, 300);
    Wheel(-1);
    moved(&right, &up);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(up, 0.0f);

    // Within 20 pixels of a step out the decision not to follow stays for a
    // step in; further off it is made again.
    QueuedMove(530, 300);
    Wheel(-1);
    QueuedMove(540, 300);
    moved(&right, &up);
    Wheel(1);
    moved(&right, &up);
    EXPECT_EQ(right, 0.0f);
    QueuedMove(560, 300);
    Wheel(1);
    moved(&right, &up);
    EXPECT_GT(right, 0.0f);
}

TEST_F(CameraControl, AnOrbitTurnsTheYawWithoutBoundAndHoldsThePitchWithinNinetyDegrees)
{
    const int width = View().GetWidth(), height = View().GetHeight();
    QueuedPress(HOST_MOUSE_MIDDLE, 100, 100);
    QueuedMove(100 + 3 * width, 100);
    EXPECT_NEAR(View().GetYaw(), 22.5f + 3.0f * 310.0f, 1e-3f);
    QueuedMove(100 + 3 * width, 100 + height / 4);
    EXPECT_NEAR(View().GetPitch(), 24.0f + 30.0f, 1e-4f);
    QueuedMove(100 + 3 * width, 100 + height);
    EXPECT_EQ(View().GetPitch(), 90.0f);
    QueuedMove(100 + 3 * width, 100 - 2 * height);
    EXPECT_EQ(View().GetPitch(), -90.0f);
    QueuedRelease(HOST_MOUSE_MIDDLE, 100 + 3 * width, 100 - 2 * height);
}

TEST_F(CameraControl, AFlickKeepsTheCameraMovingAtHalfTheSpeedEachHalfLife)
{
    struct Case
    {
        const char* name;
        int button;
        double halfLife;
        std::function<float()> measure;
    };
    const Case cases[] = {
        {"pan", HOST_MOUSE_RIGHT, 0.09, [] { return Vec3Dot(Camera().m_Target, Camera().m_Right); }},
        {"orbit", HOST_MOUSE_MIDDLE, 0.075, [] { return View().GetYaw(); }},
    };
    for (const Case& c : cases)
    {
        View().ResetCamera();
        QueuedPress(c.button, 100, 100);
        QueuedMove(105, 100);
        QueuedRelease(c.button, 105, 100);
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE) << c.name;
        if (c.button == HOST_MOUSE_RIGHT)
        {
            EXPECT_EQ(editorworld::CursorShapesShown().back(), View().GetCursor(CURSOR_ARROW));
        }

        float before = c.measure();
        Tick(c.halfLife);
        const float first = c.measure() - before;
        before = c.measure();
        Tick(c.halfLife);
        const float second = c.measure() - before;
        EXPECT_NE(first, 0.0f) << c.name;
        EXPECT_NEAR(second / first, 0.5f, 1e-3f) << c.name;

        for (int tick = 0; tick < 20; ++tick)
            Tick(c.halfLife);
        before = c.measure();
        Tick(c.halfLife);
        EXPECT_EQ(c.measure(), before) << c.name << ": the flick has died away";
    }
}

TEST_F(CameraControl, ADragEndingAtAPixelAStepLeavesNoFlick)
{
    QueuedPress(HOST_MOUSE_RIGHT, 100, 100);
    for (int x = 101; x <= 110; ++x)
        QueuedMove(x, 100);
    QueuedRelease(HOST_MOUSE_RIGHT, 110, 100);
    EXPECT_EQ(editorworld::CursorShapesShown().back(), View().GetCursor(CURSOR_HAND_OPEN));
    const QVector3D target = Camera().m_Target;
    Tick(0.05);
    EXPECT_EQ(Vec3Length(Camera().m_Target - target), 0.0f);
}

TEST_F(CameraControl, PlacingFromThePaletteSurvivesAnOrbitAndAPanStartedDuringIt)
{
    g_InteractionState = INTERACTION_PLACING;
    QueuedPress(HOST_MOUSE_MIDDLE, 100, 100);
    EXPECT_EQ(g_InteractionState, INTERACTION_ORBIT);
    QueuedRelease(HOST_MOUSE_MIDDLE, 100, 100);
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);

    // A left press during a right-button pan pans again, and still returns
    // to placing; the drag goes past a click a pixel at a time.
    QueuedPress(HOST_MOUSE_RIGHT, 100, 100);
    EXPECT_EQ(g_InteractionState, INTERACTION_PAN);
    m_Game.InputState().Press(HOST_MOUSE_LEFT);
    Editor().MousePress(HOST_MOUSE_LEFT);
    Drain();
    EXPECT_EQ(g_InteractionState, INTERACTION_PAN);
    EXPECT_EQ(g_PreviousInteractionState, INTERACTION_PLACING);
    for (int x = 101; x <= 110; ++x)
        QueuedMove(x, 100);
    QueuedRelease(HOST_MOUSE_RIGHT, 110, 100);
    EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);

    // Once placing has ended, a pan from idle returns to idle.
    g_InteractionState = INTERACTION_IDLE;
    QueuedPress(HOST_MOUSE_RIGHT, 100, 100);
    QueuedRelease(HOST_MOUSE_RIGHT, 100, 100);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
}

}  // namespace
