#include "cellwright/ui/editoruitoolbar.h"

#include "cellwright/ui/editoruichrome.h"

namespace {

// Below this the button images would be too small to tell apart.
constexpr int kMinToolbarButtonSize = 32;
constexpr int kToolbarButtonCount = 4;
constexpr int kToolbarButtonGap = 13;

}  // namespace

CEditorUIToolbar::CEditorUIToolbar()
{
    SetCapturesOnPress(false);
    SetChromeBarColors(*this);
}

void CEditorUIToolbar::Layout(int screenWidth, int screenHeight)
{
    int buttonSize = screenHeight / 30;
    if (buttonSize < kMinToolbarButtonSize)
        buttonSize = kMinToolbarButtonSize;
    m_nBarWidth = kToolbarButtonCount * buttonSize + (kToolbarButtonCount - 1) * kToolbarButtonGap;
    m_nBarX = screenWidth / 2 - m_nBarWidth / 2;
    m_nBarY = 0;
    m_nBarHeight = buttonSize;
    m_nTipWidth = ChromeSlantLength(buttonSize);
    SetPos(m_nBarX - m_nTipWidth, 0);
    SetSize(m_nBarWidth + 2 * m_nTipWidth, buttonSize);
}
