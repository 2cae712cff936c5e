/*
 * Draws flat shapes through a viewport and compares the recorded vertices with points worked out
 * in widget coordinates, where rows count from the top. The fixture sets an orthographic
 * projection of one unit per pixel and empties the recording, so a test sees just the draws of its
 * own call. Expected points pass through one flip to rows counted from the bottom, and a shared
 * check of primitive, colour and view matrix runs before most position comparisons.
 */
#include <array>
#include <vector>

#include "cellwright/core/linedraw.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipanel.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using drawtest::UnpackColor;

using Point = std::array<float, 3>;

// Flipped subtracts from this, so it has to match the height the view itself works with: widget
// row 20 lands at 460.
constexpr int kHeight = 480;
// Four different channel values, so a swapped or dropped channel, alpha included, fails the
// comparison.
const ColorRGBA kColour{10, 20, 30, 40};

// The projection's rows count up from the bottom: a widget point (x, y)
// lands at (x, kHeight - y).
Point Flipped(int x, int y) { return Point{float(x), float(kHeight - y), 0.0f}; }

// The written vertex positions of a draw, in buffer order.
std::vector<Point> Positions(const standin::RecordedDraw& draw)
{
    std::vector<Point> points;
    for (const standin::RecordedVertex& v : draw.vertices)
        points.push_back(Point{v.position[0], v.position[1], v.position[2]});
    return points;
}

// The corners of a filled rectangle, lower left first, counter-clockwise
// on screen.
std::vector<Point> RectCorners(int x, int y, int w, int h)
{
    // Rows grow downwards in the widget, so y + h is the lower edge: (10, 20, 30, 40) starts at
    // (10, 420) and ends at (10, 460).
    return {Flipped(x, y + h), Flipped(x + w, y + h), Flipped(x + w, y), Flipped(x, y)};
}

class Viewport2D : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        view.UpdateFrame();  // the drawing works in the size of the last tick
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
        ImmDraw_Ortho(0, kViewportWidth, 0, kViewportHeight, -1, 1);
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
        // Drops whatever the tick recorded, since OnlyDraw expects exactly one draw in the list.
        Render().ClearRecording();
    }

    // One draw of that primitive in the colour, whose view matrix carries the
    // half-pixel shift when shifted; nothing of the shift stays behind.
    const standin::RecordedDraw& OnlyDraw(HostPrimitiveType primitive, bool shifted)
    {
        EXPECT_EQ(Draws().size(), 1u);
        // The count check above does not end the function; with no draw at all, at(0) throws
        // instead of reading past the list. The reference points into the recording, so use it
        // before the next ClearRecording.
        const standin::RecordedDraw& draw = Draws().at(0);
        EXPECT_EQ(draw.primitive, primitive);
        for (const standin::RecordedVertex& v : draw.vertices)
            EXPECT_EQ(UnpackColor(v.color), kColour);
        // Entries 3 and 7 are the x and y translation as they stood at the draw; the check on
        // Current below looks at the matrix after the call returned.
        EXPECT_EQ(draw.view[3], shifted ? 0.5f : 0.0f);
        EXPECT_EQ(draw.view[7], shifted ? 0.5f : 0.0f);
        EXPECT_EQ(Render().Current(IMMDRAW_MATRIX_VIEW), standin::IdentityMatrix());
        return draw;
    }

    ViewportUnderTest view;
};

TEST_F(Viewport2D, FilledRectanglesSpanTheirRowsCountedFromTheTop)
{
    struct Case
    {
        int x, y, w, h;
    };
    const Case cases[] = {{10, 20, 30, 40}, {0, 0, 50, 40}, {5, kHeight - 40, 50, 40}};
    for (const Case& c : cases)
    {
        Render().ClearRecording();
        view.DrawFilledRect2D(c.x, c.y, c.w, c.h, kColour);
        const standin::RecordedDraw& draw = OnlyDraw(HOST_PRIM_TRIANGLES, false);
        EXPECT_EQ(Positions(draw), RectCorners(c.x, c.y, c.w, c.h)) << c.y;
    }
    // At the top the rectangle covers rows H - h to H, at the bottom 0 to h.
    view.DrawFilledRect2D(0, 0, 50, 40, kColour);
    // Corner 2 is the upper right one, and y = 0 flips to 480. The loop's last draw is still
    // recorded, hence back().
    EXPECT_EQ(Positions(Draws().back())[2][1], float(kHeight));
}

TEST_F(Viewport2D, TheWidgetsOfItsUIManagerDrawThroughIt)
{
    g_pEditorUIManager = &view.GetUIManager();
    CEditorUIPanel panel;
    panel.SetPos(10, 20);
    panel.SetSize(30, 40);
    panel.SetColor(UI_COLOR_NORMAL, kColour);
    panel.Paint();
    // Cleared before the checks, because OnlyDraw can throw and would leave the global pointing at
    // a view that dies with the fixture.
    g_pEditorUIManager = nullptr;
    const standin::RecordedDraw& draw = OnlyDraw(HOST_PRIM_TRIANGLES, false);
    EXPECT_EQ(Positions(draw), RectCorners(10, 20, 30, 40));
}

