// The palette drawer on its own: its geometry at two screen heights, which
// slot each item subtype lands on (every shipped one on its own), the slide and its states with and
// without animations, the collapse after the pointer leaves, and what it and
// its buttons paint.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"

namespace {

using uitest::Draw;
using uitest::Mouse;
using editorworld::PaletteItemSpec;

// Drives one palette through the UI manager, with g_EditorTime as a clock that moves only when a
// test sets it. The first call of Palette() runs Init, which fills the slots from the item
// definitions, so a test that needs other definitions must load them before that call. After that
// the tests call Expand, Collapse and Think or feed in pointer events, then read back getters, the
// State() text, or the draws and calls recorded by m_View. Unless a test changes the screen, the
// literal coordinates assume 1024 by 768: buttons of 64, and a body at 19,122 that is 270 wide and
// 525 high.
class PaletteTest : public uitest::UITest
{
protected:
    // Font 3, as GiveFontHandles hands it out.
    static constexpr int kHoverNameFontHandle = 103;

    void SetUp() override
    {
        UITest::SetUp();
        g_EditorTime = 0.0;
        // Slot 0 and slot 9 hold items; 33 lies off the grid.
        editorworld::SetPaletteItemDefinitions({
            {"ITEM_A", {{"palette/a.png", "0 0 0", "#TIP_A"}, {"", "1 0 0", "#TIP_UNLISTED"}}},
            {"ITEM_B", {{"palette/b.png", "1 2 0", "#TIP_B"}, {"palette/b2.png", "4 7 1", "#TIP_B2"}}},
            {"ITEM_C", {{"palette/c.png", "0 2 1", "#TIP_C"}}},
        });
        // The hover name's font measures every text 0 high, so that the
        // body is the grid alone.
        editorworld::SetFontTextHeight(kHoverNameFontHandle, 0);
        // Cleared last, so that the log count in the Init test covers only what is written from
        // here on.
        keeltest::ClearLog();
    }

    void TearDown() override
    {
        // The clock is a global that outlives the fixture, so it is put back to 0 for whichever
        // test runs next.
        g_EditorTime = 0.0;
        UITest::TearDown();
    }

    CEditorUIPalette& Palette()
    {
        // Init runs only while the manager has no palette yet, so later calls return the same
        // object with its state intact. Tests call Palette() on its own line to get Init over with
        // before they count sounds or change settings.
        if (!Manager().GetPalette())
            Manager().Init(1024, 768);
        return *Manager().GetPalette();
    }

    // The palette's step at that editor time.
    void ThinkAt(double time)
    {
        // The clock is set before the step, because Think works out the slide from it.
        g_EditorTime = time;
        Palette().Think();
    }

    void ExpandAtOnce()
    {
        // With animations off Expand finishes within the call and needs no Think. They are
        // switched on again afterwards, so that a later Collapse(true) or a pointer leaving still
        // slides; the leaving test relies on this when it expects "collapsing".
        editorworld::SetUIAnimationsEnabled(false);
        Palette().Expand();
        editorworld::SetUIAnimationsEnabled(true);
    }

    // The palette's state in the words of its state table: the state, the
    // slide at 0, at the full width or between, and what is shown.
    std::string State()
    {
        const CEditorUIPalette& palette = Palette();
        std::string text;
        const int slide = palette.GetSlideState();
        if (!palette.IsExpanded())
            text = slide == kPaletteSlideIdle ? "collapsed" : "collapsed while sliding";
        else
            text = slide == kPaletteSlideIdle ? "open" : slide == kPaletteSlideExpanding ? "expanding" : "collapsing";
        // The ends are compared exactly, without a tolerance: a finished slide must be set to 0 or
        // to the full width, not merely come close. With a width of 270, a slide of 269.99 reads
        // as "S between".
        const float s = palette.GetSlide();
        text += s == 0.0f ? " S=0" : s == float(palette.GetWidth()) ? " S=W" : " S between";
        // Slot 0 speaks for the whole grid here; the other buttons' visibility is not looked at.
        if (palette.GetSlotButton(0)->IsVisible())
            text += " buttons";
        const bool tab = palette.GetTabPanel()->IsVisible();
        // The tab panel and its title must show and hide together. No expected state contains this
        // word, so a difference between the two fails whichever comparison is being made.
        if (tab != palette.GetTabTitleLabel()->IsVisible())
            text += " tab-mismatch";
        if (tab)
            text += " tab";
        if (palette.GetBlockerPanel()->IsVisible())
            text += " blocker";
        return text;
    }

