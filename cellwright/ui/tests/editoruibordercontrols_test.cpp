// The border controls on a 1024 x 768 screen: the camera zone under a
// point, the zoom indicator's hold and fade, and the strip shades that
// follow the camera zone, the camera operation and the chrome's fade.
#include <gtest/gtest.h>

#include "cellwright/core/viewservices.h"
#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

class BorderControlsTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        // The main menu ends its slant at 218 with four-letter labels.
        InitWithFourLetterMenuTitles();
        m_pBorder = Manager().GetBorderControls();
    }

    void TearDown() override
    {
        g_InteractionState = INTERACTION_IDLE;
        MenuUITest::TearDown();
    }

    // The filled rectangles drawn at (x, y) by the last paint.
    std::vector<uitest::Draw> FillsAt(int x, int y) const
    {
        std::vector<uitest::Draw> fills;
        for (const uitest::Draw& draw : m_View.DrawsOfKind("filled"))
            if (draw.x == x && draw.y == y)
                fills.push_back(draw);
        return fills;
    }

    CEditorUIBorderControls* m_pBorder = nullptr;
};

// At 768 pixels high the right-edge strips are 19 wide, the thirds 256 high
// and the zoom bar 13 wide; the top-right and bottom-right strips are 280
// long (1024 / 3.65). The toolbar is 32 high, so the top strip reaches 64;
// it starts where the main menu's slant ends.
TEST_F(BorderControlsTest, TheZoneUnderAPointFollowsTheStripsWithTheTopStripCoveringTheToolbar)
{
    struct Case
    {
        int x, y, zone;
        const char* what;
    };
    const Case cases[] = {
        {744, 0, UI_REGION_PAN_STRIP, "top-right strip, first pixel"},
        {743, 0, UI_REGION_TOP, "just left of it: the top strip"},
        {1023, 18, UI_REGION_PAN_STRIP, "top-right strip, last pixel"},
        {1005, 255, UI_REGION_PAN_STRIP, "right-edge pan strip, last row"},
        {1004, 100, UI_REGION_NONE, "left of the right-edge pan strip"},
        {1011, 256, UI_REGION_ZOOM_BAR, "zoom bar, first row"},
        {1010, 300, UI_REGION_NONE, "left of the zoom bar"},
        {1023, 511, UI_REGION_ZOOM_BAR, "zoom bar, last row"},
        {1005, 512, UI_REGION_ORBIT_STRIP, "right-edge orbit strip, first row"},
        {744, 749, UI_REGION_ORBIT_STRIP, "bottom-right strip"},
        {743, 767, UI_REGION_NONE, "left of the bottom-right strip"},
        {500, 10, UI_REGION_TOP, "on the toolbar"},
        {300, 63, UI_REGION_TOP, "the top strip's last row"},
        {300, 64, UI_REGION_NONE, "below the top strip"},
        {217, 10, UI_REGION_MAIN_MENU, "the main menu's slant"},
        {218, 10, UI_REGION_TOP, "the top strip starts where the slant ends"},
        {500, 400, UI_REGION_NONE, "the middle of the view"},
    };
    for (const Case& c : cases)
    {
        // The main menu is no zone of the border controls.
        const int zone = c.zone == UI_REGION_MAIN_MENU ? UI_REGION_NONE : c.zone;
        EXPECT_EQ(m_pBorder->GetZoneAtPoint(c.x, c.y), zone) << c.what;
        EXPECT_EQ(m_pBorder->GetCurrentZone(), zone) << c.what;
        EXPECT_EQ(Manager().GetRegionAtPoint(c.x, c.y), c.zone) << c.what;
    }
}

