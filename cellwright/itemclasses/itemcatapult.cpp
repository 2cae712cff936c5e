#include "cellwright/itemclasses/itemcatapult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "math/trig.h"

namespace {

// Heights and positions closer than this count as unchanged.
constexpr float kHeightTolerance = 0.01f;
// Launch arcs fall at 600 map units per second squared; the flight formulas
// use it and its half.
constexpr float kGravity = 600.0f;
constexpr float kHalfGravity = 300.0f;
// The player lands this much lower than the target's face, in voxels.
constexpr float kPlayerLandingDrop = 0.25f;
// A level launch flies at least half a voxel high; below that the flight
// rises 64 units, which takes sqrt(2 * 64 / 600) seconds.
constexpr float kLevelMinimumArc = 0.5f;
constexpr float kLevelMinimumApexUnits = 64.0f;
constexpr float kLevelMinimumRiseTime = 0.21333334f;
constexpr float kUnitsPerVoxel = float(kVoxelUnits);

// The turn towards the launch: a side more than 135 degrees off the
// right-hand side, less than 45 degrees off it, or straight ahead.
constexpr float kTurnAwayAngle = 135.0f;
constexpr float kTurnTowardAngle = 45.0f;

// The predicted flight: the shortest flight the drawing times
// (a voxel, in map units) and its colours.
constexpr float kShortestDrawnFlight = float(kVoxelUnits);
constexpr ColorRGBA kTrajectoryColour = {255, 255, 255, 75};
constexpr uint8_t kTrajectorySelectedGhostAlpha = 100;
constexpr uint8_t kTrajectorySelectedAlpha = 255;

// The launch triggers' brush: 16 units along the catapult's forward axis,
// 48 across it and 8 along its normal.
constexpr IntVector3D kTriggerSize(16, 48, 8);
// How far in front of the catapult's face the assist and the main trigger
// stand, in map units; a straight-up launch needs an arc of at least the
// assist's height to get one.
constexpr int kAssistTriggerLift = 56;
constexpr int kLaunchTriggerLift = 4;
const char* const kTriggerSpawnFlags = "4105";
// A launch name holding this is an assist trigger's.
const char* const kAssistNameMark = "Trigger";

// A trigger's connections block with these output lines.
void AppendConnectionsBlock(CUtlText& out, const CUtlText* lines, int count)
{
    AppendKMXLine(out, 1, "connections");
    AppendKMXLine(out, 1, "{");
    for (int i = 0; i < count; ++i)
        AppendKMXLine(out, 2, lines[i].Text());
    AppendKMXLine(out, 1, "}");
}

// The point that far in front of the face centre, in map units, rounded.
IntVector3D TriggerOrigin(const QVector3D& faceCenter, const IntVector3D& up, int lift)
{
    return RoundToIntVector3D(faceCenter * float(kVoxelUnits) + ToQVector3D(up) * float(lift));
}

int ViewPassBits()
{
    const IEditorViewServices* view = GetEditorViewServices();
    return view ? view->GetRenderPassBits() : 0;
}

bool IsUsableSpeed(float speed) { return std::isfinite(speed) && speed > 0.0f; }

// The time to rise (or fall) that many map units under launch gravity.
float FallTime(float units) { return std::sqrt(2.0f * units / kGravity); }

// Any item at the far end of the pair's link is taken as the target, so the
// texts about an item of another class are never logged.
const ItemPairTexts_t kPairTexts = {kCatapultTargetItemType, "Catapult cannot create its target", "", ""};

// The arc height and the launch speed as one change: the speed is worked out
// from where the pair stood when it was recorded, so undo and redo give both
// back as they were rather than work them out again for wherever the history
// has put the items so far.
class CSetCatapultLaunch : public IEditorAction
{
public:
    CSetCatapultLaunch(CItemCatapult* catapult, float newHeight, const CUtlText& newSpeed)
        : m_Catapult(catapult),
          m_flOldHeight(catapult->GetArcHeight()),
          m_flNewHeight(newHeight),
          m_OldSpeed(catapult->GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED)),
          m_NewSpeed(newSpeed)
    {
    }

