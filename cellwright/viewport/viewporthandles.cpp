// The selected item's movement handle and the selection carat: the meshes
// and outlines drawn in the translucent and ghost phases, and what the
// picking pass sees of them, down to the invisible zones that turn a handle
// drag into a handle position.
#include <math.h>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemlinks.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/viewport/editorviewport.h"
#include "math/trig.h"

namespace {

// The up side must face the camera at least this much for a handle to show,
// and it fades in over the next 0.05.
constexpr float kHandleHiddenFacing = -0.1f;
constexpr float kHandleFadeWidth = 0.05f;

constexpr ColorRGBA kHandleBaseTint = {255, 255, 128, 0};  // alpha set per draw
constexpr ColorRGBA kCatapultHandle = {255, 228, 68, 0};
constexpr ColorRGBA kKnobColour = {240, 210, 0, 0};
constexpr ColorRGBA kKnobHovered = {255, 255, 0, 0};
constexpr ColorRGBA kCaratYellow = {255, 228, 68, 0};
constexpr ColorRGBA kCaratDark = {46, 34, 4, 0};
constexpr ColorRGBA kCaratBrown = {95, 68, 8, 0};
constexpr ColorRGBA kSelectedFaceShade = {58, 56, 56, 128};
constexpr ColorRGBA kPickEdgeColour = {255, 25, 25, 64};

// The rotation handle's pick fan: 72 sectors of 5 degrees, reaching far
// beyond the handle so that a drag anywhere on screen has a direction.
constexpr int kRotationSectors = 72;
constexpr int kRotationSectorsShift = 8;
// Nine steps of 5 degrees make the 45 degrees of a Shift sector, and eight such sectors the full
// turn.
constexpr int kRotationStepShift = 9;
constexpr float kRotationDegreesPerStep = 5.0f;
constexpr float kPickZoneReach = 20.0f;

ColorRGBA WithAlpha(ColorRGBA colour, int alpha)
{
    colour.a = uint8_t(alpha);
    return colour;
}

uint8_t ScaledChannel(uint8_t channel, float factor)
{
    // The limits are applied before the cast, which would otherwise wrap. At a factor of 1.5, 228
    // becomes 342 and is held at 255, while 68 becomes 102.
    const int value = RoundHalfAwayFromZero(float(channel) * factor);
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// r, g and b times the factor; the alpha given.
ColorRGBA Brightened(const ColorRGBA& colour, float factor, int alpha)
{
    return ColorRGBA{ScaledChannel(colour.r, factor), ScaledChannel(colour.g, factor), ScaledChannel(colour.b, factor),
                     uint8_t(alpha)};
}

QVector3D ToFloat(const IntVector3D& v) { return ToQVector3D(v); }

bool IsItemDragState(int state) { return state == INTERACTION_ITEM_DRAG || state == INTERACTION_COPY_DRAG; }

const QVector3D kHalfVoxel(0.5f, 0.5f, 0.5f);

// The catapult of the item's catapult link, whichever end the item is, or
// null. The catapult is always the link's sender; a link a chamber file gave
// another kind of sender names none.
CItemCatapult* FindLinkedCatapult(const CEditorItemBase* item)
{
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    if (!FindItemConnectionOfType(item, &sender, &receiver, CONNECTION_CATAPULT_TARGET))
        return nullptr;
    // A sender of another class makes the cast null, so callers need a single null check for both
    // a missing link and an unsuitable one.
    return dynamic_cast<CItemCatapult*>(sender);
}

// The corners of face 0..5 of the voxel, as the chamber's surfaces lay them.
void FaceSquareCorners(const IntVector3D& voxel, int face, QVector3D corners[4])
{
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const IntVector3D s = VoxelToSurfaceCoords(u, v, voxel, face);
    ComputePlaneRectCorners(u, v, float(s.x), float(s.y), float(s.x + 1), float(s.y + 1), float(s.z), corners);
}

// One thin box around the segment a-b, half-thickness h.
void DrawThickEdge(const QVector3D& a, const QVector3D& b, float h, const ColorRGBA& colour)
{
    // Taking the minimum and maximum makes the order of a and b irrelevant. The growth also
    // lengthens the ends by h, so edges that share a corner overlap there and leave no gap.
    const QVector3D grow(h, h, h);
    DrawBoxFaces(QVector3DMin(a, b) - grow, QVector3DMax(a, b) + grow, colour, 63);
}

}  // namespace

// ---- The movement handle ---------------------------------------------------------------------

namespace {

// Whether the item's up side turns to the camera enough for its handle to
// show; how far it does fades the handle in (1 fully shown).
bool IsHandleShown(const CEditorItemBase& item, const QVector3D& cameraForward, float& fade)
{
    const float facing = Vec3Dot(ToFloat(item.GetUpVector()), cameraForward);
    if (!(facing < kHandleHiddenFacing))
        return false;
    fade = 1.0f;
    // The fade runs from 0 at a facing of -0.1 to 1 at -0.15. A facing of -0.12 is 0.03 short of
    // full strength, which is 0.6 of the width, so fade becomes 0.4.
    if (facing > kHandleHiddenFacing - kHandleFadeWidth)
        fade = 1.0f - fabsf((facing - (kHandleHiddenFacing - kHandleFadeWidth)) / -kHandleFadeWidth);
    return true;
}

}  // namespace

CQJqEditorViewport::HandleDraw CQJqEditorViewport::HandleDrawOf(const CEditorItemBase& item, float fade) const
{
    const bool ghost = (m_nRenderPassBits & PASS_BIT_GHOST) != 0;
    const int baseAlpha = IsItemDragState(g_InteractionState) ? 50 : 155;
    HandleDraw draw;
    // The ghost phase ignores the facing fade and takes about a third of the base strength: 155
    // becomes 54, and the 50 of an item drag becomes 17.
    draw.alpha = ghost ? int(float(baseAlpha) * 0.35f) : int(float(baseAlpha) * fade);
    draw.strongAlpha = ghost ? 155 : 255;
    draw.handleDrag = g_InteractionState == INTERACTION_HANDLE_DRAG;
    draw.up = ToFloat(item.GetUpVector());
    draw.forward = ToFloat(item.GetForwardVector());
    // DrawItemMesh takes the voxel corner and centres the mesh itself.
    draw.corner = ToFloat(item.GetVoxelPosition()) + draw.up * Vec3Dot(draw.up, item.GetLocalOffset());
    // Only the part of the local offset along the up vector went into corner, so the handle
    // follows the item's height but stays put while the item slides across its voxel. point is the
    // centre that the pick zones are built around.
    draw.point = draw.corner + kHalfVoxel;
    draw.angles = item.GetAngles();
    return draw;
}

void CQJqEditorViewport::DrawHandles(CEditorItemBase* item)
{
    if (!item)
        return;
    const int bits = m_nRenderPassBits;
    if (!(bits & (PASS_BIT_TRANSLUCENT | PASS_BIT_GHOST | PASS_BIT_PICKING)))
        return;
    const int type = item->GetHandleType();
    if (type == HANDLE_NONE)
        return;
    const bool picking = (bits & PASS_BIT_PICKING) != 0;
    if (type == HANDLE_CATAPULT)
    {
        // This comes ahead of the facing test because the catapult's handle hangs at the
        // trajectory's apex and not on the item's up side; a fade of 1 is passed for the same
        // reason.
        DrawCatapultHandle(*item, HandleDrawOf(*item, 1.0f).alpha, picking);
        return;
    }
    float fade = 1.0f;
    if (!IsHandleShown(*item, m_MainCamera.m_Forward, fade))
        return;
    const HandleDraw draw = HandleDrawOf(*item, fade);
    // While a handle is dragged the picking pass sees only the zones, so the pointer reads a
    // position and does not hit the grip. During an item or copy drag it sees neither, though the
    // visible passes still draw the meshes.
    if (picking && draw.handleDrag)
        DrawHandlePickZones(type, draw.point, draw.angles);
    else if (!picking || !IsItemDragState(g_InteractionState))
        DrawHandleMeshes(*item, type, draw);
}

void CQJqEditorViewport::DrawCatapultHandle(const CEditorItemBase& item, int alpha, bool picking)
{
    const CItemCatapult* catapult = FindLinkedCatapult(&item);
    if (!catapult || catapult->HasErrorFlag(ITEM_ERROR_NOT_ALIGNED))
        return;
    // With the camera looking nearly straight up or down, the vertical is seen end-on and the
    // handle is left out.
    if (fabsf(m_MainCamera.m_Forward.z) >= kEndOnFacing || (picking && IsItemDragState(g_InteractionState)))
        return;
    const HandleMesh_t& sphere = m_HandleMeshes[HANDLE_MESH_GRIP_SPHERE];
    // The apex is a point in space, but DrawItemMesh expects a voxel corner and adds the half
    // voxel itself, so it is taken off first.
    DrawItemMesh(sphere.modelId, sphere.pickModelId, sphere.reserved, WithAlpha(kCatapultHandle, alpha),
                 catapult->GetTrajectoryApex() - kHalfVoxel, IntVector3D(0, 0, 0), RENDER_NAME_HANDLE_DIR, 0, 0,
                 0.0f);
}

void CQJqEditorViewport::DrawHandlePickZones(int type, const QVector3D& point, const IntVector3D& angles) const
{
    switch (type)
    {
    case HANDLE_4_DIRECTIONS: DrawFourDirectionPickZones(point, angles); break;
    case HANDLE_36_DIRECTIONS: DrawRotationPickZones(point, angles); break;
    case HANDLE_8_POSITIONS:
    case HANDLE_6_POSITIONS: DrawPositionHandlePickZones(point, angles); break;
    case HANDLE_5_POSITIONS: DrawFivePositionPickZones(point, angles); break;
    default: break;
    }
}

void CQJqEditorViewport::DrawHandleMesh(int mesh, const ColorRGBA& colour, const QVector3D& at,
                                        const IntVector3D& angles)
{
    const HandleMesh_t& m = m_HandleMeshes[mesh];
    DrawItemMesh(m.modelId, m.pickModelId, m.reserved, colour, at, angles, RENDER_NAME_ITEM_HANDLE, 0, 0, 0.0f);
}

void CQJqEditorViewport::DrawHandleMeshes(const CEditorItemBase& item, int type, const HandleDraw& draw)
{
    const ColorRGBA plain = {255, 255, 255, uint8_t(draw.alpha)};
    switch (type)
    {
    case HANDLE_4_DIRECTIONS:
        if (draw.handleDrag)
            DrawHandleMesh(HANDLE_MESH_POS_4WAY, WithAlpha(kHandleBaseTint, draw.alpha), draw.corner, draw.angles);
        // The arrow sits 0.58 from the centre against the forward vector, just past the voxel's
        // edge at 0.5, and 0.32 down.
        DrawHandleMesh(HANDLE_MESH_GRIP_ARROW, draw.GripColour(),
                       draw.corner - draw.forward * 0.58f - draw.up * 0.32f, draw.angles);
        break;
    case HANDLE_36_DIRECTIONS:
    {
        // The item's facing is added so that the mesh shows the current rotation, whereas
        // DrawRotationPickZones gets the angles without it.
        const IntVector3D turned = draw.angles + RoundToIntVector3D(item.GetFacing());
        // The same flag selects the 45-degree mesh here and the 45-degree sectors in
        // DrawRotationPickZones, so what is shown matches what can be picked.
        const int mesh = !draw.handleDrag ? HANDLE_MESH_ROTATION_GRIP
                         : m_bShiftHeld  ? HANDLE_MESH_ROTATION_45
                                         : HANDLE_MESH_ROTATION;
        DrawHandleMesh(mesh, plain, draw.corner, turned);
        break;
    }
    case HANDLE_8_POSITIONS:
    case HANDLE_6_POSITIONS: DrawPositionHandleMeshes(item, type, draw); break;
    case HANDLE_5_POSITIONS:
    {
        if (draw.handleDrag)
            DrawHandleMesh(HANDLE_MESH_5WAY, WithAlpha(kHandleBaseTint, draw.strongAlpha), draw.corner, draw.angles);
        const bool centred = item.GetHandlePosition() == kHandlePositionFiveCentre;
        const QVector3D at = centred ? QVector3D(draw.corner - draw.up * 0.25f)
                                     : QVector3D(draw.corner - draw.forward * 0.5f - draw.up * 0.25f);
        DrawHandleMesh(HANDLE_MESH_GRIP_DIAMOND, draw.GripColour(), at, draw.angles);
        break;
    }
    default: break;
    }
}

void CQJqEditorViewport::DrawPositionHandleMeshes(const CEditorItemBase& item, int type, const HandleDraw& draw)
{
    if (draw.handleDrag)
        DrawHandleMesh(HANDLE_MESH_6WAY, WithAlpha(kHandleBaseTint, draw.strongAlpha), draw.corner, draw.angles);
    const QVector3D& offset = item.GetLocalOffset();
    // The grip sits on the handle's centre while the item does.
    bool centred;
    float pullBack;
    if (type == HANDLE_8_POSITIONS)
    {
        // The centre position of this type has an offset of length 1/8, whose square is 1/64. A
        // zero offset does not count: it differs by 0.0156 and misses the 0.01 tolerance. The
        // tolerance applies to the square, so lengths from about 0.075 to 0.16 pass.
        centred = fabsf(Vec3LengthSqr(offset) - 1.0f / 64.0f) <= 0.01f;
        pullBack = 0.35f;
    }
    else
    {
        centred = fabsf(offset.x) <= 0.01f && fabsf(offset.y) <= 0.01f && fabsf(offset.z) <= 0.01f;
        pullBack = 0.4f;
    }
    DrawHandleMesh(HANDLE_MESH_6WAY_GRIP, draw.GripColour(),
                   centred ? draw.corner : QVector3D(draw.corner - draw.forward * pullBack), draw.angles);
}

// ---- Pick zones ------------------------------------------------------------------------------

void CQJqEditorViewport::DrawHandlePickRing(float innerRadius, float outerRadius, float innerInsetDegrees,
                                            float outerInsetDegrees, float z, bool deadZone, int firstName) const
{
    // t is measured from +y towards +x.
    auto ringPoint = [z](float radius, float degrees) {
        return QVector3D(radius * sinf(degrees * kDegreesToRadians), radius * cosf(degrees * kDegreesToRadians), z);
    };
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        // Quarter 0 is centred on -90 degrees and so lies at -x, followed by +y, +x and -y. The
        // sides are straight: a radius holds at a quad's corners, while the middle of its side
        // lies closer to the centre.
        const float base = 90.0f * float(quarter);
        if (deadZone)
        {
            // A dead zone pushes no name of its own, so a hit there carries just the name loaded
            // before the call.
            ImmDraw_Color4ub(128, 0, 0, 255);
        }
        else
        {
            const int k = 60 * quarter;
            ImmDraw_Color4ub(uint8_t(k), uint8_t(k), uint8_t(255 - k), 255);
            // Names rise by nine per quarter: 0, 9, 18, 27 with firstName 0 and 4, 13, 22, 31 with
            // firstName 4. DrawRotationPickZones counts 18 to a quarter turn, so the two kinds of
            // name are not on one scale.
            ImmDraw_PushName(unsigned(9 * quarter + firstName));
        }
        ImmDraw_Begin(IMMDRAW_QUAD, 1);
        // The insets pull the corners towards the middle of the quarter. An inset of 5 degrees
        // leaves 10 between neighbouring quarters that belong to neither.
        ImmDraw_Vertex(ringPoint(outerRadius, base - 135.0f + outerInsetDegrees));
        ImmDraw_Vertex(ringPoint(innerRadius, base - 135.0f + innerInsetDegrees));
        ImmDraw_Vertex(ringPoint(innerRadius, base - 45.0f - innerInsetDegrees));
        ImmDraw_Vertex(ringPoint(outerRadius, base - 45.0f - outerInsetDegrees));
        ImmDraw_End();
        if (!deadZone)
            ImmDraw_PopName();
    }
}

