// Camera control on a viewport of its own: the state a camera drag returns
// to, the zoom drag's limits, the wheel's zoom-to-mouse modes, the pull back
// toward the chamber and the placing ghost's pulse.
#include <math.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

// Each test builds its own viewport, but the frame time and the previous interaction state are
// globals that outlive it, so TearDown puts both back.
class CameraControl : public DrawTest
{
protected:
    void TearDown() override
    {
        g_EditorFrameTime = 0.0;
        g_PreviousInteractionState = INTERACTION_IDLE;
        DrawTest::TearDown();
    }

    // Sends a wheel event straight to the view's handler, with the mouse at x, y in widget pixels
    // and no event loop involved.
    static void WheelAt(ViewportUnderTest& view, int x, int y, int delta, int modifiers)
    {
        QWheelEvent event(QEvent::Wheel, modifiers, x, y, delta);
        view.wheelEvent(&event);
    }
};

enum CameraOperation
{
    ORBIT_FROM_MOUSE,
    ORBIT_FROM_STRIP,
    PAN,
    ZOOM
};

// Only a palette drag or placing is returned to when a camera drag ends; other states end in idle.
// Orbit and zoom store the state they interrupt, while a pan that begins during an orbit or a pan
// keeps the one already stored.
TEST_F(CameraControl, ADragReturnsToAPaletteDragOrPlacingAndAPanKeepsOneStored)
{
    struct Case
    {
        CameraOperation operation;
        int state, previous;
        int zone;
        int stateAfter;
    };
    // Zones are 1 for an orbit from the strip, 2 for one from the mouse, 3 for a pan and 4 for a
    // zoom. The two rows with a pan or zoom over a stored placing state show the difference: the
    // zoom ends in idle, the pan in placing.
    const Case cases[] = {
        {ORBIT_FROM_MOUSE, INTERACTION_PLACING, INTERACTION_IDLE, 2, INTERACTION_PLACING},
        {ORBIT_FROM_STRIP, INTERACTION_PALETTE_DRAG, INTERACTION_IDLE, 1, INTERACTION_PALETTE_DRAG},
        {ORBIT_FROM_MOUSE, INTERACTION_IDLE, INTERACTION_PLACING, 2, INTERACTION_IDLE},
        {ZOOM, INTERACTION_ITEM_DRAG, INTERACTION_IDLE, 4, INTERACTION_IDLE},
        {ZOOM, INTERACTION_PAN, INTERACTION_PLACING, 4, INTERACTION_IDLE},
        {PAN, INTERACTION_SURFACE_SELECTION, INTERACTION_IDLE, 3, INTERACTION_IDLE},
        {PAN, INTERACTION_ORBIT, INTERACTION_PLACING, 3, INTERACTION_PLACING},
        {PAN, INTERACTION_PAN, INTERACTION_PALETTE_DRAG, 3, INTERACTION_PALETTE_DRAG},
        {PAN, INTERACTION_ORBIT, INTERACTION_ITEM_DRAG, 3, INTERACTION_IDLE},
    };
    for (const Case& c : cases)
    {
        ViewportUnderTest view;
        // Set after the view is built, because the constructor puts the interaction state to idle.
        g_InteractionState = c.state;
        g_PreviousInteractionState = c.previous;
        switch (c.operation)
        {
        case ORBIT_FROM_MOUSE: view.BeginOrbit(true); break;
        case ORBIT_FROM_STRIP: view.BeginOrbit(false); break;
        case PAN: view.BeginPan(); break;
        case ZOOM: view.BeginZoom(); break;
        }
        EXPECT_EQ(view.GetCameraZone(), c.zone) << c.state << " " << c.previous;
        EXPECT_FALSE(view.EndCameraOperation()) << "no move, no flick";
        EXPECT_EQ(g_InteractionState, c.stateAfter) << c.state << " " << c.previous;
        // Zone 0 means no camera drag is active, which is why a second EndCameraOperation has
        // nothing to do.
        EXPECT_EQ(view.GetCameraZone(), 0);
        EXPECT_FALSE(view.EndCameraOperation()) << "nothing left to end";
    }
}

TEST_F(CameraControl, AZoomDragScalesTheDistanceWithinItsLimits)
{
    struct Case
    {
        float dy;
        float distance;
    };
    // A drag down the whole widget would take 3.198 times the distance off.
    for (const Case c : {Case{48.0f, 39.0f * (1.0f - 0.3198f)}, Case{-48.0f, 39.0f * 1.3198f}, Case{480.0f, 12.0f},
                         Case{-480.0f, 140.0f}})
    {
        ViewportUnderTest view;
        view.DollyCamera(ScreenDelta{0.0f, c.dy});
        EXPECT_NEAR(view.GetDistance(), c.distance, 1e-4f) << c.dy;
    }
}

