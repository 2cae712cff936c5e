/*
 * Turns the distances of four handles into a straight rail and derives from it the occupied
 * voxels, the antline points and the exported instances. Distances are measured along each
 * handle's forward vector, and SetExtentDistances puts them back through the handles' own
 * OrientToSurface. GetRailEnds picks the rail by the saved distances, so SaveHandleDistances has
 * to run before the ends are asked for, as PrepareForExport does. The rail walks go voxel by voxel
 * and stop on an exact match, so both ends must lie on one axis; HasRun and GetRailEnds check for
 * that.
 */
#include "cellwright/itemclasses/itemrailplatform.h"

#include <cstring>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

const HandleOwnerSetup_t kRailHandles = {
    "ITEM_RAIL_PLATFORM_EXTENT",
    "Rail platform cannot create its handle",
    "; it stays incomplete",
    "Rail platform ignores its connection to",
    ": that is not a rail handle",
    /*keepsDistancesThroughDrag=*/true,
    /*placesNewHandles=*/false,
};
// The values index the instance list of the item's definition, so they must keep the order of that
// list. WriteRailInstance writes nothing for an index past its end.
enum RailInstance
{
    kRailPocketInstance = 0,
    kRailLowEndInstance = 1,
    kRailMiddleInstance = 2,
    kRailHighEndInstance = 3,
    kRailLiftInstance = 4,
    kRailOscillatingLiftInstance = 5,
    kRailPlatformInstance = 6,
};
const char* const kLiftTargetName = "raillift";
// Every collision class except antlines, which may cross the rail.
constexpr int kCollideAllButAntlines = ~COLLIDE_ANTLINES;

// 0 means the same voxel and 1 a straight line along one axis; GetRailEnds accepts no more than
// that.
int AxesDiffering(const IntVector3D& a, const IntVector3D& b)
{
    return int(a.x != b.x) + int(a.y != b.y) + int(a.z != b.z);
}

CUtlText FormatFloat(float value)
{
    // "%g" of a negative zero would print "-0".
    return CUtlText(CFmtStrN<32>("%g", value == 0.0f ? 0.0f : value).Get());
}

// The yaw is relative to the platform's own forward vector, not to the chamber. The last line
// takes any travel that is neither along forward nor along right as travel to the left.
const char* TravelDirectionText(const IntVector3D& forward, const IntVector3D& right, const IntVector3D& travel)
{
    const int alongForward = forward.Dot(travel);
    if (alongForward == 1)
        return "0 0 0";
    if (alongForward == -1)
        return "0 180 0";
    return right.Dot(travel) == 1 ? "0 270 0" : "0 90 0";
}

}  // namespace

template class CItemHandleOwner<CItemRailPlatformExtent, 4>;

CItemRailPlatform::CItemRailPlatform() : CItemHandleOwner(kRailHandles) {}

// ---- Handles and distances ------------------------------------------------------------------

bool CItemRailPlatform::IsComplete() const
{
    for (const CItemRailPlatformExtent* extent : m_pHandles)
        if (!extent || extent->IsDeleted())
            return false;
    return true;
}

IntVector3D CItemRailPlatform::GetTravelAxis() const
{
    if (!IsComplete())
        return IntVector3D();
    // The lowest slot wins when two opposite handles are pulled out, so the sign of the result
    // depends on slot order. Callers that need a fixed sense of direction flip it themselves.
    for (const CItemRailPlatformExtent* extent : m_pHandles)
        if (extent->GetVoxelPosition() != m_VoxelPosition)
            return SignOf(extent->GetVoxelPosition() - m_VoxelPosition);
    return IntVector3D();
}

bool CItemRailPlatform::IsAnyPartSelected() const
{
    return m_nSelectionState == kItemSelected || (IsComplete() && IsAnyHandleSelected());
}

