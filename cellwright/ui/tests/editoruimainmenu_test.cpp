// The main menu bar on a 1024 x 768 screen: its layout from the labels'
// text, the logo that stays when the chrome fades, the hover highlight, and
// menus switching by hover while one is open.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

// Fixture with menu titles of four letters, each 28 pixels wide at 7 pixels a character; the
// expected positions in these tests follow from that width.
class MainMenuTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        InitWithFourLetterMenuTitles();
        m_pMenu = Manager().GetMainMenu();
    }

    // Moves the pointer there and lets the main menu think.
    void HoverAt(int x, int y)
    {
        Manager().SetMousePosition(x, y);
        m_pMenu->Think();
    }

    CEditorUIMainMenu* m_pMenu = nullptr;
};

// At 768 pixels high the margin is 5, the bar 14 + 10 = 24 high with a
// 24-pixel slant, the logo 204 x 51.
TEST_F(MainMenuTest, TheBarFitsTheLabelsAndTheLogoSitsUnderIt)
{
    // A button is its label plus 20 pixels on either side, 20 + 28 + 20 = 68. The first has 10 on
    // its left, hence 58. Each button starts where the one before ends, so the labels stand at 10,
    // 58 + 20 = 78 and 126 + 20 = 146.
    const int buttonX[] = {0, 58, 126}, buttonW[] = {58, 68, 68}, labelX[] = {10, 78, 146};
    for (int i = 0; i < kMainMenuButtonCount; ++i)
    {
        const CEditorUIPushButton* button = m_pMenu->GetButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetX(), buttonX[i]) << i;
        EXPECT_EQ(button->GetY(), 0) << i;
        EXPECT_EQ(button->GetWidth(), buttonW[i]) << i;
        EXPECT_EQ(button->GetHeight(), 24) << i;
        int x = 0, y = 0;
        m_pMenu->GetButtonLabel(i)->GetPos(&x, &y);
        EXPECT_EQ(x, labelX[i]) << i;
        EXPECT_EQ(y, 5) << i;
    }
    // There are three buttons, and an index past the last gives null instead of reading beyond
    // them.
    EXPECT_EQ(m_pMenu->GetButton(3), nullptr);
    // 58 + 68 + 68 = 194, against 204 - 24 = 180 for the logo. The slant is not part of the width,
    // but the right edge includes it.
    EXPECT_EQ(m_pMenu->GetWidth(), 194) << "the buttons are wider than the logo less the slant";
    EXPECT_EQ(m_pMenu->GetHeight(), 2 * 24 + 51 + 5);
    EXPECT_EQ(m_pMenu->GetRightEdge(), 194 + 24);
    EXPECT_EQ(m_pMenu->GetBarBottom(), 24);
    EXPECT_EQ(m_pMenu->GetDropDownTop(), 20);
    // The hit area includes its first pixel and excludes its end: x runs to 217 of 218 and y to
    // 103 of 104. It covers the logo below the bar too, which is why (100, 80) belongs to the main
    // menu.
    EXPECT_TRUE(m_pMenu->IsPointOver(217, 0)) << "on the slant";
    EXPECT_FALSE(m_pMenu->IsPointOver(218, 0));
    EXPECT_TRUE(m_pMenu->IsPointOver(0, 103));
    EXPECT_FALSE(m_pMenu->IsPointOver(0, 104));
    EXPECT_EQ(Manager().GetRegionAtPoint(100, 80), UI_REGION_MAIN_MENU);

    m_View.m_Draws.clear();
    Manager().SetFade(1.0f);
    m_pMenu->Paint();
    const std::vector<uitest::Draw> logo = m_View.DrawsOfKind("textured");
    ASSERT_EQ(logo.size(), 1u);
    // The logo stands 10 from the left and a margin of 5 under the 24-pixel bar, hence y = 29.
    EXPECT_EQ((std::vector<int>{logo[0].x, logo[0].y, logo[0].w, logo[0].h}), (std::vector<int>{10, 29, 204, 51}));
    EXPECT_EQ(logo[0].texture, m_View.m_TextureIds.at("palette/mainmenu.png"));
}