namespace {

// Zones are drawn in the handle's own frame under the handle's render name.
class PickZoneFrame
{
public:
    PickZoneFrame(const QVector3D& point, const IntVector3D& angles)
    {
        // Pushed here and popped in the destructor, so the handle's frame lasts as long as the
        // local variable. The loaded name is not put back, and whoever draws next must load its
        // own.
        ImmDraw_PushMatrix();
        ImmDraw_Translate(point.x, point.y, point.z);
        ImmDraw_RotateAngles(angles);
        ImmDraw_LoadName(RENDER_NAME_ITEM_HANDLE);
    }
    ~PickZoneFrame() { ImmDraw_PopMatrix(); }
    // A copy would pop the matrix a second time.
    PickZoneFrame(const PickZoneFrame&) = delete;
    PickZoneFrame& operator=(const PickZoneFrame&) = delete;
};

}  // namespace

void CQJqEditorViewport::DrawPositionHandlePickZones(const QVector3D& point, const IntVector3D& angles) const
{
    PickZoneFrame frame(point, angles);
    // Outer names are the quarter turns, inner ones the positions between.
    DrawHandlePickRing(0.49f, kPickZoneReach, 5.0f, 0.25f, -0.25f, false, 0);
    // The rings do not overlap although the radii 0.49 and 0.5 cross. Inset by 5 degrees, the
    // outer ring's straight side starts 0.49 * cos 40 = 0.375 from the centre; the inner one,
    // inset by 1, ends at 0.5 * cos 44 = 0.36.
    DrawHandlePickRing(0.1f, 0.5f, 5.0f, 1.0f, -0.25f, false, 4);
}

