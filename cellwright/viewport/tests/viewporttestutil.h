// Shared by the viewport's tests: a viewport whose toggles and orbit a test
// may set the way the commands and camera control will, inside the drawing
// fixture of the editor core's tests.
#pragma once

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/viewport/editorviewport.h"

class ViewportUnderTest : public CQJqEditorViewport
{
public:
    void SetFog(int mode, bool itemFog)
    {
        m_RenderSettings.fogMode = mode;
        m_RenderSettings.itemFog = itemFog;
    }
    void SetOrbit(float yaw, float pitch, float distance)
    {
        m_flYaw = yaw;
        m_flPitch = pitch;
        m_flDistance = distance;
    }
    // The main camera orbiting the target, serving as the render camera.
    void Aim(const QVector3D& target, float yaw, float pitch, float distance)
    {
        SetOrbit(yaw, pitch, distance);
        m_MainCamera.m_Target = target;
        UpdateMainCamera();
        m_pCurrentCamera = &m_MainCamera;
    }
    ViewportRenderSettings& Settings() { return m_RenderSettings; }
    void SetRenderPassBits(int bits) { m_nRenderPassBits = bits; }
    void SetEye(const QVector3D& eye) { m_MainCamera.m_Eye = eye; }
    void SetAltHeld(bool held) { m_bAltHeld = held; }
    void SetHoverPick(int renderName) { m_nHoverPick = renderName; }
    void SetMouseDelta(float x, float y) { m_CameraMotion.mouseDelta = ScreenDelta{x, y}; }
    void SetLightWidth(int width) { m_LightCamera.m_nWidth = width; }
    // The grid textures by variant 0..3 and the goo texture, as the
    // start-up registers them.
    void SetGridTextures(const int quindleable[4], const int plain[4], int goo)
    {
        m_QuindleableGridTextures.RemoveAll();
        m_PlainGridTextures.RemoveAll();
        for (int variant = 0; variant < 4; ++variant)
        {
            m_QuindleableGridTextures.AddToTail(quindleable[variant]);
            m_PlainGridTextures.AddToTail(plain[variant]);
        }
        m_nGooTexture = goo;
    }
    ViewportPaletteState& Palette() { return m_Palette; }
    // Modifiers as the last input event left them.
    void SetModifiersHeld(bool shift, bool control, bool alt, bool space)
    {
        m_bShiftHeld = shift;
        m_bControlHeld = control;
        m_bAltHeld = alt;
        m_bSpaceHeld = space;
    }
    void SetDragVoxel(const IntVector3D& step) { m_DragVoxel = step; }
    CEditorItemBase* RawHoveredItem() const { return m_pHoveredItem; }
    int GetPickingInfo(const ScreenPoint& point, unsigned* buffer, int size) override
    {
        int hits = 0;
        if (editorworld::ScriptedPickHits(buffer, size, &hits))
            return hits;
        return CQJqEditorViewport::GetPickingInfo(point, buffer, size);
    }
};
