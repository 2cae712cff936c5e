/*
 * Turns polled mouse states into widget notifications and paints a widget as a filled or textured
 * rectangle. HandleMouse takes an inside or an outside path by the hit test, and each path
 * compares the buttons with those stored from the event before. The virtual On... handlers they
 * call end, in their base versions, in one of the callback slots. A press takes the UI manager's
 * capture, which lets a widget hear of a release that happens outside it.
 */
#include "cellwright/ui/editoruipanel.h"

#include <string.h>

#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

bool IsValidColorState(int state) { return state >= 0 && state < kUIColorStateCount; }

}  // namespace

bool UIMouseState::AnyButtonDown() const { return buttons[0] || buttons[1] || buttons[2]; }

// The colour array has no initialiser in the class, so each state is set to kWhite here and stays
// so until SetColor replaces it.
CEditorUIPanel::CEditorUIPanel()
{
    for (ColorRGBA& colour : m_Colors)
        colour = kWhite;
}

CEditorUIPanel::~CEditorUIPanel()
{
    // A widget destroyed mid-drag (a menu cleared while its entry is held)
    // must not stay behind in the capture slot.
    if (m_bCaptured && g_pEditorUIManager && g_pEditorUIManager->GetCapturedWidget() == this)
        g_pEditorUIManager->SetCapturedWidget(nullptr);
}

void CEditorUIPanel::Paint()
{
    if (!m_bVisible || !m_bActive)
        return;
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!view)
        return;
    const ColorRGBA& fill = GetColor(m_nColorState);
    if (m_nImage)
        view->DrawTexturedRect2D(m_nX, m_nY, m_nWidth, m_nHeight, m_nImage, fill);
    else
        view->DrawFilledRect2D(m_nX, m_nY, m_nWidth, m_nHeight, fill);
    // Drawn after the fill, which covers the same rectangle and would otherwise hide it.
    if (m_bOutline)
        view->DrawRectOutline2D(m_nX, m_nY, m_nWidth, m_nHeight, GetColor(UI_COLOR_OUTLINE));
}

void CEditorUIPanel::SetPos(int x, int y)
{
    m_nX = x;
    m_nY = y;
}

void CEditorUIPanel::SetWidth(int width) { m_nWidth = width; }

void CEditorUIPanel::SetVisible(bool visible) { m_bVisible = visible; }

// Stops the mouse handling only; Paint does not test this flag.
void CEditorUIPanel::SetDisabled(bool disabled) { m_bDisabled = disabled; }

// Stops the painting only; HandleMouse tests visibility and disabling, not this flag.
void CEditorUIPanel::SetActive(bool active) { m_bActive = active; }

void CEditorUIPanel::HandleMouse(const UIMouseState& state)
{
    // A hidden or disabled widget keeps the buttons it saw last, so that a
    // button held meanwhile counts as a new press once it takes the mouse.
    if (!m_bVisible || m_bDisabled)
        return;
    // The hit test is virtual, so a subclass that overrides it also changes what counts as
    // entering, leaving and clicking.
    if (IsPointInside(state.x, state.y))
        HandleMouseInside(state);
    else
        HandleMouseOutside(state);
    // Stored after the notifications, since both paths find presses and releases by comparing with
    // the old values. It also runs when the pointer is outside, so a button pressed elsewhere and
    // dragged in counts as held here, not as a new press.
    memcpy(m_LastButtons, state.buttons, sizeof(m_LastButtons));
}

void CEditorUIPanel::HandleMouseInside(const UIMouseState& state)
{
    if (!m_bHovered)
        OnCursorEntered(state);
    m_bHovered = true;
    // Sent for every event inside, even when the point has not changed.
    OnCursorMoved(state);
    for (int button = 0; button < kUIMouseButtonCount; ++button)
    {
        const bool down = state.buttons[button] != 0;
        const bool wasDown = m_LastButtons[button] != 0;
        if (down && wasDown)
        {
            OnMouseHeld(state.x, state.y, button);
        }
        else if (down)
        {
            // The capture is taken before the handler runs and, below, given up after it, so both
            // handlers run while the manager still has this widget as the captured one. A button
            // down for three events gives press and held, held, held, then release on the fourth.
            if (m_bCapturesOnPress)
                SetManagerCapture(true);
            OnMousePressed(state.x, state.y, button);
            OnMouseHeld(state.x, state.y, button);
        }
        else if (wasDown)
        {
            OnMouseReleased(state.x, state.y, button);
            if (m_bCapturesOnPress)
                SetManagerCapture(false);
        }
    }
}

