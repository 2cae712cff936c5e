/*
 * Checks a viewport's cameras, passes, fog, projection, ticks and undo steps against a chamber of
 * 8 by 6 by 4. Construction registers the view, gives it a 640 by 480 size and a start orbit, and
 * puts the interaction state to idle; the tests then change size, orbit, scale or pass and read
 * the results back. The chamber, interaction state, frame time and undo manager are global and
 * shared between tests. Call order matters: SetupMainCamera takes the far plane from the eye its
 * previous call left, and a render pass has a camera only between BeginRenderPass and
 * EndRenderPass.
 */
#include "cellwright/viewport/editorviewport.h"

#include <math.h>
#include <stdint.h>

#include <utility>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using coretest::NearlyEqual;

// Degrees to radians: the view's angles are in degrees, while the C math functions take radians.
constexpr float kRadians = float(M_PI) / 180.0f;

// sqrt(8^2 + 6^2 + 4^2) / 2: the default chamber's bounding radius.
const float kDefaultChamberRadius = sqrtf(116.0f) * 0.5f;
// Half of the default 8 by 6 by 4 size.
const QVector3D kDefaultChamberCentre(4, 3, 2);

class Viewport : public DrawTest
{
};

TEST_F(Viewport, ConstructionOrbitsTheDefaultChambersCentreAndRegistersTheView)
{
    // Starts from a state other than idle, so the check at the end proves that the constructor
    // resets it.
    g_InteractionState = INTERACTION_ORBIT;
    ViewportUnderTest view;
    EXPECT_EQ(GetEditorViewServices(), &view);
    EXPECT_EQ(view.GetWidth(), 640);
    EXPECT_EQ(view.GetHeight(), 480);
    EXPECT_EQ(view.GetYaw(), 22.5f);
    EXPECT_EQ(view.GetPitch(), 24.0f);
    EXPECT_EQ(view.GetDistance(), 39.0f);
    EXPECT_EQ(view.GetMinDistance(), 12.0f);
    EXPECT_EQ(view.GetMaxDistance(), 140.0f);
    EXPECT_EQ(view.GetDistanceScale(), 1.0f);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);

    const CEditorCamera& camera = view.GetMainCamera();
    EXPECT_TRUE(NearlyEqual(camera.m_Target, kDefaultChamberCentre));
    EXPECT_EQ(camera.m_flYaw, 22.5f);
    EXPECT_EQ(camera.m_flPitch, 24.0f);
    EXPECT_EQ(camera.m_flDistance, 39.0f);
    // The z of a screen point is its depth along the camera's forward axis, so the orbit target
    // shows the orbit distance there.
    EXPECT_TRUE(NearlyEqual(view.WorldToScreen(kDefaultChamberCentre, true), QVector3D(320, 240, 39), 1e-3f));

    // The light camera has no size until SetLightViewSize gives it one.
    EXPECT_EQ(view.GetLightCamera().m_nWidth, 0);
    EXPECT_EQ(view.GetLightCamera().m_nHeight, 0);
    // Outside a render pass there is no current camera, the pass index is -1 and the flags and
    // bits are 0.
    EXPECT_EQ(view.GetCurrentCamera(), nullptr);
    EXPECT_EQ(view.GetRenderPassIndex(), -1);
    EXPECT_EQ(view.GetRenderPassFlags(), 0);
    EXPECT_EQ(view.GetRenderPassBits(), 0);
    EXPECT_TRUE(view.IsUIEnabled());
    EXPECT_EQ(view.GetZoomToMouseMode(), 1);
    EXPECT_EQ(view.GetRenderSettings().fogMode, 1);
    EXPECT_EQ(view.GetRenderSettings().facingFadeDistance, 0);

    EXPECT_EQ(g_VoxelTestChamber.ChamberSize(), kDefaultChamberSize);
    EXPECT_FALSE(g_VoxelTestChamber.GetSelection().IsSet());
    EXPECT_EQ(view.GetCursorCount(), kEditorCursorCount);
}

TEST_F(Viewport, OnlyTheRegisteredViewportUnregistersWhenItGoes)
{
    // Heap allocation lets the older viewport die while the newer one lives. The second
    // constructor takes over the registration, so the first destructor must leave it alone.
    auto* first = new ViewportUnderTest;
    {
        ViewportUnderTest second;
        delete first;
        EXPECT_EQ(GetEditorViewServices(), &second) << "the newer one stays registered";
    }
    // The registered viewport has now gone, so its destructor has cleared the registration and no
    // pointer to a dead view remains.
    EXPECT_EQ(GetEditorViewServices(), nullptr);
}