void CItemRailPlatform::ComputeExtentDistances(int distances[kExtentCount], const IntVector3D& voxel) const
{
    if (!IsComplete())
        return;
    // A platform at (2, 3, 0) and a handle at (5, 3, 0) facing (1, 0, 0) give a distance of 3. A
    // sideways offset does not show in the number, which is why HasRun compares the whole vector.
    for (int i = 0; i < kExtentCount; ++i)
        distances[i] = (m_pHandles[i]->GetVoxelPosition() - voxel).Dot(m_pHandles[i]->GetForwardVector());
}

void CItemRailPlatform::MeasureHandles(int distances[kHandleCount], const IntVector3D& origin,
                                       const IntVector3D& /*up*/) const
{
    ComputeExtentDistances(distances, origin);
}

void CItemRailPlatform::SetExtentDistances(const int distances[kExtentCount], bool recordUndo)
{
    if (IsComplete())
    {
        for (int i = 0; i < kExtentCount; ++i)
        {
            CItemRailPlatformExtent* extent = m_pHandles[i];
            // The move is created before the handle is turned and CaptureEnd runs after it is
            // placed, so the turn and the slide belong to one recorded action.
            CMoveObject* move = recordUndo ? new CMoveObject(extent, false) : nullptr;
            // Aiming comes first because the target on the next line is built from the handle's
            // forward vector.
            AimHandle(*extent, i);
            extent->OrientToSurface(m_VoxelPosition + extent->GetForwardVector() * distances[i], m_UpVector);
            if (move)
            {
                move->CaptureEnd();
                RecordEditorAction(move);
            }
        }
    }
    InvalidateOccupiedVoxels();
}

void CItemRailPlatform::PlaceHandles(const int distances[kHandleCount], bool record)
{
    SetExtentDistances(distances, record);
}

void CItemRailPlatform::GetRailEnds(IntVector3D& low, IntVector3D& high) const
{
    if (!IsComplete())
        return;
    for (int i = 0; i < kExtentCount; ++i)
    {
        // The saved distance only selects the slot; the ends themselves are the handles' present
        // voxels. Slot 3 pairs with slot 1, since (3 + 2) % 4 is 1.
        if (m_nSavedDistances[i] == 0)
            continue;
        const IntVector3D& end = m_pHandles[i]->GetVoxelPosition();
        const IntVector3D& opposite = m_pHandles[(i + 2) % kExtentCount]->GetVoxelPosition();
        // Only handles placed by their own walks are sure to lie on one line;
        // ends apart on two axes (as a chamber file may hold them) would make
        // the rail walks run forever, so they count as no rail.
        if (AxesDiffering(end, opposite) > 1)
        {
            low = end;
            high = end;
            return;
        }
        // The ends differ on one axis at most, so the componentwise minimum and maximum are the
        // two ends themselves and not the corners of a box.
        low = IntVector3DMin(end, opposite);
        high = IntVector3DMax(end, opposite);
        return;
    }
}

bool CItemRailPlatform::HasRun(const CItemRailPlatformExtent* extent) const
{
    const IntVector3D offset = extent->GetVoxelPosition() - m_VoxelPosition;
    const IntVector3D& forward = extent->GetForwardVector();
    // Both tests matter to the walks that step back by the forward vector: only from a voxel ahead
    // of the platform and exactly on that line do they meet the platform and end.
    return offset.Dot(forward) > 0 && offset == forward * offset.Dot(forward);
}

bool CItemRailPlatform::TestChamberEdit(const IntVector3D& voxel, const IntVector3D& /*voxelBehind*/,
                                        float* distance, int flags)
{
    // The anchor search reads the distance whatever the answer.
    if (distance)
        *distance = 0.0f;
    return voxel == m_VoxelPosition && (flags & COLLIDE_SOLID) != 0 && IsTopFacingUp();
}

