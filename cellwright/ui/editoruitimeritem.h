// The menu entry of a timer delay: in place of a text, a four-cell LCD
// display of the value and two small arrow buttons that step it.
#pragma once

#include "cellwright/ui/editoruisubmenuitem.h"

class CEditorUIPushButton;

// Editor sounds of the timer's arrows, by the item manager's sound numbers.
constexpr int EDITOR_SOUND_MENU_INCREMENT = 8;
constexpr int EDITOR_SOUND_MENU_DECREMENT = 9;

// The values the arrows step through: 0 (no timer), then kTimerMinValue to
// kTimerMaxValue seconds.
constexpr int kTimerMinValue = 3;
constexpr int kTimerMaxValue = 30;

// The display's digit images, one per decimal digit.
constexpr int kLcdDigitCount = 10;
// The file name of a digit's display image into name (size bytes).
void FormatLcdDigitImageName(int digit, char* name, int size);

class CEditorUITimerItem : public CEditorUISubMenuItem
{
public:
    CEditorUITimerItem(const CUtlText& text, CEditorUISubMenu* parent);
    // Frees both arrow buttons.
    ~CEditorUITimerItem() override;

    // The entry's highlight, the LCD display and the arrows.
    void Paint() override;
    void SetVisible(bool visible) override;
    // The arrows with the entry; the text never shows.
    void SetActive(bool active) override;
    void HandleMouse(const UIMouseState& state) override;
    void OnCursorMoved(const UIMouseState& state) override;
    // A left press off the arrows arms the entry; there is no flyout.
    void OnMousePressed(int x, int y, int button) override;
    // A click on the body only shows the hovered colour: the entry is
    // changed by its arrows alone and never closes the menu.
    void OnMouseReleased(int x, int y, int button) override;
    void SetBounds(int x, int y, int column1Width, int column2Width) override;
    // An arrow was clicked: the value steps once, with its sound and the
    // activation callback.
    void OnChildActivated(CEditorUIPanel* child) override;
    // As high as the two arrows with a margin; no second column.
    void ComputeSize() override;

    // Kept and shown as given, whatever the value.
    void SetValue(int value);
    int GetValue() const { return m_nValue; }
    CEditorUIPushButton* GetUpButton() const { return m_pUpButton; }
    CEditorUIPushButton* GetDownButton() const { return m_pDownButton; }

private:
    void CreateArrowButtons();
    static void SetArrowColors(CEditorUIPushButton* button);
    void LoadDisplayImages();
    bool IsOnArrow(int x, int y) const;
    // The image of a digit; the blank digit for anything but 0..9.
    int DigitImage(int digit) const;

    CEditorUIPushButton* m_pUpButton = nullptr;    // owned
    CEditorUIPushButton* m_pDownButton = nullptr;  // owned
    int m_nValue = 0;
    int m_nStartImage = 0;
    int m_nTimerImage = 0;
    int m_nNoResetImage = 0;
    int m_DigitImages[10] = {};
    int m_nBlankDigitImage = 0;
    int m_nTensDigit = 0;
    int m_nOnesDigit = 0;
    int m_nDisplayX = 0;
    int m_nDisplayY = 0;
};
