// How a hazard field shows in the view: emitter models at both ends of
// every column, the translucent field between them, and while the field is
// selected its end caps and the guide between its far ends.
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/items/itemtables.h"

namespace {

// Sizes in voxel units.
constexpr float kStartMarkHalfSize = 0.45f;
constexpr float kColumnHalfWidth = 0.45f;
// The column's ends stop this far beyond its end voxels' centres, just
// short of the walls.
constexpr float kColumnEndReach = 0.48f;
constexpr float kEndCapInner = 0.3375f;
constexpr float kEndCapOuter = 0.45f;
constexpr float kGuideEndOffset = 0.3f;
constexpr float kColumnMarkHalfLength = 0.25f;

constexpr unsigned char kEmitterAlpha = 100;
constexpr unsigned char kOverlayEndCapAlpha = 23;
constexpr unsigned char kOverlayGuideAlpha = 70;

constexpr int kFillEdgeWidth = 5;
constexpr int kDisabledEdgeWidth = 2;
constexpr int kWideGuideWidth = 4;
constexpr int kOverlayGuideWidth = 2;

struct FieldColours
{
    ColorRGBA startFar;
    ColorRGBA startNear;
    ColorRGBA fill;
    ColorRGBA endCap;
    ColorRGBA thinEdge;
    ColorRGBA wideEdge;
    ColorRGBA disabledHighlighted;
    ColorRGBA disabled;
};

constexpr FieldColours kFizzlerColours = {
    {58, 141, 204, 0},   {58, 141, 204, 180}, {58, 164, 240, 24},   {58, 164, 240, 75},
    {193, 240, 255, 60}, {59, 102, 139, 30},  {142, 156, 172, 240}, {132, 147, 174, 128},
};
constexpr FieldColours kLaserFieldColours = {
    {255, 0, 0, 0},     {255, 0, 0, 180},     {255, 96, 32, 24},    {255, 64, 64, 75},
    {255, 64, 32, 60}, {255, 102, 139, 30}, {255, 156, 172, 240}, {255, 147, 174, 128},
};
constexpr FieldColours kUnknownTypeColours = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};

struct GuideColours
{
    ColorRGBA wide;
    ColorRGBA thin;
    ColorRGBA overlay;
};

constexpr GuideColours kFizzlerGuide = {{97, 190, 237, 115}, {224, 239, 246, 225}, {178, 216, 234, 185}};
constexpr GuideColours kLaserFieldGuide = {{236, 111, 98, 115}, {253, 231, 231, 225}, {233, 184, 179, 145}};

const FieldColours& FieldColoursFor(int hazardType)
{
    if (hazardType == kHazardTypeFizzler)
        return kFizzlerColours;
    if (hazardType == kHazardTypeLaserField)
        return kLaserFieldColours;
    return kUnknownTypeColours;
}

ColorRGBA WithAlpha(ColorRGBA colour, unsigned char alpha)
{
    colour.a = alpha;
    return colour;
}

bool IsPickingPass()
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    return viewport && (viewport->GetRenderPassBits() & PASS_BIT_PICKING) != 0;
}

void EmitVertex(const QVector3D& v, const ColorRGBA& colour)
{
    ImmDraw_Color4ubv(colour);
    ImmDraw_Vertex(v);
}

// A quad seen from both sides: the corners in order, then in reverse.
void DrawTwoSidedQuad(const QVector3D (&corners)[4], const ColorRGBA (&colours)[4])
{
    ImmDraw_Begin(IMMDRAW_QUAD, 2);
    for (int i = 0; i < 4; ++i)
        EmitVertex(corners[i], colours[i]);
    for (int i = 3; i >= 0; --i)
        EmitVertex(corners[i], colours[i]);
    ImmDraw_End();
}

void DrawTwoSidedQuad(const QVector3D (&corners)[4], const ColorRGBA& colour)
{
    const ColorRGBA colours[4] = {colour, colour, colour, colour};
    DrawTwoSidedQuad(corners, colours);
}