TEST_F(Viewport2D, TexturedRectanglesRunTheTextureUpTheScreen)
{
    IHostMaterial* grid = Material("grid");
    const int texture = editorworld::AddTexture(grid, grid);
    view.DrawTexturedRect2D(10, 20, 30, 40, texture, kColour);
    const standin::RecordedDraw& draw = OnlyDraw(HOST_PRIM_TRIANGLES, false);
    EXPECT_EQ(Positions(draw), RectCorners(10, 20, 30, 40));
    EXPECT_EQ(draw.material, grid);
    // (s, t) = (0, 0), (1, 0), (1, 1), (0, 1), t stored flipped.
    const float expectedST[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    ASSERT_EQ(draw.vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        // Corners run as in RectCorners, so the lower left with t = 0 is stored as 1 and the upper
        // right with t = 1 as 0.
        EXPECT_EQ(draw.vertices[i].texCoord[0], expectedST[i][0]) << i;
        EXPECT_EQ(draw.vertices[i].texCoord[1], expectedST[i][1]) << i;
    }
    EXPECT_FALSE(ImmDraw_State().m_bTexturing) << "texturing is off again";
}

TEST_F(Viewport2D, LinesAndOutlinesSitOnPixelCentresOnePixelWide)
{
    // Any width but 1 would do here: the check after the draw then proves that the call sets 1
    // itself.
    g_nLineWidth = 5;
    view.DrawLine2D(10, 20, 50, 60, kColour);
    EXPECT_EQ(Positions(OnlyDraw(HOST_PRIM_LINES, true)), (std::vector<Point>{Flipped(10, 20), Flipped(50, 60)}));
    EXPECT_EQ(g_nLineWidth, 1);

    Render().ClearRecording();
    g_nLineWidth = 5;
    view.DrawRectOutline2D(10, 20, 30, 40, kColour);
    // A line list shares no vertices, so four edges take eight points and each corner appears
    // twice.
    const std::vector<Point> edges = {
        Flipped(10, 60), Flipped(40, 60),  // lower
        Flipped(40, 60), Flipped(40, 20),  // right, upwards
        Flipped(40, 20), Flipped(10, 20),  // upper, back
        Flipped(10, 20), Flipped(10, 60),  // left, downwards
    };
    EXPECT_EQ(Positions(OnlyDraw(HOST_PRIM_LINES, true)), edges);
    EXPECT_EQ(g_nLineWidth, 1);
}

TEST_F(Viewport2D, TrianglesKeepTheirCornerOrder)
{
    // These corners run clockwise on screen, unlike a rectangle's, and must not be reordered.
    view.DrawTriangle2D(0, 0, 10, 0, 0, 10, kColour);
    EXPECT_EQ(Positions(OnlyDraw(HOST_PRIM_TRIANGLES, false)),
              (std::vector<Point>{Flipped(0, 0), Flipped(10, 0), Flipped(0, 10)}));
}

TEST_F(Viewport2D, ThickLinesAreBarsCentredAcrossTheLineOnly)
{
    struct Case
    {
        const char* name;
        int x0, y0, x1, y1, thickness;
        int x, y, w, h;  // the filled rectangle; w or h 0: nothing drawn
    };
    // The corner is the smaller coordinate less thickness / 2 in whole numbers, on both axes,
    // while the length is not extended: 10 to 50 at thickness 4 starts at 8 and is 40 long.
    // Thickness 3 moves the corner by 1, thickness 1 by 0. A diagonal fills the box its ends span,
    // here 30 by 40.
    const Case cases[] = {
        {"horizontal", 10, 20, 50, 20, 4, 8, 18, 40, 4},
        {"horizontal, ends swapped", 50, 20, 10, 20, 4, 8, 18, 40, 4},
        {"vertical", 10, 20, 10, 60, 3, 9, 19, 3, 40},
        {"diagonal", 10, 20, 40, 60, 4, 8, 18, 30, 40},
        {"one pixel", 10, 20, 50, 20, 1, 10, 20, 40, 1},
        {"ends equal", 10, 20, 10, 20, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Render().ClearRecording();
        view.DrawThickLine2D(c.x0, c.y0, c.x1, c.y1, c.thickness, kColour);
        if (c.w == 0 || c.h == 0)
        {
            EXPECT_TRUE(Draws().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(Draws().size(), 1u) << c.name;
        EXPECT_EQ(Positions(Draws()[0]), RectCorners(c.x, c.y, c.w, c.h)) << c.name;
    }
}

}  // namespace
