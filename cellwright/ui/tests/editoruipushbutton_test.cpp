/*
 * Checks how the push button and the check box turn mouse states into activations, toggles,
 * colours and sounds. The push button is created by the manager and gets its states through
 * DispatchMouseState, so capture and hover across widgets come into play; the check box is a
 * member of its fixture and is handed states directly. A left press arms the push button and a
 * release inside it activates it. Either widget can have an owner entry, which is activated along
 * with it and logs ahead of the widget's own callback. The tests read the results from the shared
 * log, the list of sounds played, the draw list and the text queue.
 */
#include "cellwright/ui/editoruipushbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

using uitest::Log;
using uitest::Mouse;
using Strings = std::vector<std::string>;

// A push button at (10, 10) of 20 x 20 among the manager's widgets, with
// its activation logged.
class PushButtonTest : public uitest::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The button comes from the manager, and the fixture keeps just a plain pointer that it
        // does not delete.
        m_Button = Manager().CreatePushButton();
        m_Button->SetPos(10, 10);
        m_Button->SetSize(20, 20);
        m_Button->SetCallback(UI_CALLBACK_ACTIVATED, uitest::LogCallback);
    }

    // Dispatches the states and returns the button's colour state after
    // each.
    std::vector<int> ColourStates(std::initializer_list<UIMouseState> states)
    {
        std::vector<int> colours;
        for (const UIMouseState& state : states)
        {
            // The colour is read after the whole dispatch, so the result has one value per state,
            // in the order given.
            Manager().DispatchMouseState(state);
            colours.push_back(m_Button->GetColorState());
        }
        return colours;
    }

    // Slot 0 is the activation slot, so "cb0" stands for one activation and other log entries are
    // not counted.
    int Activations() const { return int(std::count(Log().begin(), Log().end(), "cb0")); }

    CEditorUIPushButton* m_Button = nullptr;
};

TEST_F(PushButtonTest, ColourStatesOverAClick)
{
    EXPECT_EQ(m_Button->GetColorState(), UI_COLOR_NORMAL);
    // The press at (15, 15) and the release at (18, 18) differ but both lie inside, which is
    // enough for an activation. Releasing there goes back to hovered, and only the move to (50,
    // 50) restores the normal colour.
    EXPECT_EQ(ColourStates({Mouse(15, 15), Mouse(15, 15, true), Mouse(18, 18, true), Mouse(18, 18), Mouse(50, 50)}),
              (std::vector<int>{UI_COLOR_HOVERED, UI_COLOR_PRESSED, UI_COLOR_PRESSED, UI_COLOR_HOVERED,
                                UI_COLOR_NORMAL}));
    EXPECT_EQ(Activations(), 1);
    EXPECT_EQ(m_Button->GetPressState(), kPushButtonIdle);
}

