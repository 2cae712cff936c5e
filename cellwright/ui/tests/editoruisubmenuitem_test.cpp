/*
 * Checks menu entries from their own layout up to their behaviour in an open menu, including
 * attached check boxes, flyouts and the timer entry. Pointer events go through the manager, while
 * closing a menu and opening or closing a flyout happen in a later ThinkAt call, so the tests set
 * the clock step by step and look at the state between steps. The log shows the order of events:
 * "cb0" for an activation, "cb7" for a check box toggle, "cb8" for a flyout opening and "cb9" for
 * a menu or flyout closing. Expected positions are worked out from a fixed text width per
 * character.
 */
#include "cellwright/ui/editoruisubmenuitem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

using uitest::Log;
using uitest::Mouse;
using Strings = std::vector<std::string>;

// The UI test fixture gives font index f the host font 100 + f.
constexpr int kEntryTextFont = 107;

// Each character counts the same width, so strings of equal length measure the same and expected
// column widths follow from the length alone.
int TextWidth(const std::string& text) { return editorworld::kTextPixelsPerChar * int(text.size()); }

// Gives the first row with this text, or null when it was not painted. The result points into the
// manager's queue, so use it before painting more text.
const UITextDrawCommand* FindRow(const CEditorUIManager& manager, const std::wstring& text)
{
    const CUtlDynArray<UITextDrawCommand>& rows = manager.GetTextDrawQueue();
    for (int i = 0; i < rows.Count(); ++i)
        if (text == rows[i].text)
            return &rows[i];
    return nullptr;
}

class MenuEntryTest : public uitest::MenuUITest
{
};

TEST_F(MenuEntryTest, HeightAndTextPlaceFollowTheTextHeight)
{
    const struct
    {
        int textHeight;
        int entryHeight;
        int textOffset;  // from the entry's top
    } cases[] = {
        {14, 28, 7},  // entries are at least 28 high
        {17, 28, 6},
        {18, 28, 5},  // from 18 on, the text plus 10
        {20, 30, 5},
    };
    // The expected offsets fit halving the two heights separately: a 17 high text in a 28 high
    // entry gives 14 - 8 = 6, where halving the difference of 11 would give 5. The minimum applies
    // to 17 because 17 + 10 = 27 is still below 28.
    for (const auto& c : cases)
    {
        // Set before the entry is made, so that the entry measures its text with this row's
        // height.
        editorworld::SetFontTextHeight(kEntryTextFont, c.textHeight);
        CEditorUISubMenuItem entry("#Open", nullptr);
        // The last two arguments are the widths of the two columns, not a width and a height: 150
        // + 40 = 190 is the entry's width, while its height comes from the text. The text starts
        // 47 from the left, at 100 + 47 = 147.
        entry.SetBounds(100, 200, 150, 40);
        int x, y;
        entry.GetTextLabel()->GetPos(&x, &y);
        EXPECT_EQ(entry.GetHeight(), c.entryHeight) << c.textHeight;
        EXPECT_EQ(x, 147) << c.textHeight;
        EXPECT_EQ(y, 200 + c.textOffset) << c.textHeight;
        EXPECT_EQ(entry.GetWidth(), 190) << "the submenu's columns set the width";
    }
}

TEST_F(MenuEntryTest, TheSecondColumnShowsTheKeyOfTheActionOrTheTextGiven)
{
    editorworld::SetKeyBindingText(5, "Ctrl+S");
    CEditorUISubMenuItem bound("#Save", nullptr);
    // The action has a key bound to it, so "Ctrl+S" wins over the text given beside it. The next
    // entry passes action 0, and there the text is used.
    bound.SetShortcutText(5, "#Ignored");
    CEditorUISubMenuItem given("#Help", nullptr);
    given.SetShortcutText(0, "F1");
    CEditorUISubMenuItem none("#Quit", nullptr);

    const struct
    {
        const CEditorUISubMenuItem* entry;
        int column2;
    } cases[] = {
        {&bound, TextWidth("Ctrl+S") + 16},
        {&given, TextWidth("F1") + 16},
        {&none, 16},
    };
    for (const auto& c : cases)
    {
        int column1, height, column2;
        c.entry->GetColumnWidths(&column1, &height, &column2);
        // "#Save", "#Help" and "#Quit" are equally long, so one expected value serves the three
        // entries. The second column keeps its 16 pixels even without a shortcut.
        EXPECT_EQ(column1, TextWidth("#Save") + 71);
        EXPECT_EQ(height, 28);
        EXPECT_EQ(column2, c.column2);
    }

    // The second column starts at 10 + 120 = 130, where the key text is expected; the entry's own
    // text sits at 10 + 47 = 57.
    bound.SetBounds(10, 20, 120, 70);
    bound.Paint();
    const UITextDrawCommand* text = FindRow(Manager(), L"#Save");
    const UITextDrawCommand* key = FindRow(Manager(), L"Ctrl+S");
    ASSERT_TRUE(text && key);
    EXPECT_TRUE(text->x == 57 && text->y == 27 && text->fontIndex == 7);
    EXPECT_EQ(text->colour, (ColorRGBA{0, 0, 0, 255}));
    EXPECT_TRUE(key->x == 130 && key->y == 27 && key->fontIndex == 4);
    EXPECT_EQ(key->colour, (ColorRGBA{140, 140, 140, 255}));
}