TEST_F(Viewport, ResizeKeepsTheHeightAboveZero)
{
    struct Case
    {
        int width, height, storedHeight;
    };
    // Only the height is raised to 1. The width is stored as given, and resizeGL returns the
    // stored height.
    const Case cases[] = {{800, 0, 1}, {800, 600, 600}, {1024, -3, 1}, {1, 1, 1}};
    ViewportUnderTest view;
    for (const Case& c : cases)
    {
        EXPECT_EQ(view.resizeGL(c.width, c.height), c.storedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(view.GetWidth(), c.width);
        EXPECT_EQ(view.GetHeight(), c.storedHeight);
    }
    // A one-pixel-high view still projects to finite points.
    view.resizeGL(800, 0);
    // The camera must be set up again after a resize before points are projected. The aspect here
    // is 800 to 1; a stored height of 0 would make it infinite.
    view.SetupMainCamera();
    const QVector3D centre = view.WorldToScreen(kDefaultChamberCentre, true);
    EXPECT_TRUE(isfinite(centre.x) && isfinite(centre.y));
}

// Near and far hug the chamber as the camera's previous eye saw it.
TEST_F(Viewport, MainCameraNearAndFarFollowTheScaledDistanceAndThePreviousEye)
{
    // The near plane is the scaled distance over 12, and the far plane is 1.5 times the sum of the
    // chamber's radius and the distance from its centre to the eye. At 39 that gives 3.25 and
    // (5.385 + 39) * 1.5, about 66.6.
    ViewportUnderTest view;
    view.SetupMainCamera();  // the eye is now 39 from the centre
    const CEditorCamera& camera = view.GetMainCamera();
    EXPECT_NEAR(camera.m_flNear, 39.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(camera.m_flFar, (kDefaultChamberRadius + 39.0f) * 1.5f, 1e-3f);
    // The vertical field is fixed at 20 degrees and the horizontal one follows the aspect: tan(10)
    // * 640 / 480 is about 0.235, which gives about 26.5 degrees.
    EXPECT_NEAR(camera.m_flHorizontalFov, 2.0f * atanf(tanf(10.0f * kRadians) * 640.0f / 480.0f) / kRadians, 1e-4f);

    // Halving the scale moves the near plane at once, to 1.625, but the far plane still uses the
    // eye at 39. It takes a second setup to bring it to (5.385 + 19.5) * 1.5, about 37.3.
    view.SetDistanceScale(0.5f);
    view.SetupMainCamera();
    EXPECT_EQ(camera.m_flDistance, 19.5f);
    EXPECT_NEAR(camera.m_flNear, 19.5f / 12.0f, 1e-5f);
    EXPECT_NEAR(camera.m_flFar, (kDefaultChamberRadius + 39.0f) * 1.5f, 1e-3f) << "from the eye before the step";
    view.SetupMainCamera();
    EXPECT_NEAR(camera.m_flFar, (kDefaultChamberRadius + 19.5f) * 1.5f, 1e-3f);
    EXPECT_TRUE(NearlyEqual(view.WorldToScreen(kDefaultChamberCentre, true), QVector3D(320, 240, 19.5f), 1e-3f));

    // Close up the near plane stays at 1.
    view.SetOrbit(22.5f, 24.0f, 12.0f);
    // The scale of 0.5 still applies, so the distance is 6 and the near plane would be 6 / 12 =
    // 0.5 without its lower limit of 1.
    view.SetupMainCamera();
    view.SetupMainCamera();
    EXPECT_EQ(camera.m_flNear, 1.0f);
}

TEST_F(Viewport, LightLooksDownOnTheTargetFromAFixedDirectionAtTheScaledDistance)
{
    ViewportUnderTest view;
    // A scale other than 1 shows that the light's eye and planes follow the scaled distance, 39 *
    // 0.5 = 19.5, and not the orbit distance.
    view.SetDistanceScale(0.5f);
    Matrix4x4 matrix;
    QVector3D eye, right, up, forward;
    float fov = 0.0f, zNear = 0.0f, zFar = 0.0f;
    ColorRGBA colour{};
    EXPECT_EQ(view.GetLightView(matrix, eye, right, up, forward, fov, zNear, zFar, colour), 1);
    // Yaw 135 is measured from +y toward +x, and the light points 65 degrees below the horizontal.
    // The vector is about (0.299, -0.299, -0.906).
    const QVector3D expectedForward(cosf(65.0f * kRadians) * sinf(135.0f * kRadians),
                                    cosf(65.0f * kRadians) * cosf(135.0f * kRadians), -sinf(65.0f * kRadians));
    EXPECT_TRUE(NearlyEqual(forward, expectedForward));
    EXPECT_TRUE(NearlyEqual(eye, kDefaultChamberCentre - expectedForward * 19.5f, 1e-4f));
    EXPECT_EQ(fov, 31.0f);
    // The planes are half and twice the scaled distance: 19.5 gives 9.75 and 39.
    EXPECT_EQ(zNear, 9.75f);
    EXPECT_EQ(zFar, 39.0f);
    EXPECT_EQ(colour, (ColorRGBA{255, 255, 255, 255}));
    EXPECT_EQ(view.GetLightCamera().m_nWidth, 0) << "the size stays";

    // Without a shadow map the light camera has no size; it is taken as square.
    view.SetupLightCamera();
    // A width of 0 over a height of 0 would be NaN and would spread into the pixel scale and the
    // projection matrix.
    EXPECT_TRUE(isfinite(view.GetLightCamera().m_flPixelScale));
    for (float element : Render().Current(IMMDRAW_MATRIX_PROJECTION))
        EXPECT_TRUE(isfinite(element));

    view.SetLightViewSize(true, 2048);
    EXPECT_EQ(view.GetLightCamera().m_nWidth, 2048);
    EXPECT_EQ(view.GetLightCamera().m_nHeight, 2048);
    // With the flag false the size argument is ignored and the light camera goes back to 0.
    view.SetLightViewSize(false, 2048);
    EXPECT_EQ(view.GetLightCamera().m_nHeight, 0);
}

// Runs each pass from begin to end. Between the two calls the pass owns the index, flags, bits,
// camera and loaded matrices; afterwards all of them must be as they were before it.
TEST_F(Viewport, RenderPassesBracketTheirFlagsCameraAndMatrices)
{
    struct Case
    {
        int pass, flags, ownBit;
        bool lightCamera;
    };
    // Only the depth-shadow pass renders through the light camera. Pass 4 has flags but no pass
    // bit of its own, so its bits stay 0 while the main camera still serves it.
    const Case cases[] = {
        {0, 0x0F, PASS_BIT_NORMAL, false},
        {1, 0x11, PASS_BIT_GLOW, false},
        {2, 0x21, PASS_BIT_PICKING, false},
        {3, 0x41, PASS_BIT_DEPTH_SHADOW, true},
        {4, 0x01, 0, false},
    };
    ViewportUnderTest view;
    // Gives the light camera a real size, as the depth-shadow pass sets up its projection from it.
    view.SetLightViewSize(true, 1024);
    // Taken before the first pass and compared after each one, so a push without its matching pop
    // shows up in the case that caused it.
    const standin::Matrix model = Render().Current(IMMDRAW_MATRIX_MODEL);
    const standin::Matrix projection = Render().Current(IMMDRAW_MATRIX_PROJECTION);
    for (const Case& c : cases)
    {
        view.BeginRenderPass(c.pass);
        EXPECT_EQ(view.GetRenderPassIndex(), c.pass);
        EXPECT_EQ(view.GetRenderPassFlags(), c.flags);
        EXPECT_EQ(view.GetRenderPassBits(), c.ownBit) << c.pass;
        const CEditorCamera* camera = view.GetCurrentCamera();
        ASSERT_EQ(camera, c.lightCamera ? &view.GetLightCamera() : &view.GetMainCamera()) << c.pass;
        EXPECT_EQ(Render().CurrentMatrixMode(), IMMDRAW_MATRIX_VIEW);
        // The render matrix is flat and the camera's is 4 by 4, both in the same element order:
        // element 6 is row 1, column 2.
        const standin::Matrix& loadedView = Render().Current(IMMDRAW_MATRIX_VIEW);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(loadedView[size_t(i)], camera->m_ViewMatrix.m[i / 4][i % 4]) << c.pass << " " << i;
        // The perspective of a 20 degree (31 for the light) vertical field.
        const float verticalFov = c.lightCamera ? 31.0f : 20.0f;
        // Element 5 scales y by the cotangent of half the vertical field: 1 / tan(10) is about
        // 5.67 and 1 / tan(15.5) about 3.61.
        EXPECT_NEAR(Render().Current(IMMDRAW_MATRIX_PROJECTION)[5], 1.0f / tanf(verticalFov * 0.5f * kRadians), 1e-3f);
        EXPECT_EQ(Render().Current(IMMDRAW_MATRIX_MODEL), standin::IdentityMatrix());

        // EndRenderPass returns the index of the pass it closed, then clears it to -1.
        EXPECT_EQ(view.EndRenderPass(), c.pass);
        EXPECT_EQ(view.GetRenderPassBits(), 0);
        EXPECT_EQ(view.GetCurrentCamera(), nullptr);
        EXPECT_EQ(view.GetRenderPassIndex(), -1);
        EXPECT_EQ(view.GetRenderPassFlags(), 0);
        EXPECT_EQ(Render().Current(IMMDRAW_MATRIX_MODEL), model);
        EXPECT_EQ(Render().Current(IMMDRAW_MATRIX_PROJECTION), projection) << "the perspective went with the pop";
    }
}

// Linear fog starts 3 units before the scaled distance and ends 30 beyond it: 39 gives 36 to 69,
// and 19.5 gives 16.5 to 49.5. The item phase uses the same range in a lighter colour, and has no
// fog unless item fog is on.
TEST_F(Viewport, FogFollowsItsModeAndTheScaledDistance)
{
    struct Case
    {
        const char* name;
        int mode;
        bool itemFog, itemPhase;
        float distanceScale;
        bool enabled;
        float start, end;
        ColorRGBA colour;
    };
    // Fog left untouched shows as on, from 1 to 2, in (1, 2, 3).
    const ColorRGBA untouched{1, 2, 3, 255};
    // At distance 39 the exponential modes start 5 and 500 before it, at 34 and -461, and both end
    // 320 beyond it, at 359. They leave the colour alone. An unknown mode leaves range and colour
    // alone and the fog on.
    const Case cases[] = {
        {"off", 0, true, false, 1.0f, false, 1, 2, untouched},
        {"scene", 1, false, false, 1.0f, true, 36, 69, {53, 54, 53, 255}},
        {"half distance", 1, false, false, 0.5f, true, 16.5f, 49.5f, {53, 54, 53, 255}},
        {"items without item fog", 1, false, true, 1.0f, false, 1, 2, untouched},
        {"items with item fog", 1, true, true, 1.0f, true, 36, 69, {183, 186, 184, 255}},
        {"items at half distance", 1, true, true, 0.5f, true, 16.5f, 49.5f, {183, 186, 184, 255}},
        {"exponential", 2, false, false, 1.0f, true, 34, 359, untouched},
        {"squared exponential", 3, false, false, 1.0f, true, -461, 359, untouched},
        {"unknown", 7, false, false, 1.0f, true, 1, 2, untouched},
    };
    ViewportUnderTest view;
    CImmDrawState& state = ImmDraw_State();
    for (const Case& c : cases)
    {
        // The fog state is global, so each case starts from the same marker values. Anything
        // SetupFog does not write then shows as untouched instead of carrying the last case's
        // result.
        state.m_bFogEnabled = true;
        state.m_flFogStart = 1.0f;
        state.m_flFogEnd = 2.0f;
        state.m_FogColor = untouched;
        view.SetFog(c.mode, c.itemFog);
        view.SetDistanceScale(c.distanceScale);
        view.SetupFog(c.itemPhase);
        EXPECT_EQ(state.m_bFogEnabled, c.enabled) << c.name;
        // With fog off the range and colour have no effect, so those columns are not compared for
        // such cases.
        if (!c.enabled)
            continue;
        EXPECT_NEAR(state.m_flFogStart, c.start, 1e-4f) << c.name;
        EXPECT_NEAR(state.m_flFogEnd, c.end, 1e-4f) << c.name;
        EXPECT_EQ(state.m_FogColor, c.colour) << c.name;
    }
}

TEST_F(Viewport, WorldToScreenCountsPixelsFromTheTopLeftOfTheWidget)
{
    ViewportUnderTest view;
    view.resizeGL(641, 481);  // integer halves: 320, 240
    view.SetupMainCamera();
    const CEditorCamera& camera = view.GetMainCamera();
    // World size grows linearly with depth, so the pixel scale, taken at depth 1, is multiplied by
    // the depth of 39.
    const float pixel = 39.0f * camera.m_flPixelScale;  // one pixel at the target's depth
    EXPECT_NEAR(view.GetWorldUnitsPerPixel(kDefaultChamberCentre, true), pixel, 1e-7f);

    struct Case
    {
        QVector3D point;
        QVector3D screen;
    };
    // Screen y grows downward, so ten pixels along the camera's up axis turn 240 into 230. In the
    // last case the point is at twice the target's depth, 78, where an offset of 20 target pixels
    // covers only 10, giving 330.
    const Case cases[] = {
        {kDefaultChamberCentre, QVector3D(320, 240, 39)},
        {kDefaultChamberCentre + camera.m_Right * (10.0f * pixel), QVector3D(330, 240, 39)},
        {kDefaultChamberCentre + camera.m_Up * (10.0f * pixel), QVector3D(320, 230, 39)},
        {kDefaultChamberCentre + camera.m_Forward * 39.0f + camera.m_Right * (20.0f * pixel),
         QVector3D(330, 240, 78)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(NearlyEqual(view.WorldToScreen(c.point, true), c.screen, 2e-3f)) << testing::PrintToString(c.point);

    // Outside a pass there is no render camera: the main camera serves.
    EXPECT_TRUE(NearlyEqual(view.WorldToScreen(kDefaultChamberCentre, false), QVector3D(320, 240, 39), 1e-3f));
    // The second argument asks for the main camera; false asks for the render camera of the
    // current pass.
    EXPECT_NEAR(view.GetWorldUnitsPerPixel(kDefaultChamberCentre, false), pixel, 1e-7f);

    // In the depth-shadow pass the light camera is the render camera.
    view.SetLightViewSize(true, 1024);
    view.BeginRenderPass(RENDER_PASS_DEPTH_SHADOW);
    // The light stands at the same scaled distance from the target as the main camera, so the
    // depth is again 39.
    EXPECT_NEAR(view.WorldToScreen(kDefaultChamberCentre, false).z, 39.0f, 1e-3f);
    EXPECT_NEAR(view.GetWorldUnitsPerPixel(kDefaultChamberCentre, false),
                39.0f * view.GetLightCamera().m_flPixelScale, 1e-7f);
    // Passing true still projects through the main camera while the light's pass is open. One
    // world unit to the right covers 1 / pixel pixels.
    EXPECT_NEAR(view.WorldToScreen(kDefaultChamberCentre + camera.m_Right, true).x, 320 + 1.0f / pixel, 1e-2f);
    view.EndRenderPass();
}

// Such points have no projection; the connection view still draws lines to
// them and truncates the result to ints.
TEST_F(Viewport, PointsAtOrBehindTheEyeLandFarOffScreenInTheirDirection)
{
    ViewportUnderTest view;
    view.SetupMainCamera();
    const CEditorCamera& c = view.GetMainCamera();
    // The screen's y axis points down, so a point above the eye has sideY -1.
    struct Case
    {
        const char* name;
        QVector3D point;
        int sideX, sideY;  // -1 left or up of the centre, 1 right or down, 0 either
    };
    // Each point has a depth of zero, near zero or below zero, where a plain division by depth
    // would give infinity, NaN or a mirrored side.
    const Case cases[] = {
        {"the eye", c.m_Eye, 0, 0},
        {"straight behind", c.m_Eye - c.m_Forward * 5.0f, 0, 0},
        {"behind, to the right", c.m_Eye - c.m_Forward * 5.0f + c.m_Right * 2.0f, 1, 0},
        {"in the eye's plane, above", c.m_Eye + c.m_Up * 3.0f, 0, -1},
        {"in the eye's plane, left and below", c.m_Eye - c.m_Right * 3.0f - c.m_Up, -1, 1},
        {"a hair in front, to the left", c.m_Eye + c.m_Forward * 1e-30f - c.m_Right, -1, 0},
    };
    for (const Case& k : cases)
    {
        const QVector3D screen = view.WorldToScreen(k.point, true);
        ASSERT_TRUE(isfinite(screen.x) && isfinite(screen.y) && isfinite(screen.z)) << k.name;
        // 320 and 240 are the centre of the default 640 by 480 view.
        const float offsetX = screen.x - 320.0f, offsetY = screen.y - 240.0f;
        // One far axis is enough to put the point off the screen; the other may stay near the
        // centre.
        EXPECT_GE(fmaxf(fabsf(offsetX), fabsf(offsetY)), 1e5f) << k.name << ": off the screen";
        // Converting a float outside the int range is undefined, so the coordinates must stay
        // below about 1.07e9. Half the range also leaves room to subtract two of them.
        EXPECT_LT(fmaxf(fabsf(screen.x), fabsf(screen.y)), float(INT32_MAX) / 2) << k.name << ": fits an int";
        // Only x and y are pushed outward. The z stays the signed depth, such as -5 for the point
        // straight behind, so callers can still tell that a point is not in front.
        EXPECT_NEAR(screen.z, Vec3Dot(k.point - c.m_Eye, c.m_Forward), 1e-4f) << k.name;
        if (k.sideX != 0)
        {
            EXPECT_GT(offsetX * float(k.sideX), 1e4f) << k.name;
        }
        if (k.sideY != 0)
        {
            EXPECT_GT(offsetY * float(k.sideY), 1e4f) << k.name;
        }
    }
}

// UpdateFrame compares the view's size with the size it last relayed, not with what the widgets
// hold. Resizes therefore reach the widgets on the next tick, and a size set on the widgets
// directly is not overwritten.
TEST_F(Viewport, EachTickRelaysTheWidgetsOnlyWhenTheSizeChanged)
{
    ViewportUnderTest view;
    CEditorUIManager& ui = view.GetUIManager();
    int width = 0, height = 0;
    EXPECT_EQ(view.GetWidgetWidth(), 0);
    view.UpdateFrame();
    EXPECT_EQ(view.GetWidgetWidth(), 640);
    EXPECT_EQ(view.GetWidgetHeight(), 480);
    ui.GetScreenSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(640, 480));

    // A size the widgets were given elsewhere stays until the view's changes.
    ui.SetScreenSize(1, 1);
    view.UpdateFrame();
    ui.GetScreenSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1, 1));
    view.resizeGL(800, 600);
    EXPECT_EQ(view.GetWidgetHeight(), 480) << "until the next tick";
    view.UpdateFrame();
    EXPECT_EQ(view.GetWidgetHeight(), 600);
    ui.GetScreenSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(800, 600));

    // The widgets' step runs the hover test.
    CEditorUIPanel* widget = ui.CreatePanel();
    widget->SetSize(10, 10);
    // The mouse event only records the position. IsMouseOverUI stays false until a tick runs the
    // hover test.
    ui.OnMouseMoved(UIMouseState{5, 5, {}});
    EXPECT_FALSE(ui.IsMouseOverUI());
    view.UpdateFrame();
    EXPECT_TRUE(ui.IsMouseOverUI());

    view.SetUIEnabled(false);
    // Hiding the widget would end the hover if the widgets' step still ran, so a hover that stays
    // true shows that it did not.
    widget->SetVisible(false);
    const float phase = view.Palette().ghostPhase;
    // The ghost's phase advances by 40 per second, so 0.1 seconds adds 4. The frame time is global
    // and goes back to 0 right after the tick.
    g_EditorFrameTime = 0.1;
    view.UpdateFrame();
    g_EditorFrameTime = 0.0;
    EXPECT_TRUE(ui.IsMouseOverUI()) << "the widgets rest while the UI is off";
    EXPECT_FLOAT_EQ(view.Palette().ghostPhase, phase + 4.0f) << "the camera step runs on every tick";
}

