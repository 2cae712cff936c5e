/*
 * Lays out and paints the logo and menu bar, and switches between open menus as the pointer moves.
 * Init makes a label and a transparent, manager-owned button per entry, Layout derives their
 * rectangles from the screen height and the measured texts, and Paint draws with those rectangles,
 * so a Layout has to come first. The buttons take the clicks and run the menu actions, while their
 * faces and texts are drawn here. Hovering is read from the manager's stored pointer position,
 * because an open menu keeps mouse states from the other widgets.
 */
#include "cellwright/ui/editoruimainmenu.h"

#include "cellwright/core/editorutils.h"
#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruichrome.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

// The tokens carry no leading "#": they are localised as they stand.
const char* const kButtonTokens[kMainMenuButtonCount] = {
    "QUINDLE2_Trialsmith_MainMenu_File",
    "QUINDLE2_Trialsmith_MainMenu_Edit",
    "QUINDLE2_Trialsmith_MainMenu_Help",
};
// Parallel to kButtonTokens, and the same index goes to OpenDropDownMenu in Think, so the order of
// both lists has to match the drop-down menus.
const UIWidgetCallback kButtonActions[kMainMenuButtonCount] = {UIActionOpenFileMenu, UIActionOpenEditMenu,
                                                              UIActionOpenHelpMenu};

constexpr int kButtonFont = 6;
// Text sits this far below the bar's top; the bar is twice that taller than
// its tallest text.
constexpr int kTextInset = 5;
// The space left and right of the texts of the Edit and Help buttons, and
// right of the File text.
constexpr int kTextPadding = 20;

constexpr ColorRGBA kLogoTint = {0, 0, 0, 52};
constexpr ColorRGBA kTransparent = {0, 0, 0, 0};
constexpr ColorRGBA kButtonText = {0, 0, 0, 156};
constexpr ColorRGBA kHoveredButtonText = {0, 0, 0, 200};

}  // namespace

CEditorUIMainMenu::CEditorUIMainMenu()
{
    // This also keeps the panel, which covers the logo, out of the manager's hover test: only its
    // buttons can count as UI under the pointer.
    SetCapturesOnPress(false);
    SetChromeBarColors(*this);
}

CEditorUIMainMenu::~CEditorUIMainMenu()
{
    // No list of the manager holds these labels.
    for (CEditorUILabel*& label : m_pButtonLabels)
    {
        delete label;
        label = nullptr;
    }
}

// Runs inside the manager's Init walk, which reads the list length afresh, so the buttons appended
// here are initialised in the same walk. Without a manager the labels and buttons stay null, which
// the other methods test for.
void CEditorUIMainMenu::Init()
{
    m_nLogoTexture = GetUITextureId("palette/mainmenu.png");
    SetPos(0, 0);
    if (!g_pEditorUIManager)
        return;
    for (int i = 0; i < kMainMenuButtonCount; ++i)
    {
        delete m_pButtonLabels[i];
        CEditorUILabel* label = new CEditorUILabel;
        label->SetFont(kButtonFont);
        label->SetVisible(true);
        label->SetText(kButtonTokens[i], true);
        m_pButtonLabels[i] = label;

        CEditorUIPushButton* button = g_pEditorUIManager->CreatePushButton();
        // The buttons paint after this panel, being later in the widget list, so a visible colour
        // would cover the bar and highlight drawn in PaintButtons.
        for (int state = UI_COLOR_NORMAL; state <= UI_COLOR_PRESSED; ++state)
            button->SetColor(state, kTransparent);
        button->SetActive(true);
        button->SetVisible(true);
        button->SetPlaysSelectSound(true);
        button->SetPlaysFocusSound(true);
        button->SetCallback(UI_CALLBACK_ACTIVATED, kButtonActions[i]);
        m_pButtons[i] = button;
    }
}

void CEditorUIMainMenu::Layout(int /*screenWidth*/, int screenHeight)
{
    const int h = screenHeight;
    // 0.00390625 is 1/256, so the logo becomes a fifteenth of the screen height. At a height of
    // 1080 the scale is 72 / 256 = 0.28125 and the logo 288 x 72 pixels.
    const float logoScale = (float(h) / 15.0f) * 0.00390625f;
    m_nLogoWidth = int(1024.0f * logoScale);
    m_nLogoHeight = int(256.0f * logoScale);

    int tallestText = 0;
    for (CEditorUILabel* label : m_pButtonLabels)
    {
        if (!label)
            continue;
        // The manager's label list lacks these labels, so SetScreenSize does not measure them; a
        // changed font takes effect through this call.
        label->Measure();
        int width = 0, height = 0;
        label->GetSize(&width, &height);
        if (height > tallestText)
            tallestText = height;
    }
    m_nBarHeight = tallestText + 2 * kTextInset;

    const int margin = h / 130;
    m_nLogoX = 2 * margin;
    m_nLogoY = margin + m_nBarHeight;

    int x = GetX();
    for (int i = 0; i < kMainMenuButtonCount; ++i)
    {
        int textWidth = 0, textHeight = 0;
        if (m_pButtonLabels[i])
            m_pButtonLabels[i]->GetSize(&textWidth, &textHeight);
        // The File text starts at the logo's left edge.
        const int width = i == 0 ? textWidth + kTextPadding + 2 * margin : textWidth + 2 * kTextPadding;
        // With x starting at 0, a margin of 8 and texts 30 wide, File is 66 wide with its text at
        // 16; Edit starts at 66, is 70 wide and has its text at 86.
        const int textX = i == 0 ? 2 * margin : x + kTextPadding;
        if (m_pButtons[i])
        {
            m_pButtons[i]->SetPos(x, GetY());
            m_pButtons[i]->SetSize(width, m_nBarHeight);
        }
        if (m_pButtonLabels[i])
            m_pButtonLabels[i]->SetPos(textX, GetY() + kTextInset);
        x += width;
    }
    m_nTipWidth = ChromeSlantLength(m_nBarHeight);
    const int buttonsWidth = x - GetX();
    // The slanted tip lies outside the panel's width, so it is taken off here to end at the logo's
    // right edge. With a logo 288 wide, a margin of 8 and a tip of 20, the width is 284 and the
    // tip ends at 304 = 16 + 288.
    const int logoWidth = m_nLogoWidth + 2 * margin - m_nTipWidth;
    SetSize(buttonsWidth > logoWidth ? buttonsWidth : logoWidth, 2 * m_nBarHeight + m_nLogoHeight + margin);
}

