// The viewport's cameras, the render-pass bracket, fog and screen projection,
// and camera control: orbit, pan and zoom drags, the wheel, flicks and the
// per-tick motion that damps the velocities.
#include <math.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"
#include "math/trig.h"

const int g_RenderPassFlags[kRenderPassCount] = {
    PASS_BIT_OPAQUE | PASS_BIT_TRANSLUCENT | PASS_BIT_GHOST | PASS_BIT_NORMAL,  // normal
    PASS_BIT_OPAQUE | PASS_BIT_GLOW,                                           // glow
    PASS_BIT_OPAQUE | PASS_BIT_PICKING,                                        // picking
    PASS_BIT_OPAQUE | PASS_BIT_DEPTH_SHADOW,                                   // depth shadow
    PASS_BIT_OPAQUE,                                                           // flashlight
};

namespace {

constexpr float kMainVerticalFov = 20.0f;
// The light looks down on the chamber from a fixed direction, at the orbit's
// distance, with a frustum from half to twice that distance.
constexpr float kLightFov = 31.0f;
constexpr float kLightPitch = 65.0f;
constexpr float kLightYaw = 135.0f;

// The pass's own bit, or 0 for the flashlight pass, which has none.
int OwnPassBit(int pass)
{
    static const int kOwnBits[kRenderPassCount] = {PASS_BIT_NORMAL, PASS_BIT_GLOW, PASS_BIT_PICKING,
                                                   PASS_BIT_DEPTH_SHADOW, 0};
    return pass >= 0 && pass < kRenderPassCount ? kOwnBits[pass] : 0;
}

int PassFlagsOf(int pass) { return pass >= 0 && pass < kRenderPassCount ? g_RenderPassFlags[pass] : 0; }

// A camera without a height (the light camera without a shadow map) is
// taken as square.
float AspectOf(const CEditorCamera& camera)
{
    return camera.m_nHeight > 0 ? float(camera.m_nWidth) / float(camera.m_nHeight) : 1.0f;
}

// Loads the camera's perspective onto the projection (which a picking
// region may already narrow) and its view matrix as the view.
void LoadCameraMatrices(const CEditorCamera& camera, float verticalFov)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_Perspective(verticalFov, AspectOf(camera), camera.m_flNear, camera.m_flFar);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    ImmDraw_LoadMatrix(&camera.m_ViewMatrix.m[0][0]);
}

QVector3D FogColour(int r, int g, int b) { return QVector3D(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f); }

void EnableFog(ImmDrawCodeValue mode, float start, float end)
{
    ImmDraw_FogMode(IMMDRAW_FOG_MODE, mode);
    ImmDraw_Fogf(IMMDRAW_FOG_START, start);
    ImmDraw_Fogf(IMMDRAW_FOG_END, end);
    ImmDraw_Enable(IMMDRAW_FOG);
}

// How far off the screen's centre, in pixels, a point that has no
// projection is put; small enough that callers may truncate it to an int.
constexpr float kOffscreenReach = 1.0e6f;

}  // namespace

// ---- Cameras ------------------------------------------------------------------------------

void CQJqEditorViewport::UpdateMainCamera()
{
    CEditorCamera& camera = m_MainCamera;
    camera.m_flHorizontalFov = ScaleFovByAspect(kMainVerticalFov, float(m_nWidth) / float(m_nHeight));
    camera.m_flVerticalFov = kMainVerticalFov;
    camera.m_flYaw = m_flYaw;
    camera.m_flPitch = m_flPitch;
    camera.m_flDistance = ScaledDistance();
    camera.m_nWidth = m_nWidth;
    camera.m_nHeight = m_nHeight;

    // Near and far hug the chamber as the previous eye saw it: near stays in
    // front of the chamber's bounding sphere but no closer than 1.
    const QVector3D size = ToQVector3D(g_VoxelTestChamber.ChamberSize());
    const float toCentre = Vec3Length(camera.m_Eye - size * 0.5f);
    const float radius = Vec3Length(size) * 0.5f;
    const float zNear = fminf(camera.m_flDistance / 12.0f, toCentre - radius);
    camera.m_flNear = zNear < 1.0f ? 1.0f : zNear;
    camera.m_flFar = (radius + toCentre) * 1.5f;
    camera.Update();
}