void CQJqEditorViewport::DrawFivePositionPickZones(const QVector3D& point, const IntVector3D& angles) const
{
    PickZoneFrame frame(point, angles);
    DrawHandlePickRing(0.29f, kPickZoneReach, 15.0f, 0.25f, -0.25f, false, 0);
    // A thin ring between the centre and the sides that picks nothing, so a
    // drag does not flicker between them.
    ImmDraw_LoadName(RENDER_NAME_DEADZONE);
    // Measured to the middle of the sides, the centre square ends at 0.25 * cos 45 = 0.177, the
    // dead ring covers 0.177 to 0.221, and the side zones start at 0.29 * cos 30 = 0.251.
    DrawHandlePickRing(0.25f, 0.313f, 0.0f, 0.0f, -0.25f, true, 0);
    ImmDraw_LoadName(RENDER_NAME_CENTER);
    // With an inner radius of 0 each quad shrinks to a triangle, and the four fill the centre
    // square. They still push quarter names, so the loaded RENDER_NAME_CENTER is what tells this
    // zone from the sides.
    DrawHandlePickRing(0.0f, 0.25f, 0.0f, 0.0f, -0.25f, false, 0);
}

void CQJqEditorViewport::DrawFourDirectionPickZones(const QVector3D& point, const IntVector3D& angles) const
{
    PickZoneFrame frame(point, angles);
    // The zones start close to the centre and have no second ring inside, so almost any pointer
    // position gives one of the four directions.
    DrawHandlePickRing(0.1f, kPickZoneReach, 15.0f, 0.25f, -0.4f, false, 0);
}

