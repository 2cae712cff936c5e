// How an item draws itself while the viewport draws its passes: the model
// tinted by selection, hover and errors, the status icons, the voxels where
// it clashes or sinks into walls, and the drop guides while it is dragged.
#include <math.h>

#include "cellwright/core/editorutils.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "keel/platform.h"

namespace {

// The drop guides stay away for this long after a drag begins, then fade
// in over as long again.
constexpr double kDragGuideDelay = 0.1;
constexpr double kDragGuideFadeTime = 0.1;
// How far around the dragged item the guides reach, in voxels.
constexpr int kDragGuideReach = 3;
// Guide faces lose this much opacity per voxel of distance.
constexpr float kDragGuideFalloff = 0.25f;
// Faces in the item's own plane further along its up show half as strong.
constexpr float kDragGuideOffPlaneWeight = 0.5f;
constexpr float kDragGuideMaxAlpha = 64.0f;
constexpr int kDragGuideOutlineWidth = 3;
constexpr ColorRGBA kDragGuideOutline = {75, 75, 75, 0};
constexpr ColorRGBA kDragGuideFillX = {200, 220, 230, 0};
constexpr ColorRGBA kDragGuideFillY = {210, 230, 230, 0};
constexpr ColorRGBA kDragGuideFillZ = {190, 210, 230, 0};

// An item in a blocking error pulses its clashing voxels at up to this
// alpha, and its embedded faces at up to 200 scaled by the ghost factor.
constexpr float kConflictAlpha = 75.0f;
constexpr float kEmbeddedErrorAlpha = 200.0f;
constexpr float kGhostFactor = 0.35f;
constexpr ColorRGBA kErrorRed = {255, 0, 0, 0};
// The faces of a dragged item's embedded voxels, faintly in black.
constexpr ColorRGBA kDraggedEmbeddedOutline = {0, 0, 0, 21};

bool IsDragging(int interactionState)
{
    return interactionState == INTERACTION_ITEM_DRAG || interactionState == INTERACTION_COPY_DRAG;
}

// States in which picking must see through items: something else is being
// dragged or selected under them.
bool IsEditingInteraction(int interactionState)
{
    return interactionState == INTERACTION_HANDLE_DRAG || interactionState == INTERACTION_SURFACE_SELECTION ||
           IsDragging(interactionState);
}

bool Has(int flags, int bit) { return (flags & bit) != 0; }

ColorRGBA WithAlpha(ColorRGBA colour, int alpha)
{
    colour.a = uint8_t(alpha);
    return colour;
}

// Full bytes are 255.999 so that 1.0 reaches 255 once truncated.
int AlphaFromFraction(float fraction) { return int(fraction * 255.999f); }

// A square of side 1 on face d of the voxel.
void ComputeFaceSquare(const IntVector3D& voxel, int face, QVector3D corners[4])
{
    const QVector3D centre = VoxelFaceCenterForOrientation(voxel, face);
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const QVector3D halfU = ToQVector3D(u) * 0.5f;
    const QVector3D halfV = ToQVector3D(v) * 0.5f;
    corners[0] = centre - halfU - halfV;
    corners[1] = centre + halfU - halfV;
    corners[2] = centre + halfU + halfV;
    corners[3] = centre - halfU + halfV;
}

ColorRGBA DragGuideFill(const IntVector3D& direction)
{
    if (direction.y != 0)
        return kDragGuideFillY;
    return direction.z != 0 ? kDragGuideFillZ : kDragGuideFillX;
}

// The row of the colour table by errors, selection and hover, in the glow
// pass or not; q: the wall under the item accepts quindle shots.
ColorRGBA LookUpRenderColor(bool blocked, bool selected, bool hovered, bool glow, bool q)
{
    if (blocked)
    {
        if (selected)
            return hovered ? (glow ? g_ItemColorErrorSelectedHoveredGlow : g_ItemColorErrorSelectedHovered)
                           : (glow ? g_ItemColorErrorSelectedGlow : g_ItemColorErrorSelected);
        return hovered ? (glow ? g_ItemColorErrorHoveredGlow : g_ItemColorErrorHovered)
                       : (glow ? g_ItemColorErrorGlow : g_ItemColorError);
    }
    if (selected && hovered)
        return glow ? (q ? g_ItemColorSelectedHoveredGlowOnQuindleable : g_ItemColorSelectedHoveredGlow)
                    : g_ItemColorSelectedHovered;
    if (selected)
        return glow ? (q ? g_ItemColorSelectedGlowOnQuindleable : g_ItemColorSelectedGlow) : g_ItemColorSelected;
    if (hovered)
        return glow ? (q ? g_ItemColorHoveredGlowOnQuindleable : g_ItemColorHoveredGlow) : g_ItemColorHovered;
    return g_ItemColorDefault;
}

int CurrentRenderFlags()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    return viewport ? viewport->GetRenderPassBits() : 0;
}