void CQJqEditorViewport::SetupMainCamera()
{
    UpdateMainCamera();
    LoadCameraMatrices(m_MainCamera, kMainVerticalFov);
}

void CQJqEditorViewport::UpdateLightCamera()
{
    CEditorCamera& light = m_LightCamera;
    const float distance = ScaledDistance();
    light.m_flNear = 0.5f * distance;
    light.m_flFar = 2.0f * distance;
    light.m_flHorizontalFov = kLightFov;
    light.m_flVerticalFov = kLightFov;
    light.m_Target = m_MainCamera.m_Target;
    light.m_flDistance = distance;
    light.m_flPitch = kLightPitch;
    light.m_flYaw = kLightYaw;
    light.Update();
}

int CQJqEditorViewport::GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up,
                                     QVector3D& forward, float& fovDegrees, float& zNear, float& zFar,
                                     ColorRGBA& colour)
{
    UpdateLightCamera();
    const CEditorCamera& light = m_LightCamera;
    view = light.m_ViewMatrix;
    eye = light.m_Eye;
    right = light.m_Right;
    up = light.m_Up;
    forward = light.m_Forward;
    fovDegrees = light.m_flVerticalFov;
    zNear = light.m_flNear;
    zFar = light.m_flFar;
    colour = ColorRGBA{255, 255, 255, 255};
    return 1;
}

void CQJqEditorViewport::SetupLightCamera()
{
    UpdateLightCamera();
    LoadCameraMatrices(m_LightCamera, m_LightCamera.m_flVerticalFov);
}

void CQJqEditorViewport::SetLightViewSize(bool enable, int size)
{
    m_LightCamera.m_nWidth = enable ? size : 0;
    m_LightCamera.m_nHeight = enable ? size : 0;
}

// ---- Render passes ------------------------------------------------------------------------

void CQJqEditorViewport::BeginRenderPass(int pass)
{
    m_nRenderPassIndex = pass;
    m_nRenderPassFlags = PassFlagsOf(pass);
    m_nRenderPassBits |= m_nRenderPassFlags & OwnPassBit(pass);

    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_MODEL);
    ImmDraw_LoadIdentity();
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_VIEW);
    ImmDraw_LoadIdentity();
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_PROJECTION);

    if (pass == RENDER_PASS_DEPTH_SHADOW)
    {
        m_pCurrentCamera = &m_LightCamera;
        SetupLightCamera();
    }
    else
    {
        m_pCurrentCamera = &m_MainCamera;
        SetupMainCamera();
    }
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
}

int CQJqEditorViewport::EndRenderPass()
{
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_VIEW);
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_MODEL);
    const int pass = m_nRenderPassIndex;
    m_pCurrentCamera = nullptr;
    m_nRenderPassBits &= ~OwnPassBit(pass);
    m_nRenderPassIndex = -1;
    m_nRenderPassFlags = 0;
    return pass;
}

void CQJqEditorViewport::SetupFog(bool itemPhase) const
{
    const int mode = m_RenderSettings.fogMode;
    if (mode == 0 || (itemPhase && !m_RenderSettings.itemFog))
    {
        ImmDraw_Disable(IMMDRAW_FOG);
        return;
    }
    const float distance = ScaledDistance();
    switch (mode)
    {
    case 1:
        ImmDraw_FogColor(IMMDRAW_FOG_COLOR, itemPhase ? FogColour(183, 186, 184) : FogColour(53, 54, 53));
        EnableFog(IMMDRAW_LINEAR, distance - 3.0f, distance + 30.0f);
        break;
    case 2:
        ImmDraw_Fogf(IMMDRAW_FOG_DENSITY, 0.15f);
        EnableFog(IMMDRAW_EXP, distance - 5.0f, distance + 320.0f);
        break;
    case 3:
        EnableFog(IMMDRAW_EXP2, distance - 500.0f, distance + 320.0f);
        break;
    default:
        break;
    }
}