void CQJqEditorViewport::DrawRotationPickZones(const QVector3D& point, const IntVector3D& angles) const
{
    PickZoneFrame frame(point, angles);
    // With Shift the handle turns in eighths, each named by its 5-degree step.
    const int sectors = m_bShiftHeld ? kRotationSectorsShift : kRotationSectors;
    const int step = m_bShiftHeld ? kRotationStepShift : 1;
    ImmDraw_Color4ub(255, 255, 255, 255);
    for (int i = 0; i < sectors; ++i)
    {
        // The half steps centre sector i on its direction, so the pointer picks the nearest one.
        // Starting at -90 puts sector 0 at -x, like quarter 0 of DrawHandlePickRing. With Shift,
        // sector 3 spans 22.5 to 67.5 degrees.
        const float t1 = (float(i) - 0.5f) * float(step) * kRotationDegreesPerStep - 90.0f;
        const float t2 = (float(i) + 0.5f) * float(step) * kRotationDegreesPerStep - 90.0f;
        // The name counts 5-degree steps in both modes: sector 3 with Shift is named 27, the same
        // as sector 27 without it.
        ImmDraw_PushName(unsigned((step * i) % kRotationSectors));
        ImmDraw_Begin(IMMDRAW_TRI, 1);
        ImmDraw_Vertex3f(kPickZoneReach * sinf(t1 * kDegreesToRadians), kPickZoneReach * cosf(t1 * kDegreesToRadians), -0.25f);
        ImmDraw_Vertex3f(0.0f, 0.0f, -0.25f);
        ImmDraw_Vertex3f(kPickZoneReach * sinf(t2 * kDegreesToRadians), kPickZoneReach * cosf(t2 * kDegreesToRadians), -0.25f);
        ImmDraw_End();
        ImmDraw_PopName();
    }
}