TEST_F(MenuEntryTest, DisablingGreysTheTextAndTheFlyoutArrow)
{
    CEditorUISubMenuItem entry("#More", nullptr);
    entry.SetFlyout(new CEditorUISubMenu("#Flyout"));
    entry.SetBounds(0, 0, 100, 16);
    entry.SetDisabled(true);
    entry.Paint();
    ASSERT_EQ(m_View.DrawsOfKind("textured").size(), 1u);
    const uitest::Draw arrow = m_View.DrawsOfKind("textured")[0];
    EXPECT_EQ(arrow.texture, m_View.m_TextureIds["palette/flyout_menu_icon.png"]);
    // The entry is 100 + 16 = 116 wide and the arrow ends at 91 + 15 = 106, 10 short of its right
    // edge. Vertically, 14 - 7 = 7 centres it in the 28 high entry.
    EXPECT_TRUE(arrow.x == 91 && arrow.y == 7 && arrow.w == 15 && arrow.h == 15);
    // A disabled arrow also turns half transparent, while the disabled text stays opaque.
    EXPECT_EQ(arrow.colour, (ColorRGBA{128, 128, 128, 128}));
    EXPECT_EQ(FindRow(Manager(), L"#More")->colour, (ColorRGBA{128, 128, 128, 255}));

    entry.SetDisabled(false);
    m_View.m_Draws.clear();
    entry.Paint();
    EXPECT_EQ(m_View.DrawsOfKind("textured")[0].colour, (ColorRGBA{0, 0, 0, 255}));
}

// The menu tests' pointer: moves and clicks handed to the UI manager.
class PointerMenuUITest : public uitest::MenuUITest
{
protected:
    void MoveTo(int x, int y) { Manager().OnMouseMoved(Mouse(x, y)); }

    // Moves first, so that the widget is already hovered when the press arrives. No think runs in
    // between, so whatever a click defers is still pending when this returns.
    void ClickAt(int x, int y)
    {
        MoveTo(x, y);
        Manager().OnMousePressed(Mouse(x, y, true));
        Manager().OnMouseReleased(Mouse(x, y));
    }

    void ClickOn(const CEditorUIPanel& widget)
    {
        // Aims at the middle of the widget, rounded down, so a widget lying over that point would
        // receive the click instead.
        ClickAt(widget.GetX() + widget.GetWidth() / 2, widget.GetY() + widget.GetHeight() / 2);
    }

    void MoveOnto(const CEditorUIPanel& widget)
    {
        MoveTo(widget.GetX() + widget.GetWidth() / 2, widget.GetY() + widget.GetHeight() / 2);
    }
};

using EntryInMenuTest = uitest::OneEntryMenuTest<PointerMenuUITest>;

TEST_F(EntryInMenuTest, AClickFiresTheEntryWithTheSelectSoundAndClosesTheMenuAtTheNextThink)
{
    Show();
    EXPECT_EQ(m_Open->GetX(), 106);
    EXPECT_EQ(m_Open->GetY(), 126);
    ClickOn(*m_Open);
    EXPECT_EQ(Log(), Strings{"cb0"});
    EXPECT_EQ(editorworld::SoundsPlayed(), (Strings{"JqEditor.MenuFocus", "JqEditor.MenuSelect"}));
    EXPECT_EQ(m_Open->GetColorState(), UI_COLOR_HOVERED);
    // Still there for the rest of the dispatch and the paint.
    EXPECT_TRUE(m_Menu->IsActive());
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 1);
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);

    // The click only asked for the close; this think carries it out, fires "cb9" and takes the
    // submenu out of the menu.
    ThinkAt(0.02);
    EXPECT_EQ(Log(), (Strings{"cb0", "cb9"}));
    EXPECT_FALSE(m_Menu->IsActive());
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 0);
}