    void Do() override { Apply(m_flNewHeight, m_NewSpeed); }
    void Undo() override { Apply(m_flOldHeight, m_OldSpeed); }
    CUtlText GetName() const override { return "CSetCatapultLaunch"; }
    bool HasEffect() const override { return m_flOldHeight != m_flNewHeight || !m_OldSpeed.IsEqual(m_NewSpeed); }
    void OnDiscard() override {}

private:
    void Apply(float height, const CUtlText& speed) const
    {
        if (CEditorItemBase* item = m_Catapult.Get())
        {
            static_cast<CItemCatapult*>(item)->SetArcHeight(height);
            item->SetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED, speed, true);
        }
    }

    CItemHandle m_Catapult;  // always a catapult
    float m_flOldHeight;
    float m_flNewHeight;
    CUtlText m_OldSpeed;
    CUtlText m_NewSpeed;
};

}  // namespace

template class CItemPairEnd<CEditorItemBase, CEditorItemBase>;
template class CItemPairSender<CEditorItemBase, CEditorItemBase>;
template class CItemCatapultPairEnd<CItemPairSender<CEditorItemBase, CEditorItemBase>>;

CItemCatapult::CItemCatapult() : CItemCatapultEnd(CONNECTION_CATAPULT_TARGET, kPairTexts) {}

// ---- The pair ----------------------------------------------------------------------------------

CEditorItemBase* CItemCatapult::AddLinkedTarget()
{
    CEditorItemBase* target = CreatePartner(m_VoxelPosition, IntVector3D());
    if (target)
        RecordPartnerAdded(target, CreateLinkTo(target));
    return target;
}

void CItemCatapult::CreateTarget()
{
    if (GetTarget())
        return;
    CEditorItemBase* target = AddLinkedTarget();
    if (!target)
        return;
    if (m_UpVector.z == -1)
    {
        // Only a target straight below can be reached from a ceiling.
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(kVerticalAlignmentOn));
    }
    else
    {
        g_EditorItemFactory.SelectItem(target);
        g_InteractionState = INTERACTION_COPY_DRAG;
    }
    RecordEditorAction(new CAdjustCatapultHeight(this, m_flDragStartArcHeight, m_flArcHeight));
}

void CItemCatapult::MakeMissingPartners()
{
    if (GetTarget() || !AddLinkedTarget())
        return;
    // Where a drop that leaves the target in place puts it; a launch the
    // file held that still holds is recorded as no change.
    AlignTargetWithFacing();
}

void CItemCatapult::AlignTargetWithFacing()
{
    if (!GetTarget())
        return;
    PutPartnerOnFacingRay();
    // The move tells the target nothing, so the launch is brought up to date here.
    UpdateLaunchSpeed(nullptr);
}

void CItemCatapult::FollowAlignment()
{
    const CUtlText value = GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT);
    PassPropertyToPartner(ITEM_PROPERTY_VERTICAL_ALIGNMENT, value, false);
    // An undo or redo replays the realignment and the launch it recorded.
    if (!GetTarget() || EditorActions().IsBusy())
        return;
    if (IsVerticallyAligned())
        AlignTargetWithFacing();
    else
        UpdateLaunchSpeed(nullptr);
}

void CItemCatapult::OnPartnerLinked()
{
    PassPropertyToPartner(ITEM_PROPERTY_VERTICAL_ALIGNMENT, GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT), false);
}

void CItemCatapult::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    if (!GetTarget())
        CreateTarget();
    if (!GetTarget())
        return;
    const IntVector3D& targetUp = GetTarget()->GetUpVector();
    bool vertical = false;
    if (m_UpVector.z == 0)
        vertical = false;
    else if (g_InteractionState != INTERACTION_COPY_DRAG && targetUp.z == m_UpVector.z &&
             GetTarget()->GetVoxelPosition() == m_VoxelPosition)
        vertical = true;
    else
        vertical = IsTargetOnFacingRay();
    // Recorded, so that undoing the drop also restores the alignment.
    g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_VERTICAL_ALIGNMENT,
                                        CUtlText(vertical ? kVerticalAlignmentOn : kVerticalAlignmentOff));
    RecordEditorAction(new CAdjustCatapultHeight(this, m_flDragStartArcHeight, m_flArcHeight));
}

void CItemCatapult::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    // An undo or redo replays the target's own recorded moves.
    if (IsVerticallyAligned() && !EditorActions().IsBusy())
        AlignTargetWithFacing();
}

void CItemCatapult::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    CaptureDragStartArcHeight();
}

void CItemCatapult::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                            const QVector3D&, const IntVector3D&)
{
    if (!GetTarget())
        return;
    // An undo or redo replays the target's own recorded moves.
    if (m_UpVector.z != 0 && IsVerticallyAligned() && !EditorActions().IsBusy())
        AlignTargetWithFacing();
    UpdateLaunchSpeed(nullptr);
}

