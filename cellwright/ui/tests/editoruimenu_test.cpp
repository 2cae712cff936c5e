/*
 * Drives a popup menu through its whole life: submenus are filled with entries, the menu is placed
 * beside a point and opens with an animation run by the editor clock, takes the mouse while it is
 * active, and is hidden, closed or cleared. ShowAt does the layout, while Think advances the
 * animation, rebuilds the error lines and carries out a requested close, so the tests step the
 * clock and then inspect widgets or recorded draws. Expected pixels follow from the fixed text
 * size of the test world.
 */
#include "cellwright/ui/editoruimenu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cellwright/items/editoritembase.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

using uitest::Draw;
using uitest::Log;
using uitest::Mouse;
using Strings = std::vector<std::string>;

// Texts measure 7 pixels a character and 14 high: a title bar is 20 high, an
// entry 28 high and its text width plus 87 wide.
class MenuTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        m_Menu = Manager().CreateMenu();
    }

    // A submenu of the menu with those entries, each followed by a
    // separator where the token is "-".
    CEditorUISubMenu* AddSubMenu(const char* title, std::initializer_list<const char*> entries)
    {
        CEditorUISubMenu* subMenu = new CEditorUISubMenu(title);
        for (const char* token : entries)
        {
            // A separator belongs to the entry added before it, so the order of the tokens matters
            // and a leading one would be dropped.
            if (std::string(token) == "-")
                subMenu->AddSeparator();
            else
                subMenu->AddEntry(new CEditorUISubMenuItem(token, subMenu));
        }
        // The menu takes the submenu over together with its entries; nothing here deletes them.
        m_Menu->AddSubMenu(subMenu);
        return subMenu;
    }

    void ShowAt(int x, int y, int screenWidth = kScreenWidth, int screenHeight = kScreenHeight)
    {
        m_Menu->ShowAt(x, y, screenWidth, screenHeight);
    }

    // Sets the editor clock to time and runs the menu's Think.
    void ThinkAt(double time)
    {
        // The frame time is the step from the old clock value, so it has to be computed before
        // that value is overwritten.
        g_EditorFrameTime = time - g_EditorTime;
        g_EditorTime = time;
        m_Menu->Think();
    }

    // Paints the menu afresh and returns the draws of one kind. The full recording stays in
    // m_View, so a test can read other kinds from the same paint afterwards.
    std::vector<Draw> PaintedDraws(const char* kind)
    {
        m_View.m_Draws.clear();
        m_Menu->Paint();
        return m_View.DrawsOfKind(kind);
    }

    CEditorUIMenu* m_Menu = nullptr;
};

TEST_F(MenuTest, OpensBesideThePointWhereTheScreenHasRoomElseCentred)
{
    // One submenu of 132 x 58.
    AddSubMenu("#Title", {"#Open"});
    // The size is 5 * 7 + 87 + 10 = 132 by 20 + 28 + 10 = 58. The menu stands one pixel off the
    // point, but the fit ignores that pixel: 892 + 132 = 1024 still fits. Opening left gives 1000
    // - 132 - 1 = 867 and opening up gives 740 - 58 - 1 = 681. With no room on either side it is
    // centred, (200 - 132) / 2 = 34, which may be negative, as in (120 - 132) / 2 = -6.
    const struct
    {
        const char* what;
        int x, y, screenWidth, screenHeight;
        int left, top;
        int directionX, directionY;
    } cases[] = {
        {"right and below", 100, 100, 1024, 768, 101, 101, 1, 1},
        {"just fits on the right", 892, 100, 1024, 768, 893, 101, 1, 1},
        {"left at the right edge", 1000, 100, 1024, 768, 867, 101, -1, 1},
        {"above at the bottom", 100, 740, 1024, 768, 101, 681, 1, -1},
        {"no room either side", 100, 100, 200, 768, 34, 101, 1, 1},
        {"no room anywhere", 50, 30, 120, 80, -6, 11, 1, 1},
    };
    for (const auto& c : cases)
    {
        // The same menu is shown again for each row, so the clock goes back to 0 to put the Think
        // below inside the opening animation.
        g_EditorTime = 0.0;
        ShowAt(c.x, c.y, c.screenWidth, c.screenHeight);
        const CEditorUISubMenu* subMenu = m_Menu->GetSubMenus()[0];
        EXPECT_EQ(subMenu->GetX(), c.left) << c.what;
        EXPECT_EQ(subMenu->GetY(), c.top) << c.what;
        EXPECT_TRUE(m_Menu->GetX() == c.left && m_Menu->GetY() == c.top) << c.what;
        EXPECT_TRUE(m_Menu->IsActive()) << c.what;

        // Halfway through, the outline has grown from the opening corner.
        ThinkAt(0.0625);
        const std::vector<Draw> outlines = PaintedDraws("outline");
        ASSERT_EQ(outlines.size(), 1u) << c.what;
        const Draw& growing = outlines[0];
        EXPECT_TRUE(growing.w > 0 && growing.w < 132 && growing.h > 0 && growing.h < 58) << c.what;
        // The edge nearest the point must stay put while the outline grows. Opening right that is
        // the left edge; opening left it is the right one, for instance 867 + 132 = 999.
        EXPECT_EQ(c.directionX == 1 ? growing.x : growing.x + growing.w, c.directionX == 1 ? c.left : c.left + 132)
            << c.what;
        // The same for the vertical direction: a menu that opens upwards keeps its bottom, 681 +
        // 58 = 739.
        EXPECT_EQ(c.directionY == 1 ? growing.y : growing.y + growing.h, c.directionY == 1 ? c.top : c.top + 58)
            << c.what;
    }
}