// ---- The carat -------------------------------------------------------------------------------

void CQJqEditorViewport::DrawSelectionResizeHandles(bool ghostPhase)
{
    if (!ShouldDrawCaratHandles())
        return;
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    if (selection.IsSurface() || g_InteractionState == INTERACTION_HANDLE_DRAG ||
        g_InteractionState == INTERACTION_CARAT_DRAG)
        return;
    const int alpha = ghostPhase ? 128 : 255;
    const HandleMesh_t& knob = m_HandleMeshes[HANDLE_MESH_GRIP_RESIZE];
    // Each knob sits 0.05 outside its corner of the box.
    const QVector3D outside(0.55f, 0.55f, 0.55f);
    struct Knob
    {
        int renderName;
        QVector3D at;
    } const knobs[2] = {
        {RENDER_NAME_HANDLE_CARAT_MINS, ToFloat(selection.GetMins()) - outside},
        {RENDER_NAME_HANDLE_CARAT_MAXS, ToFloat(selection.GetMaxs()) + outside},
    };
    for (const Knob& k : knobs)
    {
        const ColorRGBA colour = WithAlpha(m_nHoverPick == k.renderName ? kKnobHovered : kKnobColour, alpha);
        // After DrawItemMesh's centring, a box with mins 2 and maxs 4 has its knobs at 1.95 and
        // 5.05; maxs is inclusive, so the box itself ends at 5. The render name is what
        // UpdateCaratResize tests to know which corner moves.
        DrawItemMesh(knob.modelId, knob.pickModelId, knob.reserved, colour, k.at, IntVector3D(0, 0, 0), k.renderName,
                     0, 0, 0.0f);
    }
}

