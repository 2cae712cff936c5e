/*
 * Tests the viewport's UI pass through the calls a recording renderer captures. The fixture builds
 * a new viewport with one panel, sets a nonzero mouse delta and clears the recording, so what a
 * test reads back comes from its own PaintUIPass call. Both tests, with the UI enabled and
 * disabled, expect the delta to end at zero.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cellwright/core/immdraw.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipanel.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

class UIPass : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        view = std::make_unique<ViewportUnderTest>();
        g_pEditorUIManager = &view->GetUIManager();
        view->UpdateFrame();  // the widgets work in the size of the last tick
        CEditorUIPanel* panel = view->GetUIManager().CreatePanel();
        panel->SetPos(10, 20);
        panel->SetSize(30, 40);
        // Nonzero on both axes, or the later checks for zero would pass without any reset.
        view->SetMouseDelta(3.0f, -4.0f);
        Render().ClearRecording();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the viewport goes while the base fixture is still up.
        view.reset();
        DrawTest::TearDown();
    }

    std::unique_ptr<ViewportUnderTest> view;
};

TEST_F(UIPass, TheWidgetsDrawOverEverythingInWidgetPixelsAndTheDepthTestComesBack)
{
    // Starts in view mode, so finding projection mode afterwards proves the pass switched it.
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    const int pushes = ImmDraw_State().m_nPushDepth;
    view->PaintUIPass();
    ASSERT_EQ(Draws().size(), 1u) << "the panel";
    const standin::RecordedDraw& draw = Draws()[0];
    EXPECT_FALSE(draw.depthTest) << "widgets lie over the scene";
    // Top-left origin: the panel's top edge lands 20 rows below the top.
    float top = -1.0f;
    // Recorded y grows upward, so the largest is the top edge; unflipped it would be 20 + 40 = 60.
    for (const standin::RecordedVertex& v : draw.vertices)
        top = v.position[1] > top ? v.position[1] : top;
    EXPECT_EQ(top, float(kViewportHeight - 20));

    EXPECT_TRUE(ImmDraw_State().m_bDepthTest);
    EXPECT_EQ(ImmDraw_State().m_nMatrixMode, IMMDRAW_MATRIX_PROJECTION);
    EXPECT_EQ(ImmDraw_State().m_nPushDepth, pushes) << "every push popped";
    EXPECT_EQ(view->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(view->GetMouseDelta().y, 0.0f);
}

TEST_F(UIPass, WithTheUIDisabledNothingIsDrawnButTheMouseDeltaStillStartsAgain)
{
    view->SetUIEnabled(false);
    view->PaintUIPass();
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Render().Calls().empty()) << "not even the projection is touched";
    EXPECT_EQ(view->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(view->GetMouseDelta().y, 0.0f);
}

}  // namespace
