// The widgets' 2D drawing. Widgets count y down from the top of the view;
// the drawing layer's 2D projection counts it up from the bottom, so every
// y becomes the widget height minus y.
#include <stdlib.h>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

void Vertex2D(int x, int y) { ImmDraw_Vertex3f(float(x), float(y), 0.0f); }

QVector3D Point2D(int x, int y) { return QVector3D(float(x), float(y), 0.0f); }

// One-pixel lines sit on pixel centres.
void BeginPixelLines(int lineCount)
{
    // EndPixelLines pops this matrix and closes the primitive opened below, so the two calls must
    // stay paired; otherwise the half-pixel shift would carry over to whatever is drawn next.
    ImmDraw_PushMatrix();
    ImmDraw_Translate(0.5f, 0.5f, 0.0f);
    g_nLineWidth = 1;
    // lineCount has to match the EmitPixelLine calls that follow: one in DrawLine2D, four in
    // DrawRectOutline2D.
    ImmDraw_Begin(IMMDRAW_LINE, lineCount);
}

void EndPixelLines()
{
    ImmDraw_End();
    ImmDraw_PopMatrix();
}

void EmitPixelLine(int x0, int y0, int x1, int y1, const ColorRGBA& colour)
{
    EmitLineSegment(Point2D(x0, y0), Point2D(x1, y1), colour, colour, true);
}

}  // namespace

void CQJqEditorViewport::DrawTexturedRect2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour) const
{
    DrawTexturedRectPart2D(x, y, w, h, textureId, colour, 0.0f, 0.0f, 1.0f, 1.0f);
}

void CQJqEditorViewport::DrawTexturedRectPart2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour,
                                                float u0, float v0, float u1, float v1) const
{
    // y is the upper edge in widget terms, so after the flip the height is subtracted to reach the
    // lower one. With a widget 600 high, y 100 and h 50 give top 500 and bottom 450.
    const int top = m_WidgetSize.y - y;
    const int bottom = top - h;
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, textureId);
    ImmDraw_Color4ubv(colour);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    // v0 goes with the lower edge and v1 with the upper one, so v grows up the screen although the
    // widget's y grows down.
    ImmDraw_TexCoord2f(u0, v0);
    Vertex2D(x, bottom);
    ImmDraw_TexCoord2f(u1, v0);
    Vertex2D(x + w, bottom);
    ImmDraw_TexCoord2f(u1, v1);
    Vertex2D(x + w, top);
    ImmDraw_TexCoord2f(u0, v1);
    Vertex2D(x, top);
    ImmDraw_End();
    // Texturing is switched off again because the plain fills, such as DrawFilledRect2D, do not do
    // so themselves and would pick up this texture.
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
}

void CQJqEditorViewport::DrawFilledRect2D(int x, int y, int w, int h, const ColorRGBA& colour) const
{
    const int top = m_WidgetSize.y - y;
    const int bottom = top - h;
    ImmDraw_Color4ubv(colour);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    Vertex2D(x, bottom);
    Vertex2D(x + w, bottom);
    Vertex2D(x + w, top);
    Vertex2D(x, top);
    ImmDraw_End();
}

void CQJqEditorViewport::DrawLine2D(int x0, int y0, int x1, int y1, const ColorRGBA& colour) const
{
    const int height = m_WidgetSize.y;
    BeginPixelLines(1);
    EmitPixelLine(x0, height - y0, x1, height - y1, colour);
    EndPixelLines();
}

void CQJqEditorViewport::DrawThickLine2D(int x0, int y0, int x1, int y1, int thickness,
                                         const ColorRGBA& colour) const
{
    // Centred across the line only: along it the bar starts half the
    // thickness before its lower end and is exactly as long as the line.
    const int half = thickness / 2;
    const int left = (x0 < x1 ? x0 : x1) - half;
    const int top = (y0 < y1 ? y0 : y1) - half;
    // A vertical line has no width of its own, so the thickness stands in. From (10, 20) to (10,
    // 50) with thickness 4, the bar has left 8, top 18, width 4 and height 30.
    const int width = x0 == x1 ? thickness : abs(x1 - x0);
    // Testing x0 != x1 first leaves a line whose ends meet with height 0, so the check below drops
    // it even though its width is already the thickness.
    const int height = x0 != x1 && y0 == y1 ? thickness : abs(y1 - y0);
    // A line whose ends meet has no bar to show.
    if (width == 0 || height == 0)
        return;
    DrawFilledRect2D(left, top, width, height, colour);
}

void CQJqEditorViewport::DrawRectOutline2D(int x, int y, int w, int h, const ColorRGBA& colour) const
{
    const int top = m_WidgetSize.y - y;
    const int bottom = top - h;
    BeginPixelLines(4);
    EmitPixelLine(x, bottom, x + w, bottom, colour);
    EmitPixelLine(x + w, bottom, x + w, top, colour);
    EmitPixelLine(x + w, top, x, top, colour);
    EmitPixelLine(x, top, x, bottom, colour);
    EndPixelLines();
}

void CQJqEditorViewport::DrawTriangle2D(int x0, int y0, int x1, int y1, int x2, int y2,
                                        const ColorRGBA& colour) const
{
    const int height = m_WidgetSize.y;
    ImmDraw_Color4ubv(colour);
    ImmDraw_Begin(IMMDRAW_TRI, 1);
    Vertex2D(x0, height - y0);
    Vertex2D(x1, height - y1);
    Vertex2D(x2, height - y2);
    ImmDraw_End();
}

void CQJqEditorViewport::DrawGradientRect2D(int x, int y, int w, int h, const ColorRGBA& left,
                                            const ColorRGBA& right) const
{
    const int top = m_WidgetSize.y - y;
    const int bottom = top - h;
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    // Each vertex takes the colour set last. The corners run left, right, right, left, so the left
    // colour has to be set a second time before the final one.
    ImmDraw_Color4ubv(left);
    Vertex2D(x, bottom);
    ImmDraw_Color4ubv(right);
    Vertex2D(x + w, bottom);
    Vertex2D(x + w, top);
    ImmDraw_Color4ubv(left);
    Vertex2D(x, top);
    ImmDraw_End();
}
