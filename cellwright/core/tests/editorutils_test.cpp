/*
 * Checks an indented log writer, a pulse computed from the global editor time, and a half-open
 * point-in-rectangle test. Log lines are read back through keeltest, and the pulse case sets the
 * global by hand and puts 0 back when it ends.
 */
#include "cellwright/core/editorutils.h"

#include <gtest/gtest.h>
#include <string.h>

#include "cellwright/core/hostservices.h"
#include "tests/support/runtimefixture.h"

namespace {

class EditorUtils : public RuntimeTest
{
};

TEST_F(EditorUtils, LogIndentedWritesABlankTabsAndTheText)
{
    LogIndented(2, CUtlText("abc"));
    LogIndented(0, CUtlText("top"));
    // A negative indent writes no tabs, just as 0 does.
    LogIndented(-3, CUtlText(""));
    ASSERT_EQ(keeltest::LogCount(), 3u);
    EXPECT_STREQ(keeltest::LogAt(0).text, "[QUINDLE2 CELLWRIGHT]  \t\tabc\n");
    EXPECT_STREQ(keeltest::LogAt(1).text, "[QUINDLE2 CELLWRIGHT]  top\n");
    EXPECT_STREQ(keeltest::LogAt(2).text, "[QUINDLE2 CELLWRIGHT]  \n") << "the blank alone is still a line";
}

TEST_F(EditorUtils, SelectionPulseSwingsBetweenHalfAndOneEveryTwoSeconds)
{
    struct Case
    {
        double time;
        float pulse;
    };
    // The values fit 0.5 + 0.5 * cos(pi * t) with 0.5 as the floor: at 0.25 that is 0.5 + 0.5 *
    // 0.7071 = 0.853553.
    const Case cases[] = {
        {0.0, 1.0f}, {0.25, 0.853553f}, {0.5, 0.5f}, {1.0, 0.5f}, {1.5, 0.5f}, {1.75, 0.853553f}, {2.0, 1.0f},
        {1000.0, 1.0f},
    };
    for (const Case& c : cases)
    {
        g_flEditorTime = c.time;
        EXPECT_NEAR(ComputeSelectionPulse(), c.pulse, 1e-4f) << c.time;
        EXPECT_GE(ComputeSelectionPulse(), 0.5f);
    }
    g_flEditorTime = 0.0;
}

TEST_F(EditorUtils, PointInRectIncludesTheLowEdgesOnly)
{
    // Five wide from 10 covers 10 to 14.
    EXPECT_TRUE(IsPointInRect(10, 10, 5, 5, 10, 10));
    EXPECT_TRUE(IsPointInRect(10, 10, 5, 5, 14, 14));
    EXPECT_FALSE(IsPointInRect(10, 10, 5, 5, 15, 10));
    EXPECT_FALSE(IsPointInRect(10, 10, 5, 5, 10, 15));
    EXPECT_FALSE(IsPointInRect(10, 10, 5, 5, 9, 12));
    EXPECT_FALSE(IsPointInRect(10, 10, 0, 5, 10, 10)) << "an empty rectangle holds nothing";
}

}  // namespace