TEST_F(EntryInMenuTest, OnlyALeftPressAndReleaseOnTheEntryActivateIt)
{
    Show();
    const int x = 150, y = 140;  // on the entry
    // Pressed off the entry, released on it; then a right click on it.
    MoveTo(x, 300);
    // The press happens below the entry, so dragging onto it with the button held and releasing
    // there must not count as a click.
    Manager().OnMousePressed(Mouse(x, 300, true));
    Manager().OnMouseMoved(Mouse(x, y, true));
    Manager().OnMouseReleased(Mouse(x, y));
    Manager().OnMousePressed(Mouse(x, y, false, true));
    Manager().OnMouseReleased(Mouse(x, y));
    // Pressed on it, released off it.
    Manager().OnMousePressed(Mouse(x, y, true));
    Manager().OnMouseMoved(Mouse(x, 300, true));
    Manager().OnMouseReleased(Mouse(x, 300));
    // The log is not cleared between the three attempts, so this one check would catch an
    // activation from whichever of them went wrong.
    EXPECT_EQ(Log(), Strings{});
    EXPECT_FALSE(m_Menu->IsCloseRequested());
}

TEST_F(EntryInMenuTest, ACheckBoxClickTogglesTheBoxAndFiresTheEntryButKeepsTheMenuOpen)
{
    CEditorUISubMenuItem* entry = AddEntry(new CEditorUISubMenuItem("#Quindleable", m_SubMenu));
    CEditorUICheckBox* box = new CEditorUICheckBox(21, 22, 23);
    box->SetCallback(UI_CALLBACK_TOGGLED, uitest::LogCallback);
    entry->AttachCheckBox(box);
    Show();
    // The second entry starts at 126 + 28 = 154. The box is 24 wide here instead of its usual 16,
    // and is centred on the entry's height: 154 + 14 - 12 = 156.
    EXPECT_TRUE(box->GetX() == 109 && box->GetY() == 154 + 14 - 12 && box->GetWidth() == 24);
    EXPECT_TRUE(box->IsActive());

    ClickOn(*box);
    EXPECT_EQ(box->GetCheckState(), kCheckBoxChecked);
    // The entry fires before the box toggles, so a handler of the entry's activation runs while
    // the box still has its old state.
    EXPECT_EQ(Log(), (Strings{"cb0", "cb7"}));
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.MenuSelect");
    // A click on a plain entry would close the menu at this think; one on the check box must not.
    ThinkAt(0.02);
    EXPECT_TRUE(m_Menu->IsActive());
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 1);
}

TEST_F(EntryInMenuTest, APressShowsThePressedColourOffTheCheckWidgetOnly)
{
    CEditorUICheckBox* box = new CEditorUICheckBox(21, 22, 23);
    m_Open->AttachCheckBox(box);
    Show();
    MoveTo(150, 140);
    EXPECT_EQ(m_Open->GetColorState(), UI_COLOR_HOVERED);
    Manager().OnMousePressed(Mouse(150, 140, true));
    Manager().OnMouseMoved(Mouse(151, 140, true));
    EXPECT_EQ(m_Open->GetColorState(), UI_COLOR_PRESSED);
    // No ThinkAt runs in this test, so a close asked for by this click cannot take the menu away
    // before the second half.
    Manager().OnMouseReleased(Mouse(151, 140));

    MoveOnto(*box);
    Manager().OnMousePressed(Mouse(box->GetX() + 2, box->GetY() + 2, true));
    EXPECT_NE(m_Open->GetColorState(), UI_COLOR_PRESSED);
    // MoveTo sends a state with the buttons up, so this both releases the press made on the box
    // and leaves the entry.
    MoveTo(150, 300);
    EXPECT_EQ(m_Open->GetColorState(), UI_COLOR_IDLE) << "leaving shows the idle colour";
}

// The entry "#More" carries a flyout of two entries "#A" and "#B"; the entry
// "#Other" lies below it. Entries are 129 wide (the widest text, "#Other",
// plus 71, plus 16); the flyout is 111 x 66.
using FlyoutTest = uitest::FlyoutMenuTest<PointerMenuUITest>;

