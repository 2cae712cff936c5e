/*
 * Pairs a paint dropper with the splat its gel lands on: it makes the splat, moves it along when
 * the dropper is placed, passes gel properties on to it and flags a pair that does not line up.
 * ComputeSplatTarget decides where the splat belongs, and the splat's move, the alignment test and
 * the launch figures all go through it. Launch speed and flight time are cached behind a dirty
 * flag that moves and placements set. GetLaunchSpeed brings both up to date, so it has to run
 * before the flight time is read.
 */
#include "cellwright/itemclasses/itempaintdropper.h"

#include <cmath>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"

namespace {

const ItemPairTexts_t kPairTexts = {kPaintSplatItemType, "Paint dropper cannot create its splat",
                                    "Paint dropper ignores its connection from", ": that is not a paint splat"};

// The gel's flight: blobs fall at 600 map units per second squared and
// leave the dropper this far in front of its face.
constexpr float kBlobGravity = 600.0f;
constexpr float kLaunchLift = 48.0f;
constexpr float kUnitsPerVoxel = float(kVoxelUnits);
// The flight time the drawing uses while the launch cannot be computed.
constexpr float kBlockedFlightTime = 1.0f;

// The guide from the dropper to its splat: a dashed line below a ceiling
// dropper, the blobs' arc from a wall one.
constexpr int kGuideLineWidth = 2;
constexpr int kGuideDashPixels = 10;
constexpr uint8_t kGuideAlpha = 64;
constexpr uint8_t kGuideSelectedAlpha = 128;

bool IsOne(const CUtlText& value) { return value.EqualsCString("1"); }

bool IsItemDrag() { return g_InteractionState == INTERACTION_ITEM_DRAG; }

int ViewPassBits()
{
    // With no view the result is 0, so a test for a pass bit fails and nothing is drawn.
    const IEditorViewServices* view = GetEditorViewServices();
    return view ? view->GetRenderPassBits() : 0;
}

// A ceiling splat's gel lies on the floor below it for a wall dropper.
bool LiesOnCeiling(const IntVector3D& up) { return up.z == -1; }

}  // namespace

// Positive types move up by one, so 1 becomes 2 and 3 becomes 4, while 0 and negative types stay
// as they are. The result 1 is therefore never produced.
int ExportedPaintType(int64_t paintType) { return paintType > 0 ? int(paintType) + 1 : int(paintType); }

void PreparePaintExportType(CEditorItemBase* item)
{
    const int64_t paintType = V_ParseInt64(item->GetPropertyText(ITEM_PROPERTY_PAINT_TYPE));
    item->SetPropertyInt(ITEM_PROPERTY_PAINT_EXPORT_TYPE, ExportedPaintType(paintType), true);
}

// toSplat runs from the launch face to the splat's face, in voxels. For the wall normal (1, 0, 0),
// an offset of (3, 0, -2) passes. (1, 0, -2) is not far enough out, (3, 1, -2) lies off to the
// side, and a splat level with the dropper fails because the gel needs a fall.
bool IsOnWallLaunchLine(const IntVector3D& wallNormal, const QVector3D& toSplat)
{
    // A launch must clear more than this many voxels out from the wall.
    constexpr float kMinimumLaunchDistance = 1.0f;
    if (toSplat.z >= 0.0f)
        return false;
    if (float(wallNormal.x) * toSplat.x + float(wallNormal.y) * toSplat.y <= kMinimumLaunchDistance)
        return false;
    return float(wallNormal.y) * toSplat.x - float(wallNormal.x) * toSplat.y == 0.0f;
}

// ---- Pairing --------------------------------------------------------------------------------

template class CItemPairEnd<CItemBaseDropper, CItemPaintSplat>;
template class CItemPairReceiver<CItemBaseDropper, CItemPaintSplat>;
template class CItemPairedDropper<CItemPaintSplat>;
template class CItemPaintPairEnd<CItemPairedDropper<CItemPaintSplat>>;

CItemPaintDropper::CItemPaintDropper() : CItemPaintPairEnd(CONNECTION_PAINT_DROPPER, kPairTexts) {}

// The splat starts where a trace from the dropper first meets an obstruction, facing back at it: a
// dropper with up (0, 0, -1) gets a splat with up (0, 0, 1). The link can only be made and
// recorded once the splat exists; without a splat nothing is recorded.
void CItemPaintDropper::CreateLinkedItems()
{
    IntVector3D landing;
    g_VoxelTestChamber.TraceItemToObstruction(this, &landing, COLLIDE_GLASS, false);
    IntVector3D angles;
    IntAxesToAngles(m_ForwardVector, -m_UpVector, angles);
    CItemPaintSplat* splat = CreatePartner(landing, angles);
    if (!splat)
        return;
    CEditorItemConnection* link = CreateLinkFrom(splat);
    RecordPartnerAdded(splat, link);
}

