// How the piston lift and its handles show in the 3D view: the piston
// segments, the platform top and the end marker, the travel line between
// the handles, the handle models and the pick targets of a handle drag.
#include <algorithm>

#include "cellwright/core/editorutils.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itemhandlepicking.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/items/itemlines.h"

namespace {

// Model entries of the lift's definition.
constexpr int kSegmentModels = 3;  // entries 1 .. 3
constexpr int kTopModel = 4;
constexpr int kEndMarkerModel = 5;
constexpr int kRaisedStartModel = 6;
// Model entries of the handle's definition.
constexpr int kStartHandleModel = 0;
constexpr int kEndHandleModel = 1;

// The platform top sinks this far into the voxel of the start handle.
constexpr float kTopSink = 0.22f;
// A reversed lift draws its line and handles off to the side, clear of the
// piston.
constexpr float kReversedSideShift = 0.25f;
constexpr int kTravelLineWidthPixels = 4;
constexpr uint8_t kTravelLineAlphaGhost = 100;
constexpr uint8_t kTravelLineAlphaUnselected = 128;
constexpr int kUnselectedTravelLineSegments = 5;
constexpr float kEndCrossHalfSize = 0.1f;

QVector3D Scaled(const IntVector3D& direction, float length) { return ToQVector3D(direction) * length; }

void DrawMesh(IEditorViewServices& viewport, const CEditorItemBase& item, int model, const ColorRGBA& colour,
              const QVector3D& position, const IntVector3D& angles, int renderName)
{
    int modelInfo[3];
    item.GetSubTypeModelInfo(model, modelInfo);
    viewport.DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], colour, position, angles, renderName,
                          item.GetID(), 0, 0.0f);
}

}  // namespace

// ---- The lift -------------------------------------------------------------------------------

void CItemPistonPlatform::DrawModel()
{
    CEditorItemBase::DrawModel();
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !HasAllHandles())
        return;
    const bool glow = PassHas(*viewport, PASS_BIT_GLOW);
    const int level = (GetStartExtent()->GetVoxelPosition() - m_VoxelPosition).Dot(m_UpVector);
    QVector3D top = ToQVector3D(GetStartExtent()->GetVoxelPosition());
    const ColorRGBA colour = GetRenderColor();
    if (level > 0)
    {
        if (glow)
            return;
        top -= Scaled(m_UpVector, kTopSink);
        if (level != 1)
            DrawMesh(*viewport, *this, kRaisedStartModel, colour, top, m_Angles, RENDER_NAME_NO_MOVE_MODEL);
    }
    DrawMesh(*viewport, *this, kTopModel, colour, top, m_Angles,
             level <= 0 ? RENDER_NAME_MODEL : RENDER_NAME_NO_MOVE_MODEL);
    if (glow)
        return;
    // Each segment telescopes out of the one below; the highest is pulled
    // down so that it meets the platform top.
    for (int segment = 1; segment <= std::min(level, kSegmentModels); ++segment)
    {
        float height = float(segment) + 0.3f - 0.05f * float(segment - 1);
        if (segment == level)
            height -= 0.25f * float(segment - 1);
        const QVector3D position = ToQVector3D(m_VoxelPosition) + Scaled(m_UpVector, height);
        DrawMesh(*viewport, *this, segment, colour, position, m_Angles, RENDER_NAME_NO_MOVE_MODEL);
    }
    QVector3D marker = ToQVector3D(GetEndExtent()->GetVoxelPosition());
    if (!IsReversed())
        marker += ToQVector3D(GetStartExtent()->GetUpVector());
    DrawMesh(*viewport, *this, kEndMarkerModel, kWhite, marker, m_Angles, RENDER_NAME_NONE);
}

void CItemPistonPlatform::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (viewport && PassHas(*viewport, PASS_BIT_NORMAL))
        DrawTravelLine();
}

void CItemPistonPlatform::DrawThirdPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (viewport && PassHas(*viewport, PASS_BIT_NORMAL) && IsAnyPartSelected())
        DrawTravelLine();
}

