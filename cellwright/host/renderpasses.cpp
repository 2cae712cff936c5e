// The entry object's render passes: the scene with its depth shadow map and
// flashlight light, the glow pass that also takes a waiting screenshot, the
// 2D interface with the host-drawn texts and the frozen game frame, and the
// flashlight description the host asks for.
#include <math.h>

#include "cellwright/core/immdraw.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/puzzlemodel.h"
#include "cellwright/host/screenshotjpeg.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convarref.h"
#include "foundation/profilescope.h"
#include "host/flashlight.h"
#include "host/hostinterfaces.h"
#include "math/quaternion.h"

namespace {

// The flashlight's brightness as the host scales it: this over the host's
// brightness setting, toned down by kFlashlightDimming.
constexpr float kFlashlightBrightnessBase = 0.25f;
constexpr float kFlashlightDimming = 0.7f;
// The light reaches this many far-plane lengths before it fades.
constexpr float kFlashlightLinearAttenuationScale = 10.0f;
// Constants of the editor's light that only the host reads.
constexpr float kFlashlightShadowFilterSize = 3.0f;
constexpr float kFlashlightShadowSlopeScaleDepthBias = 0.0f;
constexpr float kFlashlightShadowDepthBias = 0.003f;
constexpr int kFlashlightShadowQuality = 1;

// Opens the drawing layer's context for the scope: the host render
// context, with fresh matrices.
class DrawingContext
{
public:
    DrawingContext() { ImmDraw_BeginContext(); }
    ~DrawingContext() { ImmDraw_EndContext(); }
    // A copy would end the same context a second time when it went out of scope.
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;
};

// Bound once, on first use, as the host expects of its variables.
ConVarRef& DrawSelectionMeshesVariable()
{
    // A function-local static is built at the first call, not at program start; later calls reuse
    // it.
    static ConVarRef variable("cellwright_drawselectionmeshes");
    return variable;
}

ConVarRef& ZoomToMouseVariable()
{
    static ConVarRef variable("cellwright_zoom_to_mouse");
    return variable;
}

ConVarRef& FlashlightBrightnessVariable()
{
    static ConVarRef variable("r_flashlightbrightness");
    return variable;
}

// A brightness setting of 0 or below (or a missing one) would divide by
// zero or turn the light negative: it counts as a setting of 1.
float FlashlightBrightness(float setting)
{
    // A setting of 0.25 gives 0.25 / 0.25 * 0.7 = 0.7; a setting of 0 takes the second branch and
    // gives 0.25 * 0.7 = 0.175.
    const float quotient = setting > 0.0f ? kFlashlightBrightnessBase / setting : kFlashlightBrightnessBase;
    return quotient * kFlashlightDimming;
}

// Halves round away from zero: 1023.5 gives 1024 and -0.5 gives -1.
int RoundToNearest(float value)
{
    return int(lroundf(value));
}

float ColourByteToUnit(unsigned char value)
{
    return float(value) / 255.0f;
}

// The frozen frame's sampled rectangle, which grows from the screen to
// shrink the frame toward its centre as ease goes from 0 to 1.
struct FreezeFrameSource
{
    float left, top, right, bottom;
};

FreezeFrameSource FreezeFrameSourceRect(int width, int height, float ease)
{
    const float w = float(width), h = float(height);
    // The right and bottom edges name the last pixel, hence the - 1. For a 1920 by 1080 screen,
    // ease 0 gives (0, 0, 1919, 1079) and ease 0.5 gives (-960, -540, 2879, 1619): the source is
    // about twice as large on each axis, so the frame looks half as big.
    return {-ease * w, -ease * h, w - 1.0f + ease * w, h - 1.0f + ease * h};
}

}  // namespace

CQJqEditorViewport* CCellwright::GetViewport() const
{
    // Null until there is a main window; the passes take that as nothing to draw and return or
    // skip their viewport part.
    return m_pMainWindow ? m_pMainWindow->GetViewport() : nullptr;
}