// ---- Drop guides ----

float DragGuideFade(float dragStartTime)
{
    const double sinceDrag = Plat_FloatTime() - double(dragStartTime);
    return float(fmin(fmax((sinceDrag - kDragGuideDelay) / kDragGuideFadeTime, 0.0), 1.0));
}

// The voxels around the item, inside the chamber, whose walls facing the
// direction get guides. Along the current up they cover the whole chamber:
// the item can be lifted onto any floor above or below.
void ComputeDragGuideBox(const IntVector3D& itemVoxel, const IntVector3D& direction, bool isUp, IntVector3D& mins,
                         IntVector3D& maxs)
{
    const IntVector3D lastVoxel = g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1);
    const IntVector3D reach(kDragGuideReach, kDragGuideReach, kDragGuideReach);
    mins = itemVoxel - reach;
    maxs = itemVoxel + reach;
    ClampToBox(IntVector3D(), mins, lastVoxel);
    ClampToBox(IntVector3D(), maxs, lastVoxel);
    if (!isUp)
        return;
    const IntVector3D axis = AbsAxis(direction);
    mins = mins - IntVector3D(mins.x * axis.x, mins.y * axis.y, mins.z * axis.z);
    maxs = maxs + IntVector3D((lastVoxel.x - maxs.x) * axis.x, (lastVoxel.y - maxs.y) * axis.y,
                              (lastVoxel.z - maxs.z) * axis.z);
}

// An open voxel with a wall facing the direction that the camera does not
// look at (the view leaves such walls out, so a guide there shows).
bool IsHiddenWall(const IEditorViewServices& viewport, const IntVector3D& voxel, int face)
{
    return !g_VoxelTestChamber.IsSolid(voxel) && g_VoxelTestChamber.IsSolid(voxel - g_OrientationNormals[face]) &&
           !viewport.GetFaceCameraFacing(voxel, face, nullptr);
}

// Fades with the distance from the item's own wall; on floors above or below
// along the up, from the spot straight above or below the item, at half
// strength.
float DragGuideAlpha(const IntVector3D& itemVoxel, const IntVector3D& voxel, int face, bool isUp, float fade)
{
    const IntVector3D& direction = g_OrientationNormals[face];
    IntVector3D reference = itemVoxel;
    float weight = 1.0f;
    const int along = (voxel - reference).Dot(direction);
    if (isUp && along != 0)
    {
        reference += direction * along;
        weight = kDragGuideOffPlaneWeight;
    }
    const QVector3D apart =
        VoxelFaceCenterForOrientation(voxel, face) - VoxelFaceCenterForOrientation(reference, face);
    return weight * fade * (1.0f - Vec3Length(apart) * kDragGuideFalloff);
}

