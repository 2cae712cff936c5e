// Input events in the shape of the Qt toolkit's event classes, with Qt's type
// numbers, modifier bits, mouse buttons and key codes, so that the viewport's
// handlers read like widget code. The entry object makes one event per host
// input call and queues it; the once-per-frame drain dispatches each to its
// handler. Events own nothing.
#pragma once

#include <stdint.h>

class IEditorViewServices;

namespace Qt {

enum KeyboardModifier
{
    NoModifier = 0,
    ShiftModifier = 0x02000000,
    ControlModifier = 0x04000000,
    AltModifier = 0x08000000,
    // Not Qt's: the editor adds it while Space is held, so that key
    // bindings can use Space as a modifier.
    SpaceHeldModifier = 0x10000000,
};

enum MouseButton
{
    NoButton = 0,
    LeftButton = 1,
    RightButton = 2,
    MidButton = 4,
};

// The special keys the host can report; printable keys use their character code.
enum Key
{
    Key_Escape = 0x01000000,
    Key_Tab = 0x01000001,
    Key_Backspace = 0x01000003,
    Key_Enter = 0x01000005,
    Key_Insert = 0x01000006,
    Key_Delete = 0x01000007,
    Key_Pause = 0x01000008,
    Key_Home = 0x01000010,
    Key_End = 0x01000011,
    Key_Left = 0x01000012,
    Key_Up = 0x01000013,
    Key_Right = 0x01000014,
    Key_Down = 0x01000015,
    Key_PageUp = 0x01000016,
    Key_PageDown = 0x01000017,
    Key_Shift = 0x01000020,
    Key_Control = 0x01000021,
    Key_Alt = 0x01000023,
    Key_F1 = 0x01000030,
    Key_F12 = 0x0100003B,
    Key_Menu = 0x01000055,
};

}  // namespace Qt

// Whether an event can be handled now, and its hand-over to the handler.
class IQEvent
{
public:
    // Virtual so that the queue's owner can free any event through this base.
    virtual ~IQEvent() = default;
    virtual void dispatch() = 0;
    virtual bool isReady() = 0;
};

class QEvent : public IQEvent
{
public:
    enum Type
    {
        None = 0,
        MouseButtonPress = 2,
        MouseButtonRelease = 3,
        MouseButtonDblClick = 4,
        MouseMove = 5,
        KeyPress = 6,
        KeyRelease = 7,
        Enter = 10,
        Leave = 11,
        Close = 19,
        Wheel = 31,
        ContextMenu = 82,
    };

    explicit QEvent(int type) : m_nType(type) {}

    // Opens a drawing context, so that handlers may draw and pick, and calls
    // the viewport's handler for the type (the main window's for a close).
    void dispatch() override;
    bool isReady() override { return true; }

    int type() const { return m_nType; }

private:
    // The viewport handler of the event's type; other types have none.
    void CallViewportHandler(IEditorViewServices* viewport);

    int32_t m_nType;
};

class QInputEvent : public QEvent
{
public:
    QInputEvent(int type, int modifiers) : QEvent(type), m_nModifiers(modifiers) {}

    int modifiers() const { return m_nModifiers; }

private:
    int32_t m_nModifiers;
};

class QKeyEvent : public QInputEvent
{
public:
    QKeyEvent(int type, int modifiers, int key) : QInputEvent(type, modifiers), m_nKey(key) {}

    int key() const { return m_nKey; }

private:
    int32_t m_nKey;
};

class QMouseEvent : public QInputEvent
{
public:
    // button: the one that changed (none for a move); buttons: those held.
    QMouseEvent(int type, int modifiers, int x, int y, int button, int buttons)
        : QInputEvent(type, modifiers), m_nX(x), m_nY(y), m_nButton(button), m_nButtons(buttons)
    {
    }

    int x() const { return m_nX; }
    int y() const { return m_nY; }
    int button() const { return m_nButton; }
    int buttons() const { return m_nButtons; }

private:
    int32_t m_nX;
    int32_t m_nY;
    int32_t m_nButton;
    int32_t m_nButtons;
};

// A wheel event's delta for one step of the wheel.
constexpr int kWheelDeltaPerStep = 120;

class QWheelEvent : public QInputEvent
{
public:
    // delta: kWheelDeltaPerStep per wheel step, positive away from the user.
    QWheelEvent(int type, int modifiers, int x, int y, int delta)
        : QInputEvent(type, modifiers), m_nX(x), m_nY(y), m_nDelta(delta)
    {
    }

    int x() const { return m_nX; }
    int y() const { return m_nY; }
    int delta() const { return m_nDelta; }

private:
    int32_t m_nX;
    int32_t m_nY;
    int32_t m_nDelta;
};

class QContextMenuEvent : public QInputEvent
{
public:
    explicit QContextMenuEvent(int modifiers) : QInputEvent(QEvent::ContextMenu, modifiers) {}
};

// The Qt key code of a host key code, or false for a code the host never
// sends for a key the editor knows.
bool HostCodeToQtKey(int hostCode, int* key);

// The Qt button of a host mouse button code (0 for none), or false for a
// code that is no mouse button.
bool HostButtonToQtButton(int hostButton, int* button);

// The Shift, Control and Alt bits from the host's key state.
int QueryKeyboardModifiers();

// The Qt buttons the host reports held.
int QueryMouseButtons();
