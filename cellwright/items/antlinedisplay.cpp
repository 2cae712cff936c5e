// What an antline shows once its route search has ended: the route as
// strips of circles along the walls, a signage panel at each end, the same
// strips and shapes as map overlays, and for the map export a temporary
// indicator item at the receiver.
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/signagetable.h"

namespace {

constexpr ColorRGBA kAntLineColour = {77, 238, 255, 225};
constexpr ColorRGBA kHighlightedAntLineColour = {255, 148, 0, 225};
constexpr ColorRGBA kSignageColour = {255, 255, 255, 255};

// Half of 0.225 voxel, a little less than the shift of 0.25, so an indicator and the shape beside
// it on the same face keep a gap of 0.025 between their edges.
constexpr float kPanelHalfSize = 0.1125f;
constexpr float kShapeShift = 0.25f;
constexpr float kStripHalfWidth = 1.0f / 16.0f;
// Both lifts raise the drawing off the wall so that it does not fight with the wall's surface for
// depth. The panel's is the larger, so a panel lies in front of a strip where the two overlap.
constexpr float kStripLift = 0.01f;
constexpr float kPanelLift = 0.02f;
constexpr float kCirclesPerVoxel = 8.0f;
// Passed to GetAntlineTexture where a segment's kind would otherwise go; DrawSegment uses it for
// the back of every strip.
constexpr int kAntlineHollowCircle = 2;

// The table is indexed without a check, so callers test the face with IsOrientation first.
QVector3D NormalOf(int orientation) { return g_OrientationNormalsFloat[orientation]; }

// The corners go round the panel, so 0 and 2 are opposite each other. DrawPanel pins its texture
// coordinates to this order, and CreateIndicatorPanelItem gets the centre back as the midpoint of
// 0 and 2.
void PanelCorners(const QVector3D& centre, int face, QVector3D corners[4])
{
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const QVector3D hu = ToQVector3D(u) * kPanelHalfSize;
    const QVector3D hv = ToQVector3D(v) * kPanelHalfSize;
    corners[0] = centre - hu + hv;
    corners[1] = centre - hu - hv;
    corners[2] = centre + hu - hv;
    corners[3] = centre + hu + hv;
}

struct TexturedCorner
{
    QVector3D position;
    float s, t;
};

// Leaves the texture unit and the colour to the caller, which has to enable texturing and set the
// colour beforehand.
void DrawTexturedQuad(int texture, const TexturedCorner (&corners)[4])
{
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, texture);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    for (const TexturedCorner& corner : corners)
    {
        ImmDraw_TexCoord2f(corner.s, corner.t);
        ImmDraw_Vertex(corner.position);
    }
    ImmDraw_End();
}

void DrawPanel(int texture, const QVector3D (&corners)[4], int face)
{
    const QVector3D lift = NormalOf(face) * kPanelLift;
    // The texture's s runs along the face's U axis and t along its V axis, matching the order in
    // which PanelCorners fills the corners.
    const TexturedCorner quad[4] = {{corners[0] + lift, 0.0f, 1.0f},
                                    {corners[1] + lift, 0.0f, 0.0f},
                                    {corners[2] + lift, 1.0f, 0.0f},
                                    {corners[3] + lift, 1.0f, 1.0f}};
    DrawTexturedQuad(texture, quad);
}

bool IsExitDoor(const CUtlText& type)
{
    return type.EqualsCString("ITEM_EXIT_DOOR") || type.EqualsCString("ITEM_COOP_EXIT_DOOR");
}

}  // namespace

// ---- Signage panels -------------------------------------------------------------------------

