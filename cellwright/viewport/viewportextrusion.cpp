// Carat drags: the pointer moves a selected wall or block along one chamber
// axis in whole voxel steps, each an undoable chamber edit, or moves a
// corner of the selection box; and the hints drawn meanwhile: yellow arrows
// and step boxes, and pulsing red boxes around item voxels that refused a step.
#include <math.h>

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "math/trig.h"

namespace {

// Screen directions closer than this (either way) cannot be told apart.
const float kAmbiguousCosine = cosf(DegreesTimesPiOver180(10.0f));

constexpr ColorRGBA kHintYellow = {255, 255, 0, 255};

QVector3D Flat(QVector3D v)
{
    v.z = 0.0f;
    return v;
}

QVector3D AxisVector(int axis) { return g_OrientationNormalsFloat[axis]; }

bool IsZeroVector(const QVector3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The axis 0..2 that the drag must not choose at the anchor, or -1: the
// shortest one on screen when it is seen end-on or its screen direction
// cannot be told from another axis's.
int FindExcludedAxis(const QVector3D& forward, const QVector3D directions[3], int shortest)
{
    // An axis along the view has almost no extent on screen, so pointer movement could not be
    // turned into a distance along it.
    if (fabsf(Vec3Dot(forward, AxisVector(shortest))) >= kEndOnFacing)
        return shortest;
    // The absolute value also catches axes that run opposite ways on screen. Of such a pair the
    // longer one stays, whose voxel steps are easier to aim at.
    for (int other = 0; other < 3; ++other)
        if (other != shortest && fabsf(Vec3Dot(directions[shortest], directions[other])) >= kAmbiguousCosine)
            return shortest;
    return -1;
}

// The box squashed onto its face in the direction of the orientation.
void FlattenOntoFace(int orientation, QVector3D& q, QVector3D& r)
{
    const int axis = orientation % 3;
    const float sign = g_OrientationNormalsFloat[orientation][axis];
    // Multiplying by the sign lets one comparison serve both directions: the coordinate further
    // along the orientation wins. With q.x 2 and r.x 5, the +x orientation moves both to 5; the -x
    // one compares -2 with -5 and moves both to 2.
    if (q[axis] * sign < r[axis] * sign)
        q[axis] = r[axis];
    else
        r[axis] = q[axis];
}

// The factor 255.999 makes full weight end at 255 and not at 256, which would wrap to 0 in a
// uint8_t. Alpha 255 at weight 0.5 gives 127. The weight must lie between 0 and 1.
int AlphaTimes(int alpha, float weight) { return int(float(alpha) / 255.0f * weight * 255.999f); }

ColorRGBA WithAlpha(ColorRGBA colour, int alpha)
{
    colour.a = uint8_t(alpha);
    return colour;
}

// The blocker boxes are translucent, so a voxel listed twice would be drawn twice and look
// stronger than the others.
void AddOnce(CUtlDynArray<IntVector3D>& voxels, const IntVector3D& voxel)
{
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i] == voxel)
            return;
    voxels.AddToTail(voxel);
}

// The item's anchor voxels, optionally only those inside a box.
void CollectAnchorVoxels(CEditorItemBase* item, CUtlDynArray<IntVector3D>& out, const IntVector3D* mins = nullptr,
                         const IntVector3D* maxs = nullptr)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        if (!voxels[i].anchor)
            continue;
        // mins and maxs are given together or not at all: only mins is tested before both are
        // dereferenced.
        if (mins && !IsInsideBox(voxels[i].position, *mins, *maxs))
            continue;
        out.AddToTail(voxels[i].position);
    }
}

bool AnyMovedIntoSolid(const CUtlDynArray<IntVector3D>& voxels, const IntVector3D& delta)
{
    for (int i = 0; i < voxels.Count(); ++i)
        if (g_VoxelTestChamber.IsSolid(voxels[i] + delta))
            return true;
    return false;
}

void AddAllOnce(CUtlDynArray<IntVector3D>& blockers, const CUtlDynArray<IntVector3D>& voxels)
{
    for (int i = 0; i < voxels.Count(); ++i)
        AddOnce(blockers, voxels[i]);
}