// Line segments of one colour and width in one batch.
void DrawSegments(const QVector3D (*segments)[2], int count, const ColorRGBA& colour, int width)
{
    g_nLineWidth = width;
    ImmDraw_Begin(width < 2 ? IMMDRAW_LINE : IMMDRAW_QUAD, count);
    for (int i = 0; i < count; ++i)
        EmitLineSegment(segments[i][0], segments[i][1], colour, colour, true);
    ImmDraw_End();
}

void DrawSegment(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, int width)
{
    const QVector3D segment[1][2] = {{a, b}};
    DrawSegments(segment, 1, colour, width);
}

// The mark of a field that starts enabled: a square in the field plane over
// the item's voxel, fading out away from the item's face.
void DrawStartMark(const QVector3D& centre, const QVector3D& up, const QVector3D& right, const FieldColours& colours)
{
    const QVector3D corners[4] = {centre + (up - right) * kStartMarkHalfSize, centre + (up + right) * kStartMarkHalfSize,
                                  centre + (right - up) * kStartMarkHalfSize, centre - (right + up) * kStartMarkHalfSize};
    const ColorRGBA fade[4] = {colours.startFar, colours.startFar, colours.startNear, colours.startNear};
    DrawTwoSidedQuad(corners, fade);
}

// The cap along a column's outer edge, on the side the unit vector points to.
void DrawEndCap(const QVector3D& low, const QVector3D& high, const QVector3D& side, const ColorRGBA& colour)
{
    const QVector3D cap[4] = {low + side * kEndCapOuter, low + side * kEndCapInner, high + side * kEndCapInner,
                              high + side * kEndCapOuter};
    DrawTwoSidedQuad(cap, colour);
}

// An enabled column: its rectangle filled from both sides, and its two long
// edges drawn thin and wide.
void DrawEnabledColumn(const QVector3D (&rect)[4], const FieldColours& colours)
{
    const QVector3D backFace[4] = {rect[0], rect[3], rect[2], rect[1]};
    ImmDraw_Begin(IMMDRAW_QUAD, 2);
    for (const QVector3D& corner : rect)
        EmitVertex(corner, colours.fill);
    for (const QVector3D& corner : backFace)
        EmitVertex(corner, colours.fill);
    ImmDraw_End();
    const QVector3D edges[2][2] = {{rect[0], rect[3]}, {rect[1], rect[2]}};
    DrawSegments(edges, 2, colours.thinEdge, 1);
    DrawSegments(edges, 2, colours.wideEdge, kFillEdgeWidth);
}

}  // namespace

void CItemBarrierHazard::DrawSecondPass()
{
    DrawField(false);
    IEditorViewServices* viewport = GetEditorViewServices();
    if (!viewport)
        return;
    CUtlDynArray<HazardFieldColumn_t> columns;
    CollectFieldColumns(columns);
    const ColorRGBA colour = WithAlpha(GetRenderColor(), kEmitterAlpha);
    int model[3];
    GetSubTypeModelInfo(0, model);
    IntVector3D farAngles;
    IntAxesToAngles(m_ForwardVector, -m_UpVector, farAngles);
    for (int i = 0; i < columns.Count(); ++i)
    {
        // The item's own column shows the item's own model at its low end.
        if (columns[i].low != m_VoxelPosition)
            viewport->DrawItemMesh(model[0], model[1], model[2], colour, ToQVector3D(columns[i].low) + m_LocalOffset,
                                   m_Angles, RENDER_NAME_NO_MOVE_MODEL, m_nID, m_CurrentAnimation.sequence,
                                   m_flCycle);
        viewport->DrawItemMesh(model[0], model[1], model[2], colour, ToQVector3D(columns[i].high) + m_LocalOffset,
                               farAngles, RENDER_NAME_NO_MOVE_MODEL, m_nID, 0, 0.0f);
    }
}

void CItemBarrierHazard::DrawThirdPass()
{
    if (!IsSelectedWithExtents())
        return;
    DrawSpanGuide(true);
    DrawField(true);
}