// ClearSelection returns whether the selection's end lay inside the chamber, and records the old
// corners so that one undo brings both back.
TEST_F(Viewport, ClearingTheSelectionIsOneViewOnlyUndoStep)
{
    ViewportUnderTest view;
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    selection.SetStart(SelectionCorner_t{IntVector3D(1, 1, 0), 2});
    selection.SetEnd(SelectionCorner_t{IntVector3D(3, 2, 0), 4});
    CEditorActionManager* undo = CEditorActionManager::GetInstance();
    // Empties the history so that the Undo below can only take back the clear.
    undo->Clear();

    EXPECT_TRUE(view.ClearSelection()) << "the end lay inside the chamber";
    EXPECT_FALSE(selection.IsSet());
    EXPECT_EQ(selection.GetEnd().face, 4) << "the end's face stays";
    // The start takes over the end's face, 4 in place of its own 2, so both corners agree after a
    // clear.
    EXPECT_EQ(selection.GetStart().face, 4);
    // Pending batches are flushed first so that the clear is a finished step when Undo runs.
    undo->FlushBatches();
    undo->Undo();
    EXPECT_EQ(selection.GetEnd(), (SelectionCorner_t{IntVector3D(3, 2, 0), 4}));
    EXPECT_EQ(selection.GetStart(), (SelectionCorner_t{IntVector3D(1, 1, 0), 2}));

    // The chamber is 8 wide, so its voxels run from 0 to 7 in x and 8 is one past the last.
    selection.SetEnd(SelectionCorner_t{IntVector3D(8, 2, 0), 4});  // past the chamber's edge
    EXPECT_FALSE(view.ClearSelection());
    EXPECT_FALSE(view.ClearSelection()) << "nothing left to clear";
}