// ---- Projection ---------------------------------------------------------------------------

const CEditorCamera& CQJqEditorViewport::ProjectionCamera(bool useMainCamera) const
{
    return useMainCamera || !m_pCurrentCamera ? m_MainCamera : *m_pCurrentCamera;
}

QVector3D CQJqEditorViewport::WorldToScreen(const QVector3D& point, bool useMainCamera) const
{
    const CEditorCamera& camera = ProjectionCamera(useMainCamera);
    const QVector3D d = point - camera.m_Eye;
    const float depth = Vec3Dot(d, camera.m_Forward);
    // World units right of and below the view axis, and the world size of a
    // pixel at the point's depth.
    const float acrossX = Vec3Dot(d, camera.m_Right);
    const float acrossY = -Vec3Dot(d, camera.m_Up);
    const float unitsPerPixel = depth * camera.m_flPixelScale;
    const float across = fmaxf(fabsf(acrossX), fabsf(acrossY));
    float offsetX = 0.0f, offsetY = 0.0f;
    if (unitsPerPixel > 0.0f && across < kOffscreenReach * unitsPerPixel)
    {
        offsetX = acrossX / unitsPerPixel;
        offsetY = acrossY / unitsPerPixel;
    }
    else if (across > 0.0f)
    {
        // Beyond reach, or without a projection: out to the reach in the
        // point's direction from the view axis.
        offsetX = acrossX / across * kOffscreenReach;
        offsetY = acrossY / across * kOffscreenReach;
    }
    else
    {
        // Straight behind the eye (or in it): any direction serves.
        offsetY = kOffscreenReach;
    }
    return QVector3D(float(m_nWidth / 2) + offsetX, float(m_nHeight / 2) + offsetY, depth);
}

float CQJqEditorViewport::GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const
{
    const CEditorCamera& camera = ProjectionCamera(useMainCamera);
    return Vec3Dot(point - camera.m_Eye, camera.m_Forward) * camera.m_flPixelScale;
}

// ---- Camera control -----------------------------------------------------------------------

