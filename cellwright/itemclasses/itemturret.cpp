/*
 * Draws a turret's field of view as a translucent fan whenever the selected item is that turret or
 * another of the same type. DrawSecondPass picks the look from the selection, then sweeps
 * GetFanPoints across the angles to build the surface and calls it again for the two bright side
 * edges. Depth writes stay off for both batches and are switched back on at the end, so a return
 * added in between must restore them.
 */
#include "cellwright/itemclasses/itemturret.h"

#include <initializer_list>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritemfactory.h"
#include "math/matrix4x4.h"

namespace {

constexpr float kFanHalfAngle = 60.0f;
constexpr float kFanStep = 5.0f;
constexpr float kFanLength = 7.0f;
// The fan starts this fraction of its length out from the turret.
constexpr float kFanInnerFraction = 0.128f;
const QVector3D kFanCentre(0.5f, 0.5f, 0.1825f);

// Alphas and line width of a fan: the selected turret's, or another of its type.
struct FanLook
{
    int strength;
    uint8_t edgeAlpha, innerAlpha, outerAlpha;
};
constexpr FanLook kSelectedFan{2, 130, 95, 30};
constexpr FanLook kSameTypeFan{1, 100, 30, 10};

}  // namespace

void CItemTurret::GetFanPoints(float angle, float length, QVector3D& inner, QVector3D& outer) const
{
    Matrix4x4 rotation;
    Matrix4x4FromAxisAngle(rotation, QVector3D(0, 0, 1), angle + m_Facing.y);
    Vec3 reach;
    // At angle 0 and yaw 0 the fan points along negative x. Turning about the world's z axis keeps
    // it level.
    Matrix4x4RotateVec3(rotation, QVector3D(-length, 0, 0), reach);
    const QVector3D centre = GetPosition() + kFanCentre;
    // For a length of 7 the inner point lies 7 * 0.128 = 0.896 voxels out.
    inner = centre + QVector3D(reach) * kFanInnerFraction;
    outer = centre + QVector3D(reach);
}

void CItemTurret::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) == 0)
        return;
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    if (!selected)
        return;
    FanLook look;
    if (selected == this)
        look = kSelectedFan;
    else if (selected->GetTypeName().EqualsCString(GetTypeName().Text()))
        look = kSameTypeFan;
    else
        return;
    const ColorRGBA edge{255, 24, 24, look.edgeAlpha};
    const ColorRGBA innerColour{255, 54, 44, look.innerAlpha};
    const ColorRGBA outerColour{215, 54, 44, look.outerAlpha};

    ImmDraw_DepthMask(false);
    // 120 / 5 gives 24 pieces. The step must divide the full angle evenly, or the truncated count
    // would end the fan short of its far edge.
    const int pieces = int((2.0f * kFanHalfAngle) / kFanStep);
    ImmDraw_Begin(IMMDRAW_QUAD, pieces * 2);
    QVector3D lastInner, lastOuter;
    GetFanPoints(-kFanHalfAngle, kFanLength, lastInner, lastOuter);
    for (int piece = 1; piece <= pieces; ++piece)
    {
        QVector3D inner, outer;
        GetFanPoints(-kFanHalfAngle + kFanStep * float(piece), kFanLength, inner, outer);
        // Both windings, so that the fan shows from above and below.
        const QVector3D corners[4] = {lastInner, lastOuter, outer, inner};
        for (const int corner : {0, 1, 2, 3, 0, 3, 2, 1})
        {
            // Corners 0 and 3 are the inner ones, so each piece fades outward, from alpha 95 to 30
            // on the selected turret.
            ImmDraw_Color4ubv(corner == 0 || corner == 3 ? innerColour : outerColour);
            ImmDraw_Vertex(corners[corner]);
        }
        lastInner = inner;
        lastOuter = outer;
    }
    ImmDraw_End();

    g_nLineWidth = look.strength;
    // Strength is both line width and choice of primitive: 2 draws the edges as quads, 1 as plain
    // lines.
    ImmDraw_Begin(look.strength >= 2 ? IMMDRAW_QUAD : IMMDRAW_LINE, 2);
    for (const float angle : {-kFanHalfAngle, kFanHalfAngle})
    {
        QVector3D inner, outer;
        GetFanPoints(angle, kFanLength, inner, outer);
        EmitLineSegment(inner, outer, edge, edge, true);
    }
    ImmDraw_End();
    ImmDraw_DepthMask(true);
}
