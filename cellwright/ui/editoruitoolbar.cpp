/*
 * Runs a centred bar of four image buttons that fades with the editor's chrome and explains the
 * hovered button in a tooltip. Init creates the buttons and the tooltip label through the UI
 * manager, and Layout sizes and places the bar and its buttons. Paint then reads the current fade
 * and pointer position on every call, passes the fade on to the buttons and draws the bar, the
 * highlight and the tooltip's background. The buttons and the label are not drawn here; Paint just
 * sets their colours and whether they show.
 */
#include "cellwright/ui/editoruitoolbar.h"

#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruichrome.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

struct ToolbarButtonSpec
{
    const char* image;
    const char* tooltip;
    UIWidgetCallback action;
};

// A button's position in this table is its index in m_pButtons, m_TooltipTokens and GetButton, so
// reordering the rows changes what GetButton returns.
const ToolbarButtonSpec kToolbarButtons[kToolbarButtonCount] = {
    {"palette/toolbar_play.png", "#QUINDLE2_Trialsmith_Toolbar_Rebuild", UIActionCompileAndPreview},
    {"palette/toolbar_undo.png", "#QUINDLE2_Trialsmith_Toolbar_Undo", UIActionUndo},
    {"palette/toolbar_redo.png", "#QUINDLE2_Trialsmith_Toolbar_Redo", UIActionRedo},
    {"palette/toolbar_view.png", "#QUINDLE2_Trialsmith_Toolbar_Play", UIActionGameView},
};

// Below this the button images would be too small to tell apart.
constexpr int kMinToolbarButtonSize = 32;
constexpr int kToolbarButtonGap = 13;
constexpr int kTooltipFont = 7;
// The tooltip's text sits this far under the bar, in a background this much
// larger than the text on every side.
constexpr int kTooltipGap = 9;
constexpr int kTooltipMargin = 5;

// The image tints of the buttons at rest, hovered and pressed.
constexpr ColorRGBA kButtonTints[3] = {{255, 255, 255, 150}, {255, 255, 255, 200}, {255, 255, 255, 255}};
constexpr ColorRGBA kTooltipText = {0, 0, 0, 200};
constexpr ColorRGBA kTooltipBackground = {205, 208, 206, 128};

}  // namespace

CEditorUIToolbar::CEditorUIToolbar()
{
    SetCapturesOnPress(false);
    SetChromeBarColors(*this);
}

void CEditorUIToolbar::Init()
{
    if (!g_pEditorUIManager)
        return;
    for (int i = 0; i < kToolbarButtonCount; ++i)
    {
        CEditorUIPushButton* button = g_pEditorUIManager->CreatePushButton();
        // Stays inactive until the first Paint with a fade other than 0 reaches FadeButtons.
        button->SetActive(false);
        for (int state = UI_COLOR_NORMAL; state <= UI_COLOR_PRESSED; ++state)
            button->SetColor(state, kButtonTints[state]);
        button->SetPlaysSelectSound(true);
        button->SetPlaysFocusSound(true);
        button->SetImage(GetUITextureId(kToolbarButtons[i].image));
        button->SetCallback(UI_CALLBACK_ACTIVATED, kToolbarButtons[i].action);
        m_pButtons[i] = button;
        m_TooltipTokens[i] = kToolbarButtons[i].tooltip;
    }
    m_pTooltipLabel = g_pEditorUIManager->CreateLabel();
    m_pTooltipLabel->SetVisible(false);
    m_pTooltipLabel->SetFont(kTooltipFont);
    m_pTooltipLabel->SetColor(ColorRGBA{0, 0, 0, 255});
}

void CEditorUIToolbar::Layout(int screenWidth, int screenHeight)
{
    // At 1920 x 1080 a button is 1080 / 30 = 36 wide, the bar 4 * 36 + 3 * 13 = 183, and it starts
    // at 960 - 91 = 869. Screens lower than 960 get the minimum of 32.
    int buttonSize = screenHeight / 30;
    if (buttonSize < kMinToolbarButtonSize)
        buttonSize = kMinToolbarButtonSize;
    m_nBarWidth = kToolbarButtonCount * buttonSize + (kToolbarButtonCount - 1) * kToolbarButtonGap;
    m_nBarX = screenWidth / 2 - m_nBarWidth / 2;
    m_nBarY = 0;
    m_nBarHeight = buttonSize;
    for (int i = 0; i < kToolbarButtonCount; ++i)
    {
        if (!m_pButtons[i])
            continue;
        m_pButtons[i]->SetSize(buttonSize, buttonSize);
        m_pButtons[i]->SetPos(m_nBarX + i * (buttonSize + kToolbarButtonGap), 0);
    }
    m_nTipWidth = ChromeSlantLength(buttonSize);
    // The widget reaches one slant length beyond the bar on each side; PaintBar takes the outer
    // corners of its triangles from this rectangle.
    SetPos(m_nBarX - m_nTipWidth, 0);
    SetSize(m_nBarWidth + 2 * m_nTipWidth, buttonSize);
}

