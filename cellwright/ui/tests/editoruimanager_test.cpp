/*
 * Exercises the UI manager as the hub between mouse input, widgets and text. Mouse events go to
 * the top-level widgets in creation order, and callbacks write into a shared log whose order the
 * tests compare. A press can leave one widget holding the capture, which decides whether the UI
 * claims the event, and the release frees it. Labels go through the manager as well: it translates
 * their text, supplies their fonts and collects their rows in a queue apart from the recorded
 * draws.
 */
#include "cellwright/ui/editoruimanager.h"

#include <gtest/gtest.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "foundation/utltext.h"

namespace {

using uitest::Log;
using uitest::Mouse;
using Strings = std::vector<std::string>;

// Logs "<name> cbN" for every callback of the widgets named below.
std::vector<std::pair<const CEditorUIPanel*, std::string>>& WidgetNames()
{
    // Kept in a function-level static so that the plain callback function, which carries no state,
    // can reach it.
    static std::vector<std::pair<const CEditorUIPanel*, std::string>> names;
    return names;
}

// Finds the name by the widget's address and logs it with the slot number. A widget that was not
// registered leaves no entry.
void LogNamedCallback(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args)
{
    for (const auto& named : WidgetNames())
        if (named.first == widget)
            Log().push_back(named.second + " cb" + std::to_string(args.slot));
}

class UIManagerTest : public uitest::UITest
{
protected:
    void TearDown() override
    {
        // The list holds raw widget pointers, so it is emptied before the base fixture takes the
        // UI down. A later widget at a reused address could otherwise log under an old name.
        WidgetNames().clear();
        UITest::TearDown();
    }

    // A top-level panel at that rectangle whose press, release (click) and
    // move callbacks are logged under the name.
    CEditorUIPanel* AddPanel(const char* name, int x, int y, int w, int h)
    {
        CEditorUIPanel* panel = Manager().CreatePanel();
        panel->SetPos(x, y);
        panel->SetSize(w, h);
        for (int slot : {UI_CALLBACK_PRESSED, UI_CALLBACK_CLICKED, UI_CALLBACK_MOVED})
            panel->SetCallback(slot, LogNamedCallback);
        WidgetNames().push_back({panel, name});
        return panel;
    }
};

// The panels overlap between 50 and 100, so the point (60, 60) lies in both. Being covered does
// not keep a widget from getting the event.
TEST_F(UIManagerTest, EveryTopLevelWidgetSeesEveryEventInCreationOrder)
{
    AddPanel("a", 0, 0, 100, 100);
    AddPanel("b", 50, 50, 100, 100);
    Log().clear();
    Manager().OnMouseMoved(Mouse(60, 60));
    EXPECT_EQ(Log(), (Strings{"a cb6", "b cb6"}));

    // Both take the press; the one that takes it last holds the capture.
    Log().clear();
    EXPECT_TRUE(Manager().OnMousePressed(Mouse(60, 60, true)));
    // A press delivers a move (6) and then the press (1) to one widget before it goes on to the
    // next, even though the pointer has not moved.
    EXPECT_EQ(Log(), (Strings{"a cb6", "a cb1", "b cb6", "b cb1"}));
    // Only b starts at x = 50, so its position identifies the holder.
    EXPECT_EQ(Manager().GetCapturedWidget()->GetX(), 50);
}

// The return value tells the caller whether the UI claimed the press. Being hit is not enough: a
// widget set not to capture still leaves the press to whoever is behind the UI.
TEST_F(UIManagerTest, APressIsTheUIsExactlyWhenAWidgetHoldsTheCaptureAfterIt)
{
    CEditorUIPanel* button = AddPanel("button", 10, 10, 20, 20);
    CEditorUIPanel* label = AddPanel("label", 40, 10, 20, 20);
    label->SetCapturesOnPress(false);

    const struct
    {
        const char* name;
        int x, y;
        bool taken;
    } presses[] = {
        {"empty space", 200, 200, false},
        {"a widget", 15, 15, true},
        {"a widget that does not capture", 45, 15, false},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.name);
        EXPECT_EQ(Manager().OnMousePressed(Mouse(press.x, press.y, true)), press.taken);
        // The release frees any capture, so that each row starts without a holder. It reports
        // false even when a widget was holding.
        EXPECT_FALSE(Manager().OnMouseReleased(Mouse(press.x, press.y)));
    }

    // A drag from the widget that ends outside frees the capture; the next
    // press is judged afresh.
    EXPECT_TRUE(Manager().OnMousePressed(Mouse(15, 15, true)));
    // While the button is held down the capture keeps the move with the UI, although x = 300 is
    // far outside the widget.
    EXPECT_TRUE(Manager().OnMouseMoved(Mouse(300, 15, true)));
    EXPECT_FALSE(Manager().OnMouseReleased(Mouse(300, 15)));
    EXPECT_FALSE(button->IsCaptured());
    // Would be true if the capture had survived the release, since no widget lies at this point.
    EXPECT_FALSE(Manager().OnMousePressed(Mouse(300, 15, true)));
}

// At most one widget may hold the capture, and the manager's pointer and the widgets' own flags
// must agree. Setting null releases the holder without naming a new one.
TEST_F(UIManagerTest, MovingTheCaptureClearsThePreviousHolder)
{
    CEditorUIPanel* first = Manager().CreatePanel();
    CEditorUIPanel* second = Manager().CreatePushButton();
    Manager().SetCapturedWidget(first);
    EXPECT_TRUE(first->IsCaptured());

    Manager().SetCapturedWidget(second);
    EXPECT_FALSE(first->IsCaptured());
    EXPECT_TRUE(second->IsCaptured());
    EXPECT_EQ(Manager().GetCapturedWidget(), second);

    Manager().SetCapturedWidget(nullptr);
    EXPECT_FALSE(second->IsCaptured());
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
}