void CItemCatapult::OnPropertyChanged(int property, const CUtlText&, const CUtlText&)
{
    if (property == ITEM_PROPERTY_VERTICAL_ALIGNMENT)
        FollowAlignment();
}

void CItemCatapult::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    if (const auto* catapult = dynamic_cast<const CItemCatapult*>(source))
        SetArcHeight(catapult->m_flArcHeight);
    CreateTarget();
    if (!GetTarget())
        return;
    if (IsVerticallyAligned())
    {
        AlignTargetWithFacing();
        return;
    }
    PlacePartnerHere();
}

// ---- Errors and facing -------------------------------------------------------------------------

void CItemCatapult::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    if (!GetTarget())
        return;
    // From a ceiling the target must stand straight below, facing up.
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, m_UpVector.z == -1 && !IsTargetOnFacingRay());
    if (m_UpVector.z == 0 && GetTarget()->GetUpVector() == m_UpVector)
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
}

void CItemCatapult::RefreshErrorState()
{
    CEditorItemBase::RefreshErrorState();
    // An undo or redo puts the catapult back as that point of the history
    // had it; turning it again from there would be a step nobody took.
    if (!GetTarget() || EditorActions().IsBusy())
        return;
    const IntVector3D& targetVoxel = GetTarget()->GetVoxelPosition();
    const IntVector3D inPlane =
        targetVoxel - m_UpVector * targetVoxel.Dot(m_UpVector) + m_UpVector * m_VoxelPosition.Dot(m_UpVector);
    if (inPlane == m_VoxelPosition)
        return;
    QVector3D toward = ToQVector3D(inPlane - m_VoxelPosition);
    NormalizeVec3(toward);
    const QVector3D forward = ToQVector3D(m_ForwardVector);
    const QVector3D right = ToQVector3D(GetRightVector());
    const float angle = std::acos(std::clamp(Vec3Dot(right, toward), -1.0f, 1.0f)) * kRadiansToDegrees;
    // The catapult turns its back to the launch along the nearest axis: a
    // quarter turn when the launch lies mostly to a side, else a half turn
    // when it lies ahead.
    int turn = 0;
    if (angle > kTurnAwayAngle)
        turn = 90;
    else if (angle < kTurnTowardAngle)
        turn = -90;
    else if (Vec3Dot(forward, toward) > 0.0f)
        turn = 180;
    if (turn == 0)
        return;
    CMoveObject* move = new CMoveObject(this, true);
    RotateAboutUp(turn);
    move->CaptureEnd();
    RecordEditorAction(move);
}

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
    m_flArcHeight = kDefaultCatapultArcHeight;
    SetArcHeight(node->ReadFloat("CatapultHeight", kDefaultCatapultArcHeight));
}

// ---- Geometry ----------------------------------------------------------------------------------

QVector3D CItemCatapult::GetLaunchFaceCenter() const { return VoxelFaceCenter(m_VoxelPosition, m_UpVector); }

QVector3D CItemCatapult::GetTargetFaceCenter() const
{
    return VoxelFaceCenter(GetTarget()->GetVoxelPosition(), GetTarget()->GetUpVector());
}

bool CItemCatapult::IsTargetOnFacingRay() const
{
    return IsOnItemFacingRay(m_VoxelPosition, m_UpVector, GetTarget());
}

float CItemCatapult::GetStoredLaunchSpeed() const
{
    const float speed = V_ParseFloat(GetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED).Text());
    return IsUsableSpeed(speed) ? speed : 0.0f;
}

// ---- The launch --------------------------------------------------------------------------------

float CItemCatapult::ComputeLaunchSpeed(float height, bool forPlayer) const
{
    if (!GetTarget())
        return 0.0f;
    const QVector3D launch = GetLaunchFaceCenter();
    const QVector3D landing = GetTargetFaceCenter();
    const float landingZ = forPlayer ? landing.z - kPlayerLandingDrop : landing.z;

    float speed = 0.0f;
    if (IsVerticallyAligned())
    {
        const float rise = m_UpVector.z == 1 ? kUnitsPerVoxel * height
                                             : kUnitsPerVoxel * (height - (launch.z - landingZ));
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
        const float fallTime = FallTime(apexUnits - riseUnits);
        const float dx = landing.x - launch.x;
        const float dy = landing.y - launch.y;
        const float distance = std::sqrt(dx * dx + dy * dy + rise * rise);
        speed = kUnitsPerVoxel * distance / (riseTime + fallTime);
    }
    // A height that is no number must not reach the map or the drawing.
    return std::isfinite(speed) ? speed : 0.0f;
}