TEST_F(Viewport, CameraTargetMovesAreUndoableAndAResetReturnsToTheCentre)
{
    ViewportUnderTest view;
    CEditorActionManager* undo = CEditorActionManager::GetInstance();
    undo->Clear();
    // The move is relative: (4, 3, 2) plus (1, 0, -2) gives (5, 3, 0).
    view.MoveCameraTargetBy(QVector3D(1, 0, -2));
    EXPECT_TRUE(NearlyEqual(view.GetMainCamera().m_Target, QVector3D(5, 3, 0)));
    undo->FlushBatches();
    undo->Undo();
    EXPECT_TRUE(NearlyEqual(view.GetMainCamera().m_Target, kDefaultChamberCentre));

    // A chamber of another size shows that the reset reads the current centre, here half of (10,
    // 7, 5), and not the default one.
    editorworld::ResetChamber(IntVector3D(10, 7, 5));
    // Moves yaw, pitch and distance away from their start values so that the reset has something
    // to restore.
    view.SetOrbit(300.0f, -80.0f, 100.0f);
    g_InteractionState = INTERACTION_PAN;
    view.ResetCamera();
    EXPECT_EQ(view.GetYaw(), 22.5f);
    EXPECT_EQ(view.GetPitch(), 24.0f);
    EXPECT_EQ(view.GetDistance(), 39.0f);
    EXPECT_TRUE(NearlyEqual(view.GetMainCamera().m_Target, QVector3D(5, 3.5f, 2.5f)));
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
}