TEST_F(FlyoutTest, OpensRightOfTheEntryAfterAHoverOf0_3Seconds)
{
    Show();
    EXPECT_FALSE(FlyoutOpen());
    MoveOnto(*m_More);
    // The two thinks lie on either side of the limit: 0.29 is still too early and 0.3 itself is
    // enough. The wait counts from the move onto the entry, not from the first think.
    ThinkAt(0.29);
    EXPECT_FALSE(FlyoutOpen());
    ThinkAt(0.3);
    ASSERT_TRUE(FlyoutOpen());
    // The flyout starts at the entry's right edge, 106 + 129 = 235, and level with its top. Its
    // height is two entries of 28 plus 5 above and below, so the first entry is at 126 + 5 = 131.
    EXPECT_EQ(m_Flyout->GetX(), 106 + 129);
    EXPECT_EQ(m_Flyout->GetY(), 126);
    EXPECT_EQ(m_Flyout->GetWidth(), 111);
    EXPECT_EQ(m_Flyout->GetHeight(), 66) << "a flyout has no title bar";
    EXPECT_EQ(m_Flyout->GetEntries()[0]->GetY(), 131);
    EXPECT_FALSE(m_Flyout->GetTitleLabel()->IsVisible());
    EXPECT_EQ(Log(), Strings{"cb8"});
    // The flyout belongs to the menu now, and its entries take the mouse.
    EXPECT_TRUE(m_Menu->IsPointInside(m_Flyout->GetX() + 5, m_Flyout->GetY() + 5));
    EXPECT_TRUE(m_More->IsHighlighted());
}

TEST_F(FlyoutTest, HoveringLessThanTheDelayOpensNothing)
{
    Show();
    MoveOnto(*m_More);
    ThinkAt(0.2);
    MoveOnto(*m_Other);
    // By now 0.3 has passed since the pointer first reached "#More", so the flyout would be open
    // if leaving the entry had not cancelled the pending opening.
    ThinkAt(0.5);
    EXPECT_FALSE(FlyoutOpen());
}

TEST_F(FlyoutTest, NearTheRightScreenEdgeOpensLeftAndGrowsFromItsRightSide)
{
    Show(1010, 100);  // the menu opens left of the point, at 870
    // The menu is 129 + 10 = 139 wide and spans 870 to 1008, just left of the point. Its entries
    // start 5 further in.
    ASSERT_EQ(m_More->GetX(), 875);
    editorworld::SetUIAnimationsEnabled(true);
    MoveOnto(*m_More);
    ThinkAt(0.25);
    // This is the first think after the 0.3 limit, so the flyout opens here and its animation
    // counts from now: 0.3125 + 0.15 = 0.4625.
    ThinkAt(0.3125);
    ASSERT_TRUE(m_Flyout->IsActive());
    // With no room on the right, the flyout's right edge meets the entry's left edge: 875 - 111 =
    // 764.
    EXPECT_EQ(m_Flyout->GetX(), 875 - 111);

    ThinkAt(0.375);  // before the animation ends at 0.4625
    m_View.m_Draws.clear();
    m_Menu->Paint();
    const std::vector<uitest::Draw> outlines = m_View.DrawsOfKind("outline");
    ASSERT_FALSE(outlines.empty());
    // The flyout's outline is painted last, after the menu's own, so the last one in the list is
    // the one that grows.
    const uitest::Draw& growing = outlines.back();
    EXPECT_GT(growing.w, 0);
    EXPECT_LT(growing.w, 111);
    EXPECT_EQ(growing.h, 66) << "a flyout grows sideways only";
    EXPECT_EQ(growing.x + growing.w, 875) << "anchored at the flyout's right edge";
    EXPECT_EQ(growing.y, 126);
}

TEST_F(FlyoutTest, APressOpensAtTheNextThinkAndTheClickKeepsTheMenuOpen)
{
    Show();
    ClickOn(*m_More);
    EXPECT_EQ(Log(), Strings{"cb0"});
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.MenuSelect");
    EXPECT_FALSE(FlyoutOpen());
    // A press skips the 0.3 second hover wait, but the opening itself is still left to the think.
    ThinkAt(0.01);
    EXPECT_TRUE(FlyoutOpen());
    EXPECT_FALSE(m_Menu->IsCloseRequested());
}

