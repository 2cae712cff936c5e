// A clickable widget with hover and pressed colours: a left press inside and
// a left release inside activate it, optionally with sounds and telling the
// menu entry that owns it.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorUILabel;
class CEditorUISubMenuItem;
class CUtlText;

// Editor sounds of the widgets, by the item manager's sound numbers.
constexpr int EDITOR_SOUND_MENU_FOCUS = 6;
constexpr int EDITOR_SOUND_MENU_SELECT = 7;

// Press states of a push button.
constexpr int kPushButtonIdle = 0;
constexpr int kPushButtonArmed = 2;  // by a left press inside

class CEditorUIPushButton : public CEditorUIPanel
{
public:
    CEditorUIPushButton() = default;
    ~CEditorUIPushButton() override;

    // The panel's paint, then the label's while visible and active.
    void Paint() override;
    // Keeps the label centred.
    void SetPos(int x, int y) override;
    // Measures the label again, for a changed font, and fits to it.
    void Layout(int screenWidth, int screenHeight) override;
    // A change either way disarms the button; the label shows with it.
    void SetActive(bool active) override;
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;
    // Shows pressed while the captured button's left button is down, hovered
    // while nothing holds the capture; fires no callback.
    void OnCursorMoved(const UIMouseState& state) override;
    void OnMousePressed(int x, int y, int button) override;
    // A left release inside an armed button activates it.
    void OnMouseReleased(int x, int y, int button) override;
    // Tells the owner entry, plays the select sound when set, then fires
    // the activation callback.
    virtual void Activate();

    // Puts the label in the middle of the button.
    void CenterLabel();
    // While sizing itself, the button takes the label's size plus a margin.
    void FitToLabel();
    // Gives the button a localised label in that font, made on first use.
    void SetText(const CUtlText& text, int fontIndex);
    void SetFont(int fontIndex);
    void SetOwnerEntry(CEditorUISubMenuItem* entry) { m_pOwnerEntry = entry; }
    void SetPlaysSelectSound(bool plays) { m_bPlaysSelectSound = plays; }
    void SetPlaysFocusSound(bool plays) { m_bPlaysFocusSound = plays; }
    int GetPressState() const { return m_nPressState; }

protected:
    // Forgets a left press, so that its release is no click.
    void Disarm() { m_nPressState = kPushButtonIdle; }

private:
    int m_nPressState = kPushButtonIdle;
    bool m_bAutoSize = true;
    int m_nLabelWidth = 0;
    int m_nLabelHeight = 0;
    CEditorUILabel* m_pLabel = nullptr;  // owned
    CEditorUISubMenuItem* m_pOwnerEntry = nullptr;
    bool m_bPlaysSelectSound = false;
    bool m_bPlaysFocusSound = false;
};