// Items on the selected wall that a step of it would bury.
void CollectSurfaceBlockers(const CVoxelSelection& selection, CUtlDynArray<IntVector3D>& blockers)
{
    const IntVector3D& normal = g_OrientationNormals[selection.GetEnd().face];
    CUtlDynArray<CEditorItemBase*> items;
    ChamberItems().CollectItemsInBox(selection.GetMins(), selection.GetMaxs(), items);
    for (int i = 0; i < items.Count(); ++i)
    {
        CUtlDynArray<IntVector3D> anchors;
        CollectAnchorVoxels(items[i], anchors);
        // One blocked anchor marks all of the item's anchors, so a long item lights up as a whole.
        if (AnyMovedIntoSolid(anchors, normal))
            AddAllOnce(blockers, anchors);
    }
}

// Items around a block that its move by drag would bury or run into.
void CollectBlockBlockers(const CVoxelSelection& selection, const IntVector3D& drag,
                          CUtlDynArray<IntVector3D>& blockers)
{
    const IntVector3D& mins = selection.GetMins();
    const IntVector3D& maxs = selection.GetMaxs();
    const IntVector3D size = maxs - mins;
    for (int side = 0; side < kOrientationCount; ++side)
    {
        const IntVector3D& g = g_OrientationNormals[side];
        // The block moves away from the layer behind it, so that side is left out. drag must be a
        // one-voxel axis step, or the comparisons with the normals here and below fail.
        if (g == -drag)
            continue;
        // The one-voxel layer just outside the block on that side.
        const int across = abs(size.Dot(g)) + 1;
        // For a block with x from 2 to 4, across is 3. The +x side gives 2 + 3 to 4 + 1, which is
        // 5 to 5; the -x side gives 2 - 1 to 4 - 3, which is 1 to 1. Along the other two axes the
        // slab keeps the block's extent.
        const IntVector3D slabMins = IsPositiveAxis(g) ? mins + g * across : mins + g;
        const IntVector3D slabMaxs = IsPositiveAxis(g) ? maxs + g : maxs + g * across;
        CUtlDynArray<CEditorItemBase*> items;
        ChamberItems().CollectItemsInBox(slabMins, slabMaxs, items);
        for (int i = 0; i < items.Count(); ++i)
        {
            CEditorItemBase* item = items[i];
            if (g != drag)
            {
                // Mounted on that side facing away: it moves with the block.
                if (item->GetUpVector() != g)
                    continue;
                CUtlDynArray<IntVector3D> inside;
                CollectAnchorVoxels(item, inside, &mins, &maxs);
                if (AnyMovedIntoSolid(inside, drag))
                    AddAllOnce(blockers, inside);
            }
            else if (item->GetUpVector() != g)
            {
                // In the layer the block moves into.
                CUtlDynArray<IntVector3D> anchors;
                CollectAnchorVoxels(item, anchors);
                AddAllOnce(blockers, anchors);
            }
        }
    }
}

}  // namespace

// ---- Screen and world -------------------------------------------------------------------------

QVector3D CQJqEditorViewport::ScreenRayToPlane(const ScreenPoint& point, const QVector3D& planePoint,
                                               const QVector3D& planeNormal) const
{
    // The fields of view are full angles in degrees, while the tangent needs half of one in
    // radians; one factor does both conversions.
    constexpr float kRadiansPerHalfDegree = kDegreesToRadians * 0.5f;
    const CEditorCamera& camera = m_MainCamera;
    // Maps 0..width to -1..1 and scales it by the half-width of the view at distance 1. In a view
    // 800 wide, x 400 gives 0, a ray with no sideways part, and x 800 the tangent of half the
    // field of view.
    const float hx = tanf(camera.m_flHorizontalFov * kRadiansPerHalfDegree) * (2.0f * float(point.x) / float(m_nWidth) - 1.0f);
    const float hy = (2.0f * float(point.y) / float(m_nHeight) - 1.0f) * tanf(camera.m_flVerticalFov * kRadiansPerHalfDegree);
    // Screen y counts from the top.
    const QVector3D direction = Normalized(camera.m_Forward + camera.m_Right * hx - camera.m_Up * hy);
    const float along = Vec3Dot(direction, planeNormal);
    // A ray parallel to the plane has no single meeting point; the zero vector is returned instead
    // of dividing by zero.
    if (along == 0.0f)
        return QVector3D();
    const float t = Vec3Dot(planePoint - camera.m_Eye, planeNormal) / along;
    return camera.m_Eye + direction * t;
}