// Before the menu is shown, a submenu knows just its own width. Showing it gives both submenus the
// widest column found among them, so that their edges line up.
TEST_F(MenuTest, SubMenusShareTheWidestColumnsAndStand8PixelsApart)
{
    CEditorUISubMenu* top = AddSubMenu("#A", {"#Open"});
    CEditorUISubMenu* bottom = AddSubMenu("#B", {"#SaveChamberAs"});
    int width, height, column1, column2;
    top->GetLayout(&width, &height, &column1, &column2);
    EXPECT_EQ(width, 35 + 87 + 10);
    // A null submenu is ignored and does not count.
    m_Menu->AddSubMenu(nullptr);
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 2);

    ShowAt(100, 100);
    // The longer text has 14 characters, 98 pixels, so both become 98 + 87 + 10 = 195 wide. An
    // entry is 10 narrower, which leaves a margin of 5 on each side.
    EXPECT_EQ(top->GetWidth(), 98 + 87 + 10);
    EXPECT_EQ(bottom->GetWidth(), top->GetWidth());
    EXPECT_EQ(top->GetEntries()[0]->GetWidth(), 98 + 87);
    EXPECT_EQ(bottom->GetY(), top->GetY() + top->GetHeight() + 8);
    // The gap is left out of the menu's height, with which it is placed.
    EXPECT_EQ(m_Menu->GetHeight(), 2 * 58);
    EXPECT_EQ(bottom->GetOwnerMenu(), m_Menu);
}

// Covers a separator between two entries and one after the last. Both take up height, and both
// draw a dark line with a light one directly beneath it.
TEST_F(MenuTest, ASeparatorAddsA10PixelGapWithItsLineInTheMiddle)
{
    CEditorUISubMenu* subMenu = AddSubMenu("#Title", {"#Open", "-", "#Save", "-"});
    // Without animations the submenu is complete as soon as it is shown, and can be painted with
    // no Think.
    editorworld::SetUIAnimationsEnabled(false);
    ShowAt(100, 100);
    const int top = 101 + 20;  // below the title bar
    EXPECT_EQ(subMenu->GetHeight(), 20 + 2 * 28 + 2 * 10 + 10);
    EXPECT_EQ(subMenu->GetEntries()[1]->GetY(), top + 5 + 28 + 10);
    // Offsets count from the first entry without the margin of 5. The index one past the last
    // entry is valid and gives the end of the list, 2 * 28 + 2 * 10 = 76.
    EXPECT_EQ(subMenu->GetEntryOffset(1), 28 + 10);
    EXPECT_EQ(subMenu->GetEntryOffset(2), 2 * 28 + 2 * 10);

    const std::vector<Draw> lines = PaintedDraws("line");
    ASSERT_EQ(lines.size(), 4u);
    const int lastEntryBottom = top + 5 + 28 + 10 + 28;
    const struct
    {
        int y;
        ColorRGBA colour;
    } expected[] = {
        {top + 28 + 10, {0, 0, 0, 196}},
        {top + 28 + 11, {255, 255, 255, 255}},
        {lastEntryBottom + 5, {0, 0, 0, 196}},
        {lastEntryBottom + 6, {255, 255, 255, 255}},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const Draw& line = lines[i];
        // A recorded line keeps its end point in w and h, so equal y and h mean that it is level.
        // It starts 45 pixels in and stops 5 short of the right edge.
        EXPECT_TRUE(line.x == 101 + 45 && line.w == 101 + subMenu->GetWidth() - 5) << i;
        EXPECT_TRUE(line.y == expected[i].y && line.h == expected[i].y) << i;
        EXPECT_EQ(line.colour, expected[i].colour) << i;
    }

    // With no entry to attach to, what is left is the title bar and the margins.
    CEditorUISubMenu empty("#Empty");
    empty.AddSeparator();
    int width, height, column1, column2;
    empty.GetLayout(&width, &height, &column1, &column2);
    EXPECT_EQ(height, 20 + 10) << "a separator on an empty submenu is dropped";
    EXPECT_EQ(width, 10);
}

