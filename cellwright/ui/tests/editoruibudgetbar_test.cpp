// The budget bar: what it makes of the chamber's budget totals, its icon
// and de-duplicated messages, the number labels and its settings, and the
// bar it paints with the warning gradient and the pulsing overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/ui/editoruibudgetbar.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

using Strings = std::vector<std::string>;

// Turns a label's wide text into a plain string that can be compared with literals and printed in
// a failure. Each character is cut down to one char, which is enough for the ASCII texts used
// here; a null pointer gives an empty string.
std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; text && *text; ++text)
        narrow += char(*text);
    return narrow;
}

// Fixture around the manager's budget bar. The totals live in the global test chamber, and the bar
// picks them up when it thinks, so a test changes the totals, lets the bar think, and then reads
// its labels, its fill or the recorded draws.
class BudgetBarTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
        // The bar takes the width of the palette's body.
        Manager().GetPalette()->SetSize(300, 500);
        // Set the screen size again now that the palette has its size; Init ran before that, so a
        // bar laid out there would not have the width of 300.
        Manager().SetScreenSize(kScreenWidth, kScreenHeight);
        m_pBar = Manager().GetBudgetBar();
        SetTotals(0, 0, 0, 0);
    }

    void TearDown() override
    {
        // The chamber is a global that outlives the fixture, so totals left in it would leak into
        // the next test.
        g_VoxelTestChamber.SetBudgetTotals(0, 0, 0, 0);
        MenuUITest::TearDown();
    }

    // Stores the totals and runs one Think. Without the Think the bar would still show the state
    // worked out from the previous totals.
    void SetTotals(int entities, int brushes, int brushSides, int overlays)
    {
        g_VoxelTestChamber.SetBudgetTotals(entities, brushes, brushSides, overlays);
        m_pBar->Think();
    }

    // Puts the pointer one pixel inside the icon's corner, or at a point in the open screen away
    // from it, and lets the bar think. Setting the position dispatches no mouse event, so it is
    // the Think that makes the messages appear or vanish.
    void HoverIcon(bool over)
    {
        const CEditorUIPanel* icon = m_pBar->GetIconPanel();
        if (over)
            Manager().SetMousePosition(icon->GetX() + 1, icon->GetY() + 1);
        else
            Manager().SetMousePosition(500, 300);
        m_pBar->Think();
    }

    // The texts of the message labels shown, bottom one first.
    Strings ShownMessages() const
    {
        Strings shown;
        // There is one label for each of the four limits. Hidden ones are skipped, so the result
        // holds just what the user would see, in label order.
        for (int i = 0; i < 4; ++i)
            if (m_pBar->GetMessageLabel(i)->IsVisible())
                shown.push_back(Narrow(m_pBar->GetMessageLabel(i)->GetText()));
        return shown;
    }

    // The inner bar: x, y, width, height.
    void Inner(int* x, int* y, int* w, int* h) const
    {
        *x = m_pBar->GetX() + 4;
        *y = m_pBar->GetY() + 4;
        *w = m_pBar->GetWidth() - 4;
        *h = m_pBar->GetHeight() - 8;
    }

    CEditorUIBudgetBar* m_pBar = nullptr;
};

