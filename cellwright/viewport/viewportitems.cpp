// Item models with their pick names, the ghost that follows the cursor
// while a palette item is placed, the chamber's soft drop shadow and the
// gradient disc behind the scene.
#include <math.h>
#include <string.h>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/utldynarray.h"
#include "math/trig.h"

namespace {

constexpr ColorRGBA kSelectionMeshColour = {255, 0, 0, 255};

// The ghost's tint; its alpha pulses between 157 and 255.
constexpr ColorRGBA kGhostColour = {255, 247, 219, 255};
// The ghost hangs this far in front of the eye at the nearest zoom, and
// this much further at the farthest.
constexpr float kGhostNearDepth = 15.0f;
constexpr float kGhostDepthRange = 50.0f;

// The drop shadow: eight stacked layers, the first open voxel of a column
// at height z covering layers 1 .. 8 - z.
constexpr int kShadowLayers = 8;
// The grid's ring of two columns round the chamber: the outer one stays 0
// so that every covered cell's neighbours can be read.
constexpr int kShadowBorder = 2;

constexpr ColorRGBA kDiscCentreColour = {229, 233, 230, 255};
constexpr ColorRGBA kDiscRimColour = {205, 208, 206, 255};
constexpr float kDiscRadius = 3.7505f;
constexpr float kDiscDepth = 25.0f;
constexpr int kDiscStepDegrees = 10;

// Drawn after the render name: the item id, the whole voxel of the position
// (cut toward zero) and two fixed words that the pick decoding expects.
void PushItemNames(int itemId, const QVector3D& position)
{
    ImmDraw_PushName(unsigned(itemId));
    ImmDraw_PushName(unsigned(int(position.x)));
    ImmDraw_PushName(unsigned(int(position.y)));
    ImmDraw_PushName(unsigned(int(position.z)));
    ImmDraw_PushName(0u);
    ImmDraw_PushName(0xFFFFFFFFu);
}

constexpr int kItemNameCount = 6;

struct ItemModelDraw
{
    int model;
    int texture;
    ColorRGBA colour;
    QVector3D position;
    IntVector3D angles;
    int renderName;
    int itemId;
    int sequence;
    float cycle;
    bool wireframe;
};

void DrawOneItemModel(const ItemModelDraw& draw)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PushMatrix();
    ImmDraw_Translate(draw.position.x + 0.5f, draw.position.y + 0.5f, draw.position.z + 0.5f);
    ImmDraw_RotateAngles(draw.angles);
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, draw.texture);
    ImmDraw_Color4ubv(draw.colour);
    ImmDraw_LoadName(unsigned(draw.renderName));
    PushItemNames(draw.itemId, draw.position);
    ImmDraw_DrawModel(draw.model, draw.sequence, draw.cycle, draw.wireframe);
    for (int i = 0; i < kItemNameCount; ++i)
        ImmDraw_PopName();
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PopMatrix();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
}

// The drop shadow's height grid: per column of the chamber and of the ring
// round it, how many layers the column covers.
class ShadowHeightGrid
{
public:
    explicit ShadowHeightGrid(const IntVector3D& size)
        : m_nColumns(size.x + 2 * kShadowBorder), m_nRows(size.y + 2 * kShadowBorder)
    {
        m_Heights.SetCount(m_nColumns * m_nRows);
        const int levels = size.z < kShadowLayers ? size.z : kShadowLayers;
        for (int i = 0; i < m_nColumns; ++i)
            for (int j = 0; j < m_nRows; ++j)
                m_Heights[i * m_nRows + j] = ColumnHeight(IntVector3D(i - kShadowBorder, j - kShadowBorder, 0), levels);
    }

    // Column (x, y) of the chamber, -2 .. size + 1 on each axis.
    bool Covers(int x, int y, int layer) const
    {
        const int i = x + kShadowBorder, j = y + kShadowBorder;
        return m_Heights.IsValidIndex(i * m_nRows + j) && m_Heights[i * m_nRows + j] >= layer;
    }

    bool HasHeights(const CUtlDynArray<int>& heights) const
    {
        if (heights.Count() != m_Heights.Count())
            return false;
        return m_Heights.IsEmpty() || memcmp(heights.Base(), m_Heights.Base(), HeightBytes()) == 0;
    }