TEST_F(MenuTest, TheOpeningAnimationEndsAfter0_15SecondsOrAsThePointerEnters)
{
    CEditorUISubMenu* first = AddSubMenu("#A", {"#Open"});
    CEditorUISubMenu* second = AddSubMenu("#B", {"#Save"});
    first->SetCallback(UI_CALLBACK_SUBMENU_OPENED, uitest::LogCallback);
    ShowAt(100, 100);
    // The opened callback fires during ShowAt, when the animation starts and not when it ends.
    EXPECT_EQ(Log(), Strings{"cb8"});
    const CEditorUISubMenuItem* entry = first->GetEntries()[0];
    // Until a submenu has finished opening its entries are inactive and its title hidden, so
    // nothing can be picked from a half-grown menu.
    EXPECT_FALSE(entry->IsActive());
    EXPECT_FALSE(first->GetTitleLabel()->IsVisible());

    ThinkAt(0.1);
    EXPECT_FALSE(first->IsOpenDone());
    // The pointer goes into the second submenu. That cuts short the animation of the submenu under
    // it at the next Think and leaves the first one running.
    Manager().OnMouseMoved(Mouse(110, second->GetY() + 5));
    ThinkAt(0.125);
    EXPECT_FALSE(first->IsOpenDone());
    EXPECT_TRUE(second->IsOpenDone()) << "the pointer is on the second submenu";
    // Reaching 0.15 exactly is enough to finish.
    ThinkAt(0.15);
    EXPECT_TRUE(first->IsOpenDone());
    EXPECT_TRUE(entry->IsActive());
    EXPECT_TRUE(first->GetTitleLabel()->IsVisible());

    // Open, a submenu paints its title bar, body, outline and shadow.
    const std::vector<Draw> fills = PaintedDraws("filled");
    ASSERT_GE(fills.size(), 5u);
    // The first submenu's fills come in painting order: title bar, the 40-pixel column on the
    // left, the body, then the shadow. The shadow's left strip stands 4 pixels outside and 3
    // pixels down.
    EXPECT_TRUE(fills[0].x == 101 && fills[0].y == 101 && fills[0].h == 20);
    EXPECT_EQ(fills[0].colour, (ColorRGBA{0, 0, 0, 196}));
    EXPECT_TRUE(fills[1].w == 40 && fills[1].colour == (ColorRGBA{200, 200, 200, 240}));
    EXPECT_EQ(fills[2].colour, (ColorRGBA{228, 228, 228, 240}));
    EXPECT_TRUE(fills[3].x == 97 && fills[3].y == 104 && fills[3].w == 4 && fills[3].h == 58);
}

TEST_F(MenuTest, WithoutAnimationsASubMenuOpensAtOnce)
{
    editorworld::SetUIAnimationsEnabled(false);
    CEditorUISubMenu* subMenu = AddSubMenu("#Title", {"#Open"});
    ShowAt(100, 100);
    EXPECT_TRUE(subMenu->IsOpenDone());
    EXPECT_TRUE(subMenu->GetEntries()[0]->IsActive());
    EXPECT_TRUE(subMenu->GetTitleLabel()->IsVisible());
    int x, y, width, height;
    subMenu->GetTitleLabel()->GetPos(&x, &y);
    subMenu->GetTitleLabel()->GetSize(&width, &height);
    // The label's right edge is at 101 + 132 - 3 = 230; with 6 characters, 42 pixels, the label
    // starts at 188.
    EXPECT_EQ(x + width, 101 + subMenu->GetWidth() - 3) << "the title is right-aligned";
    EXPECT_EQ(y, 101 + 3);
}