// Runs the shadow map first, because the flashlight pass at the end hands the same depth texture
// to the host as the light's shadow map. A null flashlight leaves just the normal pass to draw.
void CCellwright::RenderCellwright(HostFlashlightState* flashlight, IHostTexture* depthTexture,
                                   IHostTexture* colorTexture, int flashlightParameter)
{
    CQJqEditorViewport* viewport = GetViewport();
    if (!viewport)
        return;
    // Both variables are read again at each call, so a changed setting shows in the next frame
    // drawn.
    viewport->SetDrawSelectionMeshes(DrawSelectionMeshesVariable().GetInt() != 0);
    viewport->SetZoomToMouseMode(ZoomToMouseVariable().GetInt());

    // Called without a flashlight too, since that call is what switches the viewport's light view
    // off.
    UpdateDepthShadowMap(flashlight, depthTexture, colorTexture);
    {
        PANELKIT_PROFILE_SCOPE("CCellwright::RenderCellwright::NORMAL");
        // The braces close this context before RenderFlashlightPass opens its own.
        DrawingContext context;
        // CPuzzleModel::SetUpLights reads this flag: with a flashlight, models other than handles
        // get 0.275 light and 0.175 fill here instead of 0.75 and 0.35.
        m_pDrawState->m_bModelLighting = flashlight != nullptr;
        viewport->DrawBackground();
        viewport->Draw3DScene(RENDER_PASS_NORMAL);
    }
    RenderFlashlightPass(flashlight, depthTexture, flashlightParameter);
}

void CCellwright::UpdateDepthShadowMap(const HostFlashlightState* flashlight, IHostTexture* depthTexture,
                                       IHostTexture* colorTexture)
{
    PANELKIT_PROFILE_SCOPE("CCellwright::UpdateDepthShadowMap");
    CQJqEditorViewport* viewport = GetViewport();
    if (!viewport)
        return;
    DrawingContext context;
    if (!flashlight)
    {
        // Without this the viewport would keep the light view size of an earlier frame that had a
        // flashlight.
        viewport->SetLightViewSize(false, 0);
        return;
    }
    const int size = RoundToNearest(flashlight->shadowMapSize);
    IHostRenderContext* renderContext = m_pDrawState->m_pRenderContext;
    if (renderContext)
    {
        // The matching pop at the end tests the same local pointer, so push and pop stay paired.
        // The target is square, size by size, like the light's view, whose two fields of view are
        // equal.
        renderContext->PushRenderTargetAndViewport(colorTexture, depthTexture, 0, 0, size, size);
        renderContext->ClearBuffers(false, true, false);
        renderContext->SetShadowDepthBiasFactors(flashlight->shadowSlopeScaleDepthBias, flashlight->shadowDepthBias);
        renderContext->DepthRange(0.0f, 1.0f);
    }
    // The depth material has to be forced in two places: here for the models the host's renderer
    // draws, and on the drawing state for what takes its material from GetTextureMaterial.
    if (g_pHostModelRender)
        g_pHostModelRender->ForcedMaterialOverride(nullptr, HOST_OVERRIDE_DEPTH_WRITE);

    // While this is set, GetTextureMaterial returns it for every valid texture index in place of
    // the texture's own material.
    m_pDrawState->SetOverrideMaterial(m_DepthWriteMaterial.Get());
    viewport->SetLightViewSize(true, size);
    viewport->Draw3DScene(RENDER_PASS_DEPTH_SHADOW);
    // Left in place, the override would reach the normal pass that follows and draw its textures
    // with the depth material.
    m_pDrawState->SetOverrideMaterial(nullptr);

    if (g_pHostModelRender)
        g_pHostModelRender->ForcedMaterialOverride(nullptr, HOST_OVERRIDE_NORMAL);
    if (renderContext)
        renderContext->PopRenderTargetAndViewport();
}

// Draws the scene a second time with the projected light on. The light is given to the render
// context and to the studio renderer separately, and both are switched off again before the
// context closes.
void CCellwright::RenderFlashlightPass(const HostFlashlightState* flashlight, IHostTexture* depthTexture,
                                       int flashlightParameter)
{
    PANELKIT_PROFILE_SCOPE("CCellwright::RenderFlashlightPass");
    CQJqEditorViewport* viewport = GetViewport();
    if (!flashlight || !viewport)
        return;
    DrawingContext context;
    IHostRenderContext* renderContext = m_pDrawState->m_pRenderContext;
    if (renderContext)
    {
        renderContext->SetFlashlightMode(true);
        renderContext->SetFlashlightState(*flashlight, flashlightParameter, depthTexture);
    }
    if (g_pHostStudioRender)
    {
        // Clearing first leaves this light as the single one the studio renderer holds, whatever
        // was added before.
        g_pHostStudioRender->ClearAllFlashlights();
        g_pHostStudioRender->AddFlashlight(nullptr, nullptr, *flashlight, flashlightParameter, depthTexture);
    }
    // Two readers depend on this flag for the whole pass: GetTextureMaterial picks the vertex-lit
    // material by it, and CPuzzleModel::DrawStudioModel sets the context's flashlight mode from it
    // after each model. If it were false, the first model drawn would turn the mode off for the
    // rest of the scene.
    m_pDrawState->m_bFlashlightPass = true;
    m_pDrawState->m_bModelLighting = true;
    viewport->Draw3DScene(RENDER_PASS_FLASHLIGHT);
    m_pDrawState->m_bFlashlightPass = false;
    if (renderContext)
        renderContext->SetFlashlightMode(false);
    if (g_pHostStudioRender)
        g_pHostStudioRender->ClearAllFlashlights();
}

