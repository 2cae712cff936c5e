// How the cube shows in the 3D view beyond its model: the path it falls from
// its dropper, and the line a reflector cube standing free reflects along.
#include <algorithm>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/items/editoritemfactory.h"
#include "math/matrix4x4.h"

namespace {

// The model entry drawn for picking while the cube waits in its dropper.
constexpr int kInDropperPickModel = 1;
constexpr int kPathLineWidth = 2;
constexpr int kPathDashPixels = 10;
// The landing mark sits this far below the landing level, its cross arms
// reach this far along each diagonal.
constexpr float kLandingMarkDrop = 0.15f;
constexpr float kLandingCrossReach = 0.15f;
const ColorRGBA kPathSelected{225, 225, 115, 128};
const ColorRGBA kPathUnselected{115, 115, 115, 75};
const ColorRGBA kReflectionGuideColour{225, 24, 24, 110};
// The guide starts a little way out from the cube, at the height of its lens.
constexpr float kReflectionGuideStart = 0.0095f;
const QVector3D kReflectionGuideBase(0.5f, 0.5f, 0.1625f);
// Positions are taken at a voxel's low corner, so adding this gives its centre.
const QVector3D kHalfVoxel(0.5f, 0.5f, 0.5f);

}  // namespace

void CItemCube::DrawModel() { DrawCubeModel(); }

void CItemCube::DrawCubeModel()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    // Both conditions must hold: in any other pass a waiting cube still draws entry 0, so the mesh
    // shown and the mesh picked can differ.
    const bool pickInDropper = m_bInDropper && PassHas(*viewport, PASS_BIT_PICKING);
    int modelInfo[3];
    GetSubTypeModelInfo(pickInDropper ? kInDropperPickModel : 0, modelInfo);
    // The angles here are whole numbers, so a fractional facing is rounded; DrawReflectionGuide
    // turns by the unrounded m_Facing.y.
    const IntVector3D angles = m_Angles + RoundToIntVector3D(m_Facing);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), angles,
                           RENDER_NAME_MODEL, m_nID, m_CurrentAnimation.sequence, m_flCycle);
}

// A cube in its dropper shows its drop path whatever its type; outside it, only a selected
// reflector shows its guide. The partner check comes first because DrawDropPath needs a dropper to
// start from.
void CItemCube::DrawSecondPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || !PassHas(*viewport, PASS_BIT_NORMAL) || !m_pPartner)
        return;
    if (m_bInDropper)
        DrawDropPath();
    else if (GetCubeType() == kCubeTypeReflector && g_EditorItemFactory.GetSelectedItem() == this)
        DrawReflectionGuide();
}

void CItemCube::DrawDropPath()
{
    // Selecting either half of the pair highlights the path.
    const bool selected =
        m_nSelectionState == kItemSelected || (m_pPartner && m_pPartner->GetSelectionState() == kItemSelected);
    const ColorRGBA colour = selected ? kPathSelected : kPathUnselected;
    const QVector3D start = ToQVector3D(m_pPartner->GetVoxelPosition()) + kHalfVoxel;
    const QVector3D centre = GetPosition() + kHalfVoxel;
    ImmDraw_LoadName(RENDER_NAME_NONE);
    g_nLineWidth = kPathLineWidth;
    // FindLandingPoint found nothing in the way, so one solid line runs straight to the cube.
    if (!m_bLanded)
    {
        ImmDraw_Begin(IMMDRAW_QUAD, 1);
        EmitLineSegment(start, centre, colour, colour, true);
        ImmDraw_End();
        return;
    }
    // The level is measured from the bottom of the voxel's centre offset: for an upright cube at
    // level 0.5 the mark ends up 0.5 + 0.5 - 0.15 = 0.85 above the low corner.
    const QVector3D landing = ToQVector3D(m_LandingVoxel) + kHalfVoxel +
                              ToQVector3D(m_UpVector) * (m_flLandingLevel - kLandingMarkDrop);
    const QVector3D right = ToQVector3D(GetRightVector());
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    // With unit axes each arm reaches 0.15 along both of them, so about 0.21 from the mark to its
    // tip.
    const QVector3D diagonals[2] = {(right + forward) * kLandingCrossReach, (right - forward) * kLandingCrossReach};
    // The count matches the segments emitted before ImmDraw_End: one fall line and two cross arms.
    ImmDraw_Begin(IMMDRAW_QUAD, 3);
    EmitLineSegment(start, landing, colour, colour, true);
    for (const QVector3D& diagonal : diagonals)
        EmitLineSegment(landing + diagonal, landing - diagonal, colour, colour, true);
    ImmDraw_End();
    // The dashes mark the stretch from the obstruction to the cube's own place, which the falling
    // cube does not reach.
    DrawDashedLine(landing, centre, colour, colour, kPathLineWidth, kPathDashPixels);
}

void CItemCube::DrawReflectionGuide()
{
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    // The longer horizontal side of the chamber sets the length, whichever way the cube faces.
    const float length = float(std::max(size.x, size.y));
    Matrix4x4 rotation;
    Matrix4x4FromAxisAngle(rotation, QVector3D(0, 0, 1), m_Facing.y);
    Vec3 reach;
    // At facing 0 the guide runs along negative x; the rotation about z keeps it level.
    Matrix4x4RotateVec3(rotation, QVector3D(-length, 0, 0), reach);
    const QVector3D base = GetPosition() + kReflectionGuideBase;
    ImmDraw_LoadName(RENDER_NAME_NONE);
    g_nLineWidth = kPathLineWidth;
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    // The start is a fraction of the reach, not a distance: with a length of 20 the line begins
    // 0.19 out from the base.
    EmitLineSegment(base + QVector3D(reach) * kReflectionGuideStart, base + QVector3D(reach),
                    kReflectionGuideColour, kReflectionGuideColour, true);
    ImmDraw_End();
}