void CItemRailPlatform::AimHandle(CItemRailPlatformExtent& handle, int slot)
{
    // The angles are reset to the platform's before the turn, so repeated calls do not add up.
    // Slots 0 to 3 lie a quarter turn apart, which makes slot i + 2 the opposite handle that
    // GetRailEnds looks for.
    handle.SetAngles(m_Angles);
    handle.RotateAboutUp(slot * kDegreesPerQuarterTurn);
}

void CItemRailPlatform::AddOutputConnection(CEditorItemConnection* connection)
{
    CItemHandleOwner::AddOutputConnection(connection);
    InvalidateOccupiedVoxels();
}

// ---- Turning and oscillation ----------------------------------------------------------------

void CItemRailPlatform::SetHandlePosition(int index)
{
    if (!IsQuarterTurnHandlePosition(index))
        return;
    // The distances are saved before the base class changes the handle position, so they describe
    // the rail as it was before the turn.
    SaveHandleDistances();
    CEditorItemBase::SetHandlePosition(index);
    const int turns = index / kHandleStepsPerQuarterTurn;
    int rotated[kExtentCount];
    // One turn makes {3, 0, 1, 0} into {0, 1, 0, 3}: the slots trade distances against the turn,
    // so the rail keeps its place in the chamber. Adding kExtentCount after the first remainder
    // keeps the index in range for negative turns: -1 with slot 0 reads slot 3.
    for (int i = 0; i < kExtentCount; ++i)
        rotated[i] = m_nSavedDistances[(((turns + i) % kExtentCount) + kExtentCount) % kExtentCount];
    std::memcpy(m_nSavedDistances, rotated, sizeof rotated);
    // While editor actions are busy only the saved distances are turned; the handles are not moved
    // and no new moves are recorded.
    if (!EditorActions().IsBusy())
        SetExtentDistances(m_nSavedDistances, true);
}

void CItemRailPlatform::OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue)
{
    CEditorItemBase::OnPropertyChanged(property, oldValue, newValue);
    // Only a change from "1" to "0" goes on. Switching oscillation on leaves the rail as it is.
    if (property != ITEM_PROPERTY_RAIL_OSCILLATE || std::strcmp(oldValue.Text(), "1") != 0 ||
        std::strcmp(newValue.Text(), "0") != 0)
        return;
    // A one-way platform has no use for a rail on both sides: it collapses.
    for (int& distance : m_nSavedDistances)
        distance = 0;
    SetExtentDistances(m_nSavedDistances, true);
}

// ---- Errors and occupied voxels -------------------------------------------------------------

bool CItemRailPlatform::IsSubmergedInGoo()
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    // One open voxel without goo above it is enough to answer no. Embedded records lie inside the
    // mounting surface and do not count; above means the chamber's z axis, whatever way the
    // platform is mounted.
    for (int i = 0; i < voxels.Count(); ++i)
        if (!voxels[i].embedded && !g_VoxelTestChamber.IsGoo(voxels[i].position + IntVector3D(0, 0, 1)))
            return false;
    return true;
}

void CItemRailPlatform::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    bool hasStandardInput = false;
    const CUtlDynArray<CEditorItemConnection*>& inputs = GetInputConnections();
    for (int i = 0; i < inputs.Count(); ++i)
        hasStandardInput = hasStandardInput || inputs[i]->GetType() == CONNECTION_STANDARD;
    // Without an input a platform that neither oscillates nor starts active never moves.
    if (!hasStandardInput && (std::strcmp(GetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE).Text(), "0") == 0 ||
                              std::strcmp(GetPropertyValue(ITEM_PROPERTY_RAIL_START_ACTIVE).Text(), "0") == 0))
        SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
    SetErrorFlag(ITEM_ERROR_IN_GOO, IsSubmergedInGoo());
}