    // The pair is the item definition's index and the subtype's index within it. A slot without an
    // item gives -1, -1.
    static std::pair<int, int> ItemOf(const CEditorUIDraggableButton* button)
    {
        std::pair<int, int> item;
        button->GetPaletteItem(&item.first, &item.second);
        return item;
    }
};

TEST_F(PaletteTest, GeometryFollowsTheScreenHeight)
{
    struct Case
    {
        int height;
        int s, e, k, left, top, width, bodyHeight;
        int handleTop, handleBottom, widgetWidth;
    };
    // At 768 the left edge is 9 + 10 = 19, the width 4 * 65 + 10 = 270 and the body height 8 * 65
    // + 5 = 525. The top is 384 - 525 / 2 = 122, and the handle starts at 122 - 10 - 9 = 103,
    // above both tips.
    const Case cases[] = {
        // k stays 10 below 880 pixels; the tips are (int)(thickness / cos 15).
        {768, 64, 9, 10, 19, 122, 270, 525, 103, 666, 319},
        {1080, 90, 13, 13, 26, 174, 374, 733, 148, 933, 430},
    };
    CEditorUIPalette& palette = Palette();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        // The same palette is laid out again for each height, so the second case also checks that
        // nothing of the first layout is left over.
        Manager().SetScreenSize(1024, c.height);
        EXPECT_EQ(palette.GetButtonSize(), c.s);
        EXPECT_EQ(palette.GetLeft(), c.left);
        EXPECT_EQ(palette.GetTop(), c.top);
        EXPECT_EQ(palette.GetWidth(), c.width);
        EXPECT_EQ(palette.GetBodyHeight(), c.bodyHeight);
        EXPECT_EQ(palette.GetHandleTop(), c.handleTop);
        EXPECT_EQ(palette.GetHandleBottom(), c.handleBottom);
        // The palette's own GetWidth gives the body's width, 270, so the base class must be named
        // to get the width of the whole widget: 19 + 270 + 30 = 319.
        EXPECT_EQ(palette.CEditorUIPanel::GetWidth(), c.widgetWidth);
        EXPECT_EQ(palette.GetHeight(), c.height);

        // Buttons s apart plus one, from (left + 6, top + 5), row by row.
        const int pitch = c.s + 1;
        // The first two slots, the first diagonal step and the last slot. At 768, slot 5 is column
        // 1, row 1, so its button sits at 25 + 65 = 90, 127 + 65 = 192.
        for (int slot : {0, 1, 5, 31})
        {
            const CEditorUIDraggableButton* button = palette.GetSlotButton(slot);
            EXPECT_EQ(button->GetX(), c.left + 6 + (slot % 4) * pitch) << slot;
            EXPECT_EQ(button->GetY(), c.top + 5 + (slot / 4) * pitch) << slot;
            EXPECT_EQ(button->GetWidth(), c.s);
            EXPECT_EQ(button->GetHeight(), c.s);
        }
        // 32 is the first index past the 4 by 8 grid; asking for it gives null.
        EXPECT_EQ(palette.GetSlotButton(32), nullptr);

        // The handle's edges: right and bottom outside.
        const int handleRight = c.e + c.k;
        // The handle is tested half open, so at 768 its last column is 18 and its last row 665.
        // The body below includes its far edges, so the two checks cannot share one rectangle
        // test.
        EXPECT_TRUE(palette.IsPointInHandle(0, c.handleTop));
        EXPECT_TRUE(palette.IsPointInHandle(handleRight - 1, c.handleBottom - 1));
        EXPECT_FALSE(palette.IsPointInHandle(handleRight, c.handleTop));
        EXPECT_FALSE(palette.IsPointInHandle(0, c.handleTop - 1));
        EXPECT_FALSE(palette.IsPointInHandle(0, c.handleBottom));
        // The body's edges are all inside.
        EXPECT_TRUE(palette.IsPointInBody(c.left, c.top));
        EXPECT_TRUE(palette.IsPointInBody(c.left + c.width, c.top + c.bodyHeight));
        EXPECT_FALSE(palette.IsPointInBody(c.left - 1, c.top));
        EXPECT_FALSE(palette.IsPointInBody(c.left, c.top + c.bodyHeight + 1));
    }
}