// Checks the two ends of the fade separately. The hover is judged during Paint itself, as no Think
// runs between moving the pointer and painting.
TEST_F(MainMenuTest, FadedOutOnlyTheLogoShowsAndFadedInTheHoveredButtonIsHighlightedInsetUnevenly)
{
    Manager().SetFade(0.0f);
    Manager().Paint();
    // The button labels sit at y = 5, so a queued row at that height would be a button's text.
    for (int i = 0; i < Manager().GetTextDrawQueue().Count(); ++i)
        EXPECT_NE(Manager().GetTextDrawQueue()[i].y, 5) << "no button text";
    m_View.m_Draws.clear();
    m_pMenu->Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 1u);
    EXPECT_EQ(m_View.m_Draws[0].kind, "textured");
    EXPECT_EQ(m_View.m_Draws[0].colour, (ColorRGBA{0, 0, 0, 52})) << "the logo, unfaded";

    Manager().SetFade(0.5f);
    Manager().SetMousePosition(80, 10);  // on Edit
    m_View.m_Draws.clear();
    m_pMenu->Paint();
    const std::vector<uitest::Draw> outlines = m_View.DrawsOfKind("outline");
    ASSERT_EQ(outlines.size(), 1u);
    // The hovered button starts at 58 and is 68 x 24, so the inset gives x = 60 and 68 - 8 = 60 by
    // 24 - 8 = 16. The outline lies one pixel lower than the filled highlight.
    EXPECT_EQ((std::vector<int>{outlines[0].x, outlines[0].y, outlines[0].w, outlines[0].h}),
              (std::vector<int>{60, 3, 60, 16}));
    bool highlight = false;
    for (const uitest::Draw& draw : m_View.DrawsOfKind("filled"))
        highlight = highlight || (draw.x == 60 && draw.y == 2 && draw.w == 60 && draw.h == 16 &&
                                  draw.colour == ColorRGBA{158, 255, 248, 128});
    EXPECT_TRUE(highlight) << "2 in from the left and top, 6 from the right and bottom";
    // At half fade the hovered label is stronger than its neighbour, 100 against 78; both are less
    // than opaque.
    EXPECT_EQ(m_pMenu->GetButtonLabel(0)->GetColor(), (ColorRGBA{0, 0, 0, 78}));
    EXPECT_EQ(m_pMenu->GetButtonLabel(1)->GetColor(), (ColorRGBA{0, 0, 0, 100}));
    const std::vector<uitest::Draw> slant = m_View.DrawsOfKind("triangle");
    ASSERT_EQ(slant.size(), 1u);
    EXPECT_EQ(slant[0].x, 194);
    EXPECT_EQ(slant[0].colour, (ColorRGBA{0, 0, 0, 14}));
}

TEST_F(MainMenuTest, WhileADropDownMenuIsOpenHoveringAnotherButtonOpensItsMenu)
{
    HoverAt(20, 10);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), -1) << "no menu open";
    Manager().OpenDropDownMenu(0);
    // Kept to compare by address: a menu built again while the pointer stays on the same button
    // would restart its opening.
    const CEditorUISubMenu* file = Manager().GetDropDownMenu(0)->GetSubMenus()[0];
    HoverAt(25, 12);
    EXPECT_EQ(Manager().GetDropDownMenu(0)->GetSubMenus()[0], file) << "still on File, not built again";
    struct Case
    {
        int x, y;
        int open;
    };
    // The rows run in order on one open menu, and each starts from what the previous one left.
    // Staying on a button or leaving the bar, as at (300, 300), keeps the current menu open.
    for (const Case c : {Case{80, 10, 1}, Case{90, 10, 1}, Case{20, 10, 0}, Case{300, 300, 0}, Case{140, 10, 2}})
    {
        HoverAt(c.x, c.y);
        EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), c.open) << c.x << " " << c.y;
    }
}

}  // namespace