namespace {

// Adds three records for one rail voxel: the open voxel itself, the voxel behind it in the
// mounting surface, and the face between them. Antlines need the separate face record because the
// first one leaves them out.
void AddRailVoxelRecords(CUtlDynArray<ItemVoxel_t>& voxels, const IntVector3D& voxel, const IntVector3D& up,
                         bool anchor)
{
    ItemVoxel_t whole;
    whole.position = voxel;
    whole.anchor = anchor;
    whole.embedded = false;
    whole.collideType = kCollideAllButAntlines;
    whole.collideAgainst = kCollideAllButAntlines;
    voxels.AddToTail(whole);

    ItemVoxel_t behind;
    behind.position = voxel - up;
    behind.anchor = false;
    behind.embedded = true;
    behind.collideType = COLLIDE_EVERYTHING;
    behind.collideAgainst = COLLIDE_EVERYTHING;
    voxels.AddToTail(behind);

    // Antlines may not run under the rail.
    ItemVoxel_t surface;
    surface.position = voxel;
    surface.AddFaceGrid(up);
    surface.anchor = false;
    surface.embedded = false;
    // The face has no collision class of its own and only tests against antlines, so it adds no
    // further conflict with other items.
    surface.collideType = COLLIDE_NOTHING;
    surface.collideAgainst = COLLIDE_ANTLINES;
    voxels.AddToTail(surface);
}

}  // namespace

void CItemRailPlatform::RefreshOccupiedVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    // The platform's voxel is added here once, as the only anchor, and the walks below stop before
    // reaching it. One handle pulled out by 2 therefore gives three voxels and nine records.
    AddRailVoxelRecords(voxels, m_VoxelPosition, m_UpVector, true);
    if (IsComplete())
        for (const CItemRailPlatformExtent* extent : m_pHandles)
        {
            if (!HasRun(extent))
                continue;
            for (IntVector3D v = extent->GetVoxelPosition(); v != m_VoxelPosition; v = v - extent->GetForwardVector())
                AddRailVoxelRecords(voxels, v, m_UpVector, false);
        }
    SetOccupiedVoxels(voxels);
}

// ---- Antline connection points ------------------------------------------------------------

void CItemRailPlatform::AddRailConnectionPoints(CUtlDynArray<ItemConnectionPoint_t>& points, const IntVector3D& v,
                                                const IntVector3D& along, const IntVector3D& up,
                                                const IntVector3D& normal) const
{
    const QVector3D centre = VoxelFaceCenter(v, up);
    const QVector3D a = ToQVector3D(along);
    const QVector3D u = ToQVector3D(up);
    const QVector3D n = ToQVector3D(normal);
    const IntVector3D neighbour = v + normal;
    for (int k = 0; k < 4; ++k)
    {
        ItemConnectionPoint_t point;
        // The four points lie at -0.4375, -0.1875, 0.0625 and 0.3125 along the side, a quarter
        // voxel apart. At 0.5625 from the centre they are 0.0625 beyond the voxel's edge, on the
        // neighbour's floor.
        point.position = centre + n * 0.5625f - a * 0.4375f + a * (0.25f * float(k));
        point.direction = normal * -1;
        point.voxel = neighbour;
        point.face = OrientationFromNormal(up);
        point.signagePosition = point.position + (a + n) * 0.125f;
        point.groupID = 0;
        point.occupant = nullptr;
        if (g_VoxelTestChamber.IsSolid(neighbour))
        {
            // The rail side meets a wall: the point climbs onto it.
            point.position += (u - n) * 0.0625f;
            point.signagePosition = point.position + (a + u) * 0.125f;
            point.direction = up * -1;
            point.voxel = v;
            point.face = OrientationFromNormal(normal * -1);
        }
        else if (!g_VoxelTestChamber.IsSolid(neighbour - up))
        {
            // The mounting surface ends at the rail side: round its edge.
            point.position += (n * -1.0f - u) * 0.0625f;
            point.signagePosition = point.position + (a - u) * 0.125f;
            point.direction = up;
            point.voxel = neighbour - up;
            point.face = OrientationFromNormal(normal);
        }
        // The exit lies 0.375 away from the rail, against the point's direction. It is worked out
        // last so that it follows whichever of the three placements was chosen.
        point.exitPosition = point.position - ToQVector3D(point.direction) * 0.375f;
        point.exitDirection = point.direction;
        point.exitVoxel = point.voxel;
        point.exitFace = point.face;
        points.AddToTail(point);
    }
}