void CQJqEditorViewport::DrawCarat()
{
    if (!ShouldDrawCaratHandles())
        return;
    if (m_nRenderPassBits & PASS_BIT_PICKING)
        DrawCaratPickEdges();
    else if (g_VoxelTestChamber.GetSelection().IsSurface())
        DrawSurfaceCarat();
    else if (g_InteractionState != INTERACTION_HANDLE_DRAG)
        DrawBlockCarat();
}

namespace {

// The carat lights up while the pointer rests on its edges.
float CaratBrightness(int dragMarker, int hoverPick)
{
    // DrawCaratPickEdges loads this name in the picking pass, which is how hovering over an edge
    // reaches the colours.
    return dragMarker == 0 && hoverPick == RENDER_NAME_HANDLE_EXTRUDE ? 1.5f : 1.0f;
}

}  // namespace

void CQJqEditorViewport::DrawSelectionBox(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour,
                                          float inflate, int width, bool dashed) const
{
    // Dashes shorten as the camera backs off, so a far box still reads as dashed.
    const int dash = dashed ? RoundHalfAwayFromZero(8.0f - ScaledDistance() / m_flMaxDistance * 5.0f) : 0;
    // The dash is 8 at distance 0, rounds to 6 at half the maximum and is 3 at the maximum. Within
    // that range it does not fall to 0, the value passed for a solid line.
    DrawBoxOutline(a, b, colour, inflate, width, dash);
}