// Checks the plain calculation without any widget: four ratios of use to limit, their largest,
// their average over all four limits, and the fill derived from those two.
TEST(BudgetUse, TheFillIsTheAverageUntilALimitNearsAndTheLargestRatioBeyondIt)
{
    struct Case
    {
        int entities, brushes, brushSides, overlays;
        float largest, average, fill;
    };
    // The rows imply limits of 1750 entities, 8192 brushes, 65536 brush sides and 512 overlays.
    // 875 entities give 875 / 1750 = 0.5, an average of 0.5 / 4 = 0.125 and a fill of 0.25 +
    // 0.0625 = 0.3125. Three limits at 0.5 average 1.5 / 4 = 0.375 and fill 0.4375. Past a limit
    // the average no longer counts: 12288 / 8192 fills 1.5, and the ratios are not capped at 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0.0f, 0.0f, 0.0f},
        // 0.5 of the entities: half the weight on the largest ratio.
        {875, 0, 0, 0, 0.5f, 0.125f, 0.5f * 0.5f + 0.5f * 0.125f},
        {0, 4096, 32768, 256, 0.5f, 0.375f, 0.5f * 0.5f + 0.5f * 0.375f},
        {0, 12288, 0, 0, 1.5f, 0.375f, 1.5f},
        {0, 0, 0, 1024, 2.0f, 0.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        const BudgetUse use = ComputeBudgetUse(c.entities, c.brushes, c.brushSides, c.overlays);
        EXPECT_FLOAT_EQ(use.largest, c.largest) << c.entities << " " << c.brushes;
        EXPECT_FLOAT_EQ(use.average, c.average) << c.entities << " " << c.brushes;
        EXPECT_FLOAT_EQ(use.fill, c.fill) << c.entities << " " << c.brushes;
    }
    // 1225 / 1750 is the warning threshold itself, which the message test relies on when it
    // expects no warning there.
    EXPECT_FLOAT_EQ(ComputeBudgetUse(1225, 0, 0, 0).ratios[BUDGET_ENTITIES], 0.7f);
}

// Runs each set of totals twice, first with the pointer away and then on the icon, so that the
// icon's state and the messages' dependence on hovering are checked apart.
TEST_F(BudgetBarTest, TheIconAndOneMessagePerLimitShowWhileTheIconIsHovered)
{
    const std::string error = "#QUINDLE2_Trialsmith_Budget_Error_";
    const std::string warning = "#QUINDLE2_Trialsmith_Budget_Warning_";
    struct Case
    {
        int entities, brushes, brushSides, overlays;
        int icon;  // 0 none, 1 warning, 2 error
        Strings messages;
        const char* what;
    };
    // A ratio must be above 0.7 to warn and above 1 to be an error: 1226 / 1750 is 0.7006 and
    // warns. Brushes and brush sides share one message that takes the worse state, so 6554 / 8192
    // = 0.8 beside 78644 / 65536 = 1.2 gives the error alone. With 2625 entities at 1.5 and 410
    // overlays at 0.8, the error takes the bottom label and the warning the one above it.
    const Case cases[] = {
        {0, 0, 0, 0, 0, {}, "nothing used"},
        {1225, 0, 0, 0, 0, {}, "exactly 0.7 is no warning"},
        {1226, 0, 0, 0, 1, {warning + "Edicts"}, "just above 0.7"},
        {0, 6554, 52429, 0, 1, {warning + "Brushes"}, "brushes and sides near: one message"},
        {0, 6554, 78644, 0, 2, {error + "Brushes"}, "sides over, brushes near: the error alone"},
        {2625, 0, 0, 410, 2, {error + "Edicts", warning + "Overlays"}, "errors first"},
        {1800, 9000, 0, 600, 2, {error + "Edicts", error + "Brushes", error + "Overlays"}, "three over"},
    };
    for (const Case& c : cases)
    {
        // The totals are set without a Think of their own because HoverIcon runs one straight
        // after.
        g_VoxelTestChamber.SetBudgetTotals(c.entities, c.brushes, c.brushSides, c.overlays);
        HoverIcon(false);
        // Indexed by the icon column of the table. Entry 0 is a filler that is not compared, since
        // the image is checked just for cases that show an icon.
        const int images[] = {0, m_pBar->GetWarningImage(), m_pBar->GetErrorImage()};
        const CEditorUIPanel* icon = m_pBar->GetIconPanel();
        EXPECT_EQ(icon->IsActive(), c.icon != 0) << c.what;
        EXPECT_EQ(icon->IsVisible(), c.icon != 0) << c.what;
        if (c.icon)
        {
            EXPECT_EQ(icon->GetImage(), images[c.icon]) << c.what;
        }
        EXPECT_EQ(ShownMessages(), Strings()) << c.what << ": not hovered";
        // With no icon shown there is nothing to hover, so the second half does not apply.
        if (!c.icon)
            continue;
        HoverIcon(true);
        EXPECT_EQ(ShownMessages(), c.messages) << c.what;
    }
}

