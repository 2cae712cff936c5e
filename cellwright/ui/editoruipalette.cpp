#include "cellwright/ui/editoruipalette.h"

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "foundation/utltext.h"

namespace {

constexpr ColorRGBA kPaletteOutline = {0, 0, 0, 200};
constexpr ColorRGBA kPaletteBody = {255, 255, 255, 196};
constexpr int kHoverNameFont = 3;
const char kItemsTabToken[] = "#QUINDLE2_Trialsmith_Palette_tab_items";

}  // namespace

CEditorUIPalette::CEditorUIPalette()
{
    SetColor(UI_COLOR_OUTLINE, kPaletteOutline);
    SetColor(UI_COLOR_IDLE, kPaletteBody);
    if (g_pEditorUIManager)
    {
        // Never painted: it only makes the pointer over the tab count as
        // over the widgets.
        m_pTabPanel = g_pEditorUIManager->CreatePanel();
        m_pTabPanel->SetActive(false);
    }
    SetTabTitle(0, CUtlText(kItemsTabToken));
    CreateLabels();
    SetCapturesOnPress(false);
}

void CEditorUIPalette::SetTabTitle(int tab, const CUtlText& token)
{
    // The palette has one tab.
    if (tab != 0 || !g_pEditorUIManager)
        return;
    if (!m_pTabTitleLabel)
        m_pTabTitleLabel = g_pEditorUIManager->CreateLabel();
    m_pTabTitleLabel->SetText(token, true);
}

void CEditorUIPalette::CreateLabels()
{
    if (!g_pEditorUIManager || m_pHoverNameLabel)
        return;
    m_pHoverNameLabel = g_pEditorUIManager->CreateLabel();
    m_pHoverNameLabel->SetText(CUtlText(), false);
    m_pHoverNameLabel->SetFont(kHoverNameFont);
    m_pHoverNameLabel->SetVisible(false);
}
