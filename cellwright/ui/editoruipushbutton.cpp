/*
 * A button that fits itself round a text label and activates when the left button is pressed and
 * released inside it. The press arms it, and a release inside while armed runs Activate; the
 * colour state follows the pointer alongside. The button owns its label, which SetText creates on
 * first use, and centres it again whenever it is moved or refitted.
 */
#include "cellwright/ui/editoruipushbutton.h"

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruisubmenuitem.h"

namespace {

// Pixels the button is wider and taller than its label.
constexpr int kLabelMargin = 10;

bool AnyWidgetCaptured() { return g_pEditorUIManager && g_pEditorUIManager->GetCapturedWidget(); }

}  // namespace

CEditorUIPushButton::~CEditorUIPushButton() { delete m_pLabel; }

void CEditorUIPushButton::Paint()
{
    CEditorUIPanel::Paint();
    // Painted after the background so that the text lies on top.
    if (IsVisible() && IsActive() && m_pLabel)
        m_pLabel->Paint();
}

void CEditorUIPushButton::SetPos(int x, int y)
{
    // The base moves first because CenterLabel reads the new position.
    CEditorUIPanel::SetPos(x, y);
    CenterLabel();
}

void CEditorUIPushButton::Layout(int /*screenWidth*/, int /*screenHeight*/)
{
    // Measured first, since FitToLabel takes its size from the label.
    if (m_pLabel)
        m_pLabel->Measure();
    FitToLabel();
}

void CEditorUIPushButton::SetActive(bool active)
{
    // Compared before the base stores the new value. A real change disarms a press in progress,
    // while repeating the current value leaves it armed.
    if (active != IsActive())
        m_nPressState = kPushButtonIdle;
    CEditorUIPanel::SetActive(active);
    if (m_pLabel)
        m_pLabel->SetVisible(active);
}

void CEditorUIPushButton::OnCursorEntered(const UIMouseState& state)
{
    CEditorUIPanel::OnCursorEntered(state);
    if (m_bPlaysFocusSound)
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
}

void CEditorUIPushButton::OnCursorExited(const UIMouseState& state)
{
    // The press stays armed, so dragging out and back in before letting go still activates.
    SetColorState(UI_COLOR_NORMAL);
    CEditorUIPanel::OnCursorExited(state);
}

void CEditorUIPushButton::OnCursorMoved(const UIMouseState& state)
{
    // While another widget holds the capture, neither branch applies and the button does not light
    // up under a passing drag.
    if (IsCaptured())
    {
        if (state.buttons[UI_MOUSE_LEFT])
            SetColorState(UI_COLOR_PRESSED);
    }
    else if (!AnyWidgetCaptured())
    {
        SetColorState(UI_COLOR_HOVERED);
    }
}

void CEditorUIPushButton::OnMousePressed(int x, int y, int button)
{
    if (button == UI_MOUSE_LEFT)
    {
        SetColorState(UI_COLOR_PRESSED);
        m_nPressState = kPushButtonArmed;
    }
    CEditorUIPanel::OnMousePressed(x, y, button);
}

void CEditorUIPushButton::OnMouseReleased(int x, int y, int button)
{
    if (button == UI_MOUSE_LEFT)
    {
        // A press that began elsewhere never armed the button, so letting go over it does nothing.
        if (IsPointInside(x, y) && m_nPressState == kPushButtonArmed)
        {
            Activate();
            SetColorState(UI_COLOR_HOVERED);
        }
        // Disarmed wherever the release fell, so a cancelled press cannot activate later.
        m_nPressState = kPushButtonIdle;
    }
    CEditorUIPanel::OnMouseReleased(x, y, button);
}

void CEditorUIPushButton::Activate()
{
    // The owning entry hears of it before the activation callback runs.
    if (m_pOwnerEntry)
        m_pOwnerEntry->OnChildActivated(this);
    if (m_bPlaysSelectSound)
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_SELECT);
    FireCallback(UI_CALLBACK_ACTIVATED);
}

void CEditorUIPushButton::CenterLabel()
{
    if (!m_pLabel)
        return;
    // Integer halves round toward zero, as C division does.
    m_pLabel->SetPos(GetX() + GetWidth() / 2 - m_nLabelWidth / 2, GetY() + GetHeight() / 2 - m_nLabelHeight / 2);
}

void CEditorUIPushButton::FitToLabel()
{
    if (!m_bAutoSize || !m_pLabel)
        return;
    m_pLabel->GetSize(&m_nLabelWidth, &m_nLabelHeight);
    // An 80 by 16 label gives a 90 by 26 button; centring then puts the label 45 - 40 = 5 pixels
    // in and 13 - 8 = 5 down.
    SetSize(m_nLabelWidth + kLabelMargin, m_nLabelHeight + kLabelMargin);
    CenterLabel();
}

void CEditorUIPushButton::SetText(const CUtlText& text, int fontIndex)
{
    if (!m_pLabel)
        m_pLabel = new CEditorUILabel;
    m_pLabel->SetText(text, true);
    m_pLabel->SetFont(fontIndex);
    FitToLabel();
}

void CEditorUIPushButton::SetFont(int fontIndex)
{
    // Without a label the font is not remembered; SetText brings its own.
    if (!m_pLabel)
        return;
    m_pLabel->SetFont(fontIndex);
    FitToLabel();
}
