// The entry object's input calls: host codes become queued Qt-style events,
// which the once-per-frame drain hands to their handlers.
#include "cellwright/core/qevents.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/keybindings.h"
#include "foundation/utldynarray.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"

namespace {

// The host cursor shown while the editor takes input.
constexpr int kInputCursorCode = 2;

}  // namespace

void CCellwright::KeyPress(int hostCode) { QueueKeyEvent(QEvent::KeyPress, hostCode); }

void CCellwright::KeyRelease(int hostCode) { QueueKeyEvent(QEvent::KeyRelease, hostCode); }

void CCellwright::MousePress(int hostButton)
{
    if (m_bInputEnabled)
        QueueMouseEvent(QEvent::MouseButtonPress, hostButton);
}

void CCellwright::MouseRelease(int hostButton)
{
    if (!m_bInputEnabled)
        return;
    QueueMouseEvent(QEvent::MouseButtonRelease, hostButton);
    if (hostButton == HOST_MOUSE_RIGHT)
        m_EventQueue.Push(new QContextMenuEvent(QueryKeyboardModifiers()));
}

void CCellwright::MouseDoubleClick(int hostButton)
{
    if (m_bInputEnabled)
        QueueMouseEvent(QEvent::MouseButtonDblClick, hostButton);
}

void CCellwright::MouseWheel(int steps)
{
    if (!m_bInputEnabled)
        return;
    m_EventQueue.Push(new QWheelEvent(QEvent::Wheel, QueryKeyboardModifiers(), m_nCursorX, m_nCursorY,
                                      steps * kWheelDeltaPerStep));
}

void CCellwright::MouseMove(int x, int y)
{
    if (!m_bInputEnabled || (x == m_nCursorX && y == m_nCursorY))
        return;
    m_nCursorX = x;
    m_nCursorY = y;
    QueueMouseEvent(QEvent::MouseMove, 0);
}

void CCellwright::SetInputEnabled(bool enabled)
{
    m_bInputEnabled = enabled;
    if (!enabled)
    {
        m_EventQueue.Push(new QEvent(QEvent::Leave));
        return;
    }
    m_EventQueue.Push(new QEvent(QEvent::Enter));
    if (m_pHostPanel)
        m_pHostPanel->SetCursor(kInputCursorCode);
}

void CCellwright::QueueMouseEvent(int type, int hostButton)
{
    // A button event reports where it happened: a cursor change the host has
    // not sent yet goes first as its own move.
    if (type != QEvent::MouseMove)
    {
        int x, y;
        g_pHostInput->GetCursorPos(x, y);
        if (x != m_nCursorX || y != m_nCursorY)
            MouseMove(x, y);
    }

    int button;
    if (!HostButtonToQtButton(hostButton, &button))
        return;
    m_EventQueue.Push(new QMouseEvent(type, QueryKeyboardModifiers(), m_nCursorX, m_nCursorY, button,
                                      QueryMouseButtons()));
}

void CCellwright::QueueKeyEvent(int type, int hostCode)
{
    int key;
    if (!HostCodeToQtKey(hostCode, &key))
        return;
    const int modifiers = QueryKeyboardModifiers();

    // The game-view key works both ways, also while the editor takes no
    // input, so the key that leaves the editor brings it back.
    if (type == QEvent::KeyPress && FindKeyBindingAction(key, modifiers) == KEY_ACTION_SWITCH_TO_GAME_VIEW)
    {
        g_pHostEngine->ClientCmd_Unrestricted(m_bShowing ? "cellwright_show 0" : "cellwright_show 1");
        return;
    }

    if (m_bInputEnabled)
        m_EventQueue.Push(new QKeyEvent(type, modifiers, key));
}

void CCellwright::DispatchQueuedEvents()
{
    // Events that cannot be handled yet wait here until the queue is empty,
    // so that they are not popped again in this call.
    CUtlDynArray<IQEvent*> notReady;

    IQEvent* event;
    while (m_EventQueue.Pop(&event))
    {
        if (event->isReady())
        {
            event->dispatch();
            delete event;
        }
        else
        {
            notReady.AddToTail(event);
        }
    }

    for (int i = 0; i < notReady.Count(); ++i)
        m_EventQueue.Push(notReady[i]);
}
