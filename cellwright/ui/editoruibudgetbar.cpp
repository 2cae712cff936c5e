/*
 * Turns the chamber's entity, brush, brush side and overlay counts into shares of fixed limits and
 * shows them as a bar, an icon with hover messages and a column of numbers. Think computes a
 * BudgetUse, keeps just its fill in m_flFill and hands the rest to the icon, message and number
 * helpers. Paint then draws from m_flFill and the inner rectangle stored by Layout, so Layout has
 * to run before the bar has a size. Init makes the widgets; without a UI manager they stay null,
 * which the other methods allow for.
 */
#include "cellwright/ui/editoruibudgetbar.h"

#include <algorithm>

#include "cellwright/core/editorutils.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

// The map compiler's limits on entities, brushes, brush sides and overlays.
constexpr float kEntityLimit = 1750.0f;
// Powers of two: their reciprocals are exact, so multiplying is dividing.
constexpr float kBrushLimitReciprocal = 1.0f / 8192.0f;
constexpr float kBrushSideLimitReciprocal = 1.0f / 65536.0f;
constexpr float kOverlayLimitReciprocal = 1.0f / 512.0f;

// Think and SetMessages test for more than this, so a chamber exactly at a limit, such as 512
// overlays giving a ratio of 1, still gets the warning and not the error.
constexpr float kBudgetErrorRatio = 1.0f;

// Where the messages stack up from, and how far apart; the gap also
// separates the icon from the bar.
constexpr int kBudgetLabelGap = 3;
constexpr int kBudgetBarFrame = 4;
constexpr int kBudgetTextFont = 3;

constexpr ColorRGBA kBudgetFillColor = {0, 0, 0, 128};
constexpr ColorRGBA kBudgetFullWarningColor = {255, 0, 0, 128};
constexpr ColorRGBA kBudgetOutlineColor = {0, 0, 0, 200};
constexpr ColorRGBA kBudgetTextColor = {0, 0, 0, 255};
constexpr ColorRGBA kBudgetMessageBackground = {205, 208, 206, 128};

// Indexed by level, errors first, then by statistic. Brushes and brush sides hold the same token,
// so SetMessages must report just one of the two.
const char* const kMessageTokens[kBudgetLevelCount][kBudgetStatisticCount] = {
    {"#QUINDLE2_Trialsmith_Budget_Error_Edicts", "#QUINDLE2_Trialsmith_Budget_Error_Brushes",
     "#QUINDLE2_Trialsmith_Budget_Error_Brushes", "#QUINDLE2_Trialsmith_Budget_Error_Overlays"},
    {"#QUINDLE2_Trialsmith_Budget_Warning_Edicts", "#QUINDLE2_Trialsmith_Budget_Warning_Brushes",
     "#QUINDLE2_Trialsmith_Budget_Warning_Brushes", "#QUINDLE2_Trialsmith_Budget_Warning_Overlays"},
};

// In the order of the values array in SetNumbers: the four ratios, the average, the fill.
const char* const kNumberPrefixes[kBudgetNumberLabelCount] = {"Edict: ",   "Brush: ",   "BrushSide: ",
                                                              "Overlay: ", "Average: ", "Progress: "};

bool IsBudgetBarEnabled()
{
    const IEditorHostServices* host = GetEditorHostServices();
    return host && host->IsBudgetBarEnabled();
}

// Separate from the bar's own switch: the numbers can show while the bar is off.
bool AreBudgetNumbersShown()
{
    const IEditorHostServices* host = GetEditorHostServices();
    return host && host->AreBudgetNumbersShown();
}

// Brushes and brush sides share one message.
int SharedMessagePartner(int statistic)
{
    if (statistic == BUDGET_BRUSHES)
        return BUDGET_BRUSH_SIDES;
    if (statistic == BUDGET_BRUSH_SIDES)
        return BUDGET_BRUSHES;
    return -1;
}

