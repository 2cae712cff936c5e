// The widgets and pop-up menus driven by the host's mouse through the entry
// object's queue and the viewport, as a user drives them: the viewport hands
// every press, move and release to its UI manager before its own handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

using uitest::Log;
using Strings = std::vector<std::string>;

// The viewport's own UI manager on a 1024 x 768 screen, installed as the
// global one, with the editor clock at 0.
class QueuedWidgetTest : public InputEventTest
{
protected:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    // The fixture works on globals (the manager pointer, the clock, the callback log), so each is
    // set to a known value here. With the clock at 0, the times handed to ThinkAt later can be
    // read as seconds since the start of the test.
    void SetUp() override
    {
        InputEventTest::SetUp();
        EnableInput();
        Log().clear();
        g_pEditorUIManager = &Manager();
        uitest::GiveFontHandles(Manager());
        Manager().SetScreenSize(kScreenWidth, kScreenHeight);
        g_flEditorTime = 0.0;
        g_flEditorFrameDelta = 0.0;
    }

    // Undoes SetUp in reverse: the globals are reset before the base fixture is torn down, so no
    // pointer to this viewport's manager is left for the next test.
    void TearDown() override
    {
        g_pEditorUIManager = nullptr;
        g_flEditorTime = 0.0;
        g_flEditorFrameDelta = 0.0;
        Log().clear();
        InputEventTest::TearDown();
    }

    static CEditorUIManager& Manager() { return GetEditorViewport()->GetUIManager(); }

    // Queues both halves at the same point with no move between them, so the press itself has to
    // bring the pointer there.
    void Click(int hostButton, int x, int y)
    {
        QueuedPress(hostButton, x, y);
        QueuedRelease(hostButton, x, y);
    }

    // Aims at the middle by integer halves: a widget at (10, 10) of 20 x 20 is clicked at (20,
    // 20). The position is read at the time of the call, so a menu's widgets must be laid out by
    // Show first.
    void ClickOn(const CEditorUIPanel& widget)
    {
        Click(HOST_MOUSE_LEFT, widget.GetX() + widget.GetWidth() / 2, widget.GetY() + widget.GetHeight() / 2);
    }

    void MoveOnto(const CEditorUIPanel& widget)
    {
        QueuedMove(widget.GetX() + widget.GetWidth() / 2, widget.GetY() + widget.GetHeight() / 2);
    }
};

// ---- Widgets --------------------------------------------------------------------------------

// A panel at (10, 10) of 20 x 20 logging every notification callback.
class QueuedPanelTest : public QueuedWidgetTest
{
protected:
    void SetUp() override
    {
        QueuedWidgetTest::SetUp();
        m_Panel = Manager().CreatePanel();
        m_Panel->SetPos(10, 10);
        m_Panel->SetSize(20, 20);
        // Relies on the slots from pressed to moved being consecutive numbers. The log names a
        // callback by its slot: 1 pressed, 2 clicked, 3 held, 4 entered, 5 left, 6 moved. The
        // number after it is the button, 0 for left and 1 for right.
        for (int slot = UI_CALLBACK_PRESSED; slot <= UI_CALLBACK_MOVED; ++slot)
            m_Panel->SetCallback(slot, uitest::LogCallback);
    }

    // The log of what the call made.
    template <class Call>
    Strings LogOf(Call call)
    {
        // Cleared first so that callbacks of earlier events do not count; the result is a copy,
        // which later events cannot change.
        Log().clear();
        call();
        return Log();
    }

    CEditorUIPanel* m_Panel = nullptr;
};