TEST_F(UIManagerTest, MovesStoreThePointerPositionAndSettingItDispatchesNothing)
{
    AddPanel("a", 0, 0, 100, 100);
    // Starting at -1 makes an output that was never written show up as a failure.
    int x = -1, y = -1;
    Manager().OnMouseMoved(Mouse(12, 34));
    Manager().GetMousePosition(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);

    Log().clear();
    // The new point is inside panel a, which would log a move if the position were dispatched as
    // an event.
    Manager().SetMousePosition(56, 78);
    Manager().GetMousePosition(&x, &y);
    EXPECT_EQ(x, 56);
    EXPECT_EQ(y, 78);
    EXPECT_TRUE(Log().empty());
}

TEST_F(UIManagerTest, FontHandlesAreStoredBySlotAndOnlyForSlotsZeroToSeven)
{
    const int handle = 42;
    Manager().SetFontHandle(3, &handle);
    EXPECT_EQ(*Manager().GetFontHandle(3), 42);
    // Slot 8 is one past the end: the store is ignored, and reading it gives null, as does a
    // negative slot.
    Manager().SetFontHandle(8, &handle);
    EXPECT_EQ(Manager().GetFontHandle(8), nullptr);
    EXPECT_EQ(Manager().GetFontHandle(-1), nullptr);
}

// Runs LocalizeText and copies the result. The function hands back an array that the caller must
// free with delete[], so the copy is made first. The array must exist even for empty text, as a
// string cannot be built from null.
std::wstring Localized(const char* text, bool localise)
{
    wchar_t* wide = nullptr;
    CEditorUIManager::LocalizeText(CUtlText(text), &wide, localise);
    const std::wstring copy = wide;
    delete[] wide;
    return copy;
}

TEST_F(UIManagerTest, LocalizeTextTranslatesKnownTokensAndShowsOthersAsTheyAre)
{
    editorworld::SetTranslation("#QUINDLE2_Trialsmith_MainMenu_Save", L"Save");
    EXPECT_EQ(Localized("#QUINDLE2_Trialsmith_MainMenu_Save", true), L"Save");
    // The same known token with translation switched off comes back unchanged, so the flag counts
    // and not just the table.
    EXPECT_EQ(Localized("#QUINDLE2_Trialsmith_MainMenu_Save", false), L"#QUINDLE2_Trialsmith_MainMenu_Save");
    EXPECT_EQ(Localized("#QUINDLE2_Trialsmith_Unknown", true), L"#QUINDLE2_Trialsmith_Unknown");
    EXPECT_EQ(Localized("", true), L"");
}

TEST_F(UIManagerTest, LabelsMeasureInTheirFontAndQueueRowsInTheirColourAndFont)
{
    CEditorUILabel* label = Manager().CreateLabel();
    int w = -1, h = -1;
    label->GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // The token has no translation and therefore stays as it is: 24 characters, plus the 3 of the
    // appended part, give the 27 measured below.
    label->SetText("#QUINDLE2_Trialsmith_Tip", true);
    label->AppendText(" 12", false);
    label->SetFont(5);
    label->SetPos(30, 40);
    label->SetColor({10, 20, 30, 40});
    label->GetSize(&w, &h);
    EXPECT_EQ(w, 27 * editorworld::kTextPixelsPerChar);
    EXPECT_EQ(h, editorworld::kTextPixelHeight);

    label->Paint();
    EXPECT_EQ(Manager().GetTextDrawQueue().Count(), 0) << "a label starts hidden";
    label->SetVisible(true);
    label->Paint();
    ASSERT_EQ(Manager().GetTextDrawQueue().Count(), 1);
    const UITextDrawCommand& row = Manager().GetTextDrawQueue()[0];
    EXPECT_STREQ(row.text, L"#QUINDLE2_Trialsmith_Tip 12");
    EXPECT_EQ(row.x, 30);
    EXPECT_EQ(row.y, 40);
    EXPECT_EQ(row.colour, (ColorRGBA{10, 20, 30, 40}));
    EXPECT_EQ(row.fontIndex, 5);
    // Text goes to the queue and not to the view, so a label without an outline leaves no draw
    // behind.
    EXPECT_TRUE(m_View.m_Draws.empty());

    label->SetOutline(true);
    label->Paint();
    ASSERT_EQ(m_View.m_Draws.size(), 1u);
    EXPECT_EQ(m_View.m_Draws[0].kind, "outline");
    // The outline takes the label's measured width and its colour.
    EXPECT_EQ(m_View.m_Draws[0].w, 27 * editorworld::kTextPixelsPerChar);
    EXPECT_EQ(m_View.m_Draws[0].colour, (ColorRGBA{10, 20, 30, 40}));
}

// Two different kinds of nothing: text in a font slot the host has not filled measures 0 x 0, and
// a visible label whose text was never set adds nothing to the queue.
TEST_F(UIManagerTest, ALabelWithoutAHostFontMeasuresZeroAndOneWithoutTextQueuesNoRow)
{
    CEditorUILabel* label = Manager().CreateLabel();
    label->SetText("abc", false);
    label->SetFont(0);
    int w = -1, h = -1;
    label->GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    CEditorUILabel* empty = Manager().CreateLabel();
    empty->SetVisible(true);
    empty->Paint();
    EXPECT_EQ(Manager().GetTextDrawQueue().Count(), 0);
}

}  // namespace