TEST_F(PaletteTest, TheBlockerTabAndHoverNameSitAroundTheBody)
{
    CEditorUIPalette& palette = Palette();
    int x = 0, y = 0, w = 0, h = 0;
    palette.GetBlockerPanel()->GetPos(&x, &y);
    palette.GetBlockerPanel()->GetSize(&w, &h);
    // Position, then size. The width is the body's 270 plus the handle's 9.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 112, 279, 525}));
    palette.GetTabPanel()->GetPos(&x, &y);
    palette.GetTabPanel()->GetSize(&w, &h);
    // The tab stands on the body's top edge: 96 + 26 = 122. Its width is one button plus 5.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({19, 96, 69, 26}));
    EXPECT_FALSE(palette.GetTabPanel()->IsActive()) << "never painted";
    EXPECT_FALSE(palette.GetBlockerPanel()->IsActive());
    palette.GetHoverNameLabel()->GetPos(&x, &y);
    // The name starts 10 inside the body's left edge and ends 3 above its bottom: 122 + 525 - 0 -
    // 3 = 644.
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({29, 644})) << "no name yet: 0 high";

    // The tab title is centred over the first column, 13 above the top.
    int textW = 0, textH = 0;
    palette.GetTabTitleLabel()->GetSize(&textW, &textH);
    // With an empty title the centring below would hold without proving anything, so the test
    // stops here if the text has no width.
    ASSERT_GT(textW, 0);
    palette.GetTabTitleLabel()->GetPos(&x, &y);
    EXPECT_EQ(x, 19 + 32 - textW / 2);
    EXPECT_EQ(y, 122 - textH / 2 - 13);

    // A name's height is taken into the body's height at the next layout.
    editorworld::SetFontTextHeight(kHoverNameFontHandle, 20);
    // The size is unchanged, but the call still runs the layout, which is when the new font height
    // is read.
    Manager().SetScreenSize(1024, 768);
    EXPECT_EQ(palette.GetBodyHeight(), 525 + 20);
    // The body stays centred as it grows: 545 / 2 = 272, so the top moves up from 122 to 112 and
    // the name ends up at 112 + 545 - 20 - 3 = 634.
    EXPECT_EQ(palette.GetTop(), 384 - 545 / 2);
    palette.GetHoverNameLabel()->GetPos(&x, &y);
    EXPECT_EQ(y, palette.GetTop() + 545 - 20 - 3);
}

TEST_F(PaletteTest, EverySubtypeOfAShippedPaletteItemHasACellOfItsOwn)
{
    std::ifstream file(std::string(CW_SOURCE_ROOT) + "/content/editoritems.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened also leaves the text empty, so a wrong source root stops the
    // test here.
    ASSERT_FALSE(text.str().empty());
    CUtlBuffer buffer;
    buffer.WriteBytes(text.str().data(), int(text.str().size()));
    // The three test items from SetUp are replaced before the first Palette() call, because the
    // slots are filled during Init.
    g_EditorItemFactory.ClearItemDefinitions();
    g_EditorItemFactory.ReadItemDefinitions(buffer);

    CEditorUIPalette& palette = Palette();
    // Empty slots all fall together into the one pair -1, -1. When two subtypes claim the same
    // cell the later one wins, so the earlier one's pair is missing from this set and its check
    // below fails.
    std::set<std::pair<int, int>> shown;
    for (int slot = 0; slot < kPaletteSlotCount; ++slot)
        shown.insert(ItemOf(palette.GetSlotButton(slot)));
    int offered = 0;
    for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
    {
        const EditorItemDef_t& definition = *g_EditorItemFactory.GetItemDefinition(i);
        bool onPalette = false;
        // One subtype with an image is enough to make the whole type a palette type. All its
        // subtypes must then be on the grid, so one that has no image of its own fails the test.
        for (int j = 0; j < definition.subTypes.Count(); ++j)
            onPalette = onPalette || definition.subTypes[j].image.CharCount() > 0;
        // Types without a palette image are made by other items (extents,
        // the cube's dropper and the like).
        if (!onPalette)
            continue;
        for (int j = 0; j < definition.subTypes.Count(); ++j, ++offered)
            EXPECT_EQ(shown.count({i, j}), 1u) << definition.type.Text() << " subtype " << j;
    }
    // The grid has 32 cells. Adding or removing a shipped subtype changes this number, and beyond
    // 32 they can no longer each have a cell.
    EXPECT_EQ(offered, 31) << "every cell but one";
    const EditorItemDef_t* cube = g_EditorItemFactory.GetItemDefinition(
        g_EditorItemFactory.FindItemDefinitionIndex(CUtlText("ITEM_CUBE")));
    // Asserted rather than expected, since the next line reads through the pointer.
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->subTypes.Count(), 5) << "one per cube type";
}