QVector3D CQJqEditorViewport::ScreenPointOnAxisPlane(const ScreenPoint& point, const QVector3D& axisPoint,
                                                     const IntVector3D& axis) const
{
    // The plane must contain the axis line and face the eye as squarely as that allows. across is
    // perpendicular to the axis and to the line to the eye; the normal, perpendicular to the axis
    // and to across, then leans towards the eye. For axis +x and an eye straight above in z,
    // across is +y and the normal +z.
    const QVector3D a = ToQVector3D(axis);
    const QVector3D across = Normalized(Cross(m_MainCamera.m_Eye - axisPoint, a));
    return ScreenRayToPlane(point, axisPoint, Cross(a, across));
}

IntVector3D CQJqEditorViewport::GetMostFacingAxis() const
{
    // The normal pointing most directly against the camera's forward vector wins, that is the side
    // turned to the viewer. The strict comparison lets the lower orientation keep a tie.
    int best = -1;
    float score = 1.0f;
    for (int orientation = 0; orientation < kOrientationCount; ++orientation)
    {
        const float facing = Vec3Dot(g_OrientationNormalsFloat[orientation], m_MainCamera.m_Forward);
        if (facing < score)
        {
            best = orientation;
            score = facing;
        }
    }
    return best < 0 ? IntVector3D() : g_OrientationNormals[best];
}

int CQJqEditorViewport::GetScreenAxisDirections(const QVector3D& anchorScreen, QVector3D directions[3]) const
{
    const QVector3D anchor = Flat(anchorScreen);
    int shortest = 0;
    float shortestLength = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Projects the point one voxel along the axis, so the length of step tells how far a
        // one-voxel move goes on screen.
        const QVector3D step = Flat(WorldToScreen(m_DragAnchorPoint + AxisVector(axis), true)) - anchor;
        directions[axis] = Normalized(step);
        const float length = Vec3LengthSqr(step);
        if (axis == 0 || length < shortestLength)
        {
            shortest = axis;
            shortestLength = length;
        }
    }
    return shortest;
}

int CQJqEditorViewport::ChooseDragAxis(const ScreenPoint& mouse) const
{
    const QVector3D anchor = Flat(WorldToScreen(m_DragAnchorPoint, true));
    QVector3D directions[3];
    // The inner call fills directions before FindExcludedAxis starts to read them. The array is
    // passed as a pointer, so the order in which the arguments are evaluated does not matter.
    const int excluded = FindExcludedAxis(m_MainCamera.m_Forward, directions,
                                          GetScreenAxisDirections(anchor, directions));
    const QVector3D pointer = Flat(QVector3D(float(mouse.x), float(mouse.y), 0.0f)) - anchor;
    // On the anchor the pointer has no direction: no axis is chosen.
    if (IsZeroVector(pointer))
        return -1;
    const QVector3D m = Normalized(pointer);
    int best = -1;
    float score = -1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (axis == excluded)
            continue;
        // Both vectors have unit length on screen, so this is the cosine between pointer and axis.
        // A negative value speaks for the opposite orientation, axis + 3: a cosine of -0.9 on axis
        // 1 scores 0.9 for orientation 4.
        const float along = Vec3Dot(directions[axis], m);
        if (along > score)
        {
            best = axis;
            score = along;
        }
        if (-along > score)
        {
            best = axis + 3;
            score = -along;
        }
    }
    return best;
}

// ---- The drags ----------------------------------------------------------------------------------

bool CQJqEditorViewport::CanDragCarat() const
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    if (!selection.IsSet())
        return false;
    if (selection.IsSurface())
    {
        // A wall seen almost head-on gives the pointer nothing to drag along.
        const int face = selection.GetEnd().face;
        // The range check comes first because face indexes the table of normals in the condition
        // after it.
        if (face < 0 || face >= kOrientationCount ||
            fabsf(Vec3Dot(m_MainCamera.m_Forward, g_OrientationNormalsFloat[face])) >= kEndOnFacing)
            return false;
    }
    switch (g_InteractionState)
    {
    case INTERACTION_CONNECTING:
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG:
    case INTERACTION_PLACING:
    case INTERACTION_RESERVED_19:
    case INTERACTION_RESERVED_20: return false;
    default: return true;
    }
}