// The press travels from the menu through the submenu to the entry. Every one of them takes the
// capture before its pressed callback fires, and the deepest one keeps it.
TEST_F(MenuTest, APressOnAnEntryHandsTheCaptureDownAndTheReleaseClearsIt)
{
    editorworld::SetUIAnimationsEnabled(false);
    CEditorUISubMenu* subMenu = AddSubMenu("#Title", {"#Open"});
    CEditorUISubMenuItem* entry = subMenu->GetEntries()[0];
    ShowAt(100, 100);

    // The callback captures nothing, so the list is static, and it must be cleared because it
    // would outlive this test.
    static std::vector<const CEditorUIPanel*> holders;
    holders.clear();
    const UIWidgetCallback recordHolder = [](CEditorUIPanel*, const UIWidgetCallbackArgs&) {
        // Records who holds the capture at the moment of the callback; after the press the two
        // earlier holders could no longer be seen.
        holders.push_back(g_pEditorUIManager->GetCapturedWidget());
    };
    for (CEditorUIPanel* widget : {static_cast<CEditorUIPanel*>(m_Menu), static_cast<CEditorUIPanel*>(subMenu),
                                   static_cast<CEditorUIPanel*>(entry)})
        widget->SetCallback(UI_CALLBACK_PRESSED, recordHolder);

    // The entry covers x from 106 and y from 126 to 154, so (150, 140) lies on it.
    Manager().OnMouseMoved(Mouse(150, 140));
    EXPECT_TRUE(Manager().OnMousePressed(Mouse(150, 140, true)));
    EXPECT_EQ(holders, (std::vector<const CEditorUIPanel*>{m_Menu, subMenu, entry}));
    EXPECT_TRUE(entry->IsCaptured());
    EXPECT_FALSE(m_Menu->IsCaptured());
    EXPECT_FALSE(Manager().OnMouseReleased(Mouse(150, 140)));
    EXPECT_FALSE(entry->IsCaptured());
}

// Clear destroys the entry that holds the capture. If the manager kept its pointer, the next
// change of capture would write to a destroyed widget while clearing the old holder's flag.
TEST_F(MenuTest, ClearingAMenuWhileItsEntryIsHeldLeavesNoCaptureBehind)
{
    editorworld::SetUIAnimationsEnabled(false);
    AddSubMenu("#Title", {"#Open"});
    ShowAt(100, 100);
    Manager().OnMousePressed(Mouse(150, 140, true));
    ASSERT_NE(Manager().GetCapturedWidget(), nullptr);
    m_Menu->Clear();
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);

    // The next press moves the capture without touching the destroyed entry.
    CEditorUIPanel* panel = Manager().CreatePanel();
    panel->SetSize(kScreenWidth, kScreenHeight);
    Manager().OnMouseReleased(Mouse(150, 140));
    // The menu has been emptied and no longer takes the mouse, so the panel covering the screen
    // gets this press.
    EXPECT_TRUE(Manager().OnMousePressed(Mouse(150, 140, true)));
    EXPECT_EQ(Manager().GetCapturedWidget(), panel);
}

TEST_F(MenuTest, AnOpenMenuTakesTheMouseBeforeEveryOtherWidget)
{
    editorworld::SetUIAnimationsEnabled(false);
    CEditorUIPanel* underneath = Manager().CreatePanel();
    underneath->SetSize(kScreenWidth, kScreenHeight);
    underneath->SetCallback(UI_CALLBACK_ENTERED, uitest::LogCallback);
    AddSubMenu("#Title", {"#Open"});
    ShowAt(100, 100);

    // This point is outside the menu but inside the panel. An active menu keeps the move from the
    // panel even when the pointer is not on it.
    Manager().OnMouseMoved(Mouse(500, 500));
    EXPECT_EQ(Log(), Strings{});
    m_Menu->Hide();
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 1) << "hiding keeps the submenus";
    // Once the menu is hidden the same panel is reached again and reports that the pointer entered
    // it.
    Manager().OnMouseMoved(Mouse(501, 500));
    EXPECT_EQ(Log(), Strings{"cb4"});
}

// Close just sets a request that Think carries out, so a callback may ask for it while the
// submenus are still in use.
TEST_F(MenuTest, CloseWaitsForTheNextThinkAndClearFiresTheVisibleSubMenusClosing)
{
    CEditorUISubMenu* shown = AddSubMenu("#A", {"#Open"});
    CEditorUISubMenu* hidden = AddSubMenu("#B", {"#Open"});
    shown->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, uitest::LogCallback);
    // Logs a text of its own, so that a closing callback from the hidden submenu would be visible
    // in the final comparison.
    hidden->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, [](CEditorUIPanel*, const UIWidgetCallbackArgs&) {
        Log().push_back("hidden closing");
    });
    hidden->SetVisible(false);

    m_Menu->Close();
    // The request made before the menu was shown must not be remembered, or this Think would empty
    // the menu.
    ThinkAt(0.01);
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 2) << "an inactive menu ignores Close";

    ShowAt(100, 100);
    m_Menu->Close();
    // Both submenus are still there right after the request; the removal, and the reset of the
    // request, come with the next Think.
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 2);
    ThinkAt(0.02);
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 0);
    EXPECT_FALSE(m_Menu->IsActive());
    EXPECT_FALSE(m_Menu->IsCloseRequested());
    // Showing the menu did not make the second submenu visible again, so one closing callback is
    // all that fires.
    EXPECT_EQ(Log(), Strings{"cb9"});
}