namespace {

// A drag across the whole widget turns the orbit by these many degrees.
constexpr float kOrbitYawPerWidth = 310.0f;
constexpr float kOrbitPitchPerHeight = 120.0f;
constexpr float kPitchLimit = 90.0f;
// A drag down the whole widget changes the distance by this fraction of it.
constexpr float kDollyPerHeight = 3.198f;
// How much of the way to the chamber the view must reach on each side
// before the target is pulled back, and tan(10 degrees), half the vertical
// field of view.
constexpr float kChamberViewReach = 0.7f;
constexpr float kTanHalfVerticalFov = 0.17632697547331969f;

// One wheel step moves the camera to this fraction of its distance.
constexpr float kWheelStepFactor = 0.85f;
// The pointer must move this far from the last wheel step before the
// only-zooming-in mode decides again whether to zoom toward it.
constexpr int kWheelRedecideDistance = 20;

// Half-lives of the velocities in seconds, and the speeds in pixels per
// tick below which a velocity stops.
constexpr double kPanHalfLife = 0.09;
constexpr double kZoomHalfLife = 0.06;
constexpr double kOrbitHalfLife = 0.075;
constexpr float kPanRestSpeed = 0.1f;
constexpr float kZoomRestSpeed = 0.125f;
constexpr float kOrbitRestSpeed = 0.0125f;

// The eased return closes this share of the gap each tick, and snaps once
// within the last.
constexpr float kEasedYawShare = 0.10f;
constexpr float kEasedPitchShare = 0.07f;
constexpr float kEasedSnap = 0.1f;

// The placing ghost turns by this many degrees a second, and its pulse
// rises and falls by these many units a second.
constexpr float kGhostTurnPerSecond = 40.0f;
constexpr float kGhostPulseRise = 1.8f;
constexpr float kGhostPulseFall = 1.5f;

float Clamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

float SignOf(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// How far the value reaches past the allowance, with its sign; 0 within it.
float Overshoot(float value, float allowance)
{
    return fabsf(value) > allowance ? SignOf(value) * (fabsf(value) - allowance) : 0.0f;
}

bool IsMoving(const ScreenDelta& velocity) { return velocity.x != 0.0f || velocity.y != 0.0f; }

// Decays the velocity by the frame step and stops it once both components
// are slower than the rest speed.
void Damp(ScreenDelta& velocity, double halfLife, float restSpeed)
{
    const float keep = float(exp(-M_LN2 * g_EditorFrameTime / halfLife));
    velocity.x *= keep;
    velocity.y *= keep;
    if (fabsf(velocity.x) < restSpeed && fabsf(velocity.y) < restSpeed)
        velocity = ScreenDelta();
}

bool IsCameraOperation(int state)
{
    return state == INTERACTION_ORBIT || state == INTERACTION_PAN || state == INTERACTION_ZOOM;
}

// A camera operation begun during a palette drag or placing returns to it.
bool IsResumedAfterCameraOperation(int state)
{
    return state == INTERACTION_PALETTE_DRAG || state == INTERACTION_PLACING;
}

int DistanceSquared(const ScreenPoint& a, const ScreenPoint& b)
{
    const int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

void CQJqEditorViewport::OrbitCamera(const ScreenDelta& delta)
{
    m_flYaw += delta.x / float(m_nWidth) * kOrbitYawPerWidth;
    m_flPitch = Clamp(m_flPitch + delta.y / float(m_nHeight) * kOrbitPitchPerHeight, -kPitchLimit, kPitchLimit);
}

void CQJqEditorViewport::PanCamera(const ScreenDelta& delta)
{
    // The chamber follows the pointer: a pixel is worth its world size at
    // the target's depth.
    const CEditorCamera& camera = m_MainCamera;
    const float k = ScaledDistance() * camera.m_flPixelScale;
    m_MainCamera.SetTarget(camera.m_Target - camera.m_Right * (delta.x * k) + camera.m_Up * (delta.y * k));
    KeepTargetInChamber();
}

void CQJqEditorViewport::DollyCamera(const ScreenDelta& delta)
{
    m_flDistance *= 1.0f - delta.y / float(m_nHeight) * kDollyPerHeight;
    KeepTargetInChamber();
    m_flDistance = fminf(m_flDistance, m_flMaxDistance);
    m_flDistance = fmaxf(m_flDistance, m_flMinDistance);
}

void CQJqEditorViewport::KeepTargetInChamber()
{
    const CEditorCamera& camera = m_MainCamera;
    const QVector3D centre = ToQVector3D(g_VoxelTestChamber.ChamberSize()) * 0.5f;
    const QVector3D toCentre = centre - camera.m_Eye;
    const float a = Vec3Dot(camera.m_Right, toCentre);
    const float b = Vec3Dot(camera.m_Up, toCentre);
    if (a == 0.0f && b == 0.0f)
        return;  // the centre is on the view axis

    const float reach = Vec3Dot(toCentre, camera.m_Forward) * kChamberViewReach;
    const float halfFov = ScaleFovByAspect(kMainVerticalFov, float(m_nWidth) / float(m_nHeight)) * 0.5f;
    float horizontal = fabsf(tanf(DegreesTimesPiOver180(halfFov)) * reach) + fabsf(Vec3Dot(camera.m_Right, centre));
    float vertical = fabsf(reach * kTanHalfVerticalFov) + fabsf(Vec3Dot(camera.m_Up, centre));
    // Diagonal offsets get less room than offsets along an axis.
    const float diagonal = (fabsf(a) + fabsf(b)) / sqrtf(a * a + b * b);
    horizontal /= diagonal;
    vertical /= diagonal;

    const float o = Overshoot(a, horizontal);
    const float p = Overshoot(b, vertical);
    if (o != 0.0f || p != 0.0f)
        m_MainCamera.SetTarget(camera.m_Target + camera.m_Right * o + camera.m_Up * p);
}

void CQJqEditorViewport::wheelEvent(QWheelEvent* event)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::wheelEvent");
    TakeModifiers(event);
    if (g_InteractionState == INTERACTION_ORBIT || g_InteractionState == INTERACTION_PAN)
        return;

    // A fast spin counts as one step.
    float steps = float(event->delta()) / float(kWheelDeltaPerStep);
    float factor;
    if (steps < -1.0f)
    {
        factor = 1.0f / kWheelStepFactor;
        steps = -1.0f;
    }
    else if (steps > 1.0f)
    {
        factor = kWheelStepFactor;
        steps = 1.0f;
    }
    else
    {
        factor = powf(kWheelStepFactor, steps);
    }
    const float old = m_flDistance;
    m_flDistance = Clamp(old * factor, m_flMinDistance, m_flMaxDistance);

    if (CEditorUIBorderControls* border = m_UIManager.GetBorderControls())
        border->ShowZoomIndicator();

    const ScreenPoint point{event->x(), event->y()};
    const bool towardPointer = WheelZoomsTowardPointer(point, steps) != m_bControlHeld;

    // A step that changes nothing (no delta) moves nothing; else the target
    // moves by the share of the step the limits let through, toward the
    // pointer when zooming in.
    const float asked = old * factor - old;
    if (towardPointer && asked != 0.0f)
    {
        const CEditorCamera& camera = m_MainCamera;
        const float f = fabsf((m_flDistance - old) / asked) * asked * camera.m_flPixelScale;
        const float dx = float(point.x - m_nWidth / 2) * f;
        const float dy = float(point.y - m_nHeight / 2) * f;
        m_MainCamera.SetTarget(camera.m_Target - camera.m_Right * dx + camera.m_Up * dy);
    }
    KeepTargetInChamber();
}

bool CQJqEditorViewport::WheelZoomsTowardPointer(const ScreenPoint& point, float steps)
{
    switch (m_RenderSettings.zoomToMouseMode)
    {
    case 0: return false;
    case 1:
        if (DistanceSquared(point, m_CameraMotion.lastWheelPoint) >= kWheelRedecideDistance * kWheelRedecideDistance)
            m_CameraMotion.wheelTowardPointer = steps > 0.0f;
        m_CameraMotion.lastWheelPoint = point;
        // The kept decision only holds back a step in right after a step
        // out at the same spot; a step out never follows the pointer.
        return m_CameraMotion.wheelTowardPointer && steps > 0.0f;
    default: return true;
    }
}

void CQJqEditorViewport::BeginOrbit(bool fromMouse)
{
    g_PreviousInteractionState = g_InteractionState;
    EnterCameraOperation(INTERACTION_ORBIT, CURSOR_ORBIT_PRESS, fromMouse ? 2 : 1);
}

void CQJqEditorViewport::BeginPan()
{
    if (!IsResumedAfterCameraOperation(g_PreviousInteractionState))
        g_PreviousInteractionState = g_InteractionState;
    EnterCameraOperation(INTERACTION_PAN, CURSOR_HAND_CLOSED, 3);
}

void CQJqEditorViewport::BeginZoom()
{
    g_PreviousInteractionState = g_InteractionState;
    EnterCameraOperation(INTERACTION_ZOOM, CURSOR_MAGNIFY, 4);
}

void CQJqEditorViewport::EnterCameraOperation(int state, int cursorId, int cameraZone)
{
    ShowCursor(cursorId);
    m_nCameraZone = cameraZone;
    m_nDragMarker = 2;
    g_InteractionState = state;
}

bool CQJqEditorViewport::EndCameraOperation()
{
    const int state = g_InteractionState;
    if (!IsCameraOperation(state))
        return false;
    ShowCursor(state == INTERACTION_ORBIT ? CURSOR_ORBIT : state == INTERACTION_PAN ? CURSOR_HAND_OPEN : CURSOR_ARROW);
    m_nCameraZone = 0;
    m_nDragMarker = 0;
    const int previous = g_PreviousInteractionState;
    g_InteractionState = IsResumedAfterCameraOperation(previous) ? previous : INTERACTION_IDLE;
    // Spent: a later pan from idle must not bring back a placing or palette
    // drag that has ended since.
    g_PreviousInteractionState = INTERACTION_IDLE;

    const ScreenDelta delta = m_CameraMotion.mouseDelta;
    if (delta.x * delta.x + delta.y * delta.y <= 1.0f)
        return false;
    // The drag was still moving: it carries on as a flick.
    ScreenDelta& velocity = state == INTERACTION_ORBIT ? m_CameraMotion.orbitVelocity
                            : state == INTERACTION_PAN ? m_CameraMotion.panVelocity
                                                       : m_CameraMotion.zoomVelocity;
    velocity = delta;
    ShowCursor(CURSOR_ARROW);
    return true;
}

void CQJqEditorViewport::UpdateCameraMotion()
{
    ViewportCameraMotion& motion = m_CameraMotion;
    if (IsMoving(motion.panVelocity))
    {
        PanCamera(motion.panVelocity);
        Damp(motion.panVelocity, kPanHalfLife, kPanRestSpeed);
    }
    if (IsMoving(motion.zoomVelocity))
    {
        DollyCamera(motion.zoomVelocity);
        Damp(motion.zoomVelocity, kZoomHalfLife, kZoomRestSpeed);
    }
    if (IsMoving(motion.orbitVelocity))
    {
        motion.easedReturn = false;
        OrbitCamera(motion.orbitVelocity);
        Damp(motion.orbitVelocity, kOrbitHalfLife, kOrbitRestSpeed);
    }
    if (motion.easedReturn)
        EaseTowardStoredOrbit();

    // Both cameras are current before any pass.
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_VIEW);
    SetupLightCamera();
    SetupMainCamera();
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_VIEW);
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_PROJECTION);

    AdvanceGhost();
}