void CItemRailPlatform::BuildConnectionPoints()
{
    CUtlDynArray<ItemConnectionPoint_t> points;
    if (IsComplete())
        for (const CItemRailPlatformExtent* extent : m_pHandles)
        {
            const IntVector3D offset = extent->GetVoxelPosition() - m_VoxelPosition;
            const IntVector3D& f = extent->GetForwardVector();
            // Unlike HasRun this lets a distance of 0 through: a handle still at the platform
            // supplies the points for that side of the platform's voxel. The walk below leaves
            // that voxel out for the same reason.
            if (offset.Dot(f) < 0 || offset != f * offset.Dot(f))
                continue;
            const IntVector3D side = f.Cross(m_UpVector);
            // The rail's outer end, then both sides of every rail voxel.
            AddRailConnectionPoints(points, extent->GetVoxelPosition(), side, m_UpVector, f);
            for (IntVector3D v = extent->GetVoxelPosition(); v != m_VoxelPosition; v = v - f)
            {
                AddRailConnectionPoints(points, v, f, m_UpVector, side);
                AddRailConnectionPoints(points, v, f, m_UpVector, side * -1);
            }
        }
    SetConnectionPointGroup(points, 0);
}

// ---- Export ---------------------------------------------------------------------------------

void CItemRailPlatform::PrepareForExport()
{
    SaveHandleDistances();
    IntVector3D low;
    IntVector3D high;
    GetRailEnds(low, high);
    // Without a rail the three properties keep their values. Returning here also keeps length at 1
    // or more for the division below.
    if (low == high)
        return;
    const IntVector3D step = SignOf(high - low);
    int count = 0;
    int platformIndex = 0;
    for (IntVector3D v = low;; v = v + step)
    {
        if (v == m_VoxelPosition)
            platformIndex = count;
        ++count;
        if (v == high)
            break;
    }
    const int length = count - 1;
    // On a rail of five voxels with the platform at index 3, length is 4 and start is 0.75. The
    // rail is then read from the high end: start becomes 0.25 and travel points to the low end. A
    // platform exactly in the middle is also reversed, with start staying 0.5.
    float start = float(platformIndex) / float(length);
    const bool reversed = start >= 0.5f;
    if (reversed)
        start = 1.0f - start;
    const IntVector3D travel = reversed ? SignOf(low - high) : step;
    SetPropertyValue(ITEM_PROPERTY_RAIL_STARTING_POSITION, FormatFloat(start), true);
    // The distance counts steps between voxels, not voxels: five voxels make four steps.
    SetPropertyValue(ITEM_PROPERTY_RAIL_TRAVEL_DISTANCE, FormatFloat(float(length) * float(kVoxelUnits)), true);
    SetPropertyValue(ITEM_PROPERTY_RAIL_TRAVEL_DIRECTION,
                     CUtlText(TravelDirectionText(m_ForwardVector, GetRightVector(), travel)), true);
}

bool CItemRailPlatform::AlwaysDrawModel() { return IsComplete() && IsAnyPartSelected(); }

bool CItemRailPlatform::IsPocket(const IntVector3D& v) const
{
    static const IntVector3D kDirections[] = {IntVector3D(1, 0, 0),  IntVector3D(-1, 0, 0), IntVector3D(0, 1, 0),
                                              IntVector3D(0, -1, 0), IntVector3D(0, 0, 1),  IntVector3D(0, 0, -1)};
    for (const IntVector3D& u : kDirections)
        if (u != m_ForwardVector * -1 && !g_VoxelTestChamber.IsSolid(v + u))
            return false;
    return true;
}