CEditorUILabel* CreateBudgetLabel(const char* text, bool visible)
{
    CEditorUILabel* label = g_pEditorUIManager->CreateLabel();
    label->SetFont(kBudgetTextFont);
    label->SetColor(kBudgetTextColor);
    label->SetVisible(visible);
    label->SetText(text, false);
    return label;
}

}  // namespace

BudgetUse ComputeBudgetUse(int entities, int brushes, int brushSides, int overlays)
{
    BudgetUse use;
    use.ratios[BUDGET_ENTITIES] = float(entities) / kEntityLimit;
    use.ratios[BUDGET_BRUSHES] = float(brushes) * kBrushLimitReciprocal;
    use.ratios[BUDGET_BRUSH_SIDES] = float(brushSides) * kBrushSideLimitReciprocal;
    use.ratios[BUDGET_OVERLAYS] = float(overlays) * kOverlayLimitReciprocal;
    const float* r = use.ratios;
    use.average = (r[BUDGET_OVERLAYS] + (r[BUDGET_BRUSH_SIDES] + (r[BUDGET_BRUSHES] + r[BUDGET_ENTITIES]))) * 0.25f;
    use.largest = std::max({0.0f, r[0], r[1], r[2], r[3]});
    // The weight of the largest ratio grows with it, so one limit nearing
    // takes the bar over from the average.
    const float weight = use.largest > 1.0f ? 1.0f : use.largest;
    // A weighted mean, so below 1 the fill lies between the average and the largest ratio. From 1
    // on the weight is 1 and the fill is the largest ratio itself.
    use.fill = weight * use.largest + (1.0f - weight) * use.average;
    return use;
}

void CEditorUIBudgetBar::Init()
{
    SetColor(UI_COLOR_OUTLINE, kBudgetOutlineColor);
    m_nWarningImage = GetUITextureId("palette/budget_warning.png");
    m_nErrorImage = GetUITextureId("palette/budget_error.png");
    if (!g_pEditorUIManager)
        return;
    m_pIconPanel = g_pEditorUIManager->CreatePanel();
    m_pIconPanel->SetActive(false);
    m_pIconPanel->SetVisible(false);
    for (CEditorUILabel*& label : m_pMessageLabels)
        label = CreateBudgetLabel("Warning!", false);
    for (int level = 0; level < kBudgetLevelCount; ++level)
        for (int statistic = 0; statistic < kBudgetStatisticCount; ++statistic)
            m_MessageTokens[level][statistic] = kMessageTokens[level][statistic];
    // These texts last until the first Think, when SetNumbers replaces them and decides whether
    // the labels show.
    for (int i = 0; i < kBudgetNumberLabelCount; ++i)
        m_pNumberLabels[i] = CreateBudgetLabel(i < kBudgetStatisticCount ? "Budget: " : kNumberPrefixes[i], true);
}