// Takes the bar over budget first, so that the later checks show the setting hiding things that
// were really there.
TEST_F(BudgetBarTest, SwitchedOffTheBarHidesIconAndMessagesAndIsNeverOverWhileNumbersFollowTheirSetting)
{
    SetTotals(0, 12288, 0, 0);
    HoverIcon(true);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_TRUE(m_pBar->IsOverBudget());
    EXPECT_TRUE(Manager().IsOverBudget());

    editorworld::SetBudgetBarEnabled(false);
    m_pBar->Think();
    EXPECT_FALSE(m_pBar->GetIconPanel()->IsActive());
    EXPECT_EQ(ShownMessages(), Strings());
    // The fill is still worked out while the bar is off; what the setting suppresses is the
    // display and the over-budget answer, in the bar as well as in the manager that reports it.
    EXPECT_FLOAT_EQ(m_pBar->GetFill(), 1.5f);
    EXPECT_FALSE(m_pBar->IsOverBudget());
    EXPECT_FALSE(Manager().IsOverBudget());
    m_View.m_Draws.clear();
    m_pBar->Paint();
    EXPECT_TRUE(m_View.m_Draws.empty());

    // The four ratios come in the order of the totals, then the average, 1.5 / 4 = 0.375, and the
    // fill. The bar is still switched off here, which shows that the number labels do not depend
    // on it.
    const Strings numbers = {"Edict: 0", "Brush: 1.5", "BrushSide: 0", "Overlay: 0", "Average: 0.375", "Progress: 1.5"};
    for (bool shown : {true, false})
    {
        editorworld::SetBudgetNumbersShown(shown);
        m_pBar->Think();
        for (int i = 0; i < kBudgetNumberLabelCount; ++i)
        {
            EXPECT_EQ(m_pBar->GetNumberLabel(i)->IsVisible(), shown) << i;
            // The text is compared in both rounds: a hidden number label is kept up to date too.
            EXPECT_EQ(Narrow(m_pBar->GetNumberLabel(i)->GetText()), numbers[size_t(i)]);
        }
    }

    // Switch the bar on again first, because a disabled bar answers false whatever the totals are
    // and the check below would prove nothing.
    editorworld::SetBudgetBarEnabled(true);
    SetTotals(0, 8192, 0, 0);
    EXPECT_FALSE(m_pBar->IsOverBudget()) << "exactly at the limit";
}