TEST_F(PushButtonTest, ClicksThatDoNotActivate)
{
    const struct
    {
        const char* name;
        std::vector<UIMouseState> states;
    } cases[] = {
        {"press inside, release outside", {Mouse(15, 15, true), Mouse(50, 15, true), Mouse(50, 15)}},
        {"press outside, release inside", {Mouse(50, 15, true), Mouse(15, 15, true), Mouse(15, 15)}},
        {"right button", {Mouse(15, 15, false, true), Mouse(15, 15)}},
        {"middle button", {Mouse(15, 15, false, false, true)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log().clear();
        for (const UIMouseState& state : c.states)
            Manager().DispatchMouseState(state);
        // Releases a button that a case left down, as the middle button row does, and moves off
        // the widget, so the next case starts from idle with no capture left over.
        Manager().DispatchMouseState(Mouse(60, 60));
        EXPECT_EQ(Activations(), 0);
        EXPECT_EQ(m_Button->GetPressState(), kPushButtonIdle);
        EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
    }
}

TEST_F(PushButtonTest, RightAndMiddlePressesChangeNeitherColourNorPressState)
{
    // The third state adds the middle button while the right one is still held, so both are
    // covered without a release in between.
    EXPECT_EQ(ColourStates({Mouse(15, 15), Mouse(15, 15, false, true), Mouse(15, 15, false, true, true)}),
              (std::vector<int>{UI_COLOR_HOVERED, UI_COLOR_HOVERED, UI_COLOR_HOVERED}));
    EXPECT_EQ(m_Button->GetPressState(), kPushButtonIdle);
}

TEST_F(PushButtonTest, AnArmedPressDoesNotSurviveADeactivation)
{
    Manager().DispatchMouseState(Mouse(15, 15, true));
    EXPECT_EQ(m_Button->GetPressState(), kPushButtonArmed);
    // Going inactive drops the armed press and coming back does not restore it, so the release
    // that follows, although inside the button, activates nothing.
    m_Button->SetActive(false);
    m_Button->SetActive(true);
    Manager().DispatchMouseState(Mouse(15, 15));
    EXPECT_EQ(Activations(), 0);

    // Setting the flag it already has keeps the press armed.
    Manager().DispatchMouseState(Mouse(15, 15, true));
    m_Button->SetActive(true);
    Manager().DispatchMouseState(Mouse(15, 15));
    // The log is not cleared in this test, so a count of 1 also confirms that the first half added
    // nothing.
    EXPECT_EQ(Activations(), 1);
}

TEST_F(PushButtonTest, HoverShowsOnlyWhileNoWidgetHoldsTheCapture)
{
    CEditorUIPanel* other = Manager().CreatePanel();
    other->SetPos(100, 100);
    other->SetSize(10, 10);
    // The first state presses on the other panel, which takes the capture. The pointer then
    // reaches the button with the mouse button still down, and the button stays in its normal
    // colour.
    EXPECT_EQ(ColourStates({Mouse(105, 105, true), Mouse(15, 15, true)}),
              (std::vector<int>{UI_COLOR_NORMAL, UI_COLOR_NORMAL}));
    EXPECT_EQ(Manager().GetCapturedWidget(), other);
}

TEST_F(PushButtonTest, SoundsAndTheOwnerEntryGoWithTheActivation)
{
    m_Button->SetCallback(UI_CALLBACK_MOVED, uitest::LogCallback);
    // The test owns the entry and the button gets only its raw pointer, so the entry has to live
    // through the clicks below.
    auto entry = std::make_unique<CEditorUISubMenuItem>("#QUINDLE2_Trialsmith_Entry", nullptr);
    entry->SetCallback(UI_CALLBACK_ACTIVATED, [](CEditorUIPanel*, const UIWidgetCallbackArgs&) {
        Log().push_back("entry");
    });
    m_Button->SetOwnerEntry(entry.get());
    m_Button->SetPlaysFocusSound(true);
    m_Button->SetPlaysSelectSound(true);

    Manager().DispatchMouseState(Mouse(15, 15));
    // The focus sound comes with the hover, before a button is pressed.
    EXPECT_EQ(editorworld::SoundsPlayed(), Strings{"JqEditor.MenuFocus"});
    Manager().DispatchMouseState(Mouse(15, 15, true));
    Manager().DispatchMouseState(Mouse(15, 15));
    // The press and release add two select sounds, not one: the button has its own select sound
    // turned on and an owner entry attached as well.
    EXPECT_EQ(editorworld::SoundsPlayed(),
              (Strings{"JqEditor.MenuFocus", "JqEditor.MenuSelect", "JqEditor.MenuSelect"}));
    // The move callback never fires for a push button.
    EXPECT_EQ(Log(), (Strings{"entry", "cb0"}));
}

TEST_F(PushButtonTest, ATextLabelSizesTheButtonAndSitsInItsMiddle)
{
    m_Button->SetText("#QUINDLE2_Trialsmith_Ok", 7);
    // The text is 23 characters long. The label's size plus 10 each way replaces the 20 x 20 set
    // by the fixture.
    const int labelWidth = 23 * editorworld::kTextPixelsPerChar;
    const int labelHeight = editorworld::kTextPixelHeight;
    EXPECT_EQ(m_Button->GetWidth(), labelWidth + 10);
    EXPECT_EQ(m_Button->GetHeight(), labelHeight + 10);

    m_Button->SetPos(100, 51);
    // The label shows with the button's next activation.
    m_Button->SetActive(false);
    m_Button->SetActive(true);
    m_Button->Paint();
    ASSERT_EQ(Manager().GetTextDrawQueue().Count(), 1);
    const UITextDrawCommand& row = Manager().GetTextDrawQueue()[0];
    // The halves are rounded separately, yet the label ends up 5 from the button's edge for odd
    // sizes too: a label 15 wide gives 25 / 2 - 15 / 2 = 12 - 7 = 5.
    EXPECT_EQ(row.x, 100 + (labelWidth + 10) / 2 - labelWidth / 2);
    EXPECT_EQ(row.y, 51 + (labelHeight + 10) / 2 - labelHeight / 2);
    EXPECT_EQ(row.fontIndex, 7);

    m_Button->SetActive(false);
    m_Button->Paint();
    // The count stays at 1 because the inactive button adds no row, while the row from the first
    // paint is still in the queue.
    EXPECT_EQ(Manager().GetTextDrawQueue().Count(), 1);
}

// A check box at (10, 10) among the manager's widgets, images 21 checked,
// 22 partial, 23 unchecked.
class CheckBoxTest : public uitest::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Box.SetPos(10, 10);
        m_Box.SetCallback(UI_CALLBACK_ACTIVATED, uitest::LogCallback);
        m_Box.SetCallback(UI_CALLBACK_TOGGLED, uitest::LogCallback);
    }

    // A press and a release at (12, 12), inside the 16 x 16 box at (10, 10). They go to
    // HandleMouse directly, without the manager's dispatch.
    void Click()
    {
        m_Box.HandleMouse(Mouse(12, 12, true));
        m_Box.HandleMouse(Mouse(12, 12));
    }

    CEditorUICheckBox m_Box{21, 22, 23};
};