void CItemPistonPlatform::DrawTravelLine()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !HasAllHandles())
        return;
    ImmDraw_LoadName(RENDER_NAME_NONE);
    ColorRGBA colour = kWhite;
    if (PassHas(*viewport, PASS_BIT_GHOST))
        colour.a = kTravelLineAlphaGhost;
    int segments = 1;
    if (!IsAnyPartSelected())
    {
        colour.a = kTravelLineAlphaUnselected;
        segments = kUnselectedTravelLineSegments;
    }
    const bool reversed = IsReversed();
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    const QVector3D right = ToQVector3D(GetRightVector());
    const QVector3D side = reversed ? (forward + right) * kReversedSideShift : QVector3D();
    const IntVector3D& up = GetEndExtent()->GetUpVector();
    const QVector3D startOffset = Scaled(up, reversed ? -0.35f : -0.05f);
    const QVector3D endOffset = Scaled(up, reversed ? -0.25f : 0.25f);
    const QVector3D shift = QVector3D(0.5f, 0.5f, 0.5f) + m_LocalOffset + side;
    const QVector3D from = ToQVector3D(GetStartExtent()->GetVoxelPosition()) + startOffset + shift;
    const QVector3D to = ToQVector3D(GetEndExtent()->GetVoxelPosition()) + endOffset + shift;

    g_nLineWidth = kTravelLineWidthPixels;
    ImmDraw_Begin(IMMDRAW_QUAD, segments);
    EmitLineSegment(from, to, colour, colour, true);
    if (segments > 1)
    {
        const QVector3D diagonals[2] = {(forward + right) * kEndCrossHalfSize, (forward - right) * kEndCrossHalfSize};
        for (const QVector3D& end : {from, to})
            for (const QVector3D& diagonal : diagonals)
                EmitLineSegment(end + diagonal, end - diagonal, colour, colour, true);
    }
    ImmDraw_End();
}

void CItemPistonPlatform::DrawWhileEditing()
{
    if (!SelectedItemStandsOnPlatforms() || !GetStartExtent())
        return;
    // An item that stands on platforms is offered the top of the voxel
    // below the start handle, so it lands where the platform top stands.
    const IntVector3D below = GetStartExtent()->GetVoxelPosition() - IntVector3D(0, 0, 1);
    DrawSurfacePickQuad(ToQVector3D(below) + QVector3D(0.5f, 0.5f, 1.0f), Scaled(m_ForwardVector, 0.5f),
                        Scaled(GetRightVector(), 0.5f), OrientationFromNormal(IntVector3D(0, 0, 1)), below, kWhite);
}

// ---- The handles ----------------------------------------------------------------------------

void CItemPistonPlatformExtent::DrawHandle()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !m_pOwner || !m_pOwner->IsAnyPartSelected())
        return;
    const ColorRGBA colour{255, 255, 255, uint8_t(GetExtentHandleAlpha(this))};
    const bool reversed = m_pOwner->IsReversed();
    const QVector3D side =
        reversed ? (ToQVector3D(m_ForwardVector) + ToQVector3D(GetRightVector())) * kReversedSideShift : QVector3D();
    const QVector3D base = ToQVector3D(m_VoxelPosition) + m_LocalOffset + side;
    if (!m_bEndHandle)
    {
        DrawMesh(*viewport, *this, kStartHandleModel, colour, base - Scaled(m_UpVector, 0.2f), m_Angles,
                 RENDER_NAME_GHOST_MODEL);
        return;
    }
    // The end handle's arrow points the way the lift travels from the start.
    const IntVector3D pointing = reversed ? -m_UpVector : m_UpVector;
    IntVector3D angles;
    IntAxesToAngles(m_ForwardVector, pointing, angles);
    DrawMesh(*viewport, *this, kEndHandleModel, colour, base + Scaled(pointing, 0.75f), angles,
             RENDER_NAME_GHOST_MODEL);
}

void CItemPistonPlatformExtent::DrawWhileEditing()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !m_pOwner || m_nSelectionState != kItemSelected || !IsDraggingAnItem())
        return;
    const QVector3D up = ToQVector3D(m_UpVector);
    // The strips start half a voxel lower for the start handle, whose model
    // sits low, and for a reversed lift, whose end handle points down.
    const bool low = m_pOwner->IsReversed() || !m_bEndHandle;
    const QVector3D reference =
        VoxelCenter(m_VoxelPosition) + m_pOwner->GetLocalOffset() + (low ? up * -0.5f : QVector3D());
    DrawAxisHandlePickStrips(*viewport, reference, m_UpVector, OrientationFromNormal(m_UpVector), m_VoxelPosition);
}