void DrawDragGuideFace(const IntVector3D& voxel, int face, float alpha)
{
    QVector3D corners[4];
    ComputeFaceSquare(voxel, face, corners);
    const int byte = int(alpha * kDragGuideMaxAlpha);
    DrawQuad(corners, WithAlpha(DragGuideFill(g_OrientationNormals[face]), byte));
    DrawQuadOutline(corners[0], corners[1], corners[2], corners[3], WithAlpha(kDragGuideOutline, byte),
                    kDragGuideOutlineWidth, 0);
}

}  // namespace

// ---- Pass dispatch ---------------------------------------------------------------------------

void CEditorItemBase::Render()
{
    const int flags = CurrentRenderFlags();
    if (Has(flags, PASS_BIT_PICKING) && IsEditingInteraction(g_InteractionState))
    {
        if (Has(flags, PASS_BIT_OPAQUE))
            DrawWhileEditing();
        return;
    }
    if (Has(flags, PASS_BIT_OPAQUE) && !(Has(flags, PASS_BIT_GLOW) && !ShouldDrawModel()))
        DrawModel();
    if (Has(flags, PASS_BIT_NORMAL) && Has(flags, PASS_BIT_TRANSLUCENT | PASS_BIT_GHOST))
    {
        DrawConflictingVoxels(Has(flags, PASS_BIT_GHOST));
        DrawEmbeddedVoxels();
    }
    if (Has(flags, PASS_BIT_TRANSLUCENT))
        DrawSecondPass();
    if (Has(flags, PASS_BIT_GHOST))
        DrawThirdPass();
    if (Has(flags, PASS_BIT_NORMAL))
        DrawDragGuides();
}

bool CEditorItemBase::IsHovered() const
{
    const IEditorViewServices* viewport = FindEditorViewport();
    return viewport && viewport->GetHoveredItem() == this;
}

bool CEditorItemBase::ShouldDrawModel()
{
    if (m_nSelectionState == kItemSelected || m_nSelectionState == kItemMarked || IsHovered() ||
        !HasNoBlockingErrors())
        return true;
    return AlwaysDrawModel();
}

bool CEditorItemBase::AlwaysDrawModel() { return false; }

ColorRGBA CEditorItemBase::GetRenderColor()
{
    const bool selected = m_nSelectionState == kItemSelected || m_nSelectionState == kItemMarked;
    const bool glow = Has(CurrentRenderFlags(), PASS_BIT_GLOW);
    return LookUpRenderColor(!HasNoBlockingErrors(), selected, IsHovered(), glow, IsOnQuindleableSurface());
}

// ---- The model and the icons -------------------------------------------------------------------

void CEditorItemBase::DrawModel()
{
    DrawModelMesh(GetPosition(), m_Angles + RoundToIntVector3D(m_Facing), m_CurrentAnimation.sequence, m_flCycle);
}

void CEditorItemBase::DrawModelMesh(const QVector3D& position, const IntVector3D& angles, int sequence, float cycle)
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    int modelInfo[3];
    GetSubTypeModelInfo(0, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), position, angles,
                           RENDER_NAME_MODEL, m_nID, sequence, cycle);
}

void CEditorItemBase::DrawStillModel(int modelEntry)
{
    IEditorViewServices* viewport = GetEditorViewServices();
    if (!viewport)
        return;
    int modelInfo[3];
    GetSubTypeModelInfo(modelEntry, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), m_Angles,
                           RENDER_NAME_MODEL, m_nID, 0, 0.0f);
}

void CEditorItemBase::DrawSecondPass() {}

void CEditorItemBase::DrawThirdPass() {}

void CEditorItemBase::DrawWhileEditing() {}

void CEditorItemBase::DrawStatusIcons()
{
    const int flags = CurrentRenderFlags();
    if (!Has(flags, PASS_BIT_NORMAL) || Has(flags, PASS_BIT_PICKING))
        return;
    m_ErrorIcon.Draw();
    m_ConnectionHeart.Draw();
}

// ---- Embedded and conflicting voxels --------------------------------------------------------------

