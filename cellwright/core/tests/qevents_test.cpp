// Host input to Qt-style events: the key and button tables, the modifier
// query, and the events the entry object's input calls queue.
#include "cellwright/core/qevents.h"

#include <gmock/gmock.h>

#include "cellwright/core/tests/inputtestutil.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Host codes the tests press.
constexpr int kHostA = 11;
constexpr int kHostTab = 67;  // bound to the game-view switch
constexpr int kHostShift = 79;
constexpr int kHostControl = 83;

TEST(HostKeyTable, MapsEveryRunAndSpecialKey)
{
    const struct
    {
        int hostCode;
        int key;
    } cases[] = {
        {1, '0'}, {10, '9'}, {11, 'A'}, {36, 'Z'}, {37, '0'}, {46, '9'},  // digits, letters, keypad digits
        {47, '/'}, {48, '*'}, {49, '-'}, {50, '+'}, {51, Qt::Key_Enter},
        {53, '['}, {54, ']'}, {55, ';'}, {56, '\''}, {60, '/'}, {61, '\\'}, {62, '-'}, {63, '='},
        {64, Qt::Key_Enter}, {65, ' '}, {66, Qt::Key_Backspace}, {67, Qt::Key_Tab}, {70, Qt::Key_Escape},
        {72, Qt::Key_Insert}, {73, Qt::Key_Delete}, {74, Qt::Key_Home}, {75, Qt::Key_End},
        {76, Qt::Key_PageUp}, {77, Qt::Key_PageDown}, {78, Qt::Key_Pause},
        {79, Qt::Key_Shift}, {80, Qt::Key_Shift}, {81, Qt::Key_Alt}, {82, Qt::Key_Alt},
        {83, Qt::Key_Control}, {86, Qt::Key_Control}, {87, Qt::Key_Menu},
        {88, Qt::Key_Up}, {89, Qt::Key_Left}, {90, Qt::Key_Down}, {91, Qt::Key_Right},
        {92, Qt::Key_F1}, {97, 0x01000035}, {103, Qt::Key_F12},
    };
    for (const auto& c : cases)
    {
        int key = -1;
        EXPECT_TRUE(HostCodeToQtKey(c.hostCode, &key)) << c.hostCode;
        EXPECT_EQ(key, c.key) << "host code " << c.hostCode;
    }

    for (int unlisted : {0, 52, 57, 58, 59, 68, 69, 71, 104, 107, -1})
    {
        int key = -1;
        EXPECT_FALSE(HostCodeToQtKey(unlisted, &key)) << unlisted;
        EXPECT_EQ(key, -1) << unlisted;
    }
}

TEST(HostButtonTable, MapsTheThreeButtonsAndNone)
{
    const int cases[][2] = {{0, Qt::NoButton}, {107, Qt::LeftButton}, {108, Qt::RightButton}, {109, Qt::MidButton}};
    for (const auto& c : cases)
    {
        int button = -1;
        EXPECT_TRUE(HostButtonToQtButton(c[0], &button));
        EXPECT_EQ(button, c[1]) << c[0];
    }
    int button = -1;
    EXPECT_FALSE(HostButtonToQtButton(110, &button));
    EXPECT_FALSE(HostButtonToQtButton(1, &button));
}

class ModifierQueryTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
    }

    standin::HeadlessGame m_Game;
};

TEST_F(ModifierQueryTest, EitherKeyOfAPairSetsItsBit)
{
    const struct
    {
        std::vector<int> held;
        int modifiers;
    } cases[] = {
        {{}, 0},
        {{79}, Qt::ShiftModifier},
        {{80}, Qt::ShiftModifier},
        {{83}, Qt::ControlModifier},
        {{84}, Qt::ControlModifier},
        {{81}, Qt::AltModifier},
        {{82}, Qt::AltModifier},
        {{85}, Qt::ControlModifier},
        {{86}, Qt::ControlModifier},
        {{80, 84, 82}, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier},
        {{11, 107}, 0},
    };
    for (const auto& c : cases)
    {
        for (int code : c.held)
            m_Game.InputState().Press(code);
        EXPECT_EQ(QueryKeyboardModifiers(), c.modifiers) << testing::PrintToString(c.held);
        for (int code : c.held)
            m_Game.InputState().Release(code);
    }
}

// ---- The entry object's input calls ----

TEST_F(InputEventTest, WithInputOffOnlyTheEnterAndLeaveEventsQueue)
{
    m_Game.InputState().SetCursorPos(30, 40);
    Editor().MousePress(HOST_MOUSE_LEFT);
    Editor().MouseRelease(HOST_MOUSE_RIGHT);
    Editor().MouseDoubleClick(HOST_MOUSE_LEFT);
    Editor().MouseWheel(1);
    Editor().MouseMove(5, 6);
    Editor().KeyPress(kHostA);
    Editor().KeyRelease(kHostA);
    EXPECT_THAT(Drain(), IsEmpty());
    EXPECT_EQ(Editor().m_nCursorX, 0);

    Editor().SetInputEnabled(true);
    Editor().SetInputEnabled(true);
    Editor().SetInputEnabled(false);
    EXPECT_THAT(Drain(), ElementsAre("enterEvent 10", "enterEvent 10", "leaveEvent 11"));
    EXPECT_THAT(m_Game.Panel().Cursors(), ElementsAre(2, 2));
    EXPECT_FALSE(Editor().m_bInputEnabled);
}

