// The bar under the palette showing how much of the map compiler's limits
// the chamber uses, with a warning or error icon whose hover shows what is
// near or over its limit.
#pragma once

#include "cellwright/ui/editoruipanel.h"
#include "foundation/utltext.h"

class CEditorUILabel;

// The statistics the budget covers, and how much of its limit each uses.
constexpr int BUDGET_ENTITIES = 0;
constexpr int BUDGET_BRUSHES = 1;
constexpr int BUDGET_BRUSH_SIDES = 2;
constexpr int BUDGET_OVERLAYS = 3;
constexpr int kBudgetStatisticCount = 4;

// The message levels: over a limit, and near it.
constexpr int BUDGET_LEVEL_ERROR = 0;
constexpr int BUDGET_LEVEL_WARNING = 1;
constexpr int kBudgetLevelCount = 2;

// Use of a limit above which the bar warns; above 1 the chamber is over.
constexpr float kBudgetWarningRatio = 0.7f;

// The number labels: one per statistic, then the average and the fill.
constexpr int BUDGET_NUMBER_AVERAGE = kBudgetStatisticCount;
constexpr int BUDGET_NUMBER_FILL = kBudgetStatisticCount + 1;
constexpr int kBudgetNumberLabelCount = kBudgetStatisticCount + 2;

// What the bar makes of the chamber's four budget counts.
struct BudgetUse
{
    float ratios[kBudgetStatisticCount] = {};  // of each limit
    float average = 0.0f;
    float largest = 0.0f;  // the largest ratio, 0 at least
    // The average while no limit is near, following the largest ratio as it
    // nears 1 and equal to it beyond.
    float fill = 0.0f;
};

// The ratios of entities, brushes, brush sides and overlays to the map
// compiler's limits, and what the bar shows of them.
BudgetUse ComputeBudgetUse(int entities, int brushes, int brushSides, int overlays);

class CEditorUIBudgetBar : public CEditorUIPanel
{
public:
    CEditorUIBudgetBar() = default;

    // The icon, message and number labels, made through the UI manager,
    // which owns them.
    void Init() override;
    // The bar, its warning gradient and pulsing overflow, the outline and
    // the message backgrounds, while the bar is switched on.
    void Paint() override;
    // Under the palette, as wide as its body.
    void Layout(int screenWidth, int screenHeight) override;
    // Takes the chamber's budget totals, and sets the icon, the messages
    // and the numbers from them.
    void Think() override;

    // The chamber is over one of its limits while the bar is switched on.
    bool IsOverBudget() const;
    float GetFill() const { return m_flFill; }
    CEditorUIPanel* GetIconPanel() const { return m_pIconPanel; }
    CEditorUILabel* GetMessageLabel(int index) const { return m_pMessageLabels[index]; }
    CEditorUILabel* GetNumberLabel(int index) const { return m_pNumberLabels[index]; }
    int GetWarningImage() const { return m_nWarningImage; }
    int GetErrorImage() const { return m_nErrorImage; }

private:
    // Sets the message labels from the ratios, at most one per statistic
    // and one for brushes and brush sides together; the count set.
    int SetMessages(const BudgetUse& use);
    void ShowIcon(int image, int messageCount);
    void HideIconAndMessages();
    void SetNumbers(const BudgetUse& use);
    void PaintFill() const;

    float m_flFill = 0.0f;
    int m_nInnerX = 0;
    int m_nInnerY = 0;
    int m_nInnerWidth = 0;
    int m_nBarHeight = 0;
    CEditorUIPanel* m_pIconPanel = nullptr;
    int m_nErrorImage = 0;
    int m_nWarningImage = 0;
    static constexpr int kMessageLabelCount = 4;
    CEditorUILabel* m_pMessageLabels[kMessageLabelCount] = {};
    CUtlText m_MessageTokens[kBudgetLevelCount][kBudgetStatisticCount];
    CEditorUILabel* m_pNumberLabels[kBudgetNumberLabelCount] = {};
};
