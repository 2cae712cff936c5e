// How a rail platform's handles show in the 3D view: the handle models and
// the pick targets of a handle drag.
#include <cstring>

#include "cellwright/core/editorutils.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemhandlepicking.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemtables.h"

namespace {

// This entry belongs to the handle's own definition, unlike the two below it.
constexpr int kHandleModel = 0;
// Model entries of the platform's definition.
constexpr int kRailPieceModel = 1;
constexpr int kRailPieceInGooModel = 2;
// A pulled-out handle sits half a voxel back toward the platform.
constexpr float kPulledHandleInset = 0.5f;
// A wall platform's top stands this far out from the wall.
constexpr float kTopRise = 0.2f;

}  // namespace

// ---- The platform ---------------------------------------------------------------------------

void CItemRailPlatform::DrawModel()
{
    CEditorItemBase::DrawModel();
    IEditorViewServices* viewport = FindEditorViewport();
    // The completeness check has to come before the loop over the handles, which uses them without
    // a null test.
    if (!viewport || PassHas(*viewport, PASS_BIT_GLOW) || !IsComplete())
        return;
    const IntVector3D axis = GetTravelAxis();
    // The drawn piece is oriented by the direction across the rail, whereas ExportInstance orients
    // by the rail axis itself. For axis (1, 0, 0) and up (0, 0, 1) the cross product is (0, -1,
    // 0), which the next test flips to (0, 1, 0), so pulling the opposite handle gives the same
    // angles. Without a rail the platform's forward vector stands in.
    IntVector3D railForward = axis != IntVector3D() ? axis.Cross(m_UpVector) : m_ForwardVector;
    if (railForward.Dot(IntVector3D(-1, -1, -1)) > 0)
        railForward = railForward * -1;
    IntVector3D railAngles;
    IntAxesToAngles(railForward, m_UpVector, railAngles);
    const ColorRGBA colour = GetRenderColor();
    const auto drawPiece = [&](const IntVector3D& voxel, const QVector3D& position) {
        // Goo is looked up for the piece's own voxel, so one rail can show both models.
        const int model = g_VoxelTestChamber.IsGoo(voxel) ? kRailPieceInGooModel : kRailPieceModel;
        int modelInfo[3];
        GetSubTypeModelInfo(model, modelInfo);
        viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], colour, position, railAngles,
                               RENDER_NAME_NO_MOVE_MODEL, GetID(), 0, 0.0f);
    };
    // The piece under the platform follows the platform's local offset; the pieces of the run stay
    // on their voxels. The walks below stop before this voxel, so it is drawn once.
    drawPiece(m_VoxelPosition, ToQVector3D(m_VoxelPosition) + m_LocalOffset);
    for (const CItemRailPlatformExtent* extent : m_pHandles)
    {
        if (!HasRun(extent))
            continue;
        const IntVector3D& forward = extent->GetForwardVector();
        for (IntVector3D v = extent->GetVoxelPosition(); v != m_VoxelPosition; v = v - forward)
            drawPiece(v, ToQVector3D(v));
    }
}

bool CItemRailPlatform::IsTopFacingUp() const { return m_ForwardVector == IntVector3D(0, 0, -1); }

void CItemRailPlatform::DrawWhileEditing()
{
    if (!IsTopFacingUp() || !SelectedItemStandsOnPlatforms())
        return;
    // The centre is the middle of the voxel's upper face, moved 0.2 out from the wall. With
    // forward pointing down, the up and right vectors are both horizontal and span the quad.
    const QVector3D centre =
        ToQVector3D(m_VoxelPosition) + QVector3D(0.5f, 0.5f, 1.0f) + ToQVector3D(m_UpVector) * kTopRise;
    DrawSurfacePickQuad(centre, ToQVector3D(m_UpVector) * 0.5f, ToQVector3D(GetRightVector()) * 0.5f,
                        OrientationFromNormal(IntVector3D(0, 0, 1)), m_VoxelPosition + IntVector3D(0, 0, 1), kWhite);
}

// ---- The handles ----------------------------------------------------------------------------

bool CItemRailPlatformExtent::IsShown() const
{
    if (!m_pOwner || !m_pOwner->IsAnyPartSelected())
        return false;
    const IntVector3D axis = m_pOwner->GetTravelAxis();
    if (axis != IntVector3D())
    {
        // Once a rail exists, 1 marks the handle on the pulled side, -1 the opposite one and 0 the
        // two across. Those across are hidden because the rail is straight, and the opposite one
        // is hidden unless the platform oscillates.
        const int along = m_ForwardVector.Dot(axis);
        if (along == 0)
            return false;
        if (along < 0 &&
            std::strcmp(m_pOwner->GetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE).Text(), "0") == 0)
            return false;
    }
    const bool atPlatform = m_VoxelPosition == m_pOwner->GetVoxelPosition();
    // A handle at the platform with a solid voxel ahead has nowhere to go. One already pulled out
    // stays visible against a wall, so it can still be pushed back.
    return !(atPlatform && g_VoxelTestChamber.IsSolid(m_VoxelPosition + m_ForwardVector));
}

void CItemRailPlatformExtent::DrawHandle()
{
    IEditorViewServices* viewport = FindEditorViewport();
    // IsShown also rules out a missing owner, which the lines below rely on.
    if (!viewport || !IsShown())
        return;
    IntVector3D angles;
    IntAxesToAngles(m_ForwardVector * -1, m_UpVector, angles);
    const float inset = m_VoxelPosition == m_pOwner->GetVoxelPosition() ? 0.0f : kPulledHandleInset;
    // With the platform at x 2 and the handle at x 5 facing (1, 0, 0), the model is drawn at x 4.5
    // plus the local offset.
    const QVector3D position = ToQVector3D(m_VoxelPosition) + m_LocalOffset - ToQVector3D(m_ForwardVector) * inset;
    const ColorRGBA colour{255, 255, 255, uint8_t(GetExtentHandleAlpha(this))};
    int modelInfo[3];
    GetSubTypeModelInfo(kHandleModel, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], colour, position, angles,
                           RENDER_NAME_GHOST_MODEL, GetID(), 0, 0.0f);
}

void CItemRailPlatformExtent::DrawWhileEditing()
{
    IEditorViewServices* viewport = FindEditorViewport();
    // Pick strips appear only for the selected handle during a drag, and the owner must be linked
    // because its local offset shifts the reference point.
    if (!viewport || !m_pOwner || m_nSelectionState != kItemSelected || !IsDraggingAnItem())
        return;
    const QVector3D reference =
        ToQVector3D(m_VoxelPosition) + QVector3D(0.5f, 0.5f, 0.5f) + m_pOwner->GetLocalOffset();
    DrawAxisHandlePickStrips(*viewport, reference, m_ForwardVector, OrientationFromNormal(m_UpVector),
                             m_VoxelPosition);
}