bool CItemCatapult::WorkOutLaunch(const float* newHeight, float& height, CUtlText& speed) const
{
    if (!GetTarget())
        return false;
    const QVector3D launch = GetLaunchFaceCenter();
    const QVector3D landing = GetTargetFaceCenter();
    if (!DiffersOnSomeAxis(launch, landing, kHeightTolerance))
        return false;
    height = newHeight && std::isfinite(*newHeight) ? *newHeight : m_flArcHeight;

    const float rise = landing.z - launch.z;
    if (IsVerticallyAligned())
    {
        if (m_UpVector.z == 1)
        {
            height = std::max(0.0f, height);
        }
        else
        {
            const float drop = launch.z - landing.z;
            height = drop + std::max(0.0f, height - drop);
        }
    }
    else if (rise > 0.0f)
    {
        height = std::max(rise, height);
    }
    else if (rise < 0.0f)
    {
        height = std::max(0.0f, height);
    }
    else
    {
        height = std::max(kLevelMinimumArc, height);
    }

    // The speed follows the kept arc height, as the launch triggers' does: the
    // clamped rise above the floor would have the drop taken off a second time.
    speed = KMXFloatText(ComputeLaunchSpeed(height, false));
    return true;
}

void CItemCatapult::UpdateLaunchSpeed(const float* newHeight)
{
    if (EditorActions().IsBusy())
    {
        if (newHeight)
            ApplyArcHeight(*newHeight);
        return;
    }
    float height = m_flArcHeight;
    CUtlText speed;
    if (WorkOutLaunch(newHeight, height, speed))
        RecordEditorAction(new CSetCatapultLaunch(this, height, speed));
}

void CItemCatapult::ApplyArcHeight(float height)
{
    float kept = m_flArcHeight;
    CUtlText speed;
    if (!WorkOutLaunch(&height, kept, speed))
        return;
    // A replayed height was valid where it was recorded: the items may not
    // stand there yet, as the history restores them one step at a time.
    if (EditorActions().IsBusy() && std::isfinite(height))
    {
        kept = height;
        speed = KMXFloatText(ComputeLaunchSpeed(kept, false));
    }
    m_flArcHeight = kept;
    SetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED, speed, true);
}

QVector3D CItemCatapult::GetTrajectoryApex() const
{
    const QVector3D launch = GetLaunchFaceCenter();
    if (!GetTarget())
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

    const QVector3D travel = (landing - launch) * kUnitsPerVoxel;
    const float flightTime = std::sqrt(travel.x * travel.x + travel.y * travel.y + travel.z * travel.z) / speed;
    const float half = 0.5f * flightTime;
    const float x = kUnitsPerVoxel * launch.x + travel.x / flightTime * half;
    const float y = kUnitsPerVoxel * launch.y + travel.y / flightTime * half;
    const float z = kUnitsPerVoxel * launch.z + (kHalfGravity * flightTime + travel.z / flightTime) * half -
                    kHalfGravity * half * half;
    return QVector3D(x, y, z) * (1.0f / kUnitsPerVoxel);
}

float CItemCatapult::ArcHeightForPoint(const QVector3D& point) const
{
    if (!GetTarget())
        return 0.0f;
    const QVector3D launch = GetLaunchFaceCenter();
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
    const float b = (4.0f * dragged - end) / across;
    const float a = (2.0f * end - 4.0f * dragged) / (across * across);
    // A straight line has no top.
    if (a == 0.0f)
        return m_flArcHeight;
    const float top = std::clamp(-b / (2.0f * a), 0.0f, across);
    return a * top * top + b * top;
}

// ---- Drawing -----------------------------------------------------------------------------------

void CItemCatapult::DrawSecondPass()
{
    if (ViewPassBits() & PASS_BIT_NORMAL)
        DrawTrajectory();
}

void CItemCatapult::DrawThirdPass()
{
    if (ViewPassBits() & PASS_BIT_NORMAL)
        DrawTrajectory();
}