// At a screen height of 1080 the bar starts at x 13, is 12 + 2 * 4 = 20 high and has its top at
// 1080 - 27 - 20 = 1033. The width is read from the palette, which must have its own size by then.
void CEditorUIBudgetBar::Layout(int /*screenWidth*/, int screenHeight)
{
    const int h = screenHeight;
    const int x = h / 80;
    // 180 / 90 is 2, so the bar grows smoothly from this minimum instead of thinning to 1 or 0 on
    // small screens.
    const int barHeight = h <= 179 ? 2 : h / 90;
    const CEditorUIPalette* palette = g_pEditorUIManager ? g_pEditorUIManager->GetPalette() : nullptr;
    const int width = palette ? palette->GetWidth() : 0;
    const int height = barHeight + 2 * kBudgetBarFrame;
    const int y = h - h / 40 - height;
    SetPos(x, y);
    SetSize(width, height);
    m_nInnerX = x + kBudgetBarFrame;
    m_nInnerY = y + kBudgetBarFrame;
    m_nInnerWidth = width - kBudgetBarFrame;
    m_nBarHeight = barHeight;

    const int iconSize = h / 40;
    if (m_pIconPanel)
    {
        m_pIconPanel->SetSize(iconSize, iconSize);
        m_pIconPanel->SetPos(x, y - kBudgetLabelGap - iconSize);
    }
    // Message 0 sits lowest, just above the bar, and each further one goes on top of it.
    int labelBottom = y;
    for (CEditorUILabel* label : m_pMessageLabels)
    {
        if (!label)
            continue;
        int labelWidth = 0, labelHeight = 0;
        label->GetSize(&labelWidth, &labelHeight);
        labelBottom -= kBudgetLabelGap + labelHeight;
        label->SetPos(x + iconSize + kBudgetLabelGap, labelBottom);
    }
    // Init makes all the number labels in one loop, so this one stands for the rest.
    if (!m_pNumberLabels[BUDGET_NUMBER_FILL])
        return;
    int fillWidth = 0, rowHeight = 0;
    m_pNumberLabels[BUDGET_NUMBER_FILL]->GetSize(&fillWidth, &rowHeight);
    // The last row ends at the top of the bar and the others stack above it, all spaced by the
    // fill label's height.
    for (int i = 0; i < kBudgetNumberLabelCount; ++i)
        m_pNumberLabels[i]->SetPos(x + width, y - (kBudgetNumberLabelCount - i) * rowHeight);
}

void CEditorUIBudgetBar::Think()
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const BudgetUse use = ComputeBudgetUse(chamber.GetBudgetEntities(), chamber.GetBudgetBrushes(),
                                           chamber.GetBudgetBrushSides(), chamber.GetBudgetOverlays());
    // Kept even while the bar is off, so GetFill stays current; IsOverBudget checks the switch
    // itself.
    m_flFill = use.fill;
    if (IsBudgetBarEnabled())
    {
        // Zero stands for no icon.
        int image = 0;
        if (use.largest > kBudgetErrorRatio)
            image = m_nErrorImage;
        else if (use.largest > kBudgetWarningRatio)
            image = m_nWarningImage;
        const int messageCount = SetMessages(use);
        if (image)
            ShowIcon(image, messageCount);
        else
            HideIconAndMessages();
    }
    else
    {
        HideIconAndMessages();
    }
    SetNumbers(use);
}

// Goes through the errors first and then the warnings, so the gravest messages take the lowest
// labels. Only the first count labels get new text; the others keep what they had.
int CEditorUIBudgetBar::SetMessages(const BudgetUse& use)
{
    const float thresholds[kBudgetLevelCount] = {kBudgetErrorRatio, kBudgetWarningRatio};
    bool taken[kBudgetStatisticCount] = {};
    int count = 0;
    for (int level = 0; level < kBudgetLevelCount; ++level)
    {
        for (int statistic = 0; statistic < kBudgetStatisticCount; ++statistic)
        {
            if (taken[statistic] || !(use.ratios[statistic] > thresholds[level]))
                continue;
            taken[statistic] = true;
            // With brushes at 0.8 and brush sides at 1.1, the error pass reports the sides and
            // marks the brushes too, so no brush warning follows.
            const int partner = SharedMessagePartner(statistic);
            if (partner >= 0)
                taken[partner] = true;
            if (count < kMessageLabelCount && m_pMessageLabels[count])
                m_pMessageLabels[count++]->SetText(m_MessageTokens[level][statistic], true);
        }
    }
    return count;
}

void CEditorUIBudgetBar::ShowIcon(int image, int messageCount)
{
    bool hovered = false;
    if (m_pIconPanel)
    {
        m_pIconPanel->SetImage(image);
        m_pIconPanel->SetActive(true);
        m_pIconPanel->SetVisible(true);
        int mouseX = 0, mouseY = 0;
        g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
        // The hover is polled on each Think, so the messages follow the pointer without any enter
        // or leave callback.
        hovered = m_pIconPanel->IsPointInside(mouseX, mouseY);
    }
    // Labels from messageCount up may still hold the text of an earlier Think and must stay
    // hidden.
    for (int i = 0; i < kMessageLabelCount; ++i)
        if (m_pMessageLabels[i])
            m_pMessageLabels[i]->SetVisible(hovered && i < messageCount);
}