TEST_F(PaletteTest, InitPutsEachSubtypeWithAnImageOnItsSlotTheLaterWinningAndSkipsSlotsOffTheGrid)
{
    CEditorUIPalette& palette = Palette();
    const int blank = m_View.m_TextureIds.at("palette/_blank.png");
    struct Case
    {
        int slot;
        std::pair<int, int> item;
        const char* image;  // null: the blank image
    };
    // A slot is the first position number plus 4 times the second plus the third. Items are
    // numbered in the order SetUp lists them, so 2, 0 is ITEM_C's only subtype. An empty slot
    // still has a button, with the blank image and no item.
    const Case cases[] = {
        {0, {0, 0}, "palette/a.png"},
        {1, {-1, -1}, nullptr},          // ITEM_A's second subtype has no image
        {9, {2, 0}, "palette/c.png"},    // 0 + 4 * 2 + 1: ITEM_C came after ITEM_B's 1 + 4 * 2
        {31, {-1, -1}, nullptr},
    };
    for (const Case& c : cases)
    {
        const CEditorUIDraggableButton* button = palette.GetSlotButton(c.slot);
        EXPECT_EQ(ItemOf(button), c.item) << c.slot;
        EXPECT_EQ(button->GetImage(), c.image ? m_View.m_TextureIds.at(c.image) : blank) << c.slot;
        EXPECT_FALSE(button->IsVisible()) << c.slot;
        EXPECT_EQ(button->GetPalette(), &palette);
    }

    // "4 7 1" is slot 33: no button takes it, and the log names the item.
    EXPECT_EQ(m_View.m_TextureIds.count("palette/b2.png"), 0u);
    for (int slot = 0; slot < kPaletteSlotCount; ++slot)
        EXPECT_NE(ItemOf(palette.GetSlotButton(slot)), std::make_pair(1, 1)) << slot;
    // Exactly one message: the subtype off the grid is reported once, not once per slot.
    EXPECT_EQ(keeltest::LogCountContaining("ITEM_B subtype 1"), 1u);
    EXPECT_EQ(State(), "collapsed S=0");
}

TEST_F(PaletteTest, TheSlideEasesOutAndWalksTheStateTable)
{
    Palette();
    // Counted after Init and compared as a difference, so that earlier sounds do not matter.
    const size_t soundsBefore = editorworld::SoundsPlayed().size();
    Palette().Expand();
    // The buttons and the blocker show as soon as the slide starts, while the tab waits until it
    // has ended.
    EXPECT_EQ(State(), "expanding S=0 buttons blocker");
    ASSERT_EQ(editorworld::SoundsPlayed().size(), soundsBefore + 1);
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.MenuFocus");
    EXPECT_TRUE(Palette().IsNotFullyOpen());

    // Half the time: 1 + (0.5 - 1)^3 of the width, plus a half.
    ThinkAt(0.075);
    // The slide lasts 0.15 seconds, so 0.075 is half of it: 270 * 0.875 + 0.5 = 236.75.
    EXPECT_NEAR(Palette().GetSlide(), 270.0f * 0.875f + 0.5f, 1e-3f);
    ThinkAt(0.16);
    EXPECT_EQ(State(), "open S=W buttons tab blocker");
    EXPECT_FALSE(Palette().IsNotFullyOpen());

    Palette().Expand();
    EXPECT_EQ(editorworld::SoundsPlayed().size(), soundsBefore + 1) << "already open";

    g_EditorTime = 1.0;
    Palette().Collapse(true);
    // Closing goes the other way round: tab and blocker vanish at once, and the buttons stay until
    // the drawer is shut.
    EXPECT_EQ(State(), "collapsing S=W buttons");
    ThinkAt(1.075);
    // The closing slide is the width less the opening curve: 270 - 236.25 - 0.5 = 33.25.
    EXPECT_NEAR(Palette().GetSlide(), 270.0f - 270.0f * 0.875f - 0.5f, 1e-2f);
    ThinkAt(1.16);
    EXPECT_EQ(State(), "collapsed S=0");
}