void CItemPaintDropper::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    // The base call comes first so that the count below includes this connection: a count of one
    // then means the first button.
    CItemPaintPairEnd::AddInputConnection(connection, fromFile);
    // The first button takes over switching the gel on.
    if (connection->GetType() == CONNECTION_STANDARD && !fromFile && CountInputsOfType(CONNECTION_STANDARD) == 1)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("0"));
}

void CItemPaintDropper::RemoveInputConnection(CEditorItemConnection* connection)
{
    // The base call comes first here too, so that a count of zero means the last button has gone.
    CItemPaintPairEnd::RemoveInputConnection(connection);
    // Without buttons the gel flows from the start. A link destroyed for
    // good goes with an item being destroyed, and nothing is recorded then.
    if (connection->GetType() == CONNECTION_STANDARD && connection->IsRemoved() &&
        CountInputsOfType(CONNECTION_STANDARD) == 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("1"));
}

void CItemPaintDropper::UpdateAnchorOffset()
{
    CItemPaintPairEnd::UpdateAnchorOffset();
    NotePartnerPlacement();
}

// A move only marks the launch figures as stale. They are worked out on the next GetLaunchSpeed,
// once for however many moves came before it.
void CItemPaintDropper::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                                const QVector3D&, const IntVector3D&)
{
    if (m_bEnabled)
        m_bLaunchDirty = true;
}

void CItemPaintDropper::CopyStateFrom(CEditorItemBase* source)
{
    CItemPaintPairEnd::CopyStateFrom(source);
    if (const CItemPaintDropper* original = dynamic_cast<const CItemPaintDropper*>(source))
    {
        // The flag travels with the figures, so a copy of a stale dropper recomputes instead of
        // trusting old numbers.
        m_bLaunchDirty = original->m_bLaunchDirty;
        m_flLaunchSpeed = original->m_flLaunchSpeed;
        m_flFlightTime = original->m_flFlightTime;
    }
}

// ---- Placement ------------------------------------------------------------------------------

void CItemPaintDropper::PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    // The dropper must be turned first, because the stored placement and the splat's target are
    // both taken from its new voxel and up vector. The splat's errors are refreshed last, once it
    // has moved.
    OrientToSurface(voxel, normal);
    if (m_pPartner)
    {
        m_pPartner->SetStoredDropperPlacement(m_VoxelPosition, m_UpVector);
        MovePartnerSplat();
        m_pPartner->UpdateErrorState();
    }
    m_bLaunchDirty = true;
}

// voxel and normal are left untouched when there is no partner, so callers fill them beforehand. A
// dropper at rest gets the splat's present place; one on its way gets a predicted place.
// wallMounted is passed in so that a wall can be tried before the dropper is on it.
void CItemPaintDropper::ComputeSplatTarget(IntVector3D& voxel, IntVector3D& normal, bool wallMounted) const
{
    if (!m_pPartner)
        return;
    // A dropper not yet put down (just made from the palette, or a copy) is
    // on its way as a dragged one is: its splat was made before the dropper
    // was turned onto its face and belongs where the gel will land.
    if (!IsItemDrag() && IsPlaced())
    {
        voxel = m_pPartner->GetVoxelPosition();
        normal = m_pPartner->GetUpVector();
        return;
    }
    if (wallMounted)
    {
        if (LiesOnCeiling(m_StoredPartnerUp))
        {
            // A ceiling splat has up (0, 0, -1), so tracing along it from the stored voxel runs
            // down to the floor, and the negated vector (0, 0, 1) becomes the new normal.
            g_VoxelTestChamber.TraceToObstruction(nullptr, m_StoredPartnerVoxel, m_StoredPartnerUp, &voxel, 0, false);
            normal = -m_StoredPartnerUp;
        }
        else
        {
            // The stored placement is used because the splat's live one may already have been
            // changed by MovePartnerSplat.
            voxel = m_StoredPartnerVoxel;
            normal = m_StoredPartnerUp;
        }
        return;
    }
    // From a ceiling the gel drops along the dropper's own up vector, so the splat faces the
    // opposite way. The cast is needed because the trace takes a non-const item.
    g_VoxelTestChamber.TraceItemToObstruction(const_cast<CItemPaintDropper*>(this), &voxel, 0, false);
    normal = -m_UpVector;
}