// Follows the painted bar through three fills, under the warning threshold, between it and the
// limit, and over the limit. Draws are cleared before each Paint so that the counts and indexes
// refer to that one paint.
TEST_F(BudgetBarTest, TheBarFillsRedderPastTheWarningAndOverflowsPastItsEndWhenOver)
{
    int ix = 0, iy = 0, iw = 0, b = 0;
    Inner(&ix, &iy, &iw, &b);
    ASSERT_EQ(iw, Manager().GetPalette()->GetWidth() - 4);
    ASSERT_GT(iw, 100);
    // The inner height is 768 / 90 = 8 in whole pixels, which makes the widget 16 high with its
    // margins. Its bottom edge then stands 768 / 40 = 19 pixels above the screen's bottom.
    EXPECT_EQ(b, 768 / 90);
    EXPECT_EQ(m_pBar->GetY() + m_pBar->GetHeight(), 768 - 768 / 40);
    const ColorRGBA black = {0, 0, 0, 128};
    // Where the plain fill ends and the gradient begins, cut to whole pixels: an inner width of
    // 296 gives 207.
    const int safe = int(float(iw) * 0.7f);

    // Half of the entities: the fill alone.
    SetTotals(875, 0, 0, 0);
    m_View.m_Draws.clear();
    m_pBar->Paint();
    const float quietFill = m_pBar->GetFill();
    std::vector<uitest::Draw> fills = m_View.DrawsOfKind("filled");
    ASSERT_EQ(fills.size(), 1u);
    // The width follows the blended fill, not the raw ratio of 0.5: a fill of 0.3125 on 296 pixels
    // is 92.
    EXPECT_EQ(fills[0].w, int(float(iw) * quietFill));
    EXPECT_EQ(fills[0].colour, black);
    EXPECT_TRUE(m_View.DrawsOfKind("gradient").empty());

    // 0.85 of the overlays: past the warning, a little red.
    SetTotals(0, 0, 0, 435);
    // 435 / 512 is 0.85, but the fill mixes in the low average, so it is read from the bar. It has
    // to lie above 0.7 for a gradient to be drawn.
    const float warnFill = m_pBar->GetFill();
    m_View.m_Draws.clear();
    m_View.m_GradientRightColours.clear();
    m_pBar->Paint();
    std::vector<uitest::Draw> gradient = m_View.DrawsOfKind("gradient");
    ASSERT_EQ(gradient.size(), 1u);
    EXPECT_EQ(gradient[0].x, ix + safe);
    EXPECT_EQ(gradient[0].w, int((warnFill - 0.7f) * float(iw)));
    EXPECT_EQ(gradient[0].colour, black);
    const ColorRGBA right = m_View.m_GradientRightColours.at(0);
    // Red grows evenly from 0 at a fill of 0.7 to 255 at 1.0, so a fill of 0.85 would give about
    // 127. The tolerance of one allows for rounding to a whole colour value.
    EXPECT_NEAR(right.r, 255.0f * (warnFill - 0.7f) / 0.3f, 1.0f);
    EXPECT_EQ(right.a, 128);

    // 1.5 of the brushes: the gradient stops at the end, the overflow is
    // half the inner width beyond it, the outline frames the widget.
    SetTotals(0, 12288, 0, 0);
    m_View.m_Draws.clear();
    m_View.m_GradientRightColours.clear();
    m_pBar->Paint();
    gradient = m_View.DrawsOfKind("gradient");
    ASSERT_EQ(gradient.size(), 1u);
    EXPECT_EQ(gradient[0].x + gradient[0].w, ix + iw);
    EXPECT_EQ(m_View.m_GradientRightColours.at(0), (ColorRGBA{255, 0, 0, 128}));
    fills = m_View.DrawsOfKind("filled");
    // The first rectangle is the plain part up to the threshold and the second is the overflow.
    // The overflow's width is the excess over the limit, 1.5 - 1 = 0.5 of the inner width.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].x, ix + iw);
    EXPECT_EQ(fills[1].y, iy);
    EXPECT_EQ(fills[1].w, iw / 2);
    EXPECT_EQ(fills[1].h, b);
    EXPECT_EQ(fills[1].colour.r, 255);
    // The overflow's alpha pulses, so a lower bound is checked instead of one value.
    EXPECT_GE(fills[1].colour.a, 127);
    const std::vector<uitest::Draw> outline = m_View.DrawsOfKind("outline");
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].x, m_pBar->GetX());
    EXPECT_EQ(outline[0].w, m_pBar->GetWidth());
    EXPECT_EQ(outline[0].colour, (ColorRGBA{0, 0, 0, 200}));

    // A shown message gets its background.
    HoverIcon(true);
    m_View.m_Draws.clear();
    m_pBar->Paint();
    int labelX = 0, labelY = 0;
    m_pBar->GetMessageLabel(0)->GetPos(&labelX, &labelY);
    // Looked up by position and colour, since the order of this rectangle among the bar's own
    // fills is not part of what is tested.
    bool background = false;
    for (const uitest::Draw& draw : m_View.DrawsOfKind("filled"))
        background = background || (draw.x == labelX && draw.y == labelY &&
                                    draw.colour == ColorRGBA{205, 208, 206, 128});
    EXPECT_TRUE(background);
}

}  // namespace