void CEditorUIToolbar::Paint()
{
    if (!IsVisible() || !IsActive() || !GetUIViewServices() || !g_pEditorUIManager)
        return;
    const float fade = g_pEditorUIManager->GetFade();
    // Comes before the exit for a fade of 0, because that is the call that turns the buttons
    // inactive once the chrome is gone.
    FadeButtons(fade);
    const int hovered = FindHoveredButton();
    if (fade == 0.0f)
    {
        if (m_pTooltipLabel)
            m_pTooltipLabel->SetVisible(false);
        return;
    }
    PaintBar(fade);
    if (hovered >= 0)
        PaintTooltip(hovered, fade);
    else if (m_pTooltipLabel)
        m_pTooltipLabel->SetVisible(false);
}

void CEditorUIToolbar::FadeButtons(float fade) const
{
    for (CEditorUIPushButton* button : m_pButtons)
    {
        if (!button)
            continue;
        // Starts from the constant tints each time, not from the button's current colour, so
        // repeated paints do not add up to a darker or fainter image.
        for (int state = UI_COLOR_NORMAL; state <= UI_COLOR_PRESSED; ++state)
            button->SetColor(state, FadedChromeColor(kButtonTints[state], fade));
        // Inactive buttons are not painted but, still visible, keep taking
        // the pointer.
        button->SetActive(fade != 0.0f);
    }
}

// Tests the pointer against the button rectangles, so over the gaps between them the result is -1
// and the tooltip hides. Needs the UI manager, which Paint has checked.
int CEditorUIToolbar::FindHoveredButton() const
{
    int mouseX = 0, mouseY = 0;
    g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
    for (int i = 0; i < kToolbarButtonCount; ++i)
        if (m_pButtons[i] && m_pButtons[i]->IsPointInside(mouseX, mouseY))
            return i;
    return -1;
}

void CEditorUIToolbar::PaintBar(float fade) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const ColorRGBA fill = FadedChromeColor(GetColor(GetColorState()), fade);
    const int b = m_nBarHeight;
    const int barRight = m_nBarX + m_nBarWidth;
    view->DrawFilledRect2D(m_nBarX, m_nBarY, m_nBarWidth, b, fill);
    // Each end is a triangle with its full width along the top edge, narrowing to the bar's lower
    // corner, so the bar tapers downwards.
    view->DrawTriangle2D(GetX(), 0, m_nBarX, b, m_nBarX, 0, fill);
    view->DrawTriangle2D(barRight, 0, barRight, b, GetX() + GetWidth(), 0, fill);
}

void CEditorUIToolbar::PaintTooltip(int index, float fade) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (m_pTooltipLabel)
    {
        // The text is set before it is measured, since its width centres it under the bar, not
        // under the button. A text 100 wide below the 183 wide bar at 869 starts at 869 + 91 - 50
        // = 910, and its background at 905 is 110 wide.
        m_pTooltipLabel->SetText(m_TooltipTokens[index], true);
        int textWidth = 0, textHeight = 0;
        m_pTooltipLabel->GetSize(&textWidth, &textHeight);
        const int x = m_nBarX + m_nBarWidth / 2 - textWidth / 2;
        m_pTooltipLabel->SetPos(x, m_nBarHeight + kTooltipGap);
        m_pTooltipLabel->SetVisible(true);
        m_pTooltipLabel->SetColor(FadedChromeColor(kTooltipText, fade));
        view->DrawFilledRect2D(x - kTooltipMargin, m_nBarHeight + kTooltipGap - kTooltipMargin,
                               textWidth + 2 * kTooltipMargin, textHeight + 2 * kTooltipMargin, kTooltipBackground);
    }
    const CEditorUIPushButton* button = m_pButtons[index];
    const int bx = button->GetX(), by = button->GetY(), bw = button->GetWidth(), bh = button->GetHeight();
    // The index comes from FindHoveredButton, so the button exists. The highlight leaves out the
    // button's top row and ends level with its bottom.
    view->DrawFilledRect2D(bx, by + 1, bw, bh - 1, kHighlightFill);
    view->DrawRectOutline2D(bx, by + 1, bw, bh - 1, kHighlightOutline);
}

void CEditorUIToolbar::OnCursorEntered(const UIMouseState& state)
{
    CEditorUIPanel::OnCursorEntered(state);
    // PaintBar picks the bar's fill by this state; the tooltip goes by the pointer position
    // instead.
    SetColorState(UI_COLOR_HOVERED);
}

void CEditorUIToolbar::OnCursorExited(const UIMouseState& /*state*/) { SetColorState(UI_COLOR_NORMAL); }

CEditorUIPushButton* CEditorUIToolbar::GetButton(int index) const
{
    return index >= 0 && index < kToolbarButtonCount ? m_pButtons[index] : nullptr;
}