    // A copy that could not grow keeps its old count, so the next frame
    // finds the heights changed and draws afresh.
    void CopyHeightsTo(CUtlDynArray<int>& heights) const
    {
        heights.SetCount(m_Heights.Count());
        if (heights.Count() == m_Heights.Count() && !m_Heights.IsEmpty())
            memcpy(heights.Base(), m_Heights.Base(), HeightBytes());
    }

private:
    size_t HeightBytes() const { return sizeof(int) * size_t(m_Heights.Count()); }
    // 8 - z of the column's lowest open voxel below the levels, 0 when all
    // of them are solid (as every column outside the chamber is).
    static int ColumnHeight(IntVector3D voxel, int levels)
    {
        for (voxel.z = 0; voxel.z < levels; ++voxel.z)
            if (!g_VoxelTestChamber.IsSolid(voxel))
                return kShadowLayers - voxel.z;
        return 0;
    }

    int m_nColumns;
    int m_nRows;
    CUtlDynArray<int> m_Heights;
};

// One shadow quad: a corner is dark when the cell or one of the three cells
// that share the corner is covered.
void EmitShadowQuad(CImmDrawBatch& batch, const ShadowHeightGrid& grid, int x, int y, int layer, uint8_t alpha,
                    float height)
{
    auto covered = [&](int dx, int dy) { return grid.Covers(x + dx, y + dy, layer); };
    const bool whole = covered(0, 0);
    // Corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
    const bool dark[4] = {
        whole || covered(-1, 0) || covered(0, -1) || covered(-1, -1),
        whole || covered(1, 0) || covered(1, -1) || covered(0, -1),
        whole || covered(0, 1) || covered(1, 1) || covered(1, 0),
        whole || covered(-1, 0) || covered(-1, 1) || covered(0, 1),
    };
    const int cornerX[4] = {x, x + 1, x + 1, x};
    const int cornerY[4] = {y, y, y + 1, y + 1};
    // Odd layers start one corner later, so that the quads' diagonals
    // alternate from layer to layer.
    const int first = layer % 2 == 0 ? 0 : 1;
    for (int k = 0; k < 4; ++k)
    {
        const int corner = (first + k) & 3;
        batch.Vertex(QVector3D(float(cornerX[corner]), float(cornerY[corner]), height),
                     ColorRGBA{0, 0, 0, uint8_t(dark[corner] ? alpha : 0)});
    }
}

void DrawShadowLayers(const IntVector3D& size, const ShadowHeightGrid& grid)
{
    for (int layer = kShadowLayers; layer >= 1; --layer)
    {
        CImmDrawBatch batch(IMMDRAW_QUAD, (size.x + 2) * (size.y + 2));
        const uint8_t alpha = uint8_t(int(float(layer) * 0.125f * 18.0f));
        // Just below the chamber's floor slab, each layer a little lower.
        const float height = float(-1.0 - layer * 0.025);
        for (int x = -1; x <= size.x; ++x)
            for (int y = -1; y <= size.y; ++y)
                EmitShadowQuad(batch, grid, x, y, layer, alpha, height);
    }
}

}  // namespace

void CQJqEditorViewport::DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour,
                                      const QVector3D& position, const IntVector3D& angles, int renderName,
                                      int itemId, int sequence, float cycle)
{
    ItemModelDraw draw = {mesh, texture, colour, position, angles, renderName, itemId, sequence, cycle, false};
    if (m_nRenderPassBits & PASS_BIT_PICKING)
    {
        draw.model = pickMesh;
        DrawOneItemModel(draw);
        return;
    }
    if ((m_nRenderPassBits & PASS_BIT_NORMAL) && m_RenderSettings.drawSelectionMeshes)
    {
        ItemModelDraw pickCopy = draw;
        pickCopy.model = pickMesh;
        pickCopy.colour = kSelectionMeshColour;
        pickCopy.wireframe = true;
        DrawOneItemModel(pickCopy);
    }
    DrawOneItemModel(draw);
}

bool CQJqEditorViewport::AreDragGuidesAllowed() const
{
    // The two states in which back faces are pickable during a drag.
    return m_bAltHeld || m_nBackfacePickMask != 0;
}

