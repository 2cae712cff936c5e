/*
 * Turns an arc height and the place of a linked target into a launch speed, and back into the
 * point where the arc's handle sits. UpdateLaunchSpeed clamps the height, has ComputeLaunchSpeed
 * work out the flight and stores the speed as property text, which GetTrajectoryApex parses to
 * rebuild the same flight. ArcHeightForPoint goes from a dragged handle to a height. The speed
 * depends on both faces and on the alignment, so it is stale after a change to one of them until
 * UpdateLaunchSpeed runs again.
 */
#include "cellwright/items/classes/itemcatapult.h"

#include <algorithm>
#include <cmath>

#include "cellwright/core/orientation.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/itemlines.h"
#include "cellwright/items/base/itemtables.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"

namespace {

// Heights and positions closer than this count as unchanged.
constexpr float kHeightTolerance = 0.01f;
// Launch arcs fall at 600 map units per second squared; the flight formulas
// use its half and its double.
constexpr float kGravity = 600.0f;
constexpr float kHalfGravity = 300.0f;
// The player lands this much lower than the target's face, in voxels.
constexpr float kPlayerLandingDrop = 0.25f;
// A level launch flies at least half a voxel high; below that the flight
// rises 64 units, which takes sqrt(2 * 64 / 600) seconds.
constexpr float kLevelMinimumArc = 0.5f;
constexpr float kLevelMinimumApexUnits = 64.0f;
// Squared seconds, the value under the root: 2 * 64 / 600 = 0.2133. ComputeLaunchSpeed takes the
// root, which gives a rise of about 0.46 seconds.
constexpr float kLevelMinimumRiseTime = 0.21333334f;
constexpr float kUnitsPerVoxel = float(kVoxelUnits);

const char* const kVerticalAlignmentOn = "1";

bool IsUsableSpeed(float speed) { return std::isfinite(speed) && speed > 0.0f; }

// The time to rise (or fall) that many map units under launch gravity.
float FallTime(float units) { return std::sqrt(2.0f * units / kGravity); }

}  // namespace

// ---- The pair ----------------------------------------------------------------------------------

void CItemCatapult::AddOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::AddOutputConnection(connection);
    if (connection->GetType() == CONNECTION_CATAPULT_TARGET)
        m_pTarget = connection->GetReceiver();
}

void CItemCatapult::RemoveOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveOutputConnection(connection);
    // Only the link to the current target clears the pointer; losing a link to another item leaves
    // the pair intact.
    if (connection->GetType() == CONNECTION_CATAPULT_TARGET && connection->GetReceiver() == m_pTarget)
        m_pTarget = nullptr;
}

CEditorItemBase* CItemCatapult::GetLinkedItem() { return m_pTarget; }

bool CItemCatapult::IsFullyFormed() { return m_pTarget != nullptr; }

bool CItemCatapult::IsVerticallyAligned() const
{
    return GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT).EqualsCString(kVerticalAlignmentOn);
}

void CItemCatapult::SetArcHeight(float height)
{
    if (std::isfinite(height))
        m_flArcHeight = height;
}

// ---- Chamber file ------------------------------------------------------------------------------

void CItemCatapult::SaveExtraKeys(KeyValues* node)
{
    CEditorItemBase::SaveExtraKeys(node);
    node->WriteFloat("CatapultHeight", m_flArcHeight);
}

void CItemCatapult::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    // The default goes in first because SetArcHeight ignores a value that is not finite; without
    // it such a value would leave the item's earlier height in place.
    m_flArcHeight = kDefaultCatapultArcHeight;
    SetArcHeight(node->ReadFloat("CatapultHeight", kDefaultCatapultArcHeight));
}

// ---- Geometry ----------------------------------------------------------------------------------

QVector3D CItemCatapult::GetLaunchFaceCenter() const { return VoxelFaceCenter(m_VoxelPosition, m_UpVector); }

QVector3D CItemCatapult::GetTargetFaceCenter() const
{
    return VoxelFaceCenter(m_pTarget->GetVoxelPosition(), m_pTarget->GetUpVector());
}

bool CItemCatapult::IsTargetOnFacingRay() const
{
    return IsOnItemFacingRay(m_VoxelPosition, m_UpVector, m_pTarget);
}

