/*
 * Translates the host's key and button codes into Qt's, reads the held modifiers and buttons from
 * the host, and hands an event to the handler for its type. The two translators return false for
 * an unknown code and then leave the output untouched. Dispatch looks up the main window first and
 * does nothing without one; otherwise it wraps the handler call in a drawing context. The type
 * number alone picks both the handler and the class the event is cast to, so the two must agree
 * when an event is made.
 */
#include "cellwright/core/qevents.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"
#include "host/hostinterfaces.h"

namespace {

// Host key codes 47 to 103; 0 marks a code that names no key. Codes 1 to 46
// are the digit and letter runs.
constexpr int kFirstTableCode = 47;
constexpr int kLastKeyCode = 103;
// Indexed by host code minus 47: code 70 is entry 23, Key_Escape. Paired keys share one Qt key, so
// handlers can't tell which of the two was pressed.
const int32_t kKeysFrom47[kLastKeyCode - kFirstTableCode + 1] = {
    '/', '*', '-', '+', Qt::Key_Enter,                 // 47-51: keypad
    0, '[', ']', ';', '\'',                            // 52-56
    0, 0, 0, '/', '\\', '-', '=',                      // 57-63
    Qt::Key_Enter, ' ', Qt::Key_Backspace, Qt::Key_Tab,  // 64-67
    0, 0, Qt::Key_Escape, 0,                           // 68-71
    Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End,  // 72-75
    Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Pause,  // 76-78
    Qt::Key_Shift, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Alt,  // 79-82
    Qt::Key_Control, Qt::Key_Control, Qt::Key_Control, Qt::Key_Control,  // 83-86
    Qt::Key_Menu, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right,  // 87-91
    Qt::Key_F1 + 0, Qt::Key_F1 + 1, Qt::Key_F1 + 2, Qt::Key_F1 + 3,  // 92-103: F1-F12
    Qt::Key_F1 + 4, Qt::Key_F1 + 5, Qt::Key_F1 + 6, Qt::Key_F1 + 7,
    Qt::Key_F1 + 8, Qt::Key_F1 + 9, Qt::Key_F1 + 10, Qt::Key_F12,
};
static_assert(sizeof(kKeysFrom47) / sizeof(kKeysFrom47[0]) == 57, "one entry per host code 47 to 103");

// Host key codes whose press counts as each modifier, in pairs.
struct ModifierKeys
{
    int first, second;
    int modifier;
};
// Control takes two rows because four host codes, 83 to 86, count as it, in step with the key
// table above.
const ModifierKeys kModifierKeys[] = {
    {79, 80, Qt::ShiftModifier},
    {83, 84, Qt::ControlModifier},
    {81, 82, Qt::AltModifier},
    {85, 86, Qt::ControlModifier},
};

}  // namespace

bool HostCodeToQtKey(int hostCode, int* key)
{
    // Both digit runs give the same characters: codes 2 and 38 both become '1'. Letters come out
    // as capitals, 11 as 'A' and 36 as 'Z'.
    int code = 0;
    if (hostCode >= 1 && hostCode <= 10)
        code = '0' + (hostCode - 1);
    else if (hostCode >= 11 && hostCode <= 36)
        code = 'A' + (hostCode - 11);
    else if (hostCode >= 37 && hostCode <= 46)
        code = '0' + (hostCode - 37);
    else if (hostCode >= kFirstTableCode && hostCode <= kLastKeyCode)
        code = kKeysFrom47[hostCode - kFirstTableCode];
    // Still 0 for a code outside all the ranges and for a hole in the table, such as 52.
    if (code == 0)
        return false;
    *key = code;
    return true;
}

bool HostButtonToQtButton(int hostButton, int* button)
{
    switch (hostButton)
    {
    case 0: *button = Qt::NoButton; return true;
    case HOST_MOUSE_LEFT: *button = Qt::LeftButton; return true;
    case HOST_MOUSE_RIGHT: *button = Qt::RightButton; return true;
    case HOST_MOUSE_MIDDLE: *button = Qt::MidButton; return true;
    default: return false;
    }
}

int QueryKeyboardModifiers()
{
    int modifiers = Qt::NoModifier;
    // Either key of a row is enough, and the bits are or-ed, so holding several Control keys still
    // gives one Control bit.
    for (const ModifierKeys& keys : kModifierKeys)
        if (g_pHostInput->IsKeyDown(keys.first) || g_pHostInput->IsKeyDown(keys.second))
            modifiers |= keys.modifier;
    return modifiers;
}

int QueryMouseButtons()
{
    int buttons = Qt::NoButton;
    if (g_pHostInput->IsMouseDown(HOST_MOUSE_LEFT))
        buttons |= Qt::LeftButton;
    if (g_pHostInput->IsMouseDown(HOST_MOUSE_MIDDLE))
        buttons |= Qt::MidButton;
    if (g_pHostInput->IsMouseDown(HOST_MOUSE_RIGHT))
        buttons |= Qt::RightButton;
    return buttons;
}

void QEvent::dispatch()
{
    // Before the entry object has made its window there is nobody to tell,
    // and no viewport to draw for.
    IEditorHostServices* window = FindEditorMainWindow();
    if (!window)
        return;

    // Opened only after the window check, so that the early return can't leave a context without
    // its end.
    ImmDraw_BeginContext();
    if (m_nType == Close)
        window->closeEvent(this);
    else
        CallViewportHandler(GetEditorViewServices());
    ImmDraw_EndContext();
}

void QEvent::CallViewportHandler(IEditorViewServices* viewport)
{
    // The casts are unchecked: an event of type Wheel must really be a QWheelEvent. Enter and
    // Leave go out as the plain base event.
    switch (m_nType)
    {
    case MouseButtonPress: viewport->mousePressEvent(static_cast<QMouseEvent*>(this)); break;
    case MouseButtonRelease: viewport->mouseReleaseEvent(static_cast<QMouseEvent*>(this)); break;
    case MouseButtonDblClick: viewport->mouseDoubleClickEvent(static_cast<QMouseEvent*>(this)); break;
    case MouseMove: viewport->mouseMoveEvent(static_cast<QMouseEvent*>(this)); break;
    case KeyPress: viewport->keyPressEvent(static_cast<QKeyEvent*>(this)); break;
    case KeyRelease: viewport->keyReleaseEvent(static_cast<QKeyEvent*>(this)); break;
    case Enter: viewport->enterEvent(this); break;
    case Leave: viewport->leaveEvent(this); break;
    case Wheel: viewport->wheelEvent(static_cast<QWheelEvent*>(this)); break;
    case ContextMenu: viewport->contextMenuEvent(static_cast<QContextMenuEvent*>(this)); break;
    // Types without a viewport handler are dropped silently. Close doesn't get here, since
    // dispatch sends it to the window.
    default: break;
    }
}