void CCellwright::RenderCellwrightGlow()
{
    PANELKIT_PROFILE_SCOPE("CCellwright::RenderCellwrightGlow");
    CQJqEditorViewport* viewport = GetViewport();
    if (!viewport)
        return;
    DrawingContext context;
    // Before the glow is drawn: the screenshot shows the scene as the
    // normal pass left it.
    TakePendingScreenshot();
    m_pDrawState->m_bStateLock = true;
    viewport->Draw3DScene(RENDER_PASS_GLOW);
    m_pDrawState->m_bStateLock = false;
}

void CCellwright::TakePendingScreenshot()
{
    if (!m_bScreenshotPending)
        return;
    // The request is dropped before the attempt, so a write that fails is not tried again in every
    // later frame.
    m_bScreenshotPending = false;
    m_bScreenshotKeepHighlights = false;
    if (!m_pMainWindow)
        return;
    const CUtlText& path = m_pMainWindow->GetPuzzleInfo().screenshotPath;
    // A thumbnail beside the chamber is written as the chamber's file is.
    CSaveNameLinks& links = m_pMainWindow->GetSaveNameLinks();
    // The file is written to the path the links give for this one. On failure nothing is noted and
    // the callback is not called.
    if (!WriteScreenshotJpeg(path, links.For(path)))
        return;
    links.Note(path);
    // The callback gets the path from the puzzle info, not the one the links gave for writing.
    if (m_pfnScreenshotDone)
        m_pfnScreenshotDone(path.Text());
}

// Order decides what covers what: the viewport's interface first, then the queued texts, then the
// fading frozen frame over both. Texts and overlay are drawn even without a viewport.
void CCellwright::RenderCellwrightUI(int x, int y)
{
    PANELKIT_PROFILE_SCOPE("CCellwright::RenderCellwrightUI");
    if (CQJqEditorViewport* viewport = GetViewport())
    {
        DrawingContext context;
        viewport->PaintUIPass();
    }
    DrawQueuedTexts(x, y);
    DrawFreezeFrameOverlay();
    // Reset last, so the counters cover the passes up to this point and start afresh for the next
    // frame.
    m_pDrawState->m_FrameCounters = ImmDrawFrameCounters();
}

void CCellwright::DrawQueuedTexts(int x, int y) const
{
    if (!g_pEditorUIManager || !g_pHostSurface)
        return;
    const CUtlDynArray<UITextDrawCommand>& queue = g_pEditorUIManager->GetTextDrawQueue();
    for (int i = 0; i < queue.Count(); ++i)
    {
        // Row positions are relative to the interface's corner: with x = 100, a row at 20 is drawn
        // at 120. The queue is read here, not emptied.
        const UITextDrawCommand& row = queue[i];
        const int* font = g_pEditorUIManager->GetFontHandle(row.fontIndex);
        // A font index without a handle falls back to font 0 instead of dropping the text.
        g_pHostSurface->DrawSetTextFont(font ? *font : 0);
        g_pHostSurface->DrawSetTextColor(row.colour.r, row.colour.g, row.colour.b, row.colour.a);
        g_pHostSurface->DrawSetTextPos(x + row.x, y + row.y);
        g_pHostSurface->DrawUnicodeString(row.text, 0);
    }
}