void CItemCatapult::DrawTrajectory()
{
    if (!GetTarget())
        return;
    if (GetTarget()->GetVoxelPosition() == m_VoxelPosition && GetTarget()->GetUpVector() == m_UpVector)
        return;
    const bool selected =
        m_nSelectionState == kItemSelected || GetTarget()->GetSelectionState() == kItemSelected;
    const bool ghost = (ViewPassBits() & PASS_BIT_GHOST) != 0;
    if (ghost && !selected)
        return;
    if (HasErrorFlag(ITEM_ERROR_NOT_ALIGNED))
    {
        DrawLineBetweenItems(this, GetTarget(), g_ItemColorError);
        return;
    }
    if (IsTargetOnFacingRay())
    {
        DrawItemGuideLine(this, GetTrajectoryApex());
        return;
    }
    // Without a flight (a speed of 0) there is no arc to draw.
    const float speed = GetStoredLaunchSpeed();
    if (speed <= 0.0f)
        return;
    const QVector3D launch = GetLaunchFaceCenter();
    const QVector3D travel = (GetTargetFaceCenter() - launch) * kUnitsPerVoxel;
    const float length = std::sqrt(travel.x * travel.x + travel.y * travel.y + travel.z * travel.z);
    const float flightTime = std::max(kShortestDrawnFlight, length) / speed;
    const QVector3D velocity =
        QVector3D(travel.x / flightTime, travel.y / flightTime, kHalfGravity * flightTime + travel.z / flightTime) *
        (1.0f / kUnitsPerVoxel);
    ColorRGBA colour = kTrajectoryColour;
    if (selected)
        colour.a = ghost ? kTrajectorySelectedGhostAlpha : kTrajectorySelectedAlpha;
    DrawTrajectoryArc(kTrajectoryArcSegments, launch, velocity, flightTime, colour);
}

// ---- Map export ----------------------------------------------------------------------------------

CUtlText CItemCatapult::GetInstanceName() const { return KMXEntityName(m_pDefinition->targetName, m_nID); }

void CItemCatapult::ExportTriggerBrush(const IntVector3D& origin, CExportCounts* counts, CUtlText* out) const
{
    // The brush writer lays size.x across its up axis and size.y along it:
    // handed the forward axis as up, it gets the extents swapped.
    CExportSolid brush(out);
    BuildTriggerSolid(origin, m_UpVector, m_ForwardVector, IntVector3D(kTriggerSize.y, kTriggerSize.x, kTriggerSize.z),
                      brush);
    brush.Export(*counts, out);
}

void CItemCatapult::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    // A catapult still waiting for its first drop has nowhere to launch to.
    if (!GetTarget())
        return;
    const CUtlText name = GetInstanceName();
    WriteKMXFuncInstanceHeader(this, 0, m_pDefinition->targetName, m_nID, counts, output);
    if (output)
    {
        AppendKMXItemOriginKeyValue(*output, this);
        AppendKMXItemAnglesKeyValue(*output, this);
        AppendKMXItemReplaceKeyValues(*output, this);
        output->AppendText(KMXEntityEditorFooter());
    }

    const bool vertical = IsVerticallyAligned();
    const bool onFloor = m_UpVector.z == 1;
    const CUtlText assistName = name + "-helperTrigger";
    CUtlText launchName;
    if (vertical && kUnitsPerVoxel * m_flArcHeight >= float(kAssistTriggerLift) && onFloor)
    {
        ExportAssistTrigger(assistName, CUtlText(), counts, output);
        launchName = assistName;
    }
    else
    {
        const CUtlText markerName = name + "-target";
        WriteKMXEntityHeader("info_target", markerName.Text(), counts, output);
        if (output)
        {
            const QVector3D landing = vertical && onFloor
                                          ? GetLaunchFaceCenter() + ToQVector3D(m_UpVector) * m_flArcHeight
                                          : GetTargetFaceCenter();
            AppendKMXFloatVectorKeyValue(*output, "origin", landing * kUnitsPerVoxel, 1);
            output->AppendText(KMXEntityEditorFooter());
        }
        launchName = markerName;
        if (m_UpVector.z == -1)
        {
            ExportAssistTrigger(assistName, markerName, counts, output);
            launchName = assistName;
        }
    }
    ExportLaunchTrigger(name + "-trigger", launchName, counts, output);
}