TEST_F(PaletteTest, WithoutAnimationsEveryChangeIsAtOnce)
{
    Palette();
    editorworld::SetUIAnimationsEnabled(false);
    // No Think runs between the calls, so each one must reach its final state by itself.
    Palette().Expand();
    EXPECT_EQ(State(), "open S=W buttons tab blocker");
    Palette().Collapse(true);
    EXPECT_EQ(State(), "collapsed S=0");
}

TEST_F(PaletteTest, SlidesInterruptedHalfWayRunOnToTheirEnds)
{
    struct Step
    {
        double time;
        int action;  // 0 think, 1 Expand, 2 Collapse(true), 3 Collapse(false)
        const char* state;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // A slide keeps its first start time when it is interrupted. In the first case 0.16 is past
    // the end counted from the Expand at 0.0, but only 0.11 after the Collapse at 0.05; a
    // restarted slide would still be between. The second case shows the same with 1.0, 1.05 and
    // 1.16.
    const Case cases[] = {
        {"collapse(true) while expanding: only the blocker, tab and name go",
         {{0.0, 1, "expanding S=0 buttons blocker"},
          {0.05, 0, "expanding S between buttons blocker"},
          {0.05, 2, "expanding S between buttons"},
          {0.16, 0, "open S=W buttons tab"}}},
        {"expand while collapsing: buttons and blocker show, the drawer still shuts",
         {{0.0, 1, "expanding S=0 buttons blocker"},
          {0.2, 0, "open S=W buttons tab blocker"},
          {1.0, 2, "collapsing S=W buttons"},
          {1.05, 0, "collapsing S between buttons"},
          {1.05, 1, "collapsing S between buttons blocker"},
          {1.16, 0, "collapsed S=0"}}},
        {"collapse(false) while expanding ends the slide too",
         {{0.0, 1, "expanding S=0 buttons blocker"},
          {0.05, 3, "collapsed S=0"},
          {0.2, 0, "collapsed S=0"}}},
    };
    Palette();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case shares one palette, and the clock jumps back to 0.0 between them. Shutting
        // without a slide leaves it idle, so no start time from the case before carries over.
        Palette().Collapse(false);
        for (const Step& step : c.steps)
        {
            g_EditorTime = step.time;
            if (step.action == 0)
                Palette().Think();
            else if (step.action == 1)
                Palette().Expand();
            else
                Palette().Collapse(step.action == 2);
            EXPECT_EQ(State(), step.state) << step.time;
        }
    }
}

TEST_F(PaletteTest, ThePointerInsideTheBodyEndsTheOpeningSlideAtOnce)
{
    Palette();
    // The body ends at 19 + 270 = 289 and includes that column, so 300 is outside and 289 is just
    // inside.
    Manager().SetMousePosition(300, 400);  // just off the body's right edge, 289
    Palette().Expand();
    ThinkAt(0.01);
    EXPECT_EQ(Palette().GetSlideState(), kPaletteSlideExpanding);
    Manager().SetMousePosition(289, 400);
    // Only 0.02 of the 0.15 seconds have passed, so the fully open state can come only from the
    // pointer.
    ThinkAt(0.02);
    EXPECT_EQ(State(), "open S=W buttons tab blocker");
}