bool CQJqEditorViewport::MeasureDragAlongHintAxis(const ScreenPoint& mouse, bool chooseAxis, int& distance)
{
    if (chooseAxis)
    {
        // When no axis can be chosen, as with the pointer exactly on the anchor, the previous hint
        // face stays in force.
        const int chosen = ChooseDragAxis(mouse);
        if (chosen >= 0)
            m_nExtrusionHintFace = chosen;
    }
    // No axis has been picked yet. distance is left untouched, so callers may rely on it only
    // after true.
    if (m_nExtrusionHintFace < 0 || m_nExtrusionHintFace >= kOrientationCount)
        return false;
    const IntVector3D& axis = g_OrientationNormals[m_nExtrusionHintFace];
    const QVector3D onPlane = ScreenPointOnAxisPlane(mouse, m_DragAnchorPoint, axis);
    // Rounding to whole voxels makes a step due halfway into the next voxel: 1.4 gives 1, 1.6
    // gives 2 and -0.5 gives -1.
    distance = RoundHalfAwayFromZero(Vec3Dot(onPlane - m_DragAnchorPoint, ToQVector3D(axis)));
    return true;
}

void CQJqEditorViewport::UpdateExtrusionDrag(const ScreenPoint& mouse)
{
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    int target = 0;
    // target is the whole distance from the anchor, not the change since the last pointer move.
    // Comparing it with the steps already made lets one fast movement produce several steps in a
    // single call.
    if (!MeasureDragAlongHintAxis(mouse, !selection.IsSurface() && m_bFreeAxis, target))
        return;

    const IntVector3D& axis = g_OrientationNormals[m_nExtrusionHintFace];
    const QVector3D targetBefore = m_MainCamera.m_Target;
    CEditorActionManager& history = *CEditorActionManager::GetInstance();

    int count = m_nExtrusionHintCount;
    int steps = 0;
    // Each turn brings count one closer to target. From count 2 to target -1, two undos reach 0
    // and one step is then made the other way, so count stays the signed number of this drag's
    // steps in force.
    while (target != count)
    {
        // The hint is armed before the attempt and cleared only after success, so it is still lit
        // when the loop stops at a refused step. A later pointer move that still asks for the step
        // tries it again.
        m_flCollisionHintFade = kCollisionHintSeconds;
        const bool forward = target > count;
        // Going back over steps of this drag takes them back rather than
        // editing the other way.
        if (forward ? count < 0 : count > 0)
        {
            history.UndoToLastExtrusion();
            g_VoxelTestChamber.MarkModified();
        }
        else
        {
            bool stepped;
            if (selection.IsSurface())
            {
                m_DragVoxel = axis;
                stepped = forward ? g_VoxelTestChamber.PullSelectedSurface() : g_VoxelTestChamber.PushSelectedSurface();
            }
            else
            {
                m_DragVoxel = forward ? axis : -axis;
                stepped = g_VoxelTestChamber.MoveSelectedVoxels(m_DragVoxel);
            }
            if (!stepped)
                break;
        }
        count += forward ? 1 : -1;
        steps += forward ? 1 : -1;
        m_flCollisionHintFade = 0.0f;
    }
    m_nExtrusionHintCount = count;

    if (steps != 0)
    {
        // steps is the net change of this call, not of the drag, so taking back forward steps
        // plays the carving sound.
        g_EditorItemFactory.PlayEditorSound(steps > 0 ? EDITOR_SOUND_EXTRUDE : EDITOR_SOUND_CARVE);
        // After the first step the pointer no longer chooses the axis, even once the block is back
        // where it started.
        m_bFreeAxis = false;
    }
    // A step that trims the chamber moves the camera; the anchor follows so
    // the drag stays under the pointer.
    m_DragAnchorPoint += m_MainCamera.m_Target - targetBefore;
}

void CQJqEditorViewport::UpdateCaratResize(const ScreenPoint& mouse)
{
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    // Each update starts from the box as it was when the drag began, so rounding does not add up
    // and moving the pointer back restores that box.
    const IntVector3D startMins = m_DragStartSelection.GetMins();
    const IntVector3D startMaxs = m_DragStartSelection.GetMaxs();
    // Until the box changes the pointer may still pick another axis.
    const bool unchanged = selection.GetMins() == startMins && selection.GetMaxs() == startMaxs;
    int distance = 0;
    if (!MeasureDragAlongHintAxis(mouse, unchanged || m_nExtrusionHintFace < 0, distance))
        return;

    const IntVector3D& axis = g_OrientationNormals[m_nExtrusionHintFace];
    IntVector3D mins = startMins;
    IntVector3D maxs = startMaxs;
    if (m_nLastPick == RENDER_NAME_HANDLE_CARAT_MINS)
    {
        mins = startMins + axis * distance;
        // The lower corner may not pass the upper one, so the box keeps at least one voxel. With x
        // from 4 to 6, a distance of 5 along +x gives 9, which is held at 6.
        ClampToBox(IntVector3D(0, 0, 0), mins, startMaxs);
    }
    else
    {
        maxs = startMaxs + axis * distance;
        ClampToBox(startMins, maxs, g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1));
    }
    selection.SetStart(SelectionCorner_t{mins, 2});
    selection.SetEnd(SelectionCorner_t{maxs, 5});
}