void CItemPaintDropper::MovePartnerSplat()
{
    if (!m_pPartner)
        return;
    // These starting values are the splat's present place, which is what gets recorded if the
    // target does not change.
    IntVector3D voxel = m_pPartner->GetVoxelPosition();
    IntVector3D normal = m_pPartner->GetUpVector();
    ComputeSplatTarget(voxel, normal, IsWallMounted());
    RecordPartnerMove(voxel, normal);
}

bool CItemPaintDropper::IsOnLaunchLine(const IntVector3D& voxel, const IntVector3D& normal) const
{
    if (normal.z != 0 || !m_pPartner)
        return false;
    const QVector3D launch = VoxelFaceCenter(voxel, normal);
    IntVector3D splatVoxel = m_pPartner->GetVoxelPosition();
    IntVector3D splatNormal = m_pPartner->GetUpVector();
    // The face being tested is a wall, whatever the dropper is mounted on now, hence the fixed
    // true.
    ComputeSplatTarget(splatVoxel, splatNormal, true);
    if (!IsOnWallLaunchLine(normal, VoxelFaceCenter(splatVoxel, splatNormal) - launch))
        return false;
    // An embedded part of another item in the wall would be shot through.
    if (const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxel - normal))
        for (int i = 0; i < cell->Count(); ++i)
        {
            // The dropper's own entries do not count, or an embedded part of its own would rule
            // out the wall it already stands on.
            const SmallGridEntry_t& entry = (*cell)[i];
            if (entry.item != this && entry.itemVoxel && entry.itemVoxel->embedded)
                return false;
        }
    return true;
}

bool CItemPaintDropper::IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal)
{
    return IsOnLaunchLine(voxel, normal);
}

// ---- The launch -----------------------------------------------------------------------------

QVector3D CItemPaintDropper::LaunchPoint() const
{
    // The face centre is scaled from voxels to map units before the lift is added, as the lift is
    // already in map units. For up (1, 0, 0) the point lies 48 units further along x.
    return VoxelFaceCenter(m_VoxelPosition, m_UpVector) * kUnitsPerVoxel + ToQVector3D(m_UpVector) * kLaunchLift;
}

// Needs a partner; ComputeLaunchParameters checks for one before calling. Going through
// ComputeSplatTarget aims the launch at the predicted place during a drag.
QVector3D CItemPaintDropper::SplatLandingPoint() const
{
    IntVector3D voxel = m_pPartner->GetVoxelPosition();
    IntVector3D normal = m_pPartner->GetUpVector();
    ComputeSplatTarget(voxel, normal, IsWallMounted());
    return VoxelFaceCenter(voxel, normal) * kUnitsPerVoxel;
}

void CItemPaintDropper::ComputeLaunchParameters()
{
    if (!m_pPartner || !HasNoBlockingErrors() || !m_pPartner->HasNoBlockingErrors())
    {
        m_flFlightTime = kBlockedFlightTime;
        return;
    }
    const QVector3D start = LaunchPoint();
    const QVector3D landing = SplatLandingPoint();
    const float fall = start.z - landing.z;
    // No fall, no flight: the speed would come out infinite or no number.
    if (!(fall > 0.0f))
        return;
    // The launch has no vertical speed, so the fall alone sets the time: 300 units take sqrt(2 *
    // 300 / 600) = 1 second. With 200 units to cover sideways, the speed is then 200 units per
    // second.
    const float flightTime = std::sqrt(2.0f * fall / kBlobGravity);
    const float dx = landing.x - start.x;
    const float dy = landing.y - start.y;
    const float speed = std::sqrt(dx * dx + dy * dy) / flightTime;
    if (!std::isfinite(speed) || !std::isfinite(flightTime))
        return;
    // Both figures are stored together and only after the checks, so a rejected result leaves the
    // previous pair in place.
    m_flFlightTime = flightTime;
    m_flLaunchSpeed = speed;
}

float CItemPaintDropper::GetLaunchSpeed()
{
    if (m_bLaunchDirty)
    {
        ComputeLaunchParameters();
        m_bLaunchDirty = false;
    }
    return m_flLaunchSpeed;
}