void CEditorUIMainMenu::Paint()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!IsVisible() || !IsActive() || !view || !g_pEditorUIManager)
        return;
    // The logo stays when the chrome fades out.
    view->DrawTexturedRect2D(m_nLogoX, m_nLogoY, m_nLogoWidth, m_nLogoHeight, m_nLogoTexture, kLogoTint);
    const float fade = g_pEditorUIManager->GetFade();
    if (fade == 0.0f)
        return;
    PaintButtons(fade);
    PaintBarEnd(fade);
}

void CEditorUIMainMenu::PaintButtons(float fade) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    int mouseX = 0, mouseY = 0;
    g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
    const ColorRGBA barFill = FadedChromeColor(kChromeBarNormal, fade);
    for (int i = 0; i < kMainMenuButtonCount; ++i)
    {
        const CEditorUIPushButton* button = m_pButtons[i];
        CEditorUILabel* label = m_pButtonLabels[i];
        if (!button || !label)
            continue;
        const bool hovered = button->IsPointInside(mouseX, mouseY);
        const int bx = button->GetX(), by = button->GetY(), bw = button->GetWidth(), bh = button->GetHeight();
        view->DrawFilledRect2D(bx, by, bw, bh, barFill);
        if (hovered)
        {
            view->DrawFilledRect2D(bx + 2, by + 2, bw - 8, bh - 8, kHighlightFill);
            view->DrawRectOutline2D(bx + 2, by + 3, bw - 8, bh - 8, kHighlightOutline);
        }
        // Set before Paint, which queues the text row with the colour the label has at that
        // moment.
        label->SetColor(FadedChromeColor(hovered ? kHoveredButtonText : kButtonText, fade));
        label->Paint();
    }
}

void CEditorUIMainMenu::PaintBarEnd(float fade) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const ColorRGBA barFill = FadedChromeColor(kChromeBarNormal, fade);
    int buttonsEnd = GetX();
    for (const CEditorUIPushButton* button : m_pButtons)
        if (button)
            buttonsEnd += button->GetWidth();
    // The logo may be wider than the buttons: the bar then runs on over it.
    if (buttonsEnd < GetWidth())
        view->DrawFilledRect2D(buttonsEnd, GetY(), GetWidth() - buttonsEnd, m_nBarHeight, barFill);
    const int barEnd = GetX() + GetWidth();
    // The upright side stands at the bar's end and the point is at the top right, so the end
    // slants back towards the bottom.
    view->DrawTriangle2D(barEnd, GetY(), barEnd, m_nBarHeight, barEnd + m_nTipWidth, GetY(), barFill);
}

void CEditorUIMainMenu::Think()
{
    const int hovered = FindButtonUnderPointer();
    // Only a change of button acts. With File open and the pointer moving from button 0 to 1,
    // OpenDropDownMenu(1) runs once; on the next step both values are 1 and nothing happens.
    if (g_pEditorUIManager && g_pEditorUIManager->IsAnyDropDownMenuActive() && hovered != kMainMenuButtonCount &&
        hovered != m_nHoveredButton)
        g_pEditorUIManager->OpenDropDownMenu(hovered);
    m_nHoveredButton = hovered;
}

int CEditorUIMainMenu::FindButtonUnderPointer() const
{
    if (!g_pEditorUIManager)
        return kMainMenuButtonCount;
    int mouseX = 0, mouseY = 0;
    g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
    for (int i = 0; i < kMainMenuButtonCount; ++i)
        if (m_pButtons[i] && m_pButtons[i]->IsPointInside(mouseX, mouseY))
            return i;
    return kMainMenuButtonCount;
}

void CEditorUIMainMenu::OnCursorEntered(const UIMouseState& state)
{
    CEditorUIPanel::OnCursorEntered(state);
    SetColorState(UI_COLOR_HOVERED);
}

void CEditorUIMainMenu::OnCursorExited(const UIMouseState& /*state*/) { SetColorState(UI_COLOR_NORMAL); }

void CEditorUIMainMenu::OnMousePressed(int /*x*/, int /*y*/, int /*button*/) { SetColorState(UI_COLOR_PRESSED); }

void CEditorUIMainMenu::OnMouseReleased(int x, int y, int button)
{
    CEditorUIPanel::OnMouseReleased(x, y, button);
    SetColorState(UI_COLOR_HOVERED);
}

CEditorUIPushButton* CEditorUIMainMenu::GetButton(int index) const
{
    return index >= 0 && index < kMainMenuButtonCount ? m_pButtons[index] : nullptr;
}

CEditorUILabel* CEditorUIMainMenu::GetButtonLabel(int index) const
{
    return index >= 0 && index < kMainMenuButtonCount ? m_pButtonLabels[index] : nullptr;
}

// The height is the whole panel's, so the logo under the bar counts too.
bool CEditorUIMainMenu::IsPointOver(int x, int y) const
{
    return IsPointInRect(GetX(), GetY(), GetWidth() + m_nTipWidth, GetHeight(), x, y);
}