TEST_F(BorderControlsTest, TheZoomIndicatorHoldsForAboutFourTenthsThenFadesOverAboutHalfASecond)
{
    m_pBorder->ShowZoomIndicator();
    ASSERT_TRUE(m_pBorder->IsZoomIndicatorVisible());
    EXPECT_EQ(m_pBorder->GetZoomIndicatorAlpha(), kZoomIndicatorAlpha);
    // Frames of 0.05 s; the remaining time shrinks by 0.1 s a frame.
    struct Step
    {
        int frames;  // since the wheel step
        bool visible;
        int alpha;  // -1: not checked
    };
    const Step steps[] = {{7, true, 88}, {10, true, 70}, {12, true, 52}, {16, true, 17}, {19, false, -1}};
    int frame = 0;
    for (const Step& step : steps)
    {
        for (; frame < step.frames; ++frame)
            Tick(*m_pBorder, 0.05);
        EXPECT_EQ(m_pBorder->IsZoomIndicatorVisible(), step.visible) << step.frames;
        if (step.alpha >= 0)
        {
            EXPECT_NEAR(m_pBorder->GetZoomIndicatorAlpha(), step.alpha, 1) << step.frames;
        }
    }

    // A new step starts the hold again.
    m_pBorder->ShowZoomIndicator();
    Tick(*m_pBorder, 0.05);
    EXPECT_TRUE(m_pBorder->IsZoomIndicatorVisible());
    EXPECT_EQ(m_pBorder->GetZoomIndicatorAlpha(), kZoomIndicatorAlpha);
}

// The indicator sits 2 strip widths and its own width in from the right
// edge, centred on the screen, (fraction + 0.1) of 0.8 of the height long.
TEST_F(BorderControlsTest, TheZoomIndicatorShowsItsAlphaOrFullDuringAZoomDragWhateverTheFade)
{
    Manager().SetFade(0.0f);
    m_View.m_flZoomFraction = 0.4f;
    const int length = int(0.5f * 614.0f);
    const int x = 1024 - 2 * 19 - 13, y = 384 - length / 2;

    m_View.m_Draws.clear();
    m_pBorder->Paint();
    EXPECT_TRUE(m_View.m_Draws.empty()) << "hidden, faded out";

    m_pBorder->ShowZoomIndicator();
    for (int frame = 0; frame < 12; ++frame)
        Tick(*m_pBorder, 0.05);
    const int fadedAlpha = m_pBorder->GetZoomIndicatorAlpha();
    ASSERT_LT(fadedAlpha, kZoomIndicatorAlpha);
    m_View.m_Draws.clear();
    m_pBorder->Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 1u) << "the indicator alone";
    const uitest::Draw indicator = m_View.m_Draws[0];
    EXPECT_EQ(indicator.kind, "filled");
    EXPECT_EQ(indicator.x, x);
    EXPECT_EQ(indicator.y, y);
    EXPECT_EQ(indicator.w, 13);
    EXPECT_EQ(indicator.h, length);
    EXPECT_EQ(indicator.colour, (ColorRGBA{0, 0, 0, uint8_t(fadedAlpha)}));

    // A zoom drag from the bar shows it at full strength, shown or not.
    for (int frame = 0; frame < 20; ++frame)
        Tick(*m_pBorder, 0.05);
    ASSERT_FALSE(m_pBorder->IsZoomIndicatorVisible());
    m_View.m_nCameraZone = 4;
    g_InteractionState = INTERACTION_ZOOM;
    m_View.m_Draws.clear();
    m_pBorder->Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 1u);
    EXPECT_EQ(m_View.m_Draws[0].colour, (ColorRGBA{0, 0, 0, 88}));
    g_InteractionState = INTERACTION_IDLE;
    m_View.m_Draws.clear();
    m_pBorder->Paint();
    EXPECT_TRUE(m_View.m_Draws.empty()) << "over the bar without a drag";
}