// ---- The hints ----------------------------------------------------------------------------------

void CQJqEditorViewport::DrawExtrusionArrows(int orientation, const QVector3D& qIn, const QVector3D& rIn,
                                             const ColorRGBA& colour) const
{
    const QVector3D& n = g_OrientationNormalsFloat[orientation];
    QVector3D q = qIn, r = rIn;
    FlattenOntoFace(orientation, q, r);
    IntVector3D ui, vi;
    GetOrientationAxes(orientation, ui, vi);
    const QVector3D u = ToQVector3D(ui), v = ToQVector3D(vi);
    // u enters the product twice, so its sign cancels out and hu is the same whichever way u
    // points along its axis.
    const QVector3D hu = u * (0.5f * Vec3Dot(u, r - q));
    const QVector3D hv = v * (0.5f * Vec3Dot(v, r - q));
    const QVector3D middle = (q + r) * 0.5f;
    // Listed in order around the rectangle, because the rings below join each corner to the next.
    const QVector3D corners[4] = {hu + hv, hv - hu, -hu - hv, hu - hv};

    // Corners on the far side of the rectangle fade.
    float k[4];
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Runs from 0 for a corner straight away from the viewer to 1 for one straight towards.
        k[i] = 0.5f * (1.0f - Vec3Dot(Normalized(corners[i]), m_MainCamera.m_Forward));
        lowest = i == 0 || k[i] < lowest ? k[i] : lowest;
        highest = i == 0 || k[i] > highest ? k[i] : highest;
    }
    float weight[4];
    // The farthest corner gets weight 0, and 1 is reached halfway to the nearest. With k between
    // 0.2 and 0.8, a corner at 0.35 gets 0.5 and those from 0.5 up get 1.
    for (int i = 0; i < 4; ++i)
    {
        // With every corner alike (a rectangle seen square-on) none fades.
        const float w = highest > lowest ? 2.0f * (k[i] - lowest) / (highest - lowest) : 1.0f;
        weight[i] = w < 1.0f ? w : 1.0f;
    }

    for (int i = 0; i < 4; ++i)
    {
        const QVector3D from = middle + corners[i];
        DrawDashedLine(from, from + n * 3.0f, WithAlpha(colour, AlphaTimes(colour.a, weight[i])), WithAlpha(colour, 0),
                       3, 10);
    }

    // Rings drifting outward along the arrows, fading as they go.
    const float phase = float(fmod(2.0 * g_EditorTime, 1.0));
    g_nLineWidth = 2;
    ImmDraw_Begin(IMMDRAW_QUAD, 32);
    for (int ring = 0; ring < 8; ++ring)
    {
        // At phase 1 a ring has the place and strength of the next ring at phase 0, so the jump
        // back does not show. Ring 7 has by then faded to (1 - 8 / 8) * 0.5, which is 0.
        const float offset = 0.14f * (float(ring) + phase);
        const float fade = (1.0f - (float(ring) + phase) * 0.125f) * 0.5f;
        for (int i = 0; i < 4; ++i)
        {
            const int j = (i + 1) % 4;
            EmitLineSegment(middle + corners[i] + n * offset, middle + corners[j] + n * offset,
                            WithAlpha(colour, AlphaTimes(colour.a, weight[i] * fade)),
                            WithAlpha(colour, AlphaTimes(colour.a, weight[j] * fade)), true);
        }
    }
    ImmDraw_End();
}