void CItemCatapult::ExportAssistTrigger(const CUtlText& name, const CUtlText& launchTarget, CExportCounts* counts,
                                        CUtlText* out) const
{
    const IntVector3D origin = TriggerOrigin(GetLaunchFaceCenter(), m_UpVector, kAssistTriggerLift);
    WriteKMXEntityHeader("trigger_catapult", name.Text(), counts, out);
    if (out)
    {
        const bool aimed = launchTarget.CharCount() > 0;
        AppendKMXKeyValue(*out, 1, "spawnflags", kTriggerSpawnFlags);
        AppendKMXKeyValue(*out, 1, "StartDisabled", "1");
        AppendKMXKeyValue(*out, 1, "Visible", "0");
        AppendKMXKeyValue(*out, 1, "useExactVelocity", aimed ? "1" : "0");
        if (aimed)
        {
            AppendKMXKeyValue(*out, 1, "launchTarget", launchTarget.Text());
            AppendKMXKeyValue(*out, 1, "AirCtrlSupressionTime", "0");
        }
        else
        {
            // Straight out of the face: the normal is the launch's forward axis.
            IntVector3D angles;
            IntAxesToAngles(m_UpVector, m_ForwardVector, angles);
            CUtlText direction;
            direction.AssignFormatted("%d %d %d", angles.x, angles.y, angles.z);
            AppendKMXKeyValue(*out, 1, "launchDirection", direction.Text());
        }
        AppendKMXKeyValue(*out, 1, "physicsSpeed", KMXFloatText(ComputeLaunchSpeed(m_flArcHeight, false)).Text());
        AppendKMXKeyValue(*out, 1, "playerSpeed", KMXFloatText(ComputeLaunchSpeed(m_flArcHeight, true)).Text());
        AppendKMXIntVectorKeyValue(*out, "origin", origin, 1);
        // It fires once per launch, then waits for the main trigger.
        const CUtlText lines[] = {FormatConnectionKeyValue(CUtlText("OnCatapulted"), name, CUtlText("Disable"))};
        AppendConnectionsBlock(*out, lines, 1);
    }
    ExportTriggerBrush(origin, counts, out);
    if (out)
        AppendKMXLine(*out, 0, "}");
}

void CItemCatapult::ExportLaunchTrigger(const CUtlText& name, const CUtlText& launchTarget, CExportCounts* counts,
                                        CUtlText* out) const
{
    const bool viaAssist = strstr(launchTarget.Text(), kAssistNameMark) != nullptr;
    const IntVector3D origin = TriggerOrigin(GetLaunchFaceCenter(), m_UpVector, kLaunchTriggerLift);
    WriteKMXEntityHeader("trigger_catapult", name.Text(), counts, out);
    if (out)
    {
        AppendKMXKeyValue(*out, 1, "spawnflags", kTriggerSpawnFlags);
        AppendKMXKeyValue(*out, 1, "StartDisabled", "0");
        AppendKMXKeyValue(*out, 1, "Visible", "0");
        AppendKMXKeyValue(*out, 1, "launchTarget", launchTarget.Text());
        AppendKMXKeyValue(*out, 1, "physicsSpeed", KMXFloatText(ComputeLaunchSpeed(m_flArcHeight, false)).Text());
        AppendKMXKeyValue(*out, 1, "playerSpeed", KMXFloatText(ComputeLaunchSpeed(m_flArcHeight, true)).Text());
        if (!viaAssist)
            AppendKMXKeyValue(*out, 1, "AirCtrlSupressionTime", "0");
        AppendKMXIntVectorKeyValue(*out, "origin", origin, 1);
        const CUtlText instance = GetInstanceName();
        const CUtlText onCatapulted("OnCatapulted");
        if (viaAssist)
        {
            const CUtlText lines[] = {
                FormatConnectionKeyValue(onCatapulted, instance, CUtlText("instance:animate_straightup_relay;Trigger")),
                FormatConnectionKeyValue(onCatapulted, launchTarget, CUtlText("Enable")),
            };
            AppendConnectionsBlock(*out, lines, 2);
        }
        else
        {
            const CUtlText lines[] = {
                FormatConnectionKeyValue(onCatapulted, instance, CUtlText("instance:animate_angled_relay;Trigger")),
            };
            AppendConnectionsBlock(*out, lines, 1);
        }
    }
    ExportTriggerBrush(origin, counts, out);
    if (out)
        AppendKMXLine(*out, 0, "}");
}

// ---- CAdjustCatapultHeight ------------------------------------------------------------------

bool CAdjustCatapultHeight::HasEffect() const
{
    const float difference = m_flNewHeight - m_flOldHeight;
    return difference > kHeightTolerance || difference < -kHeightTolerance;
}

void CAdjustCatapultHeight::Apply(float height) const
{
    if (CEditorItemBase* catapult = m_Catapult.Get())
        static_cast<CItemCatapult*>(catapult)->ApplyArcHeight(height);
}