void CEditorUIPanel::HandleMouseOutside(const UIMouseState& state)
{
    // Sent once on leaving, whether or not a drag goes on.
    if (m_bHovered)
        OnCursorExited(state);
    m_bHovered = false;
    // Only the widget a drag started on hears of its release outside.
    if (!m_bCaptured)
        return;
    // The captured flag is tested once before the loop, so two buttons let go in the same event
    // are both reported even though the first one gives up the capture.
    for (int button = 0; button < kUIMouseButtonCount; ++button)
    {
        if (state.buttons[button] || !m_LastButtons[button])
            continue;
        OnMouseReleased(state.x, state.y, button);
        if (m_bCapturesOnPress)
            SetManagerCapture(false);
    }
}

void CEditorUIPanel::SetManagerCapture(bool take)
{
    if (g_pEditorUIManager)
        g_pEditorUIManager->SetCapturedWidget(take ? this : nullptr);
}

bool CEditorUIPanel::IsPointInside(int px, int py) const
{
    // For x = 10 and width 5 the columns 10 to 14 are inside and 15 is not, so widgets placed edge
    // to edge share no pixel. A zero width or height contains no point.
    return px >= m_nX && px < m_nX + m_nWidth && py >= m_nY && py < m_nY + m_nHeight;
}

void CEditorUIPanel::OnCursorEntered(const UIMouseState& state) { FireCursorCallback(UI_CALLBACK_ENTERED, state); }

void CEditorUIPanel::OnCursorExited(const UIMouseState& state) { FireCursorCallback(UI_CALLBACK_EXITED, state); }

void CEditorUIPanel::OnCursorMoved(const UIMouseState& state) { FireCursorCallback(UI_CALLBACK_MOVED, state); }

void CEditorUIPanel::OnMousePressed(int x, int y, int button) { FireButtonCallback(UI_CALLBACK_PRESSED, x, y, button); }

void CEditorUIPanel::OnMouseReleased(int x, int y, int button)
{
    // Dragging off the widget before letting go therefore cancels the click.
    if (IsPointInside(x, y))
        FireButtonCallback(UI_CALLBACK_CLICKED, x, y, button);
}

void CEditorUIPanel::OnMouseHeld(int x, int y, int button) { FireButtonCallback(UI_CALLBACK_HELD, x, y, button); }

void CEditorUIPanel::GetPos(int* x, int* y) const
{
    *x = m_nX;
    *y = m_nY;
}

void CEditorUIPanel::SetSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
}

void CEditorUIPanel::GetSize(int* width, int* height) const
{
    *width = m_nWidth;
    *height = m_nHeight;
}

void CEditorUIPanel::SetColor(int state, const ColorRGBA& colour)
{
    if (IsValidColorState(state))
        m_Colors[state] = colour;
}

const ColorRGBA& CEditorUIPanel::GetColor(int state) const
{
    // The result refers into m_Colors, so the fallback for a bad index has to be an element of it
    // too, not a temporary.
    return m_Colors[IsValidColorState(state) ? state : UI_COLOR_NORMAL];
}

void CEditorUIPanel::SetCallback(int slot, UIWidgetCallback callback)
{
    // A null callback empties the slot, because firing skips null entries.
    if (slot >= 0 && slot < kUICallbackSlotCount)
        m_Callbacks[slot] = callback;
}

void CEditorUIPanel::FireCallback(int slot)
{
    UIWidgetCallbackArgs args;
    args.slot = slot;
    FireCallbackWith(args);
}

void CEditorUIPanel::FireCallbackWith(const UIWidgetCallbackArgs& args)
{
    // The slot is checked again here because FireCallback passes on whatever number its caller
    // gave.
    if (args.slot >= 0 && args.slot < kUICallbackSlotCount && m_Callbacks[args.slot])
        m_Callbacks[args.slot](this, args);
}

void CEditorUIPanel::FireButtonCallback(int slot, int x, int y, int button)
{
    UIWidgetCallbackArgs args;
    args.slot = slot;
    args.x = x;
    args.y = y;
    args.button = button;
    FireCallbackWith(args);
}

void CEditorUIPanel::FireCursorCallback(int slot, const UIMouseState& state)
{
    UIWidgetCallbackArgs args;
    args.slot = slot;
    // Points at the caller's state, so a callback must copy what it wants to keep after returning.
    args.state = &state;
    FireCallbackWith(args);
}