TEST_F(CheckBoxTest, StartsAsA16PixelIdleUncheckedBox)
{
    // The fixture sets only the position, so the size, the colours and the idle colour state are
    // the box's own starting values. A push button starts in the normal colour state instead.
    EXPECT_EQ(m_Box.GetWidth(), 16);
    EXPECT_EQ(m_Box.GetHeight(), 16);
    EXPECT_EQ(m_Box.GetColorState(), UI_COLOR_IDLE);
    EXPECT_EQ(m_Box.GetCheckState(), kCheckBoxUnchecked);
    EXPECT_EQ(m_Box.GetColor(UI_COLOR_HOVERED), (ColorRGBA{220, 220, 220, 255}));
    EXPECT_EQ(m_Box.GetColor(UI_COLOR_OUTLINE), (ColorRGBA{0, 0, 0, 255}));
}

TEST_F(CheckBoxTest, ClicksFromPartialGiveUncheckedCheckedUncheckedWithTheOwnerEntry)
{
    auto entry = std::make_unique<CEditorUISubMenuItem>("#QUINDLE2_Trialsmith_Entry", nullptr);
    entry->SetCallback(UI_CALLBACK_ACTIVATED, [](CEditorUIPanel*, const UIWidgetCallbackArgs&) {
        Log().push_back("entry");
    });
    m_Box.SetOwnerEntry(entry.get());
    // Setting the state from code fires no toggle callback: the log checked below holds entries
    // for the three clicks only.
    m_Box.SetCheckState(kCheckBoxPartial);

    std::vector<int> states;
    for (int click = 0; click < 3; ++click)
    {
        Click();
        states.push_back(m_Box.GetCheckState());
    }
    // Partial can be left by a click but not reached by one: the first click clears it, and from
    // there clicks alternate between checked and unchecked.
    EXPECT_EQ(states, (std::vector<int>{kCheckBoxUnchecked, kCheckBoxChecked, kCheckBoxUnchecked}));
    // The entry is activated, then the box toggles; its own activation
    // callback never fires.
    EXPECT_EQ(Log(), (Strings{"entry", "cb7", "entry", "cb7", "entry", "cb7"}));
    EXPECT_EQ(editorworld::SoundsPlayed(), Strings(3, "JqEditor.MenuSelect"));
}

TEST_F(CheckBoxTest, PaintsTheImageOfItsStateTintedByColourStateOrGreyWhenDisabled)
{
    const struct
    {
        int checkState;
        bool disabled;
        int image;
        ColorRGBA tint;
    } cases[] = {
        {kCheckBoxChecked, false, 21, {200, 200, 200, 255}},
        {kCheckBoxPartial, false, 22, {200, 200, 200, 255}},
        {kCheckBoxUnchecked, false, 23, {200, 200, 200, 255}},
        {kCheckBoxChecked, true, 21, {150, 150, 150, 255}},
    };
    // The last row differs from the first only in being disabled, which changes the tint from 200
    // to 150 and leaves the image alone.
    for (const auto& c : cases)
    {
        m_View.m_Draws.clear();
        m_Box.SetCheckState(c.checkState);
        m_Box.SetDisabled(c.disabled);
        m_Box.Paint();
        ASSERT_EQ(m_View.m_Draws.size(), 1u);
        const uitest::Draw& draw = m_View.m_Draws[0];
        EXPECT_EQ(draw.kind, "textured");
        EXPECT_EQ(draw.texture, c.image);
        EXPECT_EQ(draw.colour, c.tint);
        EXPECT_TRUE(draw.x == 10 && draw.y == 10 && draw.w == 16 && draw.h == 16);
    }
}

}  // namespace