TEST_F(PaletteTest, LeavingThePaletteShutsItAtTheNextStepUnlessThePointerCameBack)
{
    Palette();
    ExpandAtOnce();
    g_EditorTime = 1.0;
    // The pointer has to enter before it can leave. 300 is within the widget's 319 pixels, while
    // row 700 is below the body's end at 647.
    Manager().OnMouseMoved(Mouse(300, 700));  // in the palette's band, off the body
    Manager().OnMouseMoved(Mouse(500, 700));
    // The clock still shows the moment the pointer left; the drawer shuts only at a step later
    // than that.
    ThinkAt(1.0);
    EXPECT_EQ(Palette().GetSlideState(), kPaletteSlideIdle) << "not after the time it left";
    Manager().OnMouseMoved(Mouse(300, 700));
    ThinkAt(1.5);
    EXPECT_EQ(State(), "open S=W buttons tab blocker") << "it came back";

    Manager().OnMouseMoved(Mouse(500, 700));
    ThinkAt(1.51);
    // The closing slide begins at this very step, so it still stands at the full width.
    EXPECT_EQ(State(), "collapsing S=W buttons");
}

TEST_F(PaletteTest, APressOffTheHandleBodyAndTabShutsItAtOnce)
{
    Palette();
    struct Case
    {
        int x, y;
        bool staysOpen;
    };
    const Case cases[] = {
        {5, 400, true},     // handle
        {289, 647, true},   // the body's far corner
        {19, 96, true},     // the tab's corner
        {89, 122, true},    // the tab zone's far edge
        {90, 100, false},   // past it
        {300, 400, false},  // the palette's band beside the body
    };
    for (const Case& c : cases)
    {
        ExpandAtOnce();
        // The press goes straight to the palette, with no Think afterwards, so the drawer must
        // already count as shut when the call returns.
        Palette().OnMousePressed(c.x, c.y, UI_MOUSE_LEFT);
        EXPECT_EQ(Palette().IsExpanded(), c.staysOpen) << c.x << ", " << c.y;
        // Shuts the drawer for the cases that stay open, so that the next one starts the same way.
        Palette().Collapse(false);
    }
}

TEST_F(PaletteTest, OverTheOpenPaletteMeansItsBandBesideTheBodyAndOverTheShutOneItsHandle)
{
    CEditorUIPalette& palette = Palette();
    // The shut palette answers only for the handle, 19 pixels wide, so 100 is off it.
    EXPECT_TRUE(palette.IsPointOverPalette(5, 400));
    EXPECT_FALSE(palette.IsPointOverPalette(100, 400));
    ExpandAtOnce();
    EXPECT_TRUE(palette.IsPointOverPalette(318, 122));
    EXPECT_FALSE(palette.IsPointOverPalette(319, 400));
    // While open, only the rows from 122 up to but not including 647 count. Row 121 is above them,
    // although the handle itself reaches up to 103.
    EXPECT_FALSE(palette.IsPointOverPalette(5, 121));
    EXPECT_FALSE(palette.IsPointOverPalette(5, 647)) << "the body's height, bottom outside";
}

TEST_F(PaletteTest, ButtonsHandTheViewTheirItemAndForADragThePointItReached)
{
    Palette();
    struct Case
    {
        int slot;
        int moveToX;
        std::vector<std::string> calls;
    };
    // The press lands at 57, 130 for slot 0 and at 122, 260 for slot 9. Releasing at the same x is
    // a click and places the item; going from 57 to 66 counts as a drag, although 66 is still on
    // the button, and hands over the point reached.
    const Case cases[] = {
        {0, 57, {"clear", "place 0 0"}},
        {0, 66, {"clear", "drag 66 130 0 0"}},
        {9, 57 + 65, {"clear", "place 2 0"}},
        {1, 122, {}},  // an empty slot only closes the drawer
    };
    for (const Case& c : cases)
    {
        ExpandAtOnce();
        // Cleared after opening, so that only calls caused by the pointer events are compared.
        m_View.m_Calls.clear();
        const int x = 25 + (c.slot % 4) * 65 + 32, y = 130 + (c.slot / 4) * 65;
        // Each case begins with the pointer well off the palette, wherever the last one released
        // it.
        Manager().OnMouseMoved(Mouse(700, 700));
        Manager().OnMousePressed(Mouse(x, y, true));
        Manager().OnMouseMoved(Mouse(c.moveToX, y, true));
        Manager().OnMouseReleased(Mouse(c.moveToX, y));
        EXPECT_EQ(m_View.m_Calls, c.calls) << c.slot << " to " << c.moveToX;
        EXPECT_FALSE(Palette().IsExpanded());
    }
}