// The index acts as a radio choice. It can come from stored data, so a value outside the entries
// has to be harmless: it marks nothing and fires nothing.
TEST_F(MenuTest, TheSelectedIndexMarksOneEntryAndPreviewsItWhenItExists)
{
    CEditorUISubMenu* subMenu = AddSubMenu("#PaintType", {"#Bounce", "#Speed", "#Conversion"});
    for (int i = 0; i < 3; ++i)
        subMenu->GetEntries()[i]->SetCallback(UI_CALLBACK_ENTERED, [](CEditorUIPanel* widget,
                                                                       const UIWidgetCallbackArgs& args) {
            // Logs the entry's own index with the slot, which proves that the selected entry fired
            // and that the preview uses the entered callback, as real hovering does.
            Log().push_back("entered " + std::to_string(static_cast<CEditorUISubMenuItem*>(widget)->GetIndex()) +
                            " slot " + std::to_string(args.slot));
        });
    const struct
    {
        int index;
        std::vector<bool> marks;
        Strings fired;
    } cases[] = {
        {1, {false, true, false}, {"entered 1 slot 4"}},
        {0, {true, false, false}, {"entered 0 slot 4"}},
        // A value from a chamber file past the choices, or below them.
        {9, {false, false, false}, {}},
        {-1, {false, false, false}, {}},
    };
    for (const auto& c : cases)
    {
        Log().clear();
        subMenu->SetSelectedIndex(c.index);
        subMenu->FireSelectedEntered();
        std::vector<bool> marks;
        for (int i = 0; i < 3; ++i)
            marks.push_back(subMenu->GetEntries()[i]->IsRadioSelected());
        EXPECT_EQ(marks, c.marks) << c.index;
        EXPECT_EQ(Log(), c.fired) << c.index;
    }
}

TEST_F(MenuTest, AnItemsErrorsShowInABoxAboveTheSubMenuUntilTheyClear)
{
    editorworld::SetUIAnimationsEnabled(false);
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    CEditorUISubMenu* subMenu = AddSubMenu("#Item", {"#Delete"});
    subMenu->SetErrorItem(item);
    ShowAt(100, 100);
    // The flags are set after ShowAt, so the lines cannot have been made while the menu was being
    // shown.
    item->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    item->SetErrorFlag(ITEM_ERROR_IN_GOO, true);
    EXPECT_EQ(subMenu->GetErrorLines().Count(), 0) << "lines are made at the Think";

    ThinkAt(0.02);
    ASSERT_EQ(subMenu->GetErrorLines().Count(), 2);
    // Two lines of 14 and their spacing are less than the icon: the box is
    // 40 high plus its margins, and sits right on the submenu's top.
    const int boxHeight = 50;
    // The lines need 14 + 5 + 14 = 33 pixels and the icon 40, so the box is 40 + 2 * 5 = 50 high
    // and covers y from 51 to 101, where the submenu begins.
    const std::vector<Draw> fills = PaintedDraws("filled");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_TRUE(fills[1].x == 101 && fills[1].y == 101 - boxHeight && fills[1].h == boxHeight);
    EXPECT_EQ(fills[1].w, subMenu->GetWidth());
    EXPECT_EQ(fills[1].colour, (ColorRGBA{255, 216, 0, 185}));
    const std::vector<Draw> icons = m_View.DrawsOfKind("textured");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].texture, m_View.m_TextureIds["palette/item_error_icon.png"]);
    EXPECT_TRUE(icons[0].x == 106 && icons[0].y == 101 - boxHeight + 5 && icons[0].w == 40);
    int x, y;
    subMenu->GetErrorLines()[1]->GetPos(&x, &y);
    // The text starts after the icon, 106 + 40 + 5 = 151, and the second line is one line and its
    // spacing lower, at 75.
    EXPECT_TRUE(x == 151 && y == 101 - boxHeight + 5 + 14 + 5);

    item->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, false);
    item->SetErrorFlag(ITEM_ERROR_IN_GOO, false);
    // With both flags cleared the next Think removes the lines, and the box's icon is no longer
    // painted.
    ThinkAt(0.04);
    EXPECT_EQ(subMenu->GetErrorLines().Count(), 0);
    EXPECT_TRUE(PaintedDraws("textured").empty());
}

}  // namespace
