/*
 * Lays out, hit-tests and paints the bars along the screen's borders, and times the fade of the
 * zoom indicator. Layout computes the camera strips and copies the neighbouring widgets' edges
 * into anchors; GetZoneAtPoint and the paint routines work from those stored numbers, which stay
 * as they are until Layout runs again. A strip's shade comes from the view's camera zone and
 * g_InteractionState, both read at paint time, not from the zone GetZoneAtPoint last stored. The
 * indicator goes its own way: ShowZoomIndicator sets a deadline, Think runs it down and Paint uses
 * the alpha Think left.
 */
#include "cellwright/ui/editoruibordercontrols.h"

#include "cellwright/core/editorutils.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/ui/editoruichrome.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

// The view's camera zones of the strips (the cursor update's numbering).
constexpr int kCameraZoneOrbitStrip = 1;
constexpr int kCameraZoneOrbitFromMouse = 2;
constexpr int kCameraZonePan = 3;
constexpr int kCameraZoneZoom = 4;

// After a wheel step the indicator waits this long, counted twice as fast as
// the clock (see Think), then fades over its last second of remaining time.
constexpr double kZoomIndicatorHoldSeconds = 0.8;
// Think multiplies the full alpha by the seconds remaining and does not divide by this length. The
// fade starts smoothly from full alpha only because the length is 1.0; with another value the
// alpha would jump when the fade begins.
constexpr double kZoomIndicatorFadeSeconds = 1.0;

// The camera strips' fill: darker while the pointer is over the strip
// (zone), darkest while its camera operation runs (state).
ColorRGBA CameraStripColor(int cameraZone, int zone, int state, float fade)
{
    // Tested before plain hover, since that test is also true while the operation runs. An
    // operation running under another camera zone leaves this strip in its normal shade.
    if (cameraZone == zone && g_InteractionState == state)
        return FadedChromeColor(kChromeBarPressed, fade);
    if (cameraZone == zone)
        return FadedChromeColor(kChromeBarHovered, fade);
    return FadedChromeColor(kChromeBarNormal, fade);
}

// The orbit strips show their hover and drag shades unfaded, so that an
// orbit started from the view (zone 2) shows on them at full strength.
ColorRGBA OrbitStripColor(int cameraZone, float fade)
{
    if (cameraZone != kCameraZoneOrbitStrip && cameraZone != kCameraZoneOrbitFromMouse)
        return FadedChromeColor(kChromeBarNormal, fade);
    // Only the two orbit zones get this far. Zone 2 therefore darkens the strips during an orbit
    // and otherwise drops through to the faded normal shade at the end.
    if (g_InteractionState == INTERACTION_ORBIT)
        return kChromeBarPressed;
    if (cameraZone == kCameraZoneOrbitStrip)
        return kChromeBarHovered;
    return FadedChromeColor(kChromeBarNormal, fade);
}

}  // namespace

bool UIRect::Contains(int px, int py) const { return IsPointInRect(x, y, width, height, px, py); }

CEditorUIBorderControls::CEditorUIBorderControls() { SetCapturesOnPress(false); }

void CEditorUIBorderControls::Init() { m_nCornerImage = GetUITextureId("palette/menu_rounded_edge.png"); }

// The order matters: the strips must be set before TakeAnchors, which reads the top pan strip's
// left edge and the strip thickness, and the corner image needs the menu bar's bottom that
// TakeAnchors fetches.
void CEditorUIBorderControls::Layout(int screenWidth, int screenHeight)
{
    const int w = screenWidth;
    const int h = screenHeight;
    const int c = int(float(w) / 3.65f);
    const int d = h / 40;
    const int e = h / 3;
    const int z = h / 55;
    m_nStripThickness = h / 130;

    // The right edge is split into thirds: pan, zoom, orbit. At 1920 by 1080, c is 526, d 27, e
    // 360 and z 19, so the edge pan strip covers y 27 to 360, the zoom bar 360 to 720 and the edge
    // orbit strip 720 to 1053, where the bottom strip begins.
    m_CameraStrips[BORDER_STRIP_TOP_RIGHT_PAN] = UIRect{w - c, 0, c, d};
    m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_PAN] = UIRect{w - d, d, d, e - d};
    m_CameraStrips[BORDER_STRIP_ZOOM_BAR] = UIRect{w - z, e, z, e};
    m_CameraStrips[BORDER_STRIP_BOTTOM_RIGHT_ORBIT] = UIRect{w - c, h - d, c, d};
    // The height is whatever remains above the bottom strip, so rounding in e leaves no gap. With
    // 1000 rows, e is 333 and d is 25, and the strip runs from 666 for 309 rows to 975, which is h
    // - d.
    m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_ORBIT] = UIRect{w - d, 2 * e, d, h - 2 * e - d};

    // Keeps the indicator one strip width (d) clear of the edge strips: at 1920 by 1080 it spans x
    // 1847 to 1866, and those strips start at 1893.
    m_nZoomIndicatorX = w - 2 * d - z;
    m_nZoomIndicatorWidth = z;
    m_nZoomIndicatorHeightScale = int(0.8f * float(h));

    TakeAnchors(h);
    m_CornerImageRect = UIRect{m_nStripThickness, m_Anchors.mainMenuBarBottom, 2 * m_nStripThickness,
                               2 * m_nStripThickness};
}

