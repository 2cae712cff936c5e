/*
 * Draws link and guide lines as coloured quads through the immediate drawing calls, and answers
 * two questions about items: how opaque an extent handle is, and whether a voxel lies in front of
 * an item. The drawing functions set the shared g_nLineWidth before they emit a segment and leave
 * it changed. Each function accepts a null item, and then draws nothing or gives a plain default.
 */
#include "cellwright/items/itemlines.h"

#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritembase.h"

namespace {

constexpr ColorRGBA kGuideDashFrom = {85, 91, 99, 255};
constexpr ColorRGBA kGuideDashTo = {94, 94, 94, 34};
constexpr ColorRGBA kGuideLineFrom = {177, 190, 203, 188};
constexpr ColorRGBA kGuideLineTo = {163, 171, 179, 38};

// Where an item's link lines end: the middle of the face it stands on.
QVector3D ItemMountingPoint(const CEditorItemBase* item)
{
    const QVector3D half(0.5f, 0.5f, 0.5f);
    // At position (2, 3, 4) with up (0, 0, 1), the voxel's middle (2.5, 3.5, 4.5) moves down half
    // a unit to (2.5, 3.5, 4).
    return item->GetPosition() + half - ToQVector3D(item->GetUpVector()) * 0.5f;
}

}  // namespace

void DrawItemGuideLine(const CEditorItemBase* item, const QVector3D& target)
{
    if (!item)
        return;
    ImmDraw_PushMatrix();
    const QVector3D start = VoxelFaceCenter(item->GetVoxelPosition(), item->GetUpVector());
    DrawDashedLine(start, target, kGuideDashFrom, kGuideDashTo, 3, 10);
    g_nLineWidth = 3;
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    EmitLineSegment(start, target, kGuideLineFrom, kGuideLineTo, true);
    ImmDraw_End();
    ImmDraw_PopMatrix();
}

void DrawLineBetweenItems(const CEditorItemBase* itemA, const CEditorItemBase* itemB, const ColorRGBA& colour)
{
    if (!itemA || !itemB)
        return;
    g_nLineWidth = 3;
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    EmitLineSegment(ItemMountingPoint(itemA), ItemMountingPoint(itemB), colour, colour, true);
    ImmDraw_End();
}

int GetExtentHandleAlpha(const CEditorItemBase* item)
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    // With no view services the handle gets the brighter alphas of the normal phase.
    const bool ghostPhase = viewport && (viewport->GetRenderPassBits() & PASS_BIT_GHOST) != 0;
    const bool selected = item && item->GetSelectionState() == kItemSelected;
    if (ghostPhase)
        return selected ? 155 : 100;
    return selected ? 255 : 155;
}

bool IsOnItemFacingRay(const IntVector3D& voxel, const IntVector3D& direction, const CEditorItemBase* item)
{
    if (!item)
        return false;
    const IntVector3D& up = item->GetUpVector();
    if (direction != -up)
        return false;
    const IntVector3D& itemVoxel = item->GetVoxelPosition();
    // With up (0, 0, 1) and the item at (2, 3, 4), voxel (2, 3, 7) is at distance 3 and steps back
    // onto the item, while (3, 3, 7) steps back to (3, 3, 4) and fails. This relies on up being a
    // unit axis vector. Distance 0, the item's own voxel, counts as on the ray.
    const int distance = (voxel - itemVoxel).Dot(up);
    if (distance < 0)
        return false;
    return voxel - up * distance == itemVoxel;
}