void CQJqEditorViewport::DrawSelectionRect(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour,
                                           float inflate, int width, bool dashed) const
{
    const int face = g_VoxelTestChamber.GetSelection().GetEnd().face;
    if (face < 0 || face >= kOrientationCount)
        return;
    const int axis = face % 3;
    // The rectangle on the box side the end face lies on, grown in its plane.
    QVector3D lo = QVector3DMin(a, b);
    QVector3D hi = QVector3DMax(a, b);
    // Read before the growth below, which touches all three axes. Writing it back afterwards keeps
    // the rectangle on the wall while it grows within its plane; a negative inflate shrinks it.
    const float plane = face < 3 ? lo[axis] : hi[axis];
    for (int i = 0; i < 3; ++i)
    {
        lo[i] -= inflate;
        hi[i] += inflate;
    }
    lo[axis] = plane;
    hi[axis] = plane;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    // Three copies of the low corner and one of the high one. Raising u in the second and v in the
    // fourth puts the four in order around the rectangle, as the outline needs.
    QVector3D corners[4] = {lo, lo, hi, lo};
    corners[1][u] = hi[u];
    corners[3][v] = hi[v];
    const int dash = dashed ? RoundHalfAwayFromZero(8.0f - ScaledDistance() / m_flMaxDistance * 5.0f) : 0;
    DrawQuadOutline(corners[0], corners[1], corners[2], corners[3], colour, width, dash);
}

void CQJqEditorViewport::DrawBlockCarat()
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    const float u = CaratBrightness(m_nDragMarker, m_nHoverPick);
    const QVector3D a = ToFloat(selection.GetMins());
    const QVector3D b = ToFloat(selection.GetMaxs() + IntVector3D(1, 1, 1));
    // The translucent outlines lie within a few hundredths of each other, so they must not write
    // depth, or earlier ones would hide parts of later ones.
    ImmDraw_DepthMask(false);

    // Faint lines through the walls, then the strong ones where the box shows.
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 25), 0.02f, 2, false);
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 25), -0.02f, 2, false);
    DrawSelectionBox(a, b, Brightened(kCaratDark, u, 55), 0.0f, 2, true);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 225), -0.03f, 2, false);
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 220), 0.03f, 2, false);
    DrawSelectionBox(a, b, Brightened(kCaratBrown, u, 225), 0.0f, 2, false);

    if (m_RenderSettings.selectionFaces)
    {
        CBatchGeometryQuadPrivate faces;
        ForEachVoxelInBox(selection.GetMins(), selection.GetMaxs(), [&](const IntVector3D& voxel) {
            if (!g_VoxelTestChamber.IsSolid(voxel))
                return;
            for (int face = 0; face < kOrientationCount; ++face)
            {
                if (!g_VoxelTestChamber.IsVoxelOnSelectionFace(voxel, face))
                    continue;
                BatchPrimitive* square = faces.AddPrimitive(0);
                // The return ends only this voxel's turn of the lambda: its remaining faces are
                // skipped and the next voxel is still tried.
                if (!square)
                    return;
                FaceSquareCorners(voxel, face, square->vertices);
                for (ColorRGBA& c : square->colors)
                    c = kSelectedFaceShade;
            }
        });
        // The shading has to be sent out here, while depth writing is still off.
        faces.FlushAll();
    }
    ImmDraw_DepthMask(true);
}