void AntLineSignage_t::Setup(int shapeIndex, int indicatorStyle, const ItemConnectionPoint_t& point)
{
    shape = shapeIndex;
    indicator = indicatorStyle;
    voxel = point.voxel;
    indicatorFace = point.face;
    shapeFace = point.face;
    // Without a valid face there is no plane to lay a panel in, and the lookup of the face's
    // normal further down would run outside its table.
    if (!IsOrientation(point.face))
    {
        Reset();
        return;
    }
    const QVector3D centre = Midpoint(point.position, point.signagePosition);
    // With no indicator to sit beside, the shape takes the centre itself and stays on the point's
    // own face. The sender's end in the signage fallback is set up this way.
    if (indicator == kIndicatorNone)
    {
        PanelCorners(centre, shapeFace, shapeCorners);
        return;
    }
    PanelCorners(centre, indicatorFace, indicatorCorners);

    // The shape sits beside the indicator, further from the item; where that
    // leaves the face it climbs the wall ahead or folds over the ledge.
    const IntVector3D q = -point.direction;
    const QVector3D qf = ToQVector3D(q);
    QVector3D a = point.position + qf * kShapeShift;
    QVector3D b = point.signagePosition + qf * kShapeShift;
    const QVector3D faceCentre = VoxelFaceCenterForOrientation(voxel, point.face);
    const IntVector3D& n = g_OrientationNormals[point.face];
    // A face reaches 0.5 from its centre. If the signage position lies 0.3 out along q, the shift
    // puts b at 0.55, past the edge, and the shape may need another face.
    if (Vec3Dot(b - faceCentre, qf) > 0.5f)
    {
        int newFace = -1;
        float lift = 0.0f;
        if (g_VoxelTestChamber.IsSolid(voxel + q))
        {
            // A solid voxel ahead is a wall whose visible side looks back at the item, hence the
            // normal -q; the positive lift moves the shape up along n.
            newFace = OrientationFromNormal(-q);
            lift = 1.0f;
        }
        else if (!g_VoxelTestChamber.IsSolid(voxel + q - n))
        {
            // Neither the voxel ahead nor the one beneath it is solid, so the surface ends here.
            // The shape goes on the side that looks along q, and the negative lift moves it down.
            // If the surface carries on instead, newFace stays -1 and the shape keeps its face.
            newFace = OrientationFromNormal(q);
            lift = -1.0f;
        }
        if (newFace >= 0)
        {
            const QVector3D nf = ToQVector3D(n);
            // The first term puts both points on the edge, whatever their distance: 0.45 gains
            // 0.05 and 0.55 loses 0.05. The second moves them 1/16 and 1/8 along the normal, so
            // their midpoint, the panel's centre, ends 3/32 from where the faces meet.
            a = a + qf * (0.5f - Vec3Dot(a - faceCentre, qf)) + nf * (lift / 16.0f);
            b = b + qf * (0.5f - Vec3Dot(b - faceCentre, qf)) + nf * (lift / 8.0f);
            shapeFace = newFace;
        }
    }
    if (!IsOrientation(shapeFace) || !g_VoxelTestChamber.IsSurfacePointFree(voxel, shapeFace, a) ||
        !g_VoxelTestChamber.IsSurfacePointFree(voxel, shapeFace, b))
    {
        // Only the shape is dropped. The indicator keeps the corners set above and is still drawn.
        shape = kSignageNoShape;
        return;
    }
    PanelCorners(Midpoint(a, b), shapeFace, shapeCorners);
}

void AntLineSignage_t::Draw() const
{
    const CSignageTable& table = GetSignageTable();
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_Color4ubv(kSignageColour);
    if (indicator != kIndicatorNone && IsOrientation(indicatorFace))
        DrawPanel(table.GetIndicatorTexture(indicator), indicatorCorners, indicatorFace);
    if (shape != kSignageNoShape && IsOrientation(shapeFace))
        DrawPanel(table.GetShapeTexture(shape), shapeCorners, shapeFace);
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ImmDraw_PopMatrix();
}

// ---- The connection -------------------------------------------------------------------------

int CEditorItemConnectionAntLine::ComputeIndicatorStyle() const
{
    const CEditorItemBase* sender = GetSender();
    const CEditorItemBase* receiver = GetReceiver();
    if (!sender || !receiver || !receiver->GetDefinition())
        return kIndicatorNone;
    const CUtlText& receiverType = receiver->GetDefinition()->type;
    const CUtlText delay = sender->GetPropertyValue(ITEM_PROPERTY_TIMER_DELAY);
    // An empty delay, from a sender without the property, counts the same as "0": the sender is
    // not timed.
    if (delay.CharCount() == 0 || delay.EqualsCString("0"))
    {
        // Counts connections of this link's own type. Two untimed buttons on one receiver give
        // each link a check box, a single button gives none, and an exit door gets one even for a
        // single input.
        if (receiver->CountInputsOfType(GetType()) > 1 || IsExitDoor(receiverType))
            return kIndicatorCheckBox;
        return kIndicatorNone;
    }
    // A cube dropper fed by one timed sender shows its timing on the cube.
    if (receiverType.EqualsCString("ITEM_DROPPER_CUBE") && receiver->CountInputsOfType(CONNECTION_STANDARD) == 1)
        return kIndicatorNone;
    return kIndicatorTimer;
}

