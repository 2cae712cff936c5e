/*
 * Shows a timer value as a four-cell LCD strip that two arrow buttons step, inside a submenu entry
 * whose own text stays hidden. The constructor creates the arrows, looks up the images and sizes
 * the entry; SetBounds then places arrows and display. The mouse state goes to the entry first and
 * then to both arrows, and an activated arrow comes back through OnChildActivated, which steps the
 * value and fires the activation callback. SetValue keeps the value and its two digits in
 * agreement for Paint, which reads all three.
 */
#include "cellwright/ui/editoruitimeritem.h"

#include <stdio.h>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

constexpr int kArrowSide = 24;
constexpr int kArrowInset = 3;
// Between and around the two arrows.
constexpr int kArrowPadding = 6;
// The display starts right of the arrows.
constexpr int kDisplayIndent = 35;

}  // namespace

CEditorUITimerItem::CEditorUITimerItem(const CUtlText& text, CEditorUISubMenu* parent)
    : CEditorUISubMenuItem(text, parent)
{
    CreateArrowButtons();
    LoadDisplayImages();
    // Has to follow CreateArrowButtons: the height is taken from the arrows, 24 + 24 + 6 = 54, and
    // would be just the padding without them.
    ComputeSize();
}

CEditorUITimerItem::~CEditorUITimerItem()
{
    delete m_pUpButton;
    delete m_pDownButton;
}

void CEditorUITimerItem::Paint()
{
    if (!IsVisible() || !IsActive())
        return;
    CEditorUISubMenuItem::Paint();
    if (IEditorUIViewServices* view = GetUIViewServices())
    {
        const int h = GetHeight();
        const int cell = h / 2;
        // Zero blanks both digits and puts the no-reset image in the last cell. A value of 5 shows
        // as 0 and 5, since a leading zero is drawn.
        const bool timed = m_nValue != 0;
        const int cells[4] = {
            m_nStartImage,
            timed ? DigitImage(m_nTensDigit) : m_nBlankDigitImage,
            timed ? DigitImage(m_nOnesDigit) : m_nBlankDigitImage,
            timed ? m_nTimerImage : m_nNoResetImage,
        };
        for (int i = 0; i < 4; ++i)
            view->DrawTexturedRect2D(m_nDisplayX + i * cell, m_nDisplayY, cell, h, cells[i], kWhite);
    }
    m_pUpButton->Paint();
    m_pDownButton->Paint();
}

void CEditorUITimerItem::SetVisible(bool visible)
{
    CEditorUISubMenuItem::SetVisible(visible);
    m_pUpButton->SetVisible(visible);
    m_pDownButton->SetVisible(visible);
}

void CEditorUITimerItem::SetActive(bool active)
{
    CEditorUISubMenuItem::SetActive(active);
    m_pUpButton->SetActive(active);
    m_pDownButton->SetActive(active);
    // The base call shows the labels along with the entry, so the text has to be hidden after it,
    // not before.
    if (GetTextLabel())
        GetTextLabel()->SetVisible(false);
}

void CEditorUITimerItem::HandleMouse(const UIMouseState& state)
{
    CEditorUISubMenuItem::HandleMouse(state);
    m_pUpButton->HandleMouse(state);
    m_pDownButton->HandleMouse(state);
}

void CEditorUITimerItem::OnCursorMoved(const UIMouseState& state)
{
    ShowMoveColour(state, IsOnArrow(state.x, state.y));
    CEditorUIPanel::OnCursorMoved(state);
}

void CEditorUITimerItem::OnMousePressed(int x, int y, int button)
{
    if (button == UI_MOUSE_LEFT && !IsOnArrow(x, y))
    {
        SetColorState(UI_COLOR_PRESSED);
        SetArmed(true);
    }
    CEditorUIPanel::OnMousePressed(x, y, button);
}

void CEditorUITimerItem::OnMouseReleased(int x, int y, int button)
{
    // Calls the panel's handler and passes over CEditorUISubMenuItem's, which would activate the
    // armed entry and close the menu.
    CEditorUIPanel::OnMouseReleased(x, y, button);
    if (button != UI_MOUSE_LEFT)
        return;
    if (IsArmed() && IsPointInside(x, y) && !IsOnArrow(x, y))
        SetColorState(UI_COLOR_HOVERED);
    // Any left release disarms, wherever it lands, so a press dragged off the entry leaves nothing
    // armed for a later click.
    SetArmed(false);
}

void CEditorUITimerItem::SetBounds(int x, int y, int column1Width, int column2Width)
{
    CEditorUIPanel::SetPos(x, y);
    CEditorUIPanel::SetWidth(column1Width + column2Width);
    m_nDisplayX = x + kDisplayIndent;
    m_nDisplayY = y;
    // The height is the one ComputeSize set. Each arrow is centred a quarter of it from an edge:
    // at 54, h / 4 is 13, so the arrows start at y + 1 and y + 29.
    const int h = GetHeight();
    m_pUpButton->SetSize(kArrowSide, kArrowSide);
    m_pUpButton->SetPos(x + kArrowInset, y + h / 4 - kArrowSide / 2);
    m_pDownButton->SetSize(kArrowSide, kArrowSide);
    m_pDownButton->SetPos(x + kArrowInset, y + h - h / 4 - kArrowSide / 2);
}