// ---- Painting ---------------------------------------------------------------------------------

class PalettePaint : public PaletteTest
{
protected:
    // The palette's own draws alone.
    std::vector<Draw> PaintPalette()
    {
        m_View.m_Draws.clear();
        // Paint is called on the palette directly; what its buttons draw is tested separately
        // below.
        Palette().Paint();
        return m_View.m_Draws;
    }

    static std::string Text(const Draw& d)
    {
        // The last two numbers depend on the kind: a size for filled and textured draws, the end
        // point for lines, the second corner for triangles. Of the colour only the alpha is kept,
        // so these texts do not notice a change of hue.
        return d.kind + " " + std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.w) + "," +
               std::to_string(d.h) + " a" + std::to_string(d.colour.a);
    }
    static std::vector<std::string> Texts(const std::vector<Draw>& draws)
    {
        std::vector<std::string> texts;
        for (const Draw& d : draws)
            texts.push_back(Text(d));
        return texts;
    }
};

TEST_F(PalettePaint, TheShutPaletteIsItsHandleWithTheGrip)
{
    Palette();
    // Triangles record their first two corners. The grip: 10 / 3 = 3, so two
    // lines 3 apart around the block's middle.
    const std::vector<std::string> expected = {
        "filled 0,112,9,545 a52",   "triangle 0,103,0,112 a52", "triangle 0,657,0,666 a52",
        "triangle 9,112,9,122 a52", "triangle 9,647,9,657 a52", "filled 9,122,10,525 a52",
        "line 11,369,11,399 a255",  "line 14,369,14,399 a255",
    };
    // The order counts as well as the contents, since later draws cover earlier ones.
    EXPECT_EQ(Texts(PaintPalette()), expected);
}

TEST_F(PalettePaint, TheOpenPaletteDrawsItsBodyGridAndTab)
{
    Palette();
    ExpandAtOnce();
    // The block moves from 9 + 10 = 19 to the body's right edge, 19 + 270 = 289. Separators are 65
    // apart: the first column line is at 24 + 65 = 89, the first row line at 127 + 65 = 192.
    // Handle and body are also more opaque than when shut or translucent alone: the handle's alpha
    // goes from 52 to 88.
    const std::vector<std::string> expected = {
        "filled 0,112,9,545 a88",   "triangle 0,103,0,112 a88", "triangle 0,657,0,666 a88",
        "triangle 9,112,9,122 a88", "triangle 9,647,9,657 a88",
        // The block rides on the body's right edge, and is drawn at home too.
        "filled 289,122,10,525 a88", "line 291,369,291,399 a255", "line 294,369,294,399 a255",
        "filled 9,122,10,525 a88",
        // Body, shadow, bottom and right outline.
        "filled 19,122,270,525 a196", "filled 19,647,267,4 a81", "line 19,647,289,647 a200",
        "line 289,647,289,122 a200",
        // Column then row separators.
        "line 89,127,89,647 a56", "line 154,127,154,647 a56", "line 219,127,219,647 a56",
        "line 24,192,284,192 a56", "line 24,257,284,257 a56", "line 24,322,284,322 a56", "line 24,387,284,387 a56",
        "line 24,452,284,452 a56", "line 24,517,284,517 a56", "line 24,582,284,582 a56",
        // The tab.
        "filled 19,96,5,26 a196", "filled 24,96,64,26 a196", "line 19,96,19,647 a200", "line 19,96,24,96 a200",
        "line 23,96,88,96 a200", "line 88,96,88,122 a200", "line 88,122,289,122 a200",
    };
    EXPECT_EQ(Texts(PaintPalette()), expected);

    // An inactive palette paints nothing, even though it is still expanded.
    Palette().SetActive(false);
    EXPECT_TRUE(PaintPalette().empty());
}