void CQJqEditorViewport::EaseTowardStoredOrbit()
{
    const ViewportCameraMotion& motion = m_CameraMotion;
    const float yawGap = motion.storedYaw - m_flYaw;
    const float pitchGap = motion.storedPitch - m_flPitch;
    if (fabsf(yawGap) <= kEasedSnap && fabsf(pitchGap) <= kEasedSnap)
    {
        m_flYaw = motion.storedYaw;
        m_flPitch = motion.storedPitch;
        return;
    }
    if (fabsf(yawGap) > kEasedSnap)
        m_flYaw += yawGap * kEasedYawShare;
    if (fabsf(pitchGap) > kEasedSnap)
        m_flPitch += pitchGap * kEasedPitchShare;
}

void CQJqEditorViewport::AdvanceGhost()
{
    const float dt = float(g_EditorFrameTime);
    ViewportPaletteState& palette = m_Palette;
    palette.ghostPhase += kGhostTurnPerSecond * dt;
    if (palette.ghostPulseFalling)
    {
        palette.ghostPulse -= kGhostPulseFall * dt;
        if (palette.ghostPulse <= 0.0f)
        {
            palette.ghostPulse = 0.0f;
            palette.ghostPulseFalling = false;
        }
    }
    else
    {
        palette.ghostPulse += kGhostPulseRise * dt;
        if (palette.ghostPulse >= 1.0f)
        {
            palette.ghostPulse = 1.0f;
            palette.ghostPulseFalling = true;
        }
    }
}

float CQJqEditorViewport::GetZoomFraction() const
{
    return (m_flDistance - m_flMinDistance) / (m_flMaxDistance - m_flMinDistance);
}