TEST_F(QueuedPanelTest, AClickInsideIsTheWidgetsAndADragOutLosesTheClick)
{
    // The pointer arrives, then the button goes down and up where it is.
    EXPECT_EQ(LogOf([&] { QueuedMove(15, 15); }), (Strings{"cb4", "cb6"}));
    // One press event gives three callbacks: the pointer's position, the press, and at once the
    // first held notice.
    EXPECT_EQ(LogOf([&] { QueuedPress(HOST_MOUSE_LEFT, 15, 15); }), (Strings{"cb6", "cb1 0", "cb3 0"}));
    EXPECT_EQ(Manager().GetCapturedWidget(), m_Panel);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE) << "the view leaves a press the widgets took";
    // The first pair is what a move with the button down gives; the second pair is the release
    // itself, with the click.
    EXPECT_EQ(LogOf([&] { QueuedRelease(HOST_MOUSE_LEFT, 16, 15); }), (Strings{"cb6", "cb3 0", "cb6", "cb2 0"}));
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);

    // Pressed inside, dragged out and released outside: the captured widget
    // hears of the release, but it is no click.
    QueuedPress(HOST_MOUSE_LEFT, 15, 15);
    // Leaving is the last thing the panel's callbacks report. It keeps the capture, but gets
    // neither moved nor held while the pointer is outside.
    EXPECT_EQ(LogOf([&] { QueuedMove(50, 15); }), (Strings{"cb5"}));
    EXPECT_TRUE(m_Panel->IsCaptured());
    // An empty log means no click; the capture must still be dropped, or the next press would go
    // to this panel.
    EXPECT_EQ(LogOf([&] { QueuedRelease(HOST_MOUSE_LEFT, 50, 15); }), Strings{});
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
    EXPECT_FALSE(m_Panel->IsCaptured());

    // Off every widget the press is the view's.
    QueuedPress(HOST_MOUSE_LEFT, 100, 100);
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
    EXPECT_EQ(g_InteractionState, INTERACTION_ORBIT);
    // Pairs the press above, so the test does not end with the view still orbiting.
    QueuedRelease(HOST_MOUSE_LEFT, 100, 100);
}

TEST_F(QueuedPanelTest, HeldComesOncePerMouseEventAndTheRightAndBottomEdgesAreOutside)
{
    // The panel covers 10 to 29 on both axes, since 10 + 20 = 30 is already outside; (29, 29) is
    // its last point.
    QueuedPress(HOST_MOUSE_LEFT, 29, 29);
    // Four moves give four moved and held pairs and no second press: held follows the events, not
    // the clock.
    EXPECT_EQ(LogOf([&] {
                  for (int y = 20; y < 24; ++y)
                      QueuedMove(20, y);
              }),
              (Strings{"cb6", "cb3 0", "cb6", "cb3 0", "cb6", "cb3 0", "cb6", "cb3 0"}));
    QueuedRelease(HOST_MOUSE_LEFT, 20, 23);

    // The first point lies just past the right edge with y inside, the second just past the bottom
    // edge with x inside, so each tests one edge alone.
    for (const auto& edge : {std::pair<int, int>{30, 20}, std::pair<int, int>{20, 30}})
    {
        Log().clear();
        Click(HOST_MOUSE_LEFT, edge.first, edge.second);
        EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
        // Only clicks are counted, because going from inside the panel to the edge point may log
        // other callbacks.
        EXPECT_EQ(std::count(Log().begin(), Log().end(), "cb2 0"), 0) << edge.first << ", " << edge.second;
    }
}

TEST_F(QueuedPanelTest, AButtonHeldWhileDisabledIsANewPressOnceEnabled)
{
    // Enters the panel beforehand so that the entered callback is not part of the logs compared
    // below.
    QueuedMove(15, 15);
    m_Panel->SetDisabled(true);
    EXPECT_EQ(LogOf([&] { QueuedPress(HOST_MOUSE_LEFT, 15, 15); }), Strings{});
    // The left button is still down here, but the panel never took its press, so it does not count
    // it as held.
    m_Panel->SetDisabled(false);
    // The next event the widgets see holds both buttons: the left one is
    // new to the widget too, and both are handled left first.
    EXPECT_EQ(LogOf([&] { QueuedPress(HOST_MOUSE_RIGHT, 15, 15); }),
              (Strings{"cb6", "cb1 0", "cb3 0", "cb1 1", "cb3 1"}));
    QueuedRelease(HOST_MOUSE_RIGHT, 15, 15);
    QueuedRelease(HOST_MOUSE_LEFT, 15, 15);
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
}