void CItemBarrierHazard::DrawField(bool overlay) const
{
    if (IsPickingPass())
        return;
    const bool startEnabled = GetPropertyValue(ITEM_PROPERTY_START_ENABLED).EqualsCString("1");
    const bool highlighted = m_nSelectionState != kItemNotSelected || IsAnyHandleSelected();
    const FieldColours& colours = FieldColoursFor(m_nHazardType);
    const ColorRGBA endCap = overlay ? WithAlpha(colours.endCap, kOverlayEndCapAlpha) : colours.endCap;
    const QVector3D up = ToQVector3D(m_UpVector);
    const QVector3D right = ToQVector3D(GetRightVector());

    ImmDraw_DepthMask(false);
    if (startEnabled)
        DrawStartMark(VoxelCenter(m_VoxelPosition) + m_LocalOffset, up, right, colours);

    CUtlDynArray<HazardFieldColumn_t> columns;
    CollectFieldColumns(columns);
    const int width = columns.Count() - 1;
    const bool capped = IsSelectedWithExtents();
    // The caps close the field's outer edges: the first column's on the side
    // of far end A, the last column's on B's.
    const QVector3D startCapSide = ToQVector3D(-GetSpanDirection());
    for (int i = 0; i <= width; ++i)
    {
        const QVector3D low = VoxelCenter(columns[i].low) + m_LocalOffset - up * kColumnEndReach;
        const QVector3D high = VoxelCenter(columns[i].high) + m_LocalOffset + up * kColumnEndReach;
        if (capped && i == 0)
            DrawEndCap(low, high, startCapSide, endCap);
        if (capped && i == width)
            DrawEndCap(low, high, -startCapSide, endCap);

        const QVector3D h = right * kColumnHalfWidth;
        const QVector3D rect[4] = {low + h, low - h, high - h, high + h};
        if (startEnabled)
        {
            DrawEnabledColumn(rect, colours);
        }
        else
        {
            const QVector3D edges[2][2] = {{rect[0], rect[3]}, {rect[1], rect[2]}};
            DrawSegments(edges, 2, highlighted ? colours.disabledHighlighted : colours.disabled, kDisabledEdgeWidth);
        }
    }
    DrawSpanGuide(false);
    ImmDraw_DepthMask(true);
}

void CItemBarrierHazard::DrawSpanGuide(bool overlay) const
{
    if (!IsSelectedWithExtents())
        return;
    const GuideColours& colours = m_nHazardType == kHazardTypeLaserField ? kLaserFieldGuide : kFizzlerGuide;
    const ColorRGBA overlayColour = overlay ? WithAlpha(colours.overlay, kOverlayGuideAlpha) : colours.overlay;
    const QVector3D half(0.5f, 0.5f, 0.5f);
    const QVector3D endA = GetExtentA()->GetModelPosition() + half +
                           ToQVector3D(GetExtentA()->GetForwardVector()) * kGuideEndOffset + m_LocalOffset;
    const QVector3D endB = GetExtentB()->GetModelPosition() + half +
                           ToQVector3D(GetExtentB()->GetForwardVector()) * kGuideEndOffset + m_LocalOffset;

    ImmDraw_LoadName(RENDER_NAME_NONE);
    if (overlay)
    {
        DrawSegment(endA, endB, overlayColour, kOverlayGuideWidth);
    }
    else
    {
        DrawSegment(endA, endB, colours.wide, kWideGuideWidth);
        DrawSegment(endA, endB, colours.thin, 1);
    }

    // A short mark across the middle of the item's own column.
    IntVector3D low, high;
    ComputeFieldColumn(m_VoxelPosition, &low, &high);
    const QVector3D middle = (ToQVector3D(low) + ToQVector3D(high)) * 0.5f + half + m_LocalOffset;
    const QVector3D along = ToQVector3D(m_UpVector) * kColumnMarkHalfLength;
    DrawSegment(middle - along, middle + along, overlayColour, 1);
}