void CEditorItemConnectionAntLine::Draw()
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    if (!viewport || !(viewport->GetRenderPassBits() & PASS_BIT_NORMAL))
        return;
    const ColorRGBA& colour = m_bHighlighted ? kHighlightedAntLineColour : kAntLineColour;
    // The sender's indicator is not tested because only the receiver's end is ever given one.
    const bool nothingShown = m_Segments.IsEmpty() && m_SenderEnd.shape == kSignageNoShape &&
                              m_ReceiverEnd.shape == kSignageNoShape && m_ReceiverEnd.indicator == kIndicatorNone;
    if (nothingShown)
    {
        // While either item is selected the link still shows, as a line.
        const CEditorItemBase* sender = GetSender();
        const CEditorItemBase* receiver = GetReceiver();
        if ((sender && sender->GetSelectionState() != kItemNotSelected) ||
            (receiver && receiver->GetSelectionState() != kItemNotSelected))
        {
            DrawLineBetweenItems(sender, receiver, colour);
            return;
        }
    }
    for (int i = 0; i < m_Segments.Count(); ++i)
        DrawSegment(m_Segments[i], colour);
    m_SenderEnd.Draw();
    m_ReceiverEnd.Draw();
}

// A strip 1/8 voxel wide with eight circles per voxel on its face side and
// hollow circles on its back.
void CEditorItemConnectionAntLine::DrawSegment(const AntLineSegment_t& segment, const ColorRGBA& colour) const
{
    if (!IsOrientation(segment.face))
        return;
    const QVector3D along = segment.end - segment.start;
    const QVector3D d = Normalized(along);
    const QVector3D n = NormalOf(segment.face);
    const QVector3D s = Cross(n, d) * kStripHalfWidth;
    const QVector3D lift = n * kStripLift;
    // Rounded to a whole number so that no circle is cut off. A turn piece reaches 1/16 to either
    // side of its node, is 1/8 long and gets one circle; a run between nodes 0.5 apart is 0.625
    // long and gets five.
    const float t = float(RoundHalfAwayFromZero(Vec3Length(along) * kCirclesPerVoxel));
    const QVector3D c0 = segment.start - s + lift;
    const QVector3D c1 = segment.start + s + lift;
    const QVector3D c2 = segment.end + s + lift;
    const QVector3D c3 = segment.end - s + lift;
    const CSignageTable& table = GetSignageTable();
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_Color4ubv(colour);
    const TexturedCorner front[4] = {{c3, 0.0f, t}, {c2, 1.0f, t}, {c1, 1.0f, 0.0f}, {c0, 0.0f, 0.0f}};
    DrawTexturedQuad(table.GetAntlineTexture(segment.kind), front);
    // The same corners in the opposite order, so that this quad faces away from the normal.
    const TexturedCorner back[4] = {{c0, 0.0f, t}, {c1, 1.0f, t}, {c2, 1.0f, 0.0f}, {c3, 0.0f, 0.0f}};
    DrawTexturedQuad(table.GetAntlineTexture(kAntlineHollowCircle), back);
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ImmDraw_PopMatrix();
}

CEditorItemBase* CEditorItemConnectionAntLine::CreateIndicatorPanelItem()
{
    const AntLineSignage_t& end = m_ReceiverEnd;
    // The style is the one stored when the search settled, not worked out afresh, so the search
    // has to be finished before this is called.
    if (end.indicator == kIndicatorNone || !IsOrientation(end.indicatorFace))
        return nullptr;
    const bool timer = end.indicator == kIndicatorTimer;
    const IntVector3D& n = g_OrientationNormals[end.indicatorFace];
    // The item is created by voxel and angles alone. This offset from the centre of the voxel's
    // face moves it to where the drawn indicator sits.
    const QVector3D offset =
        Midpoint(end.indicatorCorners[0], end.indicatorCorners[2]) - VoxelFaceCenter(end.voxel, n);
    IntVector3D u, v, angles;
    GetOrientationAxes(end.indicatorFace, u, v);
    // The panel's up is the face's normal and its forward the face's V axis, so it lies flat on
    // the surface.
    IntAxesToAngles(v, n, angles);
    // Borrowed texts: every counting pass makes the panels again.
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(
        CUtlText::Borrowed(timer ? "ITEM_INDICATOR_PANEL_TIMER" : "ITEM_INDICATOR_PANEL"), end.voxel, angles);
    if (!item)
        return nullptr;
    item->SetLocalOffset(offset);
    item->SetPropertyValue(ITEM_PROPERTY_IS_PANEL_TIMER, CUtlText::Borrowed(timer ? "1" : "0"), true);
    if (timer && GetSender())
        item->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY,
                               CUtlText::Borrowed(GetSender()->GetPropertyText(ITEM_PROPERTY_TIMER_DELAY)), true);
    // No pointer to the item is kept here, so the caller has to see to its removal.
    return item;
}