float CItemCatapult::GetStoredLaunchSpeed() const
{
    const float speed = V_ParseFloat(GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text());
    return IsUsableSpeed(speed) ? speed : 0.0f;
}

// ---- The launch --------------------------------------------------------------------------------

float CItemCatapult::ComputeLaunchSpeed(float height, bool forPlayer) const
{
    if (!m_pTarget)
        return 0.0f;
    const QVector3D launch = GetLaunchFaceCenter();
    const QVector3D landing = GetTargetFaceCenter();
    const float landingZ = forPlayer ? landing.z - kPlayerLandingDrop : landing.z;

    float speed = 0.0f;
    if (IsVerticallyAligned())
    {
        const float rise = m_UpVector.z == 1 ? kUnitsPerVoxel * height
                                             : kUnitsPerVoxel * (height - (launch.z - landingZ));
        // Straight up, sqrt(2 * 600 * rise) equals 600 * sqrt(rise / 300). A rise of 300 units
        // gives an object 600 units per second, and the player, with the larger divisor, about
        // 424.
        const float divisor = forPlayer ? kGravity : kHalfGravity;
        speed = kGravity * std::sqrt(std::max(rise, 0.0f) / divisor);
    }
    else
    {
        const float rise = landingZ - launch.z;
        const float riseUnits = kUnitsPerVoxel * rise;
        float apexUnits = 0.0f;
        float riseTime = 0.0f;
        if (rise > 0.0f)
        {
            // The arc must reach the landing, or the fall time below would be the root of a
            // negative number. A landing 2 voxels up with a height of 1 gets an apex of 2 and a
            // fall time of 0.
            apexUnits = rise > height ? riseUnits : kUnitsPerVoxel * height;
            riseTime = FallTime(apexUnits);
        }
        else if (rise < 0.0f)
        {
            if (height >= 0.0f)
            {
                apexUnits = kUnitsPerVoxel * height;
                riseTime = FallTime(apexUnits);
            }
        }
        else if (height < kLevelMinimumArc)
        {
            apexUnits = kLevelMinimumApexUnits;
            riseTime = std::sqrt(kLevelMinimumRiseTime);
        }
        else
        {
            apexUnits = kUnitsPerVoxel * height;
            riseTime = FallTime(apexUnits);
        }
        // The fall runs from the apex to the landing: with a height of 3 and a landing 1 voxel
        // lower it covers 4 voxels.
        const float fallTime = FallTime(apexUnits - riseUnits);
        const float dx = landing.x - launch.x;
        const float dy = landing.y - launch.y;
        // The speed is the straight distance between the faces over the flight time, not the speed
        // along the curve. GetTrajectoryApex relies on this to get the time back.
        const float distance = std::sqrt(dx * dx + dy * dy + rise * rise);
        speed = kUnitsPerVoxel * distance / (riseTime + fallTime);
    }
    // A height that is no number must not reach the map or the drawing.
    return std::isfinite(speed) ? speed : 0.0f;
}

void CItemCatapult::UpdateLaunchSpeed(const float* newHeight)
{
    if (!m_pTarget)
        return;
    const QVector3D launch = GetLaunchFaceCenter();
    const QVector3D landing = GetTargetFaceCenter();
    // With both on the same face there is no flight, so the arc height and the stored speed stay
    // as they were, even when a new height was given.
    if (!DiffersOnSomeAxis(launch, landing, kHeightTolerance))
        return;
    float height = newHeight ? *newHeight : m_flArcHeight;
    if (!std::isfinite(height))
        height = m_flArcHeight;

    const float rise = landing.z - launch.z;
    if (IsVerticallyAligned())
    {
        if (m_UpVector.z == 1)
        {
            height = std::max(0.0f, height);
            m_flArcHeight = height;
        }
        else
        {
            const float drop = launch.z - landing.z;
            height = std::max(0.0f, height - drop);
            m_flArcHeight = drop + height;
        }
    }
    else
    {
        // Keeps the height flyable: at least the rise to a higher landing, 0 for a lower one, 0.5
        // for a level one. A height of 1 with the landing 2 voxels up is stored as 2.
        if (rise > 0.0f)
            height = std::max(rise, height);
        else if (rise < 0.0f)
            height = std::max(0.0f, height);
        else
            height = std::max(kLevelMinimumArc, height);
        m_flArcHeight = height;
    }

    CUtlText speed;
    AppendKMXFloat(speed, ComputeLaunchSpeed(height, false));
    SetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED, speed, true);
}