void CEditorUITimerItem::OnChildActivated(CEditorUIPanel* child)
{
    if (child == m_pUpButton)
    {
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_INCREMENT);
        // Up goes from 0 straight to 3 and stops at 30; down goes from 3 straight to 0. At either
        // end the sound and the callback still come though the value stays. A 45 set from outside
        // is not pulled into range: up leaves it, down gives 44.
        if (m_nValue == 0)
            m_nValue = kTimerMinValue;
        else if (m_nValue >= kTimerMinValue && m_nValue < kTimerMaxValue)
            ++m_nValue;
    }
    else if (child == m_pDownButton)
    {
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_DECREMENT);
        if (m_nValue > kTimerMinValue)
            --m_nValue;
        else if (m_nValue == kTimerMinValue)
            m_nValue = 0;
    }
    else
    {
        return;
    }
    // The steps above change m_nValue alone, so the digits are split again before the callback
    // runs.
    SetValue(m_nValue);
    FireCallback(UI_CALLBACK_ACTIVATED);
}

void CEditorUITimerItem::ComputeSize()
{
    int textWidth = 0, textHeight = 0;
    if (GetTextLabel())
        GetTextLabel()->GetSize(&textWidth, &textHeight);
    SetColumnWidths(textWidth, 0);
    // The arrows do not exist yet while the entry's constructor sizes it.
    const int arrowsHeight = m_pUpButton && m_pDownButton ? m_pUpButton->GetHeight() + m_pDownButton->GetHeight() : 0;
    SetSize(textWidth, arrowsHeight + kArrowPadding);
}

// 27 splits into 2 and 7; 125 gives a tens part of 12, which DigitImage shows blank. Call this
// through a CEditorUITimerItem: the base entry's SetValue is not virtual and sets a separate value
// that the display does not read.
void CEditorUITimerItem::SetValue(int value)
{
    m_nValue = value;
    m_nTensDigit = value / 10;
    m_nOnesDigit = value % 10;
}

void CEditorUITimerItem::CreateArrowButtons()
{
    m_pUpButton = new CEditorUIPushButton;
    m_pUpButton->SetImage(GetUITextureId("palette/timer_button_up.png"));
    m_pDownButton = new CEditorUIPushButton;
    m_pDownButton->SetImage(GetUITextureId("palette/timer_button_down.png"));
    CEditorUIPushButton* const arrows[] = {m_pUpButton, m_pDownButton};
    for (CEditorUIPushButton* button : arrows)
    {
        button->SetSize(kArrowSide, kArrowSide);
        button->SetOwnerEntry(this);
        SetArrowColors(button);
        button->SetActive(IsActive());
    }
}

void CEditorUITimerItem::SetArrowColors(CEditorUIPushButton* button)
{
    button->SetColor(UI_COLOR_NORMAL, {210, 210, 210, 255});
    button->SetColor(UI_COLOR_HOVERED, {230, 230, 230, 255});
    button->SetColor(UI_COLOR_PRESSED, {255, 255, 255, 255});
    button->SetColor(UI_COLOR_OUTLINE, {0, 0, 0, 128});
}

// Digit 7 gives palette/lcd0007.png, 19 characters plus the terminator, within the 32 bytes
// LoadDisplayImages passes.
void FormatLcdDigitImageName(int digit, char* name, int size)
{
    snprintf(name, size_t(size), "palette/lcd000%d.png", digit);
}

void CEditorUITimerItem::LoadDisplayImages()
{
    m_nStartImage = GetUITextureId("palette/lcd_start.png");
    m_nTimerImage = GetUITextureId("palette/lcdtimer.png");
    m_nNoResetImage = GetUITextureId("palette/lcdnoreset.png");
    for (int digit = 0; digit < kLcdDigitCount; ++digit)
    {
        char name[32];
        FormatLcdDigitImageName(digit, name, sizeof(name));
        m_DigitImages[digit] = GetUITextureId(name);
    }
    m_nBlankDigitImage = GetUITextureId("palette/lcd_null.png");
}

bool CEditorUITimerItem::IsOnArrow(int x, int y) const
{
    return m_pUpButton->IsPointInside(x, y) || m_pDownButton->IsPointInside(x, y);
}

int CEditorUITimerItem::DigitImage(int digit) const
{
    // A value from outside (a chamber file) may have any number of digits
    // or a sign.
    return digit >= 0 && digit < 10 ? m_DigitImages[digit] : m_nBlankDigitImage;
}
