// The toolbar: its layout by screen height, the buttons that follow the
// chrome's fade yet keep taking the pointer, and the hovered button's
// highlight and tooltip.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

using uitest::Mouse;

class ToolbarTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
        m_pToolbar = Manager().GetToolbar();
    }

    CEditorUIToolbar* m_pToolbar = nullptr;
};

TEST_F(ToolbarTest, ButtonsAreAThirtiethOfTheHeightButAtLeast32AndTheBarIsCentred)
{
    struct Case
    {
        int width, height, button, bar;
    };
    for (const Case& c : {Case{1280, 720, 32, 167}, Case{1920, 1080, 36, 183}, Case{1024, 768, 32, 167}})
    {
        Manager().SetScreenSize(c.width, c.height);
        const int barX = c.width / 2 - c.bar / 2;
        const int tip = int(float(c.button) / 0.9659258f);
        for (int i = 0; i < kToolbarButtonCount; ++i)
        {
            const CEditorUIPushButton* button = m_pToolbar->GetButton(i);
            EXPECT_EQ(button->GetX(), barX + i * (c.button + 13)) << c.height << " " << i;
            EXPECT_EQ(button->GetY(), 0);
            EXPECT_EQ(button->GetWidth(), c.button) << c.height;
            EXPECT_EQ(button->GetHeight(), c.button) << c.height;
        }
        const CEditorUIPushButton* last = m_pToolbar->GetButton(kToolbarButtonCount - 1);
        EXPECT_EQ(last->GetX() + last->GetWidth(), barX + c.bar) << "flush with the bar's end";
        EXPECT_EQ(m_pToolbar->GetX(), barX - tip) << c.height;
        EXPECT_EQ(m_pToolbar->GetWidth(), c.bar + 2 * tip) << c.height;
        EXPECT_EQ(m_pToolbar->GetHeight(), c.button) << c.height;
    }
}

TEST_F(ToolbarTest, FadedOutTheButtonsAreNotPaintedYetStillTakeThePointer)
{
    const CEditorUIPushButton* undo = m_pToolbar->GetButton(1);
    const int x = undo->GetX() + 5, y = undo->GetY() + 5;
    Manager().SetFade(0.0f);
    Manager().SetMousePosition(x, y);
    m_View.m_Draws.clear();
    Manager().Paint();
    for (int i = 0; i < kToolbarButtonCount; ++i)
    {
        EXPECT_FALSE(m_pToolbar->GetButton(i)->IsActive()) << i;
        EXPECT_TRUE(m_pToolbar->GetButton(i)->IsVisible()) << i;
    }
    // Nothing visible on the toolbar (the main menu's long untranslated
    // buttons reach under it, transparent).
    for (const uitest::Draw& draw : m_View.m_Draws)
    {
        const bool onToolbar = draw.y < 32 && draw.x >= m_pToolbar->GetX() &&
                               draw.x < m_pToolbar->GetX() + m_pToolbar->GetWidth();
        EXPECT_FALSE(onToolbar && draw.colour.a != 0) << draw.kind << " at " << draw.x;
    }
    EXPECT_FALSE(m_pToolbar->GetTooltipLabel()->IsVisible());

    // A click still reaches the button: its action runs the undo command.
    Manager().OnMouseMoved(Mouse(x, y));
    Manager().OnMousePressed(Mouse(x, y, true));
    Manager().OnMouseReleased(Mouse(x, y));
    EXPECT_EQ(m_View.m_Commands, (std::vector<int>{8}));
}

TEST_F(ToolbarTest, TheHoveredButtonIsHighlightedWithItsTooltipCentredUnderTheBar)
{
    editorworld::SetTranslation("#QUINDLE2_Trialsmith_Toolbar_Redo", L"Redo it");
    const CEditorUIPushButton* redo = m_pToolbar->GetButton(2);
    const int x = redo->GetX() + 3, y = redo->GetY() + 3;
    Manager().SetFade(0.5f);
    Manager().OnMouseMoved(Mouse(x, y));
    m_View.m_Draws.clear();
    m_pToolbar->Paint();

    // The tints at half fade, the buttons shown.
    EXPECT_TRUE(redo->IsActive());
    EXPECT_EQ(redo->GetColor(UI_COLOR_NORMAL), (ColorRGBA{255, 255, 255, 75}));
    EXPECT_EQ(redo->GetColor(UI_COLOR_PRESSED), (ColorRGBA{255, 255, 255, 127}));

    const std::vector<uitest::Draw> fills = m_View.DrawsOfKind("filled");
    ASSERT_EQ(fills.size(), 3u);
    // The bar, darker with the pointer on the toolbar.
    EXPECT_EQ(fills[0].x, 512 - 167 / 2);
    EXPECT_EQ(fills[0].w, 167);
    EXPECT_EQ(fills[0].colour, (ColorRGBA{0, 0, 0, 26}));
    // The tooltip: 7 characters of 7 pixels, 9 under the bar.
    const CEditorUILabel* tooltip = m_pToolbar->GetTooltipLabel();
    EXPECT_TRUE(tooltip->IsVisible());
    EXPECT_STREQ(tooltip->GetText(), L"Redo it");
    int tx = 0, ty = 0;
    tooltip->GetPos(&tx, &ty);
    EXPECT_EQ(tx, 512 - 49 / 2);
    EXPECT_EQ(ty, 32 + 9);
    EXPECT_EQ(tooltip->GetColor(), (ColorRGBA{0, 0, 0, 100}));
    EXPECT_EQ((std::vector<int>{fills[1].x, fills[1].y, fills[1].w, fills[1].h}),
              (std::vector<int>{tx - 5, 32 + 4, 49 + 10, 14 + 10}));
    // The highlight, a pixel short at the top.
    EXPECT_EQ((std::vector<int>{fills[2].x, fills[2].y, fills[2].w, fills[2].h}),
              (std::vector<int>{redo->GetX(), 1, 32, 31}));
    EXPECT_EQ(fills[2].colour, (ColorRGBA{158, 255, 248, 128}));

    Manager().OnMouseMoved(Mouse(500, 400));
    m_pToolbar->Paint();
    EXPECT_FALSE(tooltip->IsVisible());
}

}  // namespace