TEST_F(Viewport, ResettingTheChamberDrawsFreshWallVariation)
{
    ViewportUnderTest view;
    // Starts from another size, so the default size below can only come from ResetChamber.
    editorworld::ResetChamber(IntVector3D(5, 5, 5));
    view.ResetChamber();
    EXPECT_EQ(g_VoxelTestChamber.ChamberSize(), kDefaultChamberSize);
    EXPECT_FALSE(g_VoxelTestChamber.GetSelection().IsSet());
    EXPECT_TRUE(NearlyEqual(view.GetMainCamera().m_Target, kDefaultChamberCentre));

    // Variants 0, 1 and 2 come with chances 0.6, 0.3 and 0.1; the flag is set
    // nine times in ten.
    int variants[3] = {}, flags = 0, slots = 0;
    // The box reaches well past the 8 by 6 by 4 chamber, as the cells outside it are drawn anew
    // too. It also gives tens of thousands of slots; the chamber's own 576 would scatter by about
    // the 0.02 that the checks allow.
    ForEachVoxelInBox(IntVector3D(), IntVector3D(24, 24, 24), [&](const IntVector3D& voxel) {
        const VoxelCell_t& cell = g_VoxelTestChamber.CellAt(voxel);
        for (int slot = 0; slot < 3; ++slot)
        {
            // The range is checked before the value is used as an index into variants.
            ASSERT_GE(cell.wallVariationVariants[slot], 0);
            ASSERT_LE(cell.wallVariationVariants[slot], 2);
            ASSERT_LE(cell.wallVariationFlags[slot], 1);
            ++variants[cell.wallVariationVariants[slot]];
            // The flag is 0 or 1, so the sum counts the slots where it is set.
            flags += cell.wallVariationFlags[slot];
            ++slots;
        }
    });
    EXPECT_NEAR(float(variants[0]) / float(slots), 0.6f, 0.02f);
    EXPECT_NEAR(float(variants[1]) / float(slots), 0.3f, 0.02f);
    EXPECT_NEAR(float(variants[2]) / float(slots), 0.1f, 0.02f);
    EXPECT_NEAR(float(flags) / float(slots), 0.9f, 0.02f);
}

}  // namespace