void CQJqEditorViewport::DrawSurfaceCarat()
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    const float u = CaratBrightness(m_nDragMarker, m_nHoverPick);
    // Lifted off the wall so that the lines do not fight its surface.
    const QVector3D lift = g_OrientationNormalsFloat[selection.GetEnd().face] * 0.001f;
    const QVector3D a = ToFloat(selection.GetMins()) + lift;
    const QVector3D b = ToFloat(selection.GetMaxs() + IntVector3D(1, 1, 1)) + lift;
    const bool dragging = g_InteractionState == INTERACTION_CARAT_DRAG;

    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    DrawSelectionRect(a, b, Brightened(kCaratDark, u, 15), 0.025f, 3, true);
    DrawSelectionRect(a, b, Brightened(kCaratYellow, u, 16), -0.03f, 3, false);
    DrawSelectionRect(a, b, Brightened(kCaratYellow, u, 16), 0.07f, 3, false);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    // During a drag the outline is wider but more transparent, and the full box further down is
    // skipped.
    const ColorRGBA strong = Brightened(kCaratYellow, u, dragging ? 95 : 215);
    const int width = dragging ? 3 : 2;
    DrawSelectionRect(a, b, strong, -0.03f, width, false);
    DrawSelectionRect(a, b, strong, 0.025f, width, false);
    if (dragging)
        return;
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 15), -0.02f, 1, false);
    DrawSelectionBox(a, b, Brightened(kCaratYellow, u, 15), 0.02f, 1, false);
    DrawSelectionBox(a, b, Brightened(kCaratBrown, u, 35), 0.0f, 1, false);
}

void CQJqEditorViewport::DrawCaratPickEdges()
{
    if (g_VoxelTestChamber.IsWholeChamberSelected())
        return;
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    ImmDraw_LoadName(RENDER_NAME_HANDLE_EXTRUDE);
    // Edges thicken with the distance so that they stay as easy to hit.
    float closeness = (m_flDistance - m_flMinDistance) / m_flMaxDistance;
    closeness = closeness < 0.0f ? 0.0f : closeness > 1.0f ? 1.0f : closeness;
    // closeness grows with the distance, so h runs from 0.05 to at most 0.15. With limits of 10
    // and 100, a distance of 55 gives 0.45 and an h of 0.095.
    const float h = closeness * 0.1f + 0.05f;

    IntVector3D q = selection.GetMins();
    IntVector3D r = selection.GetMaxs() + IntVector3D(1, 1, 1);
    if (selection.IsSurface())
    {
        const int face = selection.GetEnd().face;
        const IntVector3D& n = g_OrientationNormals[face];
        if (IsPositiveAxis(n))
            r -= n;
        else
            q -= n;
        IntVector3D u, v;
        GetOrientationAxes(face, u, v);
        // The axes may point either way. Made positive, they lead from the low corner q to its
        // neighbours, and the order q, q + u, r, q + v goes round the wall, so consecutive corners
        // are the ends of one side.
        u = AbsAxis(u);
        v = AbsAxis(v);
        const IntVector3D s = r - q;
        const QVector3D corners[4] = {ToFloat(q), ToFloat(q + u * s.Dot(u)), ToFloat(r), ToFloat(q + v * s.Dot(v))};
        for (int i = 0; i < 4; ++i)
            DrawThickEdge(corners[i], corners[(i + 1) % 4], h, kPickEdgeColour);
        return;
    }
    // The twelve edges of the box: for each axis, the four edges along it.
    const QVector3D lo = ToFloat(q);
    const QVector3D hi = ToFloat(r);
    for (int axis = 0; axis < 3; ++axis)
    {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner)
        {
            QVector3D from = lo;
            // The two bits of corner choose low or high on the other two axes, which gives the
            // four parallel edges. The end point then differs from the start only along the edge's
            // own axis.
            from[u] = (corner & 1) ? hi[u] : lo[u];
            from[v] = (corner & 2) ? hi[v] : lo[v];
            QVector3D to = from;
            to[axis] = hi[axis];
            DrawThickEdge(from, to, h, kPickEdgeColour);
        }
    }
}