void CEditorUIBorderControls::TakeAnchors(int screenHeight)
{
    // Starts from zeros so that a widget that is absent now leaves no edges behind from an earlier
    // layout.
    m_Anchors = Anchors();
    m_Anchors.topRightStripX = m_CameraStrips[BORDER_STRIP_TOP_RIGHT_PAN].x;
    m_Anchors.leftStripBottom = screenHeight - m_nStripThickness;
    m_nToolbarHeight = 0;
    if (!g_pEditorUIManager)
        return;
    if (const CEditorUIMainMenu* mainMenu = g_pEditorUIManager->GetMainMenu())
    {
        m_Anchors.mainMenuRight = mainMenu->GetRightEdge();
        m_Anchors.mainMenuBarBottom = mainMenu->GetBarBottom();
    }
    if (const CEditorUIToolbar* toolbar = g_pEditorUIManager->GetToolbar())
    {
        m_Anchors.toolbarLeft = toolbar->GetX();
        m_Anchors.toolbarRight = toolbar->GetX() + toolbar->GetWidth();
        m_nToolbarHeight = toolbar->GetHeight();
    }
    if (const CEditorUIPalette* palette = g_pEditorUIManager->GetPalette())
    {
        m_Anchors.paletteHandleTop = palette->GetHandleTop();
        m_Anchors.paletteHandleBottom = palette->GetHandleBottom();
    }
}

int CEditorUIBorderControls::GetZoneAtPoint(int x, int y)
{
    const UIRect& topRightPan = m_CameraStrips[BORDER_STRIP_TOP_RIGHT_PAN];
    // The top zone reaches down twice the toolbar's height, far beyond the thin strip painted
    // there, and is tested last so that the camera strips win over it.
    const UIRect topStrip{m_Anchors.mainMenuRight, 0, topRightPan.x - m_Anchors.mainMenuRight, 2 * m_nToolbarHeight};
    int zone = UI_REGION_NONE;
    if (topRightPan.Contains(x, y) || m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_PAN].Contains(x, y))
        zone = UI_REGION_PAN_STRIP;
    else if (m_CameraStrips[BORDER_STRIP_ZOOM_BAR].Contains(x, y))
        zone = UI_REGION_ZOOM_BAR;
    else if (m_CameraStrips[BORDER_STRIP_BOTTOM_RIGHT_ORBIT].Contains(x, y) ||
             m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_ORBIT].Contains(x, y))
        zone = UI_REGION_ORBIT_STRIP;
    else if (topStrip.Contains(x, y))
        zone = UI_REGION_TOP;
    m_nCurrentZone = zone;
    return zone;
}

void CEditorUIBorderControls::ShowZoomIndicator()
{
    m_bZoomIndicatorVisible = true;
    m_nZoomIndicatorAlpha = kZoomIndicatorAlpha;
    // The deadline lies 1.8 seconds ahead. At Think's double pace the fade begins after about 0.4
    // seconds of clock time and the indicator is gone after about 0.9. Another wheel step sets
    // deadline and alpha afresh, even in mid-fade.
    m_flZoomIndicatorHideTime = float(kZoomIndicatorHoldSeconds + g_EditorTime + kZoomIndicatorFadeSeconds);
}