// Mode 0 keeps the target still, mode 1 moves it for a positive delta only, and mode 2 moves it
// for both directions. Holding control reverses the choice in each mode.
TEST_F(CameraControl, TheZoomToMouseModeAndControlDecideWhetherTheTargetMoves)
{
    struct Case
    {
        int mode;
        int delta;
        bool control;
        bool moves;
    };
    const Case cases[] = {
        {0, 120, false, false}, {0, 120, true, true},   {1, 120, false, true}, {1, -120, false, false},
        {1, -120, true, true},  {1, 120, true, false},  {2, -120, false, true}, {2, 120, true, false},
        {2, 0, false, false},  // no step: the distance and the target stay
    };
    for (const Case& c : cases)
    {
        ViewportUnderTest view;
        view.Settings().zoomToMouseMode = c.mode;
        const QVector3D target = view.GetMainCamera().m_Target;
        // The mouse is away from the centre at (320, 240), since zooming about the centre would
        // leave the target in place whatever the mode.
        WheelAt(view, 500, 100, c.delta, c.control ? Qt::ControlModifier : 0);
        EXPECT_EQ(Vec3Length(view.GetMainCamera().m_Target - target) > 0.0f, c.moves)
            << "mode " << c.mode << " delta " << c.delta << " control " << c.control;
        if (c.delta == 0)
        {
            EXPECT_EQ(view.GetDistance(), 39.0f);
        }
    }
}

TEST_F(CameraControl, ATargetPannedOffTheChamberIsPulledBackToTheEdgeOfTheView)
{
    ViewportUnderTest view;
    const QVector3D centre = ToQVector3D(g_VoxelTestChamber.ChamberSize()) * 0.5f;
    const CEditorCamera& camera = view.GetMainCamera();

    // PanCamera applies the pull back itself, so this also checks that a target still near the
    // chamber is not snapped to its centre.
    view.PanCamera(ScreenDelta{10.0f, -10.0f});
    EXPECT_GT(Vec3Length(camera.m_Target - centre), 0.0f) << "a small pan stays where it went";

    // Far to the side along the camera's right only.
    view.GetMainCamera().SetTarget(centre + camera.m_Right * 100.0f);
    view.KeepTargetInChamber();
    const QVector3D pulled = camera.m_Target;
    // Splits the offset along the camera's axes. The pull shortens the sideways part from 100 to
    // below 20 and must not add any part along up.
    const float offset = Vec3Dot(pulled - centre, camera.m_Right);
    EXPECT_GT(offset, 0.0f);
    EXPECT_LT(offset, 20.0f);
    EXPECT_NEAR(Vec3Dot(pulled - centre, camera.m_Up), 0.0f, 1e-3f);
    // A second call must change nothing, or a target at the limit would creep inward each time the
    // pull is applied.
    view.KeepTargetInChamber();
    EXPECT_LT(Vec3Length(camera.m_Target - pulled), 1e-4f) << "the edge of the view is kept";

    // A huge pan ends no further out.
    view.ResetCamera();
    // No call to KeepTargetInChamber follows, so the limit here comes from within the pan.
    view.PanCamera(ScreenDelta{-1.0e5f, 0.0f});
    EXPECT_LT(Vec3Length(camera.m_Target - centre), 20.0f);
}

TEST_F(CameraControl, ThePlacingGhostTurnsAndPulsesWithEachTick)
{
    ViewportUnderTest view;
    g_EditorFrameTime = 0.1;
    // Per tick of 0.1 seconds the pulse rises by 0.18 and falls by 0.15. The sixth step would
    // reach 1.08 and is held at 1, which turns the direction, so the seventh gives 0.85.
    const float rising[] = {0.18f, 0.36f, 0.54f, 0.72f, 0.9f, 1.0f, 0.85f};
    for (const float pulse : rising)
    {
        view.UpdateCameraMotion();
        EXPECT_NEAR(view.Palette().ghostPulse, pulse, 1e-5f);
    }
    // The phase advances by 4 per tick whichever way the pulse is going.
    EXPECT_NEAR(view.Palette().ghostPhase, 7 * 4.0f, 1e-4f);
    // From 0.85 six falling ticks would end at -0.05. The value is held at exactly 0, and the
    // pulse turns upward again.
    for (int tick = 0; tick < 6; ++tick)
        view.UpdateCameraMotion();
    EXPECT_EQ(view.Palette().ghostPulse, 0.0f);
    view.UpdateCameraMotion();
    EXPECT_NEAR(view.Palette().ghostPulse, 0.18f, 1e-5f) << "and rises again";
}

}  // namespace