TEST_F(InputEventTest, KeyEventsCarryTheQtKeyAndModifiers)
{
    EnableInput();
    m_Game.InputState().Press(kHostShift);
    Editor().KeyPress(kHostA);
    m_Game.InputState().Press(kHostControl);
    Editor().KeyRelease(kHostA);
    m_Game.InputState().Release(kHostShift);
    m_Game.InputState().Release(kHostControl);
    Editor().KeyPress(51);   // keypad Enter
    Editor().KeyPress(64);   // main Enter
    Editor().KeyPress(52);   // no key
    Editor().KeyPress(104);  // beyond the table
    EXPECT_THAT(Drain(), ElementsAre("keyPressEvent 6 mods=0x2000000 key=0x41",
                                     "keyReleaseEvent 7 mods=0x6000000 key=0x41",
                                     "keyPressEvent 6 mods=0 key=0x1000005",
                                     "keyPressEvent 6 mods=0 key=0x1000005"));
}

TEST_F(InputEventTest, GameViewKeySendsTheShowCommandInsteadOfAnEvent)
{
    // Input off and hidden: the key brings the editor back.
    Editor().KeyPress(kHostTab);
    // Shown with input on: the key leaves, and only its release is an event.
    Editor().m_bShowing = true;
    EnableInput();
    Editor().KeyPress(kHostTab);
    Editor().KeyRelease(kHostTab);

    EXPECT_THAT(m_Game.Engine().Commands(), ElementsAre("cellwright_show 1", "cellwright_show 0"));
    EXPECT_THAT(Drain(), ElementsAre("keyReleaseEvent 7 mods=0 key=0x1000001"));
}

TEST_F(InputEventTest, BeforeTheKeyTableIsFilledTheGameViewKeyIsAnOrdinaryKey)
{
    FreeKeyBindingTable();
    EnableInput();
    Editor().KeyPress(kHostTab);

    EXPECT_THAT(m_Game.Engine().Commands(), IsEmpty());
    EXPECT_THAT(Drain(), ElementsAre("keyPressEvent 6 mods=0 key=0x1000001"));
}

TEST_F(InputEventTest, ButtonEventAtANewCursorPositionFollowsAMove)
{
    EnableInput();
    m_Game.InputState().SetCursorPos(120, 80);
    m_Game.InputState().Press(HOST_MOUSE_LEFT);
    m_Game.InputState().Press(kHostShift);
    Editor().MousePress(HOST_MOUSE_LEFT);
    // Same place: no move first.
    m_Game.InputState().Press(HOST_MOUSE_MIDDLE);
    Editor().MouseDoubleClick(HOST_MOUSE_MIDDLE);

    EXPECT_THAT(Drain(), ElementsAre("mouseMoveEvent 5 mods=0x2000000 at=120,80 button=0 buttons=1",
                                     "mousePressEvent 2 mods=0x2000000 at=120,80 button=1 buttons=1",
                                     "mouseDoubleClickEvent 4 mods=0x2000000 at=120,80 button=4 buttons=5"));
    EXPECT_EQ(Editor().m_nCursorX, 120);
    EXPECT_EQ(Editor().m_nCursorY, 80);
}

TEST_F(InputEventTest, UnknownButtonQueuesAtMostTheMove)
{
    EnableInput();
    Editor().MousePress(110);
    m_Game.InputState().SetCursorPos(7, 9);
    Editor().MousePress(110);
    EXPECT_THAT(Drain(), ElementsAre("mouseMoveEvent 5 mods=0 at=7,9 button=0 buttons=0"));
}

TEST_F(InputEventTest, RightReleaseGivesAReleaseThenAContextMenu)
{
    EnableInput();
    m_Game.InputState().Press(kHostControl);
    Editor().MouseRelease(HOST_MOUSE_RIGHT);
    Editor().MouseRelease(HOST_MOUSE_LEFT);
    EXPECT_THAT(Drain(), ElementsAre("mouseReleaseEvent 3 mods=0x4000000 at=0,0 button=2 buttons=0",
                                     "contextMenuEvent 82 mods=0x4000000",
                                     "mouseReleaseEvent 3 mods=0x4000000 at=0,0 button=1 buttons=0"));
}

TEST_F(InputEventTest, MoveQueuesOnlyWhenTheCursorChanged)
{
    EnableInput();
    m_Game.InputState().Press(HOST_MOUSE_RIGHT);
    Editor().MouseMove(0, 0);
    Editor().MouseMove(15, -3);
    Editor().MouseMove(15, -3);
    Editor().MouseMove(15, 4);
    EXPECT_THAT(Drain(), ElementsAre("mouseMoveEvent 5 mods=0 at=15,-3 button=0 buttons=2",
                                     "mouseMoveEvent 5 mods=0 at=15,4 button=0 buttons=2"));
}

TEST_F(InputEventTest, WheelDeltaIs120PerStepAtTheStoredCursor)
{
    EnableInput();
    Editor().MouseMove(50, 60);
    Drain();
    // The wheel does not ask the host where the cursor is.
    m_Game.InputState().SetCursorPos(1, 1);
    m_Game.InputState().Press(81);  // Alt
    Editor().MouseWheel(2);
    Editor().MouseWheel(-1);
    EXPECT_THAT(Drain(), ElementsAre("wheelEvent 31 mods=0x8000000 at=50,60 delta=240",
                                     "wheelEvent 31 mods=0x8000000 at=50,60 delta=-120"));
}

}  // namespace