void CEditorUIBorderControls::Think()
{
    // The deadline moves one frame earlier every frame while the clock moves
    // one frame on, so the remaining time runs out at twice the clock's pace.
    if (double(m_flZoomIndicatorHideTime) > g_EditorTime)
    {
        m_flZoomIndicatorHideTime = float(double(m_flZoomIndicatorHideTime) - g_EditorFrameTime);
        const double remaining = double(m_flZoomIndicatorHideTime) - g_EditorTime;
        // With 0.5 seconds remaining the alpha is 44, half of 88. The last step can take remaining
        // below zero and the alpha with it, but the check below then hides the indicator in the
        // same call.
        if (remaining < kZoomIndicatorFadeSeconds)
            m_nZoomIndicatorAlpha = int(kZoomIndicatorAlpha * remaining);
    }
    if (g_EditorTime >= double(m_flZoomIndicatorHideTime))
        m_bZoomIndicatorVisible = false;
}

void CEditorUIBorderControls::Paint()
{
    // The paint helpers use the view services and the UI manager without checking them, so they
    // rely on this test.
    if (!IsActive() || !IsVisible() || !GetUIViewServices() || !g_pEditorUIManager)
        return;
    const int cameraZone = GetUIViewServices()->GetCameraZone();
    // Drawn before the fade test, so the indicator still appears when the rest of the border is
    // faded out completely.
    PaintZoomIndicator(cameraZone);

    const float fade = g_pEditorUIManager->GetFade();
    // This also suppresses the orbit strips' hover and drag shades, which ignore the fade value.
    if (fade == 0.0f)
        return;
    PaintFrameStrips(fade);
    PaintPanStrips(CameraStripColor(cameraZone, kCameraZonePan, INTERACTION_PAN, fade));
    PaintZoomBar(CameraStripColor(cameraZone, kCameraZoneZoom, INTERACTION_ZOOM, fade));
    PaintOrbitStrips(OrbitStripColor(cameraZone, fade));
}

void CEditorUIBorderControls::PaintZoomIndicator(int cameraZone) const
{
    const bool zoomDrag = g_InteractionState == INTERACTION_ZOOM;
    // A zoom drag on the bar shows the indicator without any call to ShowZoomIndicator, and at
    // full alpha, whatever the timed fade has reached.
    if (!m_bZoomIndicatorVisible && !(cameraZone == kCameraZoneZoom && zoomDrag))
        return;
    const IEditorUIViewServices* view = GetUIViewServices();
    int screenWidth = 0, screenHeight = 0;
    g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);
    const float fraction = view->GetZoomFraction();
    // The added 0.1 keeps a bar visible at fraction 0. With a height scale of 864, fraction 0
    // gives 86 pixels and 0.5 gives 518, centred on the screen's middle row.
    const int length = int((fraction + 0.1f) * float(m_nZoomIndicatorHeightScale));
    const int alpha = zoomDrag ? kZoomIndicatorAlpha : m_nZoomIndicatorAlpha;
    view->DrawFilledRect2D(m_nZoomIndicatorX, screenHeight / 2 - length / 2, m_nZoomIndicatorWidth, length,
                           ColorRGBA{0, 0, 0, uint8_t(alpha)});
}

void CEditorUIBorderControls::PaintFrameStrips(float fade) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const ColorRGBA colour = FadedChromeColor(kChromeBarNormal, fade);
    const int t = m_nStripThickness;
    const int slant = ChromeSlantLength(t);
    int screenWidth = 0, screenHeight = 0;
    g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);
    const Anchors& a = m_Anchors;

    // The top strip runs from the main menu to the toolbar and from the
    // toolbar to the pan strip, each piece with a slant at both ends.
    const int topPieces[2][2] = {{a.mainMenuRight, a.toolbarLeft}, {a.toolbarRight, a.topRightStripX}};
    for (const auto& piece : topPieces)
    {
        const int left = piece[0];
        const int right = piece[1];
        view->DrawFilledRect2D(left, 0, right - left, t, colour);
        // The slants lie outside the piece's own span and are widest at the strip's lower edge, so
        // they reach under the neighbours on both sides.
        view->DrawTriangle2D(left - slant, t, left, t, left, 0, colour);
        view->DrawTriangle2D(right, 0, right, t, right + slant, t, colour);
    }

    const int orbitX = m_CameraStrips[BORDER_STRIP_BOTTOM_RIGHT_ORBIT].x;
    const int bottom = screenHeight;
    view->DrawFilledRect2D(0, bottom - t, orbitX, t, colour);
    // Leans the same way as the orbit strip's own slant, which starts from the same bottom point
    // in PaintOrbitStrips.
    view->DrawTriangle2D(orbitX, bottom, orbitX + slant, bottom - t, orbitX, bottom - t, colour);

    // The palette's handle interrupts the left strip.
    view->DrawFilledRect2D(0, a.mainMenuBarBottom, t, a.paletteHandleTop - a.mainMenuBarBottom, colour);
    view->DrawTriangle2D(0, a.paletteHandleTop, t, a.paletteHandleTop + slant, t, a.paletteHandleTop, colour);
    // Ends at leftStripBottom, one thickness above the screen's bottom, where the bottom strip
    // takes over, so the corner is covered once.
    view->DrawFilledRect2D(0, a.paletteHandleBottom, t, a.leftStripBottom - a.paletteHandleBottom, colour);
    view->DrawTriangle2D(0, a.paletteHandleBottom, t, a.paletteHandleBottom, t, a.paletteHandleBottom - slant,
                         colour);

    const UIRect& corner = m_CornerImageRect;
    view->DrawTexturedRect2D(corner.x, corner.y, corner.width, corner.height, m_nCornerImage, colour);
}