void CEditorItemBase::DrawEmbeddedVoxels()
{
    ColorRGBA colour;
    if (!HasNoBlockingErrors())
    {
        const int pulsed = int(ComputeSelectionPulse() * kEmbeddedErrorAlpha);
        colour = WithAlpha(kErrorRed, AlphaFromFraction(float(pulsed) / 255.0f * kGhostFactor));
    }
    else if (m_nSelectionState == kItemSelected && IsDragging(g_InteractionState))
    {
        colour = kDraggedEmbeddedOutline;
    }
    else
    {
        return;
    }
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        if (!voxels[i].embedded)
            continue;
        for (int face = 0; face < kOrientationCount; ++face)
            viewport->DrawBackfaceOutline(voxels[i].position, face, this, colour);
    }
}

int CEditorItemBase::ComputeConflictFaceMask(const IntVector3D& voxel, bool dim) const
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const bool voxelSolid = chamber.IsSolid(voxel);
    const bool voxelEmbedded = chamber.IsVoxelOccupiedByItem(voxel, this);
    int mask = 0;
    for (int face = 0; face < kOrientationCount; ++face)
    {
        const IntVector3D neighbour = voxel + g_OrientationNormals[face];
        const bool neighbourSolid = chamber.IsSolid(neighbour);
        const bool neighbourEmbedded = chamber.IsVoxelOccupiedByItem(neighbour, this);
        bool drawn;
        if (neighbourEmbedded && !neighbourSolid)
            drawn = false;
        else if (!voxelSolid)
            drawn = true;
        else if (neighbourSolid)
            drawn = !(neighbourEmbedded && voxelEmbedded);
        else
            drawn = dim;
        if (drawn)
            mask |= 1 << face;
    }
    return mask;
}

void CEditorItemBase::DrawConflictingVoxels(bool dim)
{
    if (HasNoBlockingErrors())
        return;
    CUtlDynArray<IntVector3D> positions;
    CollectConflictingVoxels(positions);
    const float factor = dim ? kGhostFactor : 1.0f;
    const ColorRGBA colour =
        WithAlpha(kErrorRed, AlphaFromFraction(ComputeSelectionPulse() * kConflictAlpha / 255.0f * factor));
    // The pulsing boxes must not hide what lies behind them.
    ImmDraw_DepthMask(false);
    for (int i = 0; i < positions.Count(); ++i)
    {
        const QVector3D corner = ToQVector3D(positions[i]);
        DrawBoxFaces(corner, corner + QVector3D(1.0f, 1.0f, 1.0f), colour, ComputeConflictFaceMask(positions[i], dim));
    }
    ImmDraw_DepthMask(true);
}

// ---- Drop guides while dragging ------------------------------------------------------------------

void CEditorItemBase::DrawDragGuides()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport || m_nSelectionState != kItemSelected || !IsDragging(g_InteractionState) ||
        !viewport->AreDragGuidesAllowed())
        return;
    const float fade = DragGuideFade(m_flDragStartTime);
    if (fade <= 0.0f)
        return;

    // Guides show through the walls in front of them.
    ImmDraw_DepthMask(false);
    for (int face = 0; face < kOrientationCount; ++face)
    {
        const IntVector3D& direction = g_OrientationNormals[face];
        if (!IsValidFacing(direction))
            continue;
        const bool isUp = direction == m_UpVector;
        IntVector3D mins, maxs;
        ComputeDragGuideBox(m_VoxelPosition, direction, isUp, mins, maxs);
        for (int x = mins.x; x <= maxs.x; ++x)
            for (int y = mins.y; y <= maxs.y; ++y)
                for (int z = mins.z; z <= maxs.z; ++z)
                {
                    const IntVector3D voxel(x, y, z);
                    if (!IsHiddenWall(*viewport, voxel, face))
                        continue;
                    const float alpha = DragGuideAlpha(m_VoxelPosition, voxel, face, isUp, fade);
                    if (alpha > 0.0f)
                        DrawDragGuideFace(voxel, face, fminf(alpha, 1.0f));
                }
    }
    ImmDraw_DepthMask(true);
}