TEST_F(FlyoutTest, ClosesAfterThePointerRestsOnAnotherEntryButStaysWhenItLeavesTheMenu)
{
    Show();
    MoveOnto(*m_More);
    ThinkAt(0.3);
    ASSERT_TRUE(FlyoutOpen());

    MoveTo(10, 700);  // off the menu altogether
    // Far longer than the close delay: only resting on another entry of the menu starts the wait,
    // not leaving the menu.
    ThinkAt(5.0);
    EXPECT_TRUE(FlyoutOpen());
    EXPECT_TRUE(m_More->IsHighlighted()) << "the entry stays lit while its flyout is open";

    MoveOnto(*m_Flyout->GetEntries()[1]);
    ThinkAt(6.0);
    EXPECT_TRUE(FlyoutOpen());

    // A click on the entry itself while its flyout is open, then off to the
    // next entry.
    ClickOn(*m_More);
    MoveOnto(*m_Other);
    // The close wait starts at this think, the first to find the pointer on the other entry, so it
    // ends at 7.0 + 0.3 = 7.3. The move itself came after the think at 6.0.
    ThinkAt(7.0);
    ThinkAt(7.29);
    EXPECT_TRUE(FlyoutOpen());
    ThinkAt(7.3);
    EXPECT_FALSE(FlyoutOpen());
    EXPECT_EQ(Log(), (Strings{"cb8", "cb0", "cb9"}));
    // Closed for good: the click left no opening behind.
    ThinkAt(8.0);
    EXPECT_FALSE(FlyoutOpen());
}

TEST_F(FlyoutTest, BackOnTheEntryBeforeTheDelayKeepsTheFlyoutOpen)
{
    Show();
    MoveOnto(*m_More);
    ThinkAt(0.3);
    MoveOnto(*m_Other);
    ThinkAt(1.0);  // closes at 1.3 unless the pointer comes back
    MoveOnto(*m_More);
    // Lets the flyout think once with the pointer back on its entry, before the 1.3 limit is
    // reached.
    ThinkAt(1.1);
    MoveOnto(*m_Other);
    // Starts a new wait that ends at 2.3. A leftover limit of 1.3 would already have passed, so
    // being open at 2.2 shows that it was dropped.
    ThinkAt(2.0);
    ThinkAt(2.2);
    EXPECT_TRUE(FlyoutOpen()) << "the first close time was cancelled";
    ThinkAt(2.5);
    EXPECT_FALSE(FlyoutOpen());
}

TEST_F(FlyoutTest, ClearingTheMenuClosesTheOpenFlyout)
{
    Show();
    MoveOnto(*m_More);
    ThinkAt(0.3);
    m_Menu->Clear();
    // Of the two "cb9" entries one is for the flyout and one for the menu. Both come from Clear
    // itself, with no think in between.
    EXPECT_EQ(Log(), (Strings{"cb8", "cb9", "cb9"}));
}

// A timer entry below the plain entry: 54 high, its arrows at the left.
class TimerEntryTest : public EntryInMenuTest
{
protected:
    void SetUp() override
    {
        EntryInMenuTest::SetUp();
        // Added after the fixture's plain entry and before Show, so the layout includes it and
        // each test starts with the menu open.
        m_Timer = AddEntry(new CEditorUITimerItem("#TimerDelay", m_SubMenu));
        Show();
    }

    CEditorUITimerItem* m_Timer = nullptr;
};

TEST_F(TimerEntryTest, IsAsHighAsItsArrowsAndShowsNoText)
{
    EXPECT_EQ(m_Timer->GetHeight(), 54);
    int column1, height, column2;
    m_Timer->GetColumnWidths(&column1, &height, &column2);
    // The text still sets the column's width although it is not painted, and it lacks the 71 extra
    // pixels of a plain entry. There is no second column either.
    EXPECT_EQ(column1, TextWidth("#TimerDelay"));
    EXPECT_EQ(column2, 0);
    const int x = m_Timer->GetX(), y = m_Timer->GetY();
    EXPECT_TRUE(m_Timer->GetUpButton()->GetX() == x + 3 && m_Timer->GetUpButton()->GetY() == y + 1);
    EXPECT_TRUE(m_Timer->GetDownButton()->GetX() == x + 3 && m_Timer->GetDownButton()->GetY() == y + 29);
    m_Menu->Paint();
    EXPECT_EQ(FindRow(Manager(), L"#TimerDelay"), nullptr);
    // Finding the plain entry's text proves that the menu was painted, so the missing timer text
    // above is not just an empty queue.
    EXPECT_NE(FindRow(Manager(), L"#Open"), nullptr);
}

