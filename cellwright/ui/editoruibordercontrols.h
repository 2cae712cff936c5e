// The thin strips framing the editor screen, with the camera strips along
// the right edge: the view asks which camera zone lies under a point and
// runs the camera from there. It also shows the zoom indicator after a wheel
// step.
#pragma once

#include "cellwright/ui/editoruipanel.h"

// A screen rectangle in widget pixels.
struct UIRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int px, int py) const;
};

// The camera strips, in the order the zone query tests them.
constexpr int BORDER_STRIP_TOP_RIGHT_PAN = 0;
constexpr int BORDER_STRIP_RIGHT_EDGE_PAN = 1;
constexpr int BORDER_STRIP_ZOOM_BAR = 2;
constexpr int BORDER_STRIP_BOTTOM_RIGHT_ORBIT = 3;
constexpr int BORDER_STRIP_RIGHT_EDGE_ORBIT = 4;
constexpr int kBorderCameraStripCount = 5;

// Alpha of the zoom indicator when shown, and while a zoom drag runs.
constexpr int kZoomIndicatorAlpha = 88;

class CEditorUIBorderControls : public CEditorUIPanel
{
public:
    // Its own rectangle stays empty, so it never takes the pointer itself.
    CEditorUIBorderControls();

    void Init() override;
    void Paint() override;
    // Takes the main menu's, toolbar's and palette's current layout as the
    // anchors of the strips, so it must be laid out after them.
    void Layout(int screenWidth, int screenHeight) override;
    // Runs the zoom indicator's fade.
    void Think() override;

    // The camera zone under the point: UI_REGION_ORBIT_STRIP, _PAN_STRIP,
    // _ZOOM_BAR, _TOP (the top strip, the toolbar included) or _NONE; kept
    // as the current zone. Pan wins where strips overlap, then zoom.
    int GetZoneAtPoint(int x, int y);
    int GetCurrentZone() const { return m_nCurrentZone; }
    // Shows the zoom indicator, which then fades out on its own.
    void ShowZoomIndicator();
    bool IsZoomIndicatorVisible() const { return m_bZoomIndicatorVisible; }
    int GetZoomIndicatorAlpha() const { return m_nZoomIndicatorAlpha; }
    // One of the camera strips by BORDER_STRIP_ index.
    const UIRect& GetCameraStrip(int index) const { return m_CameraStrips[index]; }

private:
    struct Anchors
    {
        int mainMenuRight = 0;
        int toolbarLeft = 0;
        int toolbarRight = 0;
        int topRightStripX = 0;
        int mainMenuBarBottom = 0;
        int paletteHandleTop = 0;
        int paletteHandleBottom = 0;
        int leftStripBottom = 0;
    };

    void TakeAnchors(int screenHeight);
    void PaintZoomIndicator(int cameraZone) const;
    void PaintFrameStrips(float fade) const;
    void PaintPanStrips(const ColorRGBA& colour) const;
    void PaintZoomBar(const ColorRGBA& colour) const;
    void PaintOrbitStrips(const ColorRGBA& colour) const;

    int m_nCurrentZone = 0;
    int m_nStripThickness = 0;
    Anchors m_Anchors;
    int m_nCornerImage = 0;
    UIRect m_CornerImageRect;
    int m_nToolbarHeight = 0;
    UIRect m_CameraStrips[kBorderCameraStripCount];

    int m_nZoomIndicatorX = 0;
    int m_nZoomIndicatorWidth = 0;
    int m_nZoomIndicatorHeightScale = 0;
    bool m_bZoomIndicatorVisible = false;
    float m_flZoomIndicatorHideTime = 0.0f;  // seconds of editor time
    int m_nZoomIndicatorAlpha = 0;
};
