/*
 * Drives a single CEditorUIPanel and checks its hit test, the notifications it derives from mouse
 * states, the arguments its callbacks receive, what it paints and its starting values. A state
 * carries the pointer position and three button flags; the panel compares each one with what it
 * remembers from the last, so the order in which a test hands states over decides the expected
 * log. PanelMouseTest passes states straight to HandleMouse, and the log entries come back in the
 * order they were made. The capture is shared through the manager, so several tests check both the
 * panel's and the manager's view of it.
 */
#include "cellwright/ui/editoruipanel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cellwright/ui/tests/uitestworld.h"

namespace {

using uitest::Log;
using uitest::LoggingPanel;
using uitest::Mouse;
using Strings = std::vector<std::string>;

TEST(UIMouseState, AnyButtonDown)
{
    UIMouseState state = {100, 200, {0, 0, 0}};
    EXPECT_FALSE(state.AnyButtonDown());
    // Copying the all-up state on each pass leaves exactly one button down, so a button that
    // AnyButtonDown overlooked would fail under its own index.
    for (int button = 0; button < 3; ++button)
    {
        UIMouseState held = state;
        held.buttons[button] = 1;
        EXPECT_TRUE(held.AnyButtonDown()) << button;
    }
}

TEST(CEditorUIPanel, LeftAndTopEdgesAreInsideRightAndBottomEdgesOutside)
{
    CEditorUIPanel panel;
    // The panel covers x 10 to 39 and y 20 to 59. 10 + 30 = 40 and 20 + 40 = 60 are the first
    // column and row outside, so (39, 59) is the last point that counts.
    panel.SetPos(10, 20);
    panel.SetSize(30, 40);
    const struct
    {
        int x, y;
        bool inside;
    } cases[] = {
        {10, 20, true},  {39, 59, true},  {40, 20, false}, {10, 60, false},
        {9, 30, false},  {20, 19, false}, {39, 60, false}, {40, 59, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel.IsPointInside(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

// A logging widget at (10, 10) of 20 x 20, with the click callback logged,
// handed states as the manager would hand them.
class PanelMouseTest : public uitest::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Panel.SetPos(10, 10);
        m_Panel.SetSize(20, 20);
        // Only the click slot logs, so "cb2" is the one callback entry these tests can see; the
        // other entries come from the panel's notifications.
        m_Panel.SetCallback(UI_CALLBACK_CLICKED, uitest::LogCallback);
    }

    // Hands the widget each state in turn and returns the log they made.
    Strings Handle(std::initializer_list<UIMouseState> states)
    {
        // Only the log starts afresh with each call. The panel keeps its hover, button and capture
        // state, so a second call continues where the first one stopped.
        Log().clear();
        for (const UIMouseState& state : states)
            m_Panel.HandleMouse(state);
        return Log();
    }

    LoggingPanel m_Panel;
};

TEST_F(PanelMouseTest, ClickInsideEntersMovesPressesAndHoldsThenMovesReleasesAndClicks)
{
    // One state is enough for four entries: the pointer is newly inside, which gives enter and
    // move, and button 0 is newly down, which gives press and, within the same event, held.
    EXPECT_EQ(Handle({Mouse(15, 15, true)}), (Strings{"enter", "move", "press 0", "held 0"}));
    EXPECT_TRUE(m_Panel.IsCaptured());
    EXPECT_EQ(Manager().GetCapturedWidget(), &m_Panel);

    EXPECT_EQ(Handle({Mouse(16, 15)}), (Strings{"move", "release 0", "cb2 0"}));
    EXPECT_FALSE(m_Panel.IsCaptured());
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
}

TEST_F(PanelMouseTest, DragOutAndReleaseOutsideReportsTheReleaseWithoutClickAndFreesTheCapture)
{
    Handle({Mouse(15, 15, true)});
    // Outside the panel the button that is still down gives neither move nor held, but the capture
    // stays until the release.
    EXPECT_EQ(Handle({Mouse(45, 15, true)}), (Strings{"exit"}));
    EXPECT_TRUE(m_Panel.IsCaptured());

    // Having the capture is what lets the panel hear a release at (50, 15). The click is left out
    // because the pointer is no longer inside.
    EXPECT_EQ(Handle({Mouse(50, 15)}), (Strings{"release 0"}));
    EXPECT_FALSE(m_Panel.IsCaptured());
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
}

TEST_F(PanelMouseTest, ReleaseOutsideIsNotReportedToAWidgetWithoutTheCapture)
{
    // The press started elsewhere; the widget saw the button go down.
    Handle({Mouse(50, 50, true)});
    EXPECT_EQ(Handle({Mouse(51, 50)}), Strings{});
}

TEST_F(PanelMouseTest, AButtonHeldInsideIsHeldOncePerEvent)
{
    // The second state repeats the first and still gives move and held, so both follow from the
    // event and not from a change of position. The press is reported just once.
    EXPECT_EQ(Handle({Mouse(15, 15, true), Mouse(15, 15, true), Mouse(16, 15, true)}),
              (Strings{"enter", "move", "press 0", "held 0", "move", "held 0", "move", "held 0"}));
}

TEST_F(PanelMouseTest, ButtonsOfOneEventAreHandledLeftRightMiddle)
{
    EXPECT_EQ(Handle({Mouse(15, 15, true, true, true)}),
              (Strings{"enter", "move", "press 0", "held 0", "press 1", "held 1", "press 2", "held 2"}));
    // Each button finishes its release and click before the next one starts; the three releases
    // are not grouped ahead of the clicks.
    EXPECT_EQ(Handle({Mouse(15, 15, false, false, false)}),
              (Strings{"move", "release 0", "cb2 0", "release 1", "cb2 1", "release 2", "cb2 2"}));
}

TEST_F(PanelMouseTest, DisabledOrHiddenWidgetHearsNothingAndKeepsItsLastButtons)
{
    for (const bool hide : {false, true})
    {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        // Ends with the panel hovered and its buttons up, a known starting point for both passes
        // of the loop.
        Handle({Mouse(15, 15), Mouse(15, 15, true), Mouse(15, 15)});
        if (hide)
            m_Panel.SetVisible(false);
        else
            m_Panel.SetDisabled(true);
        // These states hold a press and a move off the panel. Had either been remembered, the
        // state after re-enabling would lack its press or begin with an enter.
        EXPECT_EQ(Handle({Mouse(15, 15, true), Mouse(45, 15, true)}), Strings{});

        m_Panel.SetVisible(true);
        m_Panel.SetDisabled(false);
        // Still hovered from before; the held button is new to it.
        EXPECT_EQ(Handle({Mouse(15, 15, true)}), (Strings{"move", "press 0", "held 0"}));
        // Releases the button, so that the next pass does not start with it held.
        Handle({Mouse(15, 15)});
    }
}

TEST_F(PanelMouseTest, AnInactiveWidgetStillHearsTheMouse)
{
    m_Panel.SetActive(false);
    EXPECT_EQ(Handle({Mouse(15, 15)}), (Strings{"enter", "move"}));
}

TEST_F(PanelMouseTest, AWidgetThatDoesNotCaptureOnPressLeavesTheCaptureAlone)
{
    CEditorUIPanel holder;
    // The holder is given the capture directly and sees none of the states, so a change of the
    // captured widget could come only from m_Panel's press or release.
    Manager().SetCapturedWidget(&holder);
    m_Panel.SetCapturesOnPress(false);
    Handle({Mouse(15, 15, true), Mouse(15, 15)});
    EXPECT_EQ(Manager().GetCapturedWidget(), &holder);
    EXPECT_FALSE(m_Panel.IsCaptured());
}

// What each slot's callback was handed, by the notification that fires it.
struct FiredCallback
{
    CEditorUIPanel* widget;
    UIWidgetCallbackArgs args;
    UIMouseState state;
};

// The callback has no parameter for a test's own data, so the record is shared through this
// static. It outlives a test, which is why it is cleared before each use.
std::vector<FiredCallback>& Fired()
{
    static std::vector<FiredCallback> fired;
    return fired;
}

void RecordCallback(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args)
{
    // A null args.state is recorded as a zeroed state. The pointer itself stays in args, where the
    // test uses it to tell "no state" from a state with its buttons up.
    Fired().push_back({widget, args, args.state ? *args.state : UIMouseState{}});
}

TEST(CEditorUIPanel, CallbacksGetTheWidgetThenTheirSlotsArguments)
{
    CEditorUIPanel panel;
    panel.SetSize(10, 10);
    // The same recorder sits in each slot, so a notification that fired the wrong slot, or two
    // slots, would show up in the slot number or in the count.
    for (int slot = 0; slot < kUICallbackSlotCount; ++slot)
        panel.SetCallback(slot, RecordCallback);
    const UIMouseState state = Mouse(3, 4, false, true);
    // Press, release and held pass the point and button, the cursor notifications pass the mouse
    // state, and no row has both. FireCallback passes neither, even for slot 4, which gets a state
    // when the cursor enters.
    const struct
    {
        const char* name;
        void (*fire)(CEditorUIPanel&, const UIMouseState&);
        int slot;
        bool pointAndButton;
        bool mouseState;
    } cases[] = {
        {"press", [](CEditorUIPanel& p, const UIMouseState&) { p.OnMousePressed(3, 4, 1); }, 1, true, false},
        {"release", [](CEditorUIPanel& p, const UIMouseState&) { p.OnMouseReleased(3, 4, 1); }, 2, true, false},
        {"held", [](CEditorUIPanel& p, const UIMouseState&) { p.OnMouseHeld(3, 4, 1); }, 3, true, false},
        {"enter", [](CEditorUIPanel& p, const UIMouseState& s) { p.OnCursorEntered(s); }, 4, false, true},
        {"exit", [](CEditorUIPanel& p, const UIMouseState& s) { p.OnCursorExited(s); }, 5, false, true},
        {"move", [](CEditorUIPanel& p, const UIMouseState& s) { p.OnCursorMoved(s); }, 6, false, true},
        {"fire 0", [](CEditorUIPanel& p, const UIMouseState&) { p.FireCallback(0); }, 0, false, false},
        {"fire 4", [](CEditorUIPanel& p, const UIMouseState&) { p.FireCallback(4); }, 4, false, false},
        {"fire 9", [](CEditorUIPanel& p, const UIMouseState&) { p.FireCallback(9); }, 9, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fired().clear();
        c.fire(panel, state);
        ASSERT_EQ(Fired().size(), 1u);
        const FiredCallback& fired = Fired()[0];
        EXPECT_EQ(fired.widget, &panel);
        EXPECT_EQ(fired.args.slot, c.slot);
        EXPECT_EQ(fired.args.x, c.pointAndButton ? 3 : 0);
        EXPECT_EQ(fired.args.y, c.pointAndButton ? 4 : 0);
        EXPECT_EQ(fired.args.button, c.pointAndButton ? 1 : 0);
        EXPECT_EQ(fired.args.state != nullptr, c.mouseState);
        if (c.mouseState)
        {
            EXPECT_EQ(fired.state.buttons[1], 1);
        }
    }

    // A release outside fires nothing; an empty or unknown slot is skipped.
    Fired().clear();
    // The panel is 10 wide, so x = 10 is the first column outside it.
    panel.OnMouseReleased(10, 4, 0);
    panel.SetCallback(0, nullptr);
    panel.FireCallback(0);
    panel.FireCallback(10);
    panel.FireCallback(-1);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(PanelMouseTest, PaintFillsOrShowsTheImageInTheStateColourWithTheOutlineInColourThree)
{
    const ColorRGBA hovered = {1, 2, 3, 4}, outline = {9, 8, 7, 6};
    m_Panel.SetColor(UI_COLOR_HOVERED, hovered);
    m_Panel.SetColor(UI_COLOR_OUTLINE, outline);
    m_Panel.SetColorState(UI_COLOR_HOVERED);

    // The first paint gives one draw and the second gives two, because the image replaces the fill
    // while the outline is added on top of it.
    m_Panel.Paint();
    m_Panel.SetImage(7);
    m_Panel.SetOutline(true);
    m_Panel.Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 3u);
    EXPECT_EQ(m_View.m_Draws[0].kind, "filled");
    EXPECT_EQ(m_View.m_Draws[0].colour, hovered);
    EXPECT_EQ(m_View.m_Draws[1].kind, "textured");
    EXPECT_EQ(m_View.m_Draws[1].texture, 7);
    EXPECT_EQ(m_View.m_Draws[1].colour, hovered);
    EXPECT_EQ(m_View.m_Draws[2].kind, "outline");
    EXPECT_EQ(m_View.m_Draws[2].colour, outline);
    for (const uitest::Draw& draw : m_View.m_Draws)
        EXPECT_TRUE(draw.x == 10 && draw.y == 10 && draw.w == 20 && draw.h == 20) << draw.kind;

    m_View.m_Draws.clear();
    m_Panel.SetActive(false);
    m_Panel.Paint();
    // Reactivated before it is hidden, so that the second paint is held back by visibility alone.
    m_Panel.SetActive(true);
    m_Panel.SetVisible(false);
    m_Panel.Paint();
    EXPECT_TRUE(m_View.m_Draws.empty());
}

TEST(CEditorUIPanel, StartsVisibleEnabledActiveWhiteAndCapturingOnPress)
{
    CEditorUIPanel panel;
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_FALSE(panel.IsDisabled());
    EXPECT_TRUE(panel.IsActive());
    EXPECT_TRUE(panel.CapturesOnPress());
    EXPECT_FALSE(panel.IsCaptured());
    EXPECT_EQ(panel.GetColorState(), UI_COLOR_NORMAL);
    for (int state = 0; state < kUIColorStateCount; ++state)
        EXPECT_EQ(panel.GetColor(state), (ColorRGBA{255, 255, 255, 255})) << state;
}

}  // namespace