TEST_F(TimerEntryTest, EachArrowClickStepsTheValueOnceWithItsSoundAndTheCallback)
{
    // Steps are 1 apart except between 0 and 3, which skip 1 and 2 in both directions. At 0 and 30
    // the value stays put, but the sound and the callback still come.
    const struct
    {
        int from;
        bool up;
        int to;
    } cases[] = {
        {0, true, 3},  {3, true, 4},  {29, true, 30}, {30, true, 30},
        {0, false, 0}, {3, false, 0}, {4, false, 3},  {30, false, 29},
    };
    for (const auto& c : cases)
    {
        m_Timer->SetValue(c.from);
        // Cleared after SetValue, so that only what the click causes is compared.
        Log().clear();
        ClickOn(c.up ? *m_Timer->GetUpButton() : *m_Timer->GetDownButton());
        EXPECT_EQ(m_Timer->GetValue(), c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(Log(), Strings{"cb0"}) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(editorworld::SoundsPlayed().back(), c.up ? "JqEditor.MenuIncrement" : "JqEditor.MenuDecrement");
    }
    EXPECT_FALSE(m_Menu->IsCloseRequested());
}

TEST_F(TimerEntryTest, AClickOnTheDisplayChangesNothingAndKeepsTheMenuOpen)
{
    m_Timer->SetValue(5);
    // The display's first cell covers x + 35 to x + 61 and the full height of 54, so this point is
    // on the display and clear of the arrows.
    ClickAt(m_Timer->GetX() + 60, m_Timer->GetY() + 20);
    EXPECT_EQ(m_Timer->GetValue(), 5);
    EXPECT_EQ(Log(), Strings{});
    EXPECT_EQ(m_Timer->GetColorState(), UI_COLOR_HOVERED);
    ThinkAt(0.02);
    EXPECT_TRUE(m_Menu->IsActive());
}

TEST_F(TimerEntryTest, TheDisplayShowsStartTwoDigitsAndTheTimerOrNoResetEnd)
{
    // operator[] adds a zero for a path that is not in the map, so a mistyped name here would
    // compare against 0 and not fail by itself.
    std::map<std::string, int>& ids = m_View.m_TextureIds;
    const int blank = ids["palette/lcd_null.png"];
    const int start = ids["palette/lcd_start.png"];
    const int timer = ids["palette/lcdtimer.png"];
    const struct
    {
        int value;
        std::vector<int> cells;
    } cases[] = {
        {0, {start, blank, blank, ids["palette/lcdnoreset.png"]}},
        {12, {start, ids["palette/lcd0001.png"], ids["palette/lcd0002.png"], timer}},
        {30, {start, ids["palette/lcd0003.png"], ids["palette/lcd0000.png"], timer}},
        // Values from a chamber file are shown as they are, a digit outside
        // 0..9 as a blank.
        {150, {start, blank, ids["palette/lcd0000.png"], timer}},
        {-4, {start, ids["palette/lcd0000.png"], blank, timer}},
    };
    // The digits follow integer division, which rounds toward zero. 150 has 15 tens, which is no
    // digit and shows blank, and 0 units. -4 has 0 tens and a remainder of -4, which shows blank.
    // Only 0 blanks both digits and swaps the last cell for the no-reset image.
    for (const auto& c : cases)
    {
        m_Timer->SetValue(c.value);
        m_View.m_Draws.clear();
        m_Timer->Paint();
        const std::vector<uitest::Draw> images = m_View.DrawsOfKind("textured");
        // The indexing below relies on the four cells being painted before the two arrows, so the
        // count is asserted first.
        ASSERT_EQ(images.size(), 6u) << "four cells and two arrows";
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(images[i].texture, c.cells[i]) << c.value << " cell " << i;
            // Cells are 27 wide and follow each other without a gap, at 35, 62, 89 and 116 from
            // the entry's left edge.
            EXPECT_EQ(images[i].x, m_Timer->GetX() + 35 + 27 * int(i));
            EXPECT_TRUE(images[i].y == m_Timer->GetY() && images[i].w == 27 && images[i].h == 54);
        }
    }
}

}  // namespace