QVector3D CItemCatapult::GetTrajectoryApex() const
{
    const QVector3D launch = GetLaunchFaceCenter();
    if (!m_pTarget)
        return launch;
    if (IsTargetOnFacingRay())
        return launch + ToQVector3D(m_UpVector) * m_flArcHeight;
    const QVector3D landing = GetTargetFaceCenter();
    if (!DiffersOnSomeAxis(launch, landing, kHeightTolerance))
        return launch;
    // A speed of 0 (no flight yet) or a foreign text would put the apex at
    // infinity or make it no number.
    const float speed = GetStoredLaunchSpeed();
    if (speed <= 0.0f)
        return launch;

    // The point returned is the flight at half its time, which is halfway across, just where
    // ArcHeightForPoint takes the dragged point to be.
    const QVector3D travel = (landing - launch) * kUnitsPerVoxel;
    const float flightTime = std::sqrt(travel.x * travel.x + travel.y * travel.y + travel.z * travel.z) / speed;
    const float half = 0.5f * flightTime;
    const float x = kUnitsPerVoxel * launch.x + travel.x / flightTime * half;
    const float y = kUnitsPerVoxel * launch.y + travel.y / flightTime * half;
    // A starting vertical speed of 300 * T + dz / T brings the flight to the landing's height
    // after T. For a level flight of 2 seconds it is 600, and after 1 second the height is 600 -
    // 300 = 300 units.
    const float z = kUnitsPerVoxel * launch.z + (kHalfGravity * flightTime + travel.z / flightTime) * half -
                    kHalfGravity * half * half;
    return QVector3D(x, y, z) * (1.0f / kUnitsPerVoxel);
}

float CItemCatapult::ArcHeightForPoint(const QVector3D& point) const
{
    if (!m_pTarget)
        return 0.0f;
    const QVector3D launch = GetLaunchFaceCenter();
    // The sign makes a pull away from the face positive: for a ceiling catapult a point 2 voxels
    // below gives 2. A wall catapult gives 0.
    if (IsVerticallyAligned())
        return float(m_UpVector.z) * (point.z - launch.z);

    // The parabola y = a x^2 + b x through the launch (0, 0), the dragged
    // point halfway across and the landing (f, e); its top is the arc height.
    const QVector3D landing = GetTargetFaceCenter();
    const float dx = landing.x - launch.x;
    const float dy = landing.y - launch.y;
    const float across = std::sqrt(dx * dx + dy * dy);
    // Straight above or below there is no parabola to fit.
    if (across <= kHeightTolerance)
        return m_flArcHeight;
    const float dragged = point.z - launch.z;
    const float end = landing.z - launch.z;
    // Solves y(f / 2) = dragged and y(f) = e for a and b. With f = 4, dragged = 3 and e = 0, b is
    // 3 and a is -0.75, so the top lies at 2 and the arc height is 3.
    const float b = (4.0f * dragged - end) / across;
    const float a = (2.0f * end - 4.0f * dragged) / (across * across);
    // A straight line has no top.
    if (a == 0.0f)
        return m_flArcHeight;
    // A parabola still rising at the landing has its top beyond it; the clamp then gives the
    // landing's own height.
    const float top = std::clamp(-b / (2.0f * a), 0.0f, across);
    return a * top * top + b * top;
}

// ---- CAdjustCatapultHeight ------------------------------------------------------------------

bool CAdjustCatapultHeight::HasEffect() const
{
    const float difference = m_flNewHeight - m_flOldHeight;
    return difference > kHeightTolerance || difference < -kHeightTolerance;
}

void CAdjustCatapultHeight::Apply(float height) const
{
    // Does nothing when the handle yields no item. The speed is recomputed for the target's place
    // at that moment, so undo and redo depend on the target's moves being replayed in order.
    if (CEditorItemBase* catapult = m_Catapult.Get())
        static_cast<CItemCatapult*>(catapult)->UpdateLaunchSpeed(&height);
}