TEST_F(QueuedWidgetTest, APushButtonActivatesOnALeftClickOnItOnly)
{
    CEditorUIPushButton* button = Manager().CreatePushButton();
    button->SetPos(10, 10);
    button->SetSize(20, 20);
    button->SetCallback(UI_CALLBACK_ACTIVATED, uitest::LogCallback);

    QueuedMove(15, 15);
    // The colour follows the pointer and the button together: hovered, pressed, then hovered
    // again, as the pointer is still on the button after the release.
    EXPECT_EQ(button->GetColorState(), UI_COLOR_HOVERED);
    QueuedPress(HOST_MOUSE_LEFT, 15, 15);
    EXPECT_EQ(button->GetColorState(), UI_COLOR_PRESSED);
    QueuedRelease(HOST_MOUSE_LEFT, 15, 15);
    EXPECT_EQ(button->GetColorState(), UI_COLOR_HOVERED);
    EXPECT_EQ(Log(), Strings{"cb0"});

    Log().clear();
    // Pressed off the button and released on it, then right and middle clicks.
    QueuedPress(HOST_MOUSE_LEFT, 100, 100);
    QueuedMove(15, 15);
    QueuedRelease(HOST_MOUSE_LEFT, 15, 15);
    Click(HOST_MOUSE_RIGHT, 15, 15);
    Click(HOST_MOUSE_MIDDLE, 15, 15);
    // A press armed before the button was switched off and on again.
    QueuedPress(HOST_MOUSE_LEFT, 15, 15);
    // Switching the button off forgets the armed press, so the release that follows finds nothing
    // to activate even though the button is on again.
    button->SetActive(false);
    button->SetActive(true);
    QueuedRelease(HOST_MOUSE_LEFT, 15, 15);
    // One check covers all the cases since the clear: a single activation from any of them would
    // show in the log.
    EXPECT_EQ(Log(), Strings{});
}

// ---- Menus --------------------------------------------------------------------------------------

// The one-entry menu on the viewport's UI manager.
using QueuedMenuTest = uitest::OneEntryMenuTest<QueuedWidgetTest>;

TEST_F(QueuedMenuTest, AnEntryClickHandsTheCaptureDownFiresTheEntryAndClosesTheMenuAtTheNextThink)
{
    Show();
    // Static so that the lambda below can use it without a capture. It outlives the test, hence
    // the clear before use.
    static std::vector<const CEditorUIPanel*> holders;
    holders.clear();
    // Notes who holds the capture while a pressed callback runs, which shows the order in which it
    // is handed down.
    const UIWidgetCallback recordHolder = [](CEditorUIPanel*, const UIWidgetCallbackArgs&) {
        holders.push_back(g_pEditorUIManager->GetCapturedWidget());
    };
    for (CEditorUIPanel* widget : {static_cast<CEditorUIPanel*>(m_Menu), static_cast<CEditorUIPanel*>(m_SubMenu),
                                   static_cast<CEditorUIPanel*>(m_Open)})
        widget->SetCallback(UI_CALLBACK_PRESSED, recordHolder);

    // The point lies on the entry, so the menu and the submenu around it see the same press before
    // the entry does.
    QueuedPress(HOST_MOUSE_LEFT, 150, 140);
    EXPECT_EQ(holders, (std::vector<const CEditorUIPanel*>{m_Menu, m_SubMenu, m_Open}));
    // Each holder let go as the next took it: one capture at a time.
    EXPECT_TRUE(m_Open->IsCaptured());
    EXPECT_FALSE(m_Menu->IsCaptured() || m_SubMenu->IsCaptured());
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    QueuedRelease(HOST_MOUSE_LEFT, 150, 140);
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
    EXPECT_EQ(Log(), Strings{"cb0"});
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.MenuSelect");
    EXPECT_TRUE(m_Menu->IsActive()) << "until the next Think";

    ThinkAt(0.02);
    EXPECT_EQ(Log(), (Strings{"cb0", "cb9"}));
    EXPECT_FALSE(m_Menu->IsActive());
    // Closing also empties the menu's list, so the submenu and the entry are looked at only before
    // this Think.
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 0);
}