// Aims at the splat where it stands, even during a drag, and divides the full 3D distance by a
// time taken at half the blob gravity. For an offset of (200, 0, -150) the length is 250 and the
// time sqrt(300 / 300) = 1, giving 250. Zero stands for no usable throw.
float CItemPaintDropper::ComputeBombCatapultSpeed() const
{
    if (!m_pPartner)
        return 0.0f;
    const QVector3D start = LaunchPoint();
    const QVector3D landing =
        VoxelFaceCenter(m_pPartner->GetVoxelPosition(), m_pPartner->GetUpVector()) * kUnitsPerVoxel;
    const QVector3D d = landing - start;
    // Only a target below can be reached by this throw.
    if (!(d.z < 0.0f))
        return 0.0f;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float speed = length / std::sqrt(-2.0f * d.z / (0.5f * kBlobGravity));
    return std::isfinite(speed) ? speed : 0.0f;
}

// ---- Errors ---------------------------------------------------------------------------------

void CItemPaintDropper::UpdateErrorState()
{
    // The base runs first because the last line below keeps any invalid position it has found and
    // only adds the floor case.
    CItemPaintPairEnd::UpdateErrorState();
    if (!m_bEnabled)
        return;
    // Off a wall, the only misfit is a splat that sits on a wall. On a wall the full launch line
    // is required, so a wall dropper without a splat counts as misaligned while a ceiling one does
    // not.
    bool misaligned = false;
    if (m_UpVector.z != 0)
        misaligned = m_pPartner && m_pPartner->GetUpVector().z == 0;
    else
        misaligned = !IsOnLaunchLine(m_VoxelPosition, m_UpVector);
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, misaligned);
    // A dropper cannot stand on a floor.
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, m_UpVector.z == 1 || HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
}

// ---- Properties -----------------------------------------------------------------------------

void CItemPaintDropper::OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue)
{
    switch (property)
    {
    case ITEM_PROPERTY_PAINT_TYPE:
        // Setting the same paint type again stops here and does not reach the splat.
        if (!oldValue.IsEqual(newValue) && m_pPartner)
            m_pPartner->SetPropertyValue(property, newValue, true);
        break;
    case ITEM_PROPERTY_DROPPER_ENABLED:
        // The flag mirrors the property for the drawing, move and error code. Turning the dropper
        // on or off drops its button connections either way.
        m_bEnabled = IsOne(newValue);
        DisconnectAllOfType(CONNECTION_STANDARD);
        InvalidateOccupiedVoxels();
        PassPropertyToPartner(property, newValue, true);
        break;
    case ITEM_PROPERTY_ALLOW_STREAK_PAINT:
    case ITEM_PROPERTY_PAINT_FLOW_TYPE:
    case ITEM_PROPERTY_START_ENABLED:
        PassPropertyToPartner(property, newValue, false);
        break;
    default:
        break;
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void CItemPaintDropper::DrawModel()
{
    if (!m_bEnabled)
        return;
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    int modelInfo[3];
    GetSubTypeModelInfo(int(V_ParseInt64(GetPropertyValue(ITEM_PROPERTY_PAINT_TYPE).Text())), modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), m_Angles,
                           RENDER_NAME_MODEL, m_nID, m_CurrentAnimation.sequence, m_flCycle);
}

void CItemPaintDropper::DrawStatusIcons()
{
    if (m_bEnabled)
        CItemBaseDropper::DrawStatusIcons();
}

void CItemPaintDropper::DrawSecondPass()
{
    if (!m_bEnabled || !m_pPartner || !(ViewPassBits() & PASS_BIT_NORMAL))
        return;
    if (!HasNoBlockingErrors())
    {
        DrawLineBetweenItems(this, m_pPartner, g_ItemColorError);
        return;
    }
    // Selecting either end of the pair brightens the guide.
    const bool selected =
        m_nSelectionState == kItemSelected || m_pPartner->GetSelectionState() == kItemSelected;
    const ColorRGBA colour = {255, 255, 255, selected ? kGuideSelectedAlpha : kGuideAlpha};
    const QVector3D start = VoxelFaceCenter(m_VoxelPosition, m_UpVector);
    if (!IsWallMounted())
    {
        const QVector3D end = VoxelFaceCenter(m_pPartner->GetVoxelPosition(), m_pPartner->GetUpVector());
        DrawDashedLine(start, end, colour, colour, kGuideLineWidth, kGuideDashPixels);
        return;
    }
    // The speed first: it brings the flight time up to date.
    const float speed = GetLaunchSpeed();
    // The speed is in map units per second while the arc starts from a point in voxels, so it is
    // converted before use.
    const QVector3D velocity = ToQVector3D(m_UpVector) * (speed / kUnitsPerVoxel);
    DrawTrajectoryArc(kTrajectoryArcSegments, start, velocity, m_flFlightTime, colour);
}
