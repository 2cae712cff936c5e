// The events the entry object's input calls queue: input on and off, keys
// with their modifiers, the game-view key, buttons at the cursor, the wheel.
#include "cellwright/host/cellwright.h"

#include <gmock/gmock.h>

#include "cellwright/host/tests/inputtestutil.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Host codes the tests press.
constexpr int kHostA = 11;
constexpr int kHostTab = 67;  // bound to the game-view switch
constexpr int kHostShift = 79;
constexpr int kHostControl = 83;

TEST_F(InputEventTest, WithInputOffOnlyTheEnterAndLeaveEventsQueue)
{
    // Away from 0,0, so that a call which stored the host's cursor despite input being off would
    // show in the check of m_nCursorX.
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

    // Enabling twice queues two enter events and sets the pointer twice: there is no test for a
    // change. Disabling queues the leave event but leaves the pointer alone.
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
    // Modifiers are read from the host's input state when an event is built, not gathered from
    // earlier key events. Shift alone gives 0x2000000; Control adds 0x4000000, so the release
    // carries 0x6000000.
    m_Game.InputState().Press(kHostShift);
    Editor().KeyPress(kHostA);
    m_Game.InputState().Press(kHostControl);
    Editor().KeyRelease(kHostA);
    m_Game.InputState().Release(kHostShift);
    m_Game.InputState().Release(kHostControl);
    // Both Enter keys arrive as Qt's Key_Enter, 0x1000005, so the view can't tell them apart. The
    // two codes after them have no Qt key and queue nothing.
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
    // The press is used up by the command, while the release still passes through, so the view can
    // see a release without a press.
    Editor().KeyPress(kHostTab);
    Editor().KeyRelease(kHostTab);

    EXPECT_THAT(m_Game.Engine().Commands(), ElementsAre("cellwright_show 1", "cellwright_show 0"));
    EXPECT_THAT(Drain(), ElementsAre("keyReleaseEvent 7 mods=0 key=0x1000001"));
}

TEST_F(InputEventTest, BeforeTheKeyTableIsFilledTheGameViewKeyIsAnOrdinaryKey)
{
    // With no table there is no binding to match, so Tab goes the way of any other key and no
    // command is sent.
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
    // A press call carries just the button; position and held buttons come from the host's state.
    // That is why the move queued ahead of the press already reports buttons=1.
    m_Game.InputState().Press(HOST_MOUSE_LEFT);
    m_Game.InputState().Press(kHostShift);
    Editor().MousePress(HOST_MOUSE_LEFT);
    // Same place: no move first.
    m_Game.InputState().Press(HOST_MOUSE_MIDDLE);
    // The held buttons are bits, left 1 and middle 4, hence buttons=5 beside button=4 for the one
    // that acted.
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
    // The cursor is still at the stored 0,0, so not even a move is queued. The second call finds
    // it at 7,9 and queues the move, but no press.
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
    // The left button's release shows that the context menu belongs to the right one alone.
    Editor().MouseRelease(HOST_MOUSE_LEFT);
    EXPECT_THAT(Drain(), ElementsAre("mouseReleaseEvent 3 mods=0x4000000 at=0,0 button=2 buttons=0",
                                     "contextMenuEvent 82 mods=0x4000000",
                                     "mouseReleaseEvent 3 mods=0x4000000 at=0,0 button=1 buttons=0"));
}

TEST_F(InputEventTest, MoveQueuesOnlyWhenTheCursorChanged)
{
    EnableInput();
    m_Game.InputState().Press(HOST_MOUSE_RIGHT);
    // The stored position starts at 0,0, so this is no change. Of the four calls the second and
    // the last queue an event; the last differs in y only, and a negative coordinate passes
    // through unclamped.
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
    // Stores 50,60 as the position that the wheel events will carry; its move event is drained so
    // that it doesn't show below.
    Editor().MouseMove(50, 60);
    Drain();
    // The wheel does not ask the host where the cursor is.
    m_Game.InputState().SetCursorPos(1, 1);
    m_Game.InputState().Press(81);  // Alt
    // Two steps give 2 * 120 = 240, and the sign carries the direction, so one step back gives
    // -120.
    Editor().MouseWheel(2);
    Editor().MouseWheel(-1);
    EXPECT_THAT(Drain(), ElementsAre("wheelEvent 31 mods=0x8000000 at=50,60 delta=240",
                                     "wheelEvent 31 mods=0x8000000 at=50,60 delta=-120"));
}

}  // namespace