void CEditorUIBorderControls::PaintPanStrips(const ColorRGBA& colour) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    int screenWidth = 0, screenHeight = 0;
    g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);

    const UIRect& top = m_CameraStrips[BORDER_STRIP_TOP_RIGHT_PAN];
    const int a = ChromeSlantLength(top.height);
    view->DrawFilledRect2D(top.x + a, top.y, top.width - a, top.height, colour);
    view->DrawTriangle2D(top.x + a, top.y + top.height, top.x + a, top.y, top.x, top.y, colour);

    const UIRect& edge = m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_PAN];
    const int b = ChromeSlantLength(edge.width);
    const int edgeBottom = edge.y + edge.height;
    view->DrawFilledRect2D(edge.x, edge.y, edge.width, edge.height - b, colour);
    // Tapers to a point at the screen's edge. The triangle takes its right side from the current
    // screen width and the rectangle from Layout, so the two line up only while Layout has run for
    // that size.
    view->DrawTriangle2D(edge.x, edgeBottom - b, screenWidth, edgeBottom, screenWidth, edgeBottom - b, colour);
}

void CEditorUIBorderControls::PaintZoomBar(const ColorRGBA& colour) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    int screenWidth = 0, screenHeight = 0;
    g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);

    const UIRect& bar = m_CameraStrips[BORDER_STRIP_ZOOM_BAR];
    const int g = ChromeSlantLength(bar.width);
    const int barBottom = bar.y + bar.height;
    // Each end gives up two slant lengths: one stays unpainted as a gap to the neighbouring strip,
    // the other holds the triangle. With a slant of 5, a bar from 360 to 720 has its rectangle
    // from 370 to 710. The gaps still count as the zoom bar in GetZoneAtPoint, which tests the
    // full height.
    view->DrawFilledRect2D(bar.x, bar.y + 2 * g, bar.width, bar.height - 4 * g, colour);
    view->DrawTriangle2D(bar.x, bar.y + 2 * g, screenWidth, bar.y + 2 * g, screenWidth, bar.y + g, colour);
    view->DrawTriangle2D(bar.x, barBottom - 2 * g, screenWidth, barBottom - g, screenWidth, barBottom - 2 * g,
                         colour);
}

void CEditorUIBorderControls::PaintOrbitStrips(const ColorRGBA& colour) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    int screenWidth = 0, screenHeight = 0;
    g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);

    const UIRect& edge = m_CameraStrips[BORDER_STRIP_RIGHT_EDGE_ORBIT];
    const int k = ChromeSlantLength(edge.width);
    view->DrawFilledRect2D(edge.x, edge.y + k, edge.width, edge.height - k, colour);
    // Mirrors the lower end of the edge pan strip, with its point on the screen's edge at the top
    // of the strip.
    view->DrawTriangle2D(edge.x, edge.y + k, screenWidth, edge.y + k, screenWidth, edge.y, colour);

    const UIRect& bottom = m_CameraStrips[BORDER_STRIP_BOTTOM_RIGHT_ORBIT];
    const int j = ChromeSlantLength(bottom.height);
    const int bottomEdge = bottom.y + bottom.height;
    view->DrawFilledRect2D(bottom.x + j, bottom.y, bottom.width - j, bottom.height, colour);
    view->DrawTriangle2D(bottom.x, bottomEdge, bottom.x + j, bottomEdge, bottom.x + j, bottom.y, colour);
}
