// The viewport's cameras, the render-pass bracket, fog and screen projection.
#include <math.h>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"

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
