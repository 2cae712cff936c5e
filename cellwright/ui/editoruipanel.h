// The editor widgets' view of the mouse, and the base of every widget: a
// screen rectangle with state colours, an optional image, callback slots and
// the per-event mouse logic that turns polled mouse states into enter, exit,
// move, press, release and held notifications with pointer capture.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorconstants.h"

// Mouse buttons, as indices of UIMouseState::buttons and as the button
// numbers the press, release and held notifications pass.
constexpr int UI_MOUSE_LEFT = 0;
constexpr int UI_MOUSE_RIGHT = 1;
constexpr int UI_MOUSE_MIDDLE = 2;
constexpr int kUIMouseButtonCount = 3;

// The polled mouse state handed to the widgets on every mouse event: screen
// pixels from the top-left, and one byte per button (0 left, 1 right,
// 2 middle), 1 while held.
struct UIMouseState
{
    int x;
    int y;
    uint8_t buttons[kUIMouseButtonCount];

    bool AnyButtonDown() const;
};

// Callback slots of a widget: what fires each.
constexpr int UI_CALLBACK_ACTIVATED = 0;
constexpr int UI_CALLBACK_PRESSED = 1;
constexpr int UI_CALLBACK_CLICKED = 2;  // press and release both inside
constexpr int UI_CALLBACK_HELD = 3;
constexpr int UI_CALLBACK_ENTERED = 4;
constexpr int UI_CALLBACK_EXITED = 5;
constexpr int UI_CALLBACK_MOVED = 6;
constexpr int UI_CALLBACK_TOGGLED = 7;  // check boxes
constexpr int UI_CALLBACK_SUBMENU_OPENED = 8;
constexpr int UI_CALLBACK_SUBMENU_CLOSING = 9;
constexpr int kUICallbackSlotCount = 10;

// Colour states: the index of the colour a widget fills with.
constexpr int UI_COLOR_NORMAL = 0;
constexpr int UI_COLOR_HOVERED = 1;
constexpr int UI_COLOR_PRESSED = 2;
constexpr int UI_COLOR_OUTLINE = 3;
constexpr int UI_COLOR_IDLE = 4;  // where check boxes, menus and entries start
constexpr int kUIColorStateCount = 5;

class CEditorUIPanel;

// What a callback receives after the widget that fired it. Every slot gets
// its own number; the press slots (1 to 3) the point and the button; the
// cursor slots (4 to 6) the mouse state, except when slot 4 is fired on
// request, which passes no state. Fields a slot does not fill stay zero.
struct UIWidgetCallbackArgs
{
    int slot = 0;
    int x = 0;
    int y = 0;
    int button = 0;
    const UIMouseState* state = nullptr;
};

// The function kept in a callback slot.
typedef void (*UIWidgetCallback)(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);

class CEditorUIPanel
{
public:
    CEditorUIPanel();
    CEditorUIPanel(const CEditorUIPanel&) = delete;
    CEditorUIPanel& operator=(const CEditorUIPanel&) = delete;

    // The widget operations, in their fixed order; subclasses add theirs
    // after the destructor.

    // Called once on every top-level widget after all of them exist.
    virtual void Init() {}
    // The rectangle in the colour of the current state, or the image tinted
    // by it, and the outline in the outline colour; only while visible and
    // active.
    virtual void Paint();
    virtual void SetPos(int x, int y);
    virtual void SetWidth(int width);
    // Called with the new screen size whenever it changes; containers pass
    // it on to their children.
    virtual void Layout(int /*screenWidth*/, int /*screenHeight*/) {}
    virtual void SetVisible(bool visible);
    virtual void SetDisabled(bool disabled);
    virtual void SetActive(bool active);
    // One mouse event: nothing while invisible or disabled (the buttons seen
    // are not recorded either); else the notifications of entering, moving,
    // leaving and each button's press, hold and release, in button order.
    virtual void HandleMouse(const UIMouseState& state);
    // The left and top edges are inside, the right and bottom edges outside.
    virtual bool IsPointInside(int px, int py) const;
    virtual void Think() {}
    virtual void OnCursorEntered(const UIMouseState& state);
    virtual void OnCursorExited(const UIMouseState& state);
    virtual void OnCursorMoved(const UIMouseState& state);
    virtual void OnMousePressed(int x, int y, int button);
    // Fires the click callback only when the point is inside.
    virtual void OnMouseReleased(int x, int y, int button);
    virtual void OnMouseHeld(int x, int y, int button);
    // Virtual, and after the operations above so that their order holds: the
    // UI manager deletes widgets of every class through this base.
    virtual ~CEditorUIPanel();

    void GetPos(int* x, int* y) const;
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    void SetSize(int width, int height);
    void GetSize(int* width, int* height) const;
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int height) { m_nHeight = height; }
    int GetHeight() const { return m_nHeight; }

    bool IsActive() const { return m_bActive; }
    bool IsVisible() const { return m_bVisible; }
    bool IsDisabled() const { return m_bDisabled; }
    void SetOutline(bool outline) { m_bOutline = outline; }
    bool HasOutline() const { return m_bOutline; }

    // A state index outside 0..4 is ignored; reading one gives colour 0.
    void SetColor(int state, const ColorRGBA& colour);
    const ColorRGBA& GetColor(int state) const;
    void SetColorState(int state) { m_nColorState = state; }
    int GetColorState() const { return m_nColorState; }
    // A texture id; 0 is none.
    void SetImage(int textureId) { m_nImage = textureId; }
    int GetImage() const { return m_nImage; }

    // Whether a new press inside makes this widget the captured one.
    void SetCapturesOnPress(bool captures) { m_bCapturesOnPress = captures; }
    bool CapturesOnPress() const { return m_bCapturesOnPress; }
    // Only the UI manager sets this, when it moves the capture.
    void SetCaptured(bool captured) { m_bCaptured = captured; }
    bool IsCaptured() const { return m_bCaptured; }

    // A slot outside 0..9 is ignored.
    void SetCallback(int slot, UIWidgetCallback callback);
    // Calls the slot's callback, when it holds one, with the slot's number.
    void FireCallback(int slot);

private:
    void HandleMouseInside(const UIMouseState& state);
    void HandleMouseOutside(const UIMouseState& state);
    // Takes the UI manager's capture for this widget, or gives it up.
    void SetManagerCapture(bool take);
    void FireCallbackWith(const UIWidgetCallbackArgs& args);
    void FireButtonCallback(int slot, int x, int y, int button);
    void FireCursorCallback(int slot, const UIMouseState& state);

    UIWidgetCallback m_Callbacks[kUICallbackSlotCount] = {};
    bool m_bVisible = true;
    bool m_bDisabled = false;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bActive = true;
    bool m_bOutline = false;
    int m_nImage = 0;
    ColorRGBA m_Colors[kUIColorStateCount];
    int m_nColorState = UI_COLOR_NORMAL;
    uint8_t m_LastButtons[kUIMouseButtonCount] = {};
    bool m_bHovered = false;
    bool m_bCaptured = false;
    bool m_bCapturesOnPress = true;
};