TEST_F(PalettePaint, HalfOpenTheContentSlidesInFromTheLeftAndTheTabIsOnlyATopEdge)
{
    Palette();
    Palette().Expand();
    // This needs the pointer to be off the body, because a pointer inside it would end the slide
    // at this step.
    ThinkAt(0.075);  // S = 236.75: 33.25 pixels still hidden
    ASSERT_NEAR(Palette().GetSlide(), 236.75f, 1e-3f);
    const std::vector<std::string> texts = Texts(PaintPalette());
    // Positions are cut to whole pixels: the body is 236 wide and ends at 19 + 236 = 255. The
    // separators move with the content, so the first column is at 89 - 33.25 = 55.75, drawn at 55.
    const std::vector<std::string> expected = {
        "filled 19,122,236,525 a196", "filled 19,647,233,4 a81", "line 19,647,255,647 a200",
        "line 255,647,255,122 a200",
        "line 55,127,55,647 a56", "line 120,127,120,647 a56", "line 185,127,185,647 a56",
        // Rows from the body's edge while sliding; the first of seven.
        "line 19,192,245,192 a56",
    };
    // Nine handle draws, four for the body, three columns, seven rows and one tab line. The count
    // is asserted because the ranges below would run past the end of a shorter list.
    ASSERT_EQ(texts.size(), 9u + 4u + 3u + 7u + 1u);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 9, texts.begin() + 17), expected);
    EXPECT_EQ(texts.back(), "line 19,122,255,122 a200") << "the tab's top edge only";
}

TEST_F(PalettePaint, ButtonsShowTheUncoveredPartOfTheirImageAndEnlargeItWhileHovered)
{
    Palette();
    Palette().Expand();
    ThinkAt(0.075);
    CEditorUIDraggableButton* first = Palette().GetSlotButton(0);   // x 25..89
    CEditorUIDraggableButton* last = Palette().GetSlotButton(3);    // x 220..284
    CEditorUIDraggableButton* third = Palette().GetSlotButton(2);   // x 155..219

    m_View.m_Draws.clear();
    // Painted in the order first, last, third, so draws[1] belongs to slot 3 and draws[2] to slot
    // 2.
    first->Paint();
    last->Paint();
    third->Paint();
    const std::vector<Draw> draws = m_View.DrawsOfKind("textured");
    ASSERT_EQ(draws.size(), 3u);
    // Cut at the body's left edge: the right 36 of its 64 pixels.
    EXPECT_EQ(Texts({draws[0]}), std::vector<std::string>{"textured 19,127,36,64 a255"});
    // The button's right edge is at 89 - 33.25 = 55.75, which leaves 36 whole pixels from the
    // body's edge at 19. The image starts at 1 - 36 / 64 = 0.4375, so it is cut off and not
    // squeezed.
    EXPECT_FLOAT_EQ(draws[0].u0, 1.0f - 36.0f / 64.0f);
    EXPECT_EQ(std::vector<float>({draws[0].v0, draws[0].u1, draws[0].v1}), std::vector<float>({0.0f, 1.0f, 1.0f}));
    // Whole, shifted left by the hidden 33.25 pixels.
    EXPECT_EQ(Texts({draws[1]}), std::vector<std::string>{"textured 186,127,64,64 a255"});
    EXPECT_EQ(draws[1].u0, 0.0f);
    // 155 - 33.25 = 121.75, cut to 121.
    EXPECT_EQ(draws[2].x, 121);

    // Once open, a hovered button shows the middle 90 percent of its image.
    ThinkAt(0.2);
    // The hover comes from a pointer event through the manager; 30, 130 lies in slot 0's button,
    // which starts at 25, 127.
    Manager().OnMouseMoved(Mouse(30, 130));
    ASSERT_TRUE(first->IsHovered());
    m_View.m_Draws.clear();
    first->Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 1u);
    const Draw& hovered = m_View.m_Draws[0];
    // The button keeps its place and size. Only the part of the image it shows shrinks, which is
    // what enlarges the picture.
    EXPECT_EQ(Texts({hovered}), std::vector<std::string>{"textured 25,127,64,64 a255"});
    EXPECT_EQ(std::vector<float>({hovered.u0, hovered.v0, hovered.u1, hovered.v1}),
              std::vector<float>({0.05f, 0.05f, 0.95f, 0.95f}));
    // The pointer has not moved off the button, so it is the switching alone that ends the hover.
    first->SetActive(false);
    first->SetActive(true);
    EXPECT_FALSE(first->IsHovered()) << "switching it clears the hover";

    Palette().Collapse(false);
    m_View.m_Draws.clear();
    first->Paint();
    EXPECT_TRUE(m_View.m_Draws.empty()) << "hidden";
}

}  // namespace