TEST_F(QueuedMenuTest, ACheckBoxClickTogglesTheBoxFiresTheEntryAndKeepsTheMenuOpen)
{
    CEditorUISubMenuItem* entry = AddEntry(new CEditorUISubMenuItem("#Quindleable", m_SubMenu));
    CEditorUICheckBox* box = new CEditorUICheckBox(21, 22, 23);
    box->SetCallback(UI_CALLBACK_TOGGLED, uitest::LogCallback);
    entry->AttachCheckBox(box);
    Show();

    // The partial state can only be a starting point: the first click turns it to unchecked, and
    // from then on clicks alternate between checked and unchecked.
    box->SetCheckState(kCheckBoxPartial);
    std::vector<int> states;
    for (int click = 0; click < 3; ++click)
    {
        ClickOn(*box);
        states.push_back(box->GetCheckState());
    }
    EXPECT_EQ(states, (std::vector<int>{kCheckBoxUnchecked, kCheckBoxChecked, kCheckBoxUnchecked}));
    EXPECT_EQ(Log(), (Strings{"cb0", "cb7", "cb0", "cb7", "cb0", "cb7"})) << "the entry, then the box";
    // The Think that would close the menu after an ordinary entry's click leaves it open here,
    // with its submenu still in the list.
    ThinkAt(0.02);
    EXPECT_TRUE(m_Menu->IsActive());
    EXPECT_EQ(m_Menu->GetSubMenus().Count(), 1);
}

TEST_F(QueuedMenuTest, TheOpeningAnimationEndsAsThePointerEnters)
{
    editorworld::SetUIAnimationsEnabled(true);
    Show();
    ThinkAt(0.05);
    EXPECT_FALSE(m_SubMenu->IsOpenDone());
    // The height is read from the submenu as it stands at this moment of the animation, so the
    // pointer lands inside it.
    QueuedMove(150, m_SubMenu->GetY() + 5);
    ThinkAt(0.06);
    EXPECT_TRUE(m_SubMenu->IsOpenDone()) << "long before 0.15 s";
}