void CCellwright::DrawFreezeFrameOverlay()
{
    // A transition of 1 or more is over, and the frozen frame would be fully transparent.
    if (m_flTransition >= 1.0f)
        return;
    // The context comes from the material system, because RenderCellwrightUI has already closed
    // its drawing context by now.
    IHostRenderContext* renderContext = g_pHostMaterials ? g_pHostMaterials->GetRenderContext() : nullptr;
    IHostMaterial* material = m_FreezeFrameMaterial.Get();
    if (!renderContext || !material || !g_pHostSurface)
        return;
    int width = 0, height = 0;
    g_pHostSurface->GetScreenSize(width, height);
    const float opacity = 1.0f - m_flTransition;
    material->AlphaModulate(opacity);
    // Colour fades along with alpha: at a transition of 0.25 both are scaled by 0.75.
    material->ColorModulate(opacity, opacity, opacity);
    const FreezeFrameSource source = FreezeFrameSourceRect(width, height, m_flEasedTransition - 1.0f);
    renderContext->DrawScreenSpaceRectangle(material, 0, 0, width, height, source.left, source.top, source.right,
                                            source.bottom, width, height, nullptr, 1, 1);
}

void CCellwright::CaptureFreezeFrame(IHostTexture* texture)
{
    if (!m_bFreezeFramePending)
        return;
    IHostRenderContext* renderContext = g_pHostMaterials ? g_pHostMaterials->GetRenderContext() : nullptr;
    // The request stays pending here, so a later call can still capture the frame.
    if (!renderContext)
        return;
    renderContext->CopyRenderTargetToTexture(texture, 0, nullptr, nullptr);
    m_bFreezeFramePending = false;
}

// Describes the viewport's light view in the host's terms. Once past the null checks it fills the
// whole state even when the light view could not be computed, so the caller must go by the result
// before using it.
bool CCellwright::GetFlashlightState(HostFlashlightState* state)
{
    CQJqEditorViewport* viewport = GetViewport();
    if (!state || !viewport)
        return false;
    DrawingContext context;
    Matrix4x4 view;
    QVector3D eye, right, up, forward;
    float fov = 0.0f, zNear = 0.0f, zFar = 0.0f;
    ColorRGBA colour;
    const bool computed = viewport->GetLightView(view, eye, right, up, forward, fov, zNear, zFar, colour) != 0;

    state->eyePosition[0] = eye.x;
    state->eyePosition[1] = eye.y;
    state->eyePosition[2] = eye.z;
    Quat orientation;
    // Takes forward first, unlike GetLightView, which gives right, up, forward; swapping them
    // would turn the light.
    QuatFromBasisVectors(forward, right, up, orientation);
    state->orientation[0] = orientation.x;
    state->orientation[1] = orientation.y;
    state->orientation[2] = orientation.z;
    state->orientation[3] = orientation.w;
    state->nearPlane = zNear;
    state->farPlane = zFar;
    state->horizontalFov = fov;
    state->verticalFov = fov;
    state->orthographic = 0;
    state->constantAttenuation = 0.0f;
    // The constant and quadratic terms are zero, so this term alone shapes the falloff: a far
    // plane of 1000 gives 10000.
    state->linearAttenuation = zFar * kFlashlightLinearAttenuationScale;
    state->quadraticAttenuation = 0.0f;
    state->attenuationRange = zFar;
    state->colour[0] = ColourByteToUnit(colour.r);
    state->colour[1] = ColourByteToUnit(colour.g);
    state->colour[2] = ColourByteToUnit(colour.b);
    state->ambient = 0.0f;
    state->brightness = FlashlightBrightness(FlashlightBrightnessVariable().GetFloat());
    state->texture = m_FlashlightTexture.Get();
    state->textureFrame = 0;
    state->castsShadows = 1;
    state->shadowFilterSize = kFlashlightShadowFilterSize;
    state->shadowSlopeScaleDepthBias = kFlashlightShadowSlopeScaleDepthBias;
    state->shadowDepthBias = kFlashlightShadowDepthBias;
    state->shadowQuality = kFlashlightShadowQuality;
    state->shadowsAtHighResolution = 1;
    return computed;
}

IHostMaterial* CCellwright::GetTextureMaterial(int textureIndex) const
{
    // Checked before the override, so a bad index gives null in the depth pass as well.
    if (textureIndex < 0 || textureIndex >= m_Textures.Count())
        return nullptr;
    if (IHostMaterial* overrideMaterial = m_pDrawState->GetOverrideMaterial())
        return overrideMaterial;
    const CPuzzleTexture& texture = *m_Textures[textureIndex];
    return m_pDrawState->m_bFlashlightPass ? texture.m_VertexLitMaterial.Get() : texture.m_UnlitMaterial.Get();
}