void CItemRailPlatform::WriteRailInstance(int instance, const CUtlText& targetBaseName, const IntVector3D& voxel,
                                          const IntVector3D& angles, CExportCounts* counts, CUtlText* output,
                                          bool withReplacements) const
{
    if (!m_pDefinition || instance >= m_pDefinition->instances.Count())
        return;
    // The header is written before the output check, so a counting pass without output text still
    // reaches the counts.
    WriteKMXFuncInstanceHeader(this, instance, targetBaseName, m_nID, counts, output);
    if (!output)
        return;
    const IntVector3D& offset = m_pDefinition->offset;
    AppendKMXFloatVectorKeyValue(*output, "origin",
                                 QVector3D(float(offset.x) + float(voxel.x) * float(kVoxelUnits),
                                           float(offset.y) + float(voxel.y) * float(kVoxelUnits),
                                           float(offset.z) + float(voxel.z) * float(kVoxelUnits)),
                                 1);
    AppendKMXIntVectorKeyValue(*output, "angles", angles, 1);
    if (withReplacements)
        AppendKMXItemReplaceKeyValues(*output, this);
    output->AppendText(KMXEntityEditorFooter());
}

void CItemRailPlatform::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    IntVector3D axis = GetTravelAxis();
    // An axis of (-1, 0, 0) gives a dot product of 1 and is flipped to (1, 0, 0). The rail pieces
    // then face from low to high, as the walk below goes, whichever handle set the axis.
    if (axis.Dot(IntVector3D(-1, -1, -1)) > 0)
        axis = axis * -1;
    IntVector3D railAngles;
    IntAxesToAngles(axis, m_UpVector, railAngles);

    IntVector3D low;
    IntVector3D high;
    GetRailEnds(low, high);
    const int lift = std::strcmp(GetPropertyText(ITEM_PROPERTY_RAIL_OSCILLATE), "1") == 0
                         ? kRailOscillatingLiftInstance
                         : kRailLiftInstance;
    const CUtlText liftName = CUtlText::Borrowed(kLiftTargetName);
    const CUtlText unnamed;
    if (low == high)
    {
        WriteRailInstance(lift, liftName, m_VoxelPosition, m_Angles, counts, output, false);
        WriteRailInstance(kRailPlatformInstance, unnamed, m_VoxelPosition, m_Angles, counts, output, false);
        return;
    }
    const IntVector3D step = SignOf(high - low);
    for (IntVector3D v = low;; v = v + step)
    {
        if (v == low)
        {
            // A pocket is considered only where the platform's forward vector does not point along
            // the rail towards the other end. With forward (1, 0, 0) and a rail along x, the low
            // end is skipped and the high end is tested; a forward vector across the rail lets
            // both be tested.
            if (m_ForwardVector.Dot(high - low) <= 0 && IsPocket(v))
                WriteRailInstance(kRailPocketInstance, unnamed, v, m_Angles, counts, output, false);
            WriteRailInstance(kRailLowEndInstance, unnamed, v, railAngles, counts, output, false);
        }
        else if (v == high)
        {
            if (m_ForwardVector.Dot(low - high) <= 0 && IsPocket(v))
                WriteRailInstance(kRailPocketInstance, unnamed, v, m_Angles, counts, output, false);
            WriteRailInstance(kRailHighEndInstance, unnamed, v, railAngles, counts, output, false);
        }
        else
        {
            WriteRailInstance(kRailMiddleInstance, unnamed, v, railAngles, counts, output, false);
        }
        // The lift comes in addition to the rail piece of its voxel, and the platform may stand on
        // an end as well as in the middle. Only this call passes on the item's replace values.
        if (v == m_VoxelPosition)
            WriteRailInstance(lift, liftName, m_VoxelPosition, m_Angles, counts, output, true);
        // Testing for the end after writing gives the high voxel its piece too; a plain loop
        // condition of v != high would drop it.
        if (v == high)
            break;
    }
}