TEST_F(QueuedMenuTest, TimerArrowClicksStepTheValueWithTheSoundAndTheCallback)
{
    CEditorUITimerItem* timer = AddEntry(new CEditorUITimerItem("#TimerDelay", m_SubMenu));
    Show();
    const struct
    {
        int from;
        bool up;
        int to;
    } cases[] = {{0, true, 3}, {3, false, 0}, {30, true, 30}};
    // A step up from 0 gives 3 and a step down from 3 gives 0, while 30 is the top and stays. The
    // callback and the sound come even when the value does not change. Up and down alternate, so
    // the last sound differs from the one the case before left.
    for (const auto& c : cases)
    {
        timer->SetValue(c.from);
        Log().clear();
        ClickOn(c.up ? *timer->GetUpButton() : *timer->GetDownButton());
        EXPECT_EQ(timer->GetValue(), c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(Log(), Strings{"cb0"}) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(editorworld::SoundsPlayed().back(), c.up ? "JqEditor.MenuIncrement" : "JqEditor.MenuDecrement");
    }
    ThinkAt(0.02);
    EXPECT_TRUE(m_Menu->IsActive());
}

// The menu with the flyout, shown.
class QueuedFlyoutTest : public uitest::FlyoutMenuTest<QueuedWidgetTest>
{
protected:
    void SetUp() override
    {
        FlyoutMenuTest::SetUp();
        Show();
    }
};

TEST_F(QueuedFlyoutTest, OpensAfterAHoverOf0_3SecondsAndClosesAsLongAfterThePointerRestsElsewhere)
{
    // The clock is still at 0, so 0.29 falls just short of the delay and 0.3 meets it exactly.
    MoveOnto(*m_More);
    ThinkAt(0.29);
    EXPECT_FALSE(FlyoutOpen());
    ThinkAt(0.3);
    ASSERT_TRUE(FlyoutOpen());

    // Resting off the menu closes nothing, however long; only resting on another entry starts the
    // wait to close.
    QueuedMove(10, 700);  // off the menu
    ThinkAt(5.0);
    EXPECT_TRUE(FlyoutOpen());
    MoveOnto(*m_Other);
    // The wait counts from this Think: 6.29 is 0.29 s into it and the flyout is still open, 6.3
    // completes the 0.3 s.
    ThinkAt(6.0);
    ThinkAt(6.29);
    EXPECT_TRUE(FlyoutOpen());
    ThinkAt(6.3);
    EXPECT_FALSE(FlyoutOpen());
}

// A press skips the hover delay, as 0.01 s is far below 0.3 s, but the opening still waits for a
// Think. Unlike a plain entry, this one does not ask the menu to close.
TEST_F(QueuedFlyoutTest, APressOpensItAtTheNextThink)
{
    ClickOn(*m_More);
    EXPECT_FALSE(FlyoutOpen());
    ThinkAt(0.01);
    EXPECT_TRUE(FlyoutOpen());
    EXPECT_FALSE(m_Menu->IsCloseRequested());
}

// ---- The toolbar ------------------------------------------------------------------------------

// The toolbar as start-up builds it, with the whole chrome faded out.
class QueuedToolbarTest : public QueuedWidgetTest
{
protected:
    void SetUp() override
    {
        QueuedWidgetTest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
        // Comes after Init so that the faded-out value is the one the test starts with.
        Manager().SetFade(0.0f);
    }
};

TEST_F(QueuedToolbarTest, AFadedOutButtonIsInactiveYetAClickOnItStillRunsItsCommand)
{
    auto* toolbar = static_cast<CEditorUIToolbar*>(Manager().GetToolbar());
    const CEditorUIPushButton* undo = toolbar->GetButton(1);
    CEditorActionManager& actions = *CEditorActionManager::GetInstance();
    const IntVector3D voxel(2, 2, 2);
    // Flipping whatever the voxel holds makes the edit a real change in either case, and undoing
    // it leaves the shared chamber as it was found.
    const bool solidBefore = g_VoxelTestChamber.IsSolid(voxel);
    g_VoxelTestChamber.SetSolidWithUndo(voxel, !solidBefore, false);
    // Flushed before counting, so the edit is among the undo steps the click is measured against.
    actions.FlushBatches();
    const int steps = actions.GetUndoCount();
    ASSERT_GT(steps, 0);

    Manager().Paint();
    EXPECT_FALSE(undo->IsActive()) << "faded out, the button is not lit";
    ClickOn(*undo);
    EXPECT_EQ(actions.GetUndoCount(), steps - 1);
    EXPECT_EQ(g_VoxelTestChamber.IsSolid(voxel), solidBefore);
}

// ---- The widget tree --------------------------------------------------------------------------

// The viewport's UI manager with the widget tree its start-up builds, the
// toolbar at the top and the File menu open below the main menu bar.
class QueuedWidgetTreeTest : public QueuedWidgetTest
{
protected:
    void SetUp() override
    {
        QueuedWidgetTest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
        CEditorUIPanel* toolbar = Manager().GetToolbar();
        // Puts the toolbar at x 400 to 599 and y 0 to 39, clear of the File menu shown at (10,
        // 50), so that a press on it is outside the menu.
        toolbar->SetPos(400, 0);
        toolbar->SetSize(200, 40);
        for (int slot : {UI_CALLBACK_PRESSED, UI_CALLBACK_MOVED})
            toolbar->SetCallback(slot, uitest::LogCallback);

        m_pFile = Manager().GetDropDownMenu(0);
        CEditorUISubMenu* subMenu = new CEditorUISubMenu("#QUINDLE2_Trialsmith_Title");
        subMenu->AddEntry(new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_Entry", subMenu));
        m_pFile->AddSubMenu(subMenu);
        m_pFile->ShowAt(10, 50, kScreenWidth, kScreenHeight);
        m_pFile->SetActive(true);
        // Drops whatever building and showing the widgets logged; the tests compare the whole log.
        Log().clear();
    }

    CEditorUIMenu* m_pFile = nullptr;
};

TEST_F(QueuedWidgetTreeTest, APressOnTheToolbarClosesTheOpenMenuAndReachesTheToolbarInTheSameEvent)
{
    // The press that closes the menu is not used up by it: the toolbar gets its moved and pressed
    // callbacks from the same event. Held is absent only because that slot is not set.
    QueuedPress(HOST_MOUSE_LEFT, 450, 20);
    EXPECT_FALSE(m_pFile->IsActive());
    EXPECT_EQ(Log(), (Strings{"cb6", "cb1 0"}));
}

TEST_F(QueuedWidgetTreeTest, MovesInsideTheOpenMenuNeverReachThePaletteUnderIt)
{
    CEditorUIPalette* palette = Manager().GetPalette();
    palette->SetPos(0, 0);
    palette->SetSize(300, kScreenHeight);
    palette->SetCallback(UI_CALLBACK_ENTERED, uitest::LogCallback);
    palette->SetCallback(UI_CALLBACK_MOVED, uitest::LogCallback);
    // With animations off, Expand finishes at once, so the palette is fully out before the pointer
    // moves and the idle check at the end starts from a resting state.
    editorworld::SetUIAnimationsEnabled(false);
    palette->Expand();
    editorworld::SetUIAnimationsEnabled(true);
    m_pFile->ShowAt(10, 200, kScreenWidth, kScreenHeight);
    const int x = m_pFile->GetX() + 5, y = m_pFile->GetY() + 5;
    // The point must lie on the menu and on the palette alike; otherwise an empty log would prove
    // nothing.
    ASSERT_TRUE(m_pFile->IsPointInside(x, y));
    ASSERT_TRUE(palette->IsPointOverPalette(x, y));

    QueuedMove(x, y);
    QueuedMove(x + 1, y + 1);
    QueuedPress(HOST_MOUSE_LEFT, x + 1, y + 1);
    QueuedRelease(HOST_MOUSE_LEFT, x + 1, y + 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(palette->IsExpanded()) << "the press lay on the palette";
    EXPECT_EQ(palette->GetSlideState(), kPaletteSlideIdle);
}

TEST_F(QueuedWidgetTreeTest, APressOnEmptySpaceIsTheViewsOnceNothingIsOpen)
{
    QueuedPress(HOST_MOUSE_LEFT, 700, 500);
    QueuedRelease(HOST_MOUSE_LEFT, 700, 500);
    EXPECT_FALSE(m_pFile->IsActive()) << "the first press closed the menu";
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
    // Calls the manager directly, not through the queue, to read its answer: false leaves the
    // press to the view.
    EXPECT_FALSE(Manager().OnMousePressed(uitest::Mouse(700, 500, true))) << "nothing took it";
}

TEST_F(QueuedWidgetTreeTest, TheChromeFadesOutOverAFifthOfASecondFromFullOnceThePointerLeavesTheCameraStrips)
{
    CQJqEditorViewport* view = GetEditorViewport();
    // Ticks of the view at these times: the widgets think, the fade follows.
    auto fadeAt = [&](double time) {
        g_flEditorTime = time;
        view->UpdateFrame();
        return Manager().GetFade();
    };
    m_pFile->SetActive(false);
    editorworld::SetEditorShown(true);
    // The strips lie where the view's size puts them.
    fadeAt(0.0);
    const std::pair<int, int> panStrip = editorworld::PointInUIRegion(UI_REGION_PAN_STRIP, &Manager());
    QueuedMove(panStrip.first, panStrip.second);
    ASSERT_EQ(view->GetCameraZone(), 3);
    // The tick that first sees the pointer on the strip starts the fade in; 0.1 s later it is
    // half-way through its 0.2 s.
    fadeAt(1.0);
    EXPECT_NEAR(fadeAt(1.1), 0.5f, 1e-4f);
    fadeAt(1.15);  // a reversal mid-way still fades out from 1

    QueuedMove(600, 300);
    ASSERT_EQ(view->GetCameraZone(), 0);
    // The fade out starts at this tick from 1, not from the part-way value at 1.15. At 2.1 it is 1
    // - 0.1 / 0.2 = 0.5, and at 2.3 it is past its end and stays at exactly 0.
    EXPECT_NEAR(fadeAt(2.0), 1.0f, 1e-4f);
    EXPECT_NEAR(fadeAt(2.1), 0.5f, 1e-4f);
    EXPECT_EQ(fadeAt(2.3), 0.0f);

    const std::pair<int, int> zoomBar = editorworld::PointInUIRegion(UI_REGION_ZOOM_BAR, &Manager());
    // The zoom bar brings the chrome back just as the pan strip does; 0.3 s is longer than the
    // fade, so it is full again.
    QueuedMove(zoomBar.first, zoomBar.second);
    fadeAt(3.0);
    EXPECT_NEAR(fadeAt(3.3), 1.0f, 1e-4f);
    editorworld::SetEditorShown(false);
    // Only 0.01 s after the last tick, a timed fade would still be close to 1, so an exact 0 shows
    // that hiding skips it.
    EXPECT_EQ(fadeAt(3.31), 0.0f) << "hidden at once";
}

}  // namespace