void CQJqEditorViewport::DrawExtrusionSteps(int orientation, const QVector3D& qIn, const QVector3D& rIn,
                                            const ColorRGBA& colour, int steps) const
{
    QVector3D q = qIn, r = rIn;
    FlattenOntoFace(orientation, q, r);
    QVector3D lo = QVector3DMin(q, r);
    QVector3D hi = QVector3DMax(q, r);
    const QVector3D& n = g_OrientationNormalsFloat[orientation];
    // Only the side facing the orientation moves, which keeps lo below hi. A rectangle at x 5 with
    // orientation -x and 3 steps becomes a box from 2 to 5.
    if (IsPositiveAxisFloat(n))
        hi += n * float(steps);
    else
        lo += n * float(steps);
    DrawBoxOutline(lo, hi, colour, 0.0f, 3, 10);
}

void CQJqEditorViewport::DrawExtrusionHint()
{
    if (!(m_nRenderPassBits & PASS_BIT_NORMAL) || g_InteractionState != INTERACTION_CARAT_DRAG)
        return;
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    QVector3D q = ToQVector3D(selection.GetMins());
    QVector3D r = ToQVector3D(selection.GetMaxs() + IntVector3D(1, 1, 1));
    ImmDraw_DepthMask(false);

    if (!selection.IsSurface() && m_bFreeAxis)
    {
        // Before the first step every direction the pointer could take shows.
        QVector3D directions[3];
        const QVector3D anchor = Flat(WorldToScreen(m_DragAnchorPoint, true));
        const int excluded = FindExcludedAxis(m_MainCamera.m_Forward, directions,
                                              GetScreenAxisDirections(anchor, directions));
        for (int orientation = 0; orientation < kOrientationCount; ++orientation)
            if (orientation % 3 != excluded)
                DrawExtrusionArrows(orientation, q, r, kHintYellow);
    }
    else if (m_nExtrusionHintFace >= 0 && m_nExtrusionHintFace < kOrientationCount)
    {
        const int face = m_nExtrusionHintFace;
        if (selection.IsSurface())
        {
            // The box becomes the flat rectangle of the selected walls.
            const QVector3D& n = g_OrientationNormalsFloat[face];
            // A wall lies on the side of its voxels that its normal points away from. With normal
            // +x and voxels at x 3, r.x goes from 4 to 3; with -x, q.x goes from 3 to 4.
            if (IsPositiveAxisFloat(n))
                r -= n;
            else
                q -= n;
        }
        const int count = m_nExtrusionHintCount;
        if (count == 0)
        {
            DrawExtrusionArrows(face, q, r, kHintYellow);
            DrawExtrusionArrows(OppositeOrientation(face), q, r, kHintYellow);
        }
        else
        {
            // Arrows lead on; boxes show the distance already dragged.
            const int ahead = count > 0 ? face : OppositeOrientation(face);
            DrawExtrusionArrows(ahead, q, r, kHintYellow);
            // The selection has already moved, so the boxes run from its rear back over the steps
            // to where the drag began.
            DrawExtrusionSteps(OppositeOrientation(ahead), q, r, kHintYellow, abs(count));
        }
    }
    ImmDraw_DepthMask(true);
}

void CQJqEditorViewport::DrawExtrusionCollisionHint()
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    if (!(m_nRenderPassBits & PASS_BIT_NORMAL) || !(m_flCollisionHintFade > 0.0f) || !selection.IsSet())
        return;
    ImmDraw_DepthMask(false);
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    // Six pulses a second, dimming as the hint runs out.
    const double pulse = (cos(DegreesTimesPiOver180(g_EditorTime * 2160.0)) + 1.0) * 0.5;
    const int alpha = int(float(pulse * m_flCollisionHintFade * 0.5) * 0.3764706f * 255.999f);
    const ColorRGBA red = {255, 0, 0, uint8_t(alpha)};
    // Lowered only after alpha is computed. The test at the top guarantees a positive fade until
    // here; this may take it below zero, and the next call then draws nothing.
    m_flCollisionHintFade -= float(g_EditorFrameTime);

    CUtlDynArray<IntVector3D> blockers;
    if (selection.IsSurface())
        CollectSurfaceBlockers(selection, blockers);
    else if (!m_DragVoxel.IsZero())
        CollectBlockBlockers(selection, m_DragVoxel, blockers);
    for (int i = 0; i < blockers.Count(); ++i)
    {
        const QVector3D voxel = ToQVector3D(blockers[i]);
        DrawBoxFaces(voxel + QVector3D(0.05f, 0.05f, 0.05f), voxel + QVector3D(0.95f, 0.95f, 0.95f), red, 63);
    }
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    ImmDraw_DepthMask(true);
}