void CEditorUIBudgetBar::HideIconAndMessages()
{
    if (m_pIconPanel)
    {
        m_pIconPanel->SetActive(false);
        m_pIconPanel->SetVisible(false);
    }
    for (CEditorUILabel* label : m_pMessageLabels)
        if (label)
            label->SetVisible(false);
}

void CEditorUIBudgetBar::SetNumbers(const BudgetUse& use)
{
    const float values[kBudgetNumberLabelCount] = {use.ratios[0], use.ratios[1], use.ratios[2],
                                                   use.ratios[3], use.average,   use.fill};
    const bool shown = AreBudgetNumbersShown();
    for (int i = 0; i < kBudgetNumberLabelCount; ++i)
    {
        CEditorUILabel* label = m_pNumberLabels[i];
        if (!label)
            continue;
        CUtlText text;
        text.AssignFormatted("%s%g", kNumberPrefixes[i], double(values[i]));
        label->SetText(text, false);
        label->SetVisible(shown);
    }
}

// The fill passes 1 exactly when the largest ratio does, so one limit exceeded is enough however
// low the average is.
bool CEditorUIBudgetBar::IsOverBudget() const { return m_flFill > 1.0f && IsBudgetBarEnabled(); }

void CEditorUIBudgetBar::Paint()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!IsActive() || !IsBudgetBarEnabled() || !view)
        return;
    // The outline goes on after the fill so that it stays on top.
    PaintFill();
    view->DrawRectOutline2D(GetX(), GetY(), GetWidth(), GetHeight(), GetColor(UI_COLOR_OUTLINE));
    for (const CEditorUILabel* label : m_pMessageLabels)
    {
        if (!label || !label->IsVisible())
            continue;
        int x = 0, y = 0, width = 0, height = 0;
        label->GetPos(&x, &y);
        label->GetSize(&width, &height);
        view->DrawFilledRect2D(x, y, width, height, kBudgetMessageBackground);
    }
}

// Paint has already checked the view services. With an inner width of 200, a fill of 0.35 draws 70
// plain pixels; 0.85 draws 140 plain ones and a gradient of 30 that ends about halfway to red.
void CEditorUIBudgetBar::PaintFill() const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const float fill = m_flFill;
    const int ix = m_nInnerX, iy = m_nInnerY, iw = m_nInnerWidth, b = m_nBarHeight;
    if (fill < kBudgetWarningRatio)
    {
        view->DrawFilledRect2D(ix, iy, int(float(iw) * fill), b, kBudgetFillColor);
        return;
    }
    const int safeWidth = int(float(iw) * kBudgetWarningRatio);
    view->DrawFilledRect2D(ix, iy, safeWidth, b, kBudgetFillColor);
    // The warning part reddens as it grows toward the limit.
    const int warningWidth = std::min(int((fill - kBudgetWarningRatio) * float(iw)), iw - safeWidth);
    const float redness = std::min((fill - kBudgetWarningRatio) / (1.0f - kBudgetWarningRatio), 1.0f);
    const ColorRGBA right = LerpColor(kBudgetFillColor, kBudgetFullWarningColor, redness);
    view->DrawGradientRect2D(ix + safeWidth, iy, warningWidth, b, kBudgetFillColor, right);
    if (fill >= kBudgetErrorRatio)
    {
        // The overflow reaches beyond the bar, as far past it as the chamber
        // is over.
        const ColorRGBA overflow = {255, 0, 0, uint8_t(int(255.0f * ComputeSelectionPulse()))};
        // At a fill of 1.25 and an inner width of 200 this is 50 pixels; at exactly 1 it has no
        // width.
        view->DrawFilledRect2D(ix + iw, iy, int((fill - 1.0f) * float(iw)), b, overflow);
    }
}