// The fills of the top-right pan strip, the zoom bar and the right-edge
// orbit strip, less their slants, at half fade.
TEST_F(BorderControlsTest, CameraStripsDarkenUnderThePointerAndDuringTheirOperation)
{
    Manager().SetFade(0.5f);
    struct Case
    {
        int cameraZone, state;
        uint8_t pan, zoom, orbit;
    };
    const Case cases[] = {
        {0, INTERACTION_IDLE, 14, 14, 14},   {3, INTERACTION_IDLE, 26, 14, 14}, {3, INTERACTION_PAN, 44, 14, 14},
        {4, INTERACTION_IDLE, 14, 26, 14},   {4, INTERACTION_ZOOM, 14, 44, 14},
        // The orbit strips show their shades unfaded.
        {1, INTERACTION_IDLE, 14, 14, 52},   {1, INTERACTION_ORBIT, 14, 14, 88},
        {2, INTERACTION_ORBIT, 14, 14, 88},  {2, INTERACTION_IDLE, 14, 14, 14},
        {3, INTERACTION_ORBIT, 26, 14, 14},
    };
    for (const Case& c : cases)
    {
        m_View.m_nCameraZone = c.cameraZone;
        g_InteractionState = c.state;
        m_View.m_Draws.clear();
        m_pBorder->Paint();
        const std::vector<uitest::Draw> pan = FillsAt(744 + 19, 0);
        const std::vector<uitest::Draw> zoom = FillsAt(1011, 256 + 2 * 13);
        const std::vector<uitest::Draw> orbit = FillsAt(1005, 512 + 19);
        ASSERT_EQ(pan.size(), 1u);
        ASSERT_EQ(zoom.size(), 1u);
        ASSERT_EQ(orbit.size(), 1u);
        EXPECT_EQ(pan[0].w, 280 - 19);
        EXPECT_EQ(zoom[0].h, 256 - 4 * 13);
        EXPECT_EQ(orbit[0].h, (768 - 512 - 19) - 19);
        const std::string what = std::to_string(c.cameraZone) + "/" + std::to_string(c.state);
        EXPECT_EQ(pan[0].colour.a, c.pan) << what;
        EXPECT_EQ(zoom[0].colour.a, c.zoom) << what;
        EXPECT_EQ(orbit[0].colour.a, c.orbit) << what;
    }
}

TEST_F(BorderControlsTest, TheFrameStripsFollowTheOtherWidgetsAndVanishWithTheFade)
{
    // The palette's handle interrupts the left strip.
    CEditorUIPalette* palette = Manager().GetPalette();
    palette->SetPos(0, 300);
    palette->SetSize(40, 100);
    Manager().SetScreenSize(kScreenWidth, kScreenHeight);
    const int handleTop = palette->GetHandleTop();
    const int handleBottom = palette->GetHandleBottom();
    ASSERT_LT(handleTop, handleBottom);
    Manager().SetFade(1.0f);
    m_View.m_Draws.clear();
    m_pBorder->Paint();
    const int t = 768 / 130;
    const CEditorUIToolbar* toolbar = Manager().GetToolbar();
    const int toolbarRight = toolbar->GetX() + toolbar->GetWidth();
    EXPECT_EQ(FillsAt(toolbarRight, 0).at(0).w, 744 - toolbarRight) << "from the toolbar to the pan strip";
    EXPECT_EQ(FillsAt(0, 768 - t).at(0).w, 744) << "the bottom strip ends at the orbit strip";
    EXPECT_EQ(FillsAt(0, handleBottom).at(0).h, (768 - t) - handleBottom) << "below the handle";
    for (const uitest::Draw& draw : m_View.m_Draws)
    {
        if (draw.kind != "triangle")
        {
            EXPECT_FALSE(draw.y < handleBottom && draw.y + draw.h > handleTop && draw.x == 0) << "beside the handle";
        }
    }
    const std::vector<uitest::Draw> corner = m_View.DrawsOfKind("textured");
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].texture, m_View.m_TextureIds.at("palette/menu_rounded_edge.png"));
    EXPECT_EQ(corner[0].colour, (ColorRGBA{0, 0, 0, 28}));

    Manager().SetFade(0.0f);
    m_View.m_Draws.clear();
    m_pBorder->Paint();
    EXPECT_TRUE(m_View.m_Draws.empty());
}

}  // namespace