QVector3D CQJqEditorViewport::ScreenToWorldAtDepth(const ScreenPoint& point, float depth, bool useMainCamera) const
{
    const CEditorCamera& camera = ProjectionCamera(useMainCamera);
    const float scale = camera.m_flPixelScale * depth;
    const float across = float(point.x) - float(camera.m_nWidth) * 0.5f;
    const float down = float(point.y) - float(camera.m_nHeight) * 0.5f;
    return camera.m_Eye + camera.m_Forward * depth + camera.m_Right * (across * scale) + camera.m_Up * (-down * scale);
}

void CQJqEditorViewport::DrawPaletteGhost(int model, int texture, const ScreenPoint& point)
{
    if (!(m_nRenderPassBits & PASS_BIT_OPAQUE) || m_Palette.cursorGhost.model == 0)
        return;
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PushMatrix();
    const QVector3D at = ScreenToWorldAtDepth(point, GetZoomFraction() * kGhostDepthRange + kGhostNearDepth, true);
    ImmDraw_Translate(at.x, at.y, at.z + 0.5f);
    // A fixed attitude towards the camera, spinning slowly about its up.
    ImmDraw_Rotate(-m_MainCamera.m_flYaw, 0.0f, 0.0f, 1.0f);
    ImmDraw_Rotate(45.0f - m_MainCamera.m_flPitch, 1.0f, 0.0f, 0.0f);
    ImmDraw_Rotate(m_Palette.ghostPhase, 0.0f, 0.0f, 1.0f);
    ImmDraw_Color4ub(kGhostColour.r, kGhostColour.g, kGhostColour.b, uint8_t(int(98.0f * m_Palette.ghostPulse + 157.0f)));
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, texture);
    ImmDraw_DrawModel(model, 0, 0.0f, false);
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PopMatrix();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
}

void CQJqEditorViewport::DrawDropShadowsSoft()
{
    if (!(m_nRenderPassBits & PASS_BIT_NORMAL))
        return;
    const IntVector3D size = g_VoxelTestChamber.ChamberSize();
    const ShadowHeightGrid grid(size);
    ImmDraw_DepthMask(false);
    ImmDraw_Enable(IMMDRAW_BLEND);
    // The quads follow from the chamber size and the columns' heights
    // alone: while those are the last frame's, its vertices are copied
    // rather than worked out again corner by corner.
    const bool sameColumns = size == m_DropShadowChamberSize && grid.HasHeights(m_DropShadowHeights);
    if (m_DropShadowRecording.DrawAgainOrRecord(sameColumns, [&] { DrawShadowLayers(size, grid); }))
    {
        m_DropShadowChamberSize = size;
        grid.CopyHeightsTo(m_DropShadowHeights);
    }
    ImmDraw_Disable(IMMDRAW_BLEND);
    ImmDraw_DepthMask(true);
}

void CQJqEditorViewport::DrawBackgroundDisc()
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    ImmDraw_PushMatrix();
    ImmDraw_LoadIdentity();
    ImmDraw_Translate(0.0f, 0.0f, -kDiscDepth);
    // Wide enough to fill a wide widget; a widget not yet sized counts as square.
    const int width = m_WidgetSize.x, height = m_WidgetSize.y;
    const float wideRadius = height > 0 ? kDiscRadius * float(width) / float(height) : kDiscRadius;
    const float radius = wideRadius > kDiscRadius ? wideRadius : kDiscRadius;
    ImmDraw_DepthMask(false);
    ImmDraw_Begin(IMMDRAW_TRI, 360 / kDiscStepDegrees);
    for (int degrees = 0; degrees < 360; degrees += kDiscStepDegrees)
    {
        const float a = DegreesTimesPiOver180(float(degrees));
        const float b = DegreesTimesPiOver180(float(degrees + kDiscStepDegrees));
        ImmDraw_Color4ubv(kDiscCentreColour);
        ImmDraw_Vertex3f(0.0f, 0.0f, 0.0f);
        ImmDraw_Color4ubv(kDiscRimColour);
        ImmDraw_Vertex3f(radius * cosf(a), radius * sinf(a), 0.0f);
        ImmDraw_Vertex3f(radius * cosf(b), radius * sinf(b), 0.0f);
    }
    ImmDraw_End();
    ImmDraw_DepthMask(true);
    ImmDraw_PopMatrix();
}
