// Standing an item on a surface, turning it, and its movement handle.
#include <math.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "keel/platform.h"
#include "math/matrix4x4.h"
#include "math/trig.h"

namespace {

// The editor sound a pseudo-handle plays when it is dragged to a new place.
constexpr int kSoundPseudoHandleChanged = 16;
// 36-direction handles count steps of this many degrees; 5-position
// handles have their centre at kHandlePositionFiveCentre.
constexpr int kDegreesPerFineHandleStep = 5;
// In-between positions of the 8- and 6-position handles sit 4 steps past a
// main direction and turn 40 degrees less.
constexpr int kInBetweenStep = 4;
// Both factors multiply the forward vector, so the minus sign sets the item back from the centre:
// facing (1, 0, 0), a main direction gives (-0.375, 0, 0).
constexpr float kBackOffsetMainDirection = -0.375f;
constexpr float kBackOffsetInBetween = -0.125f;

const IntVector3D kWorldUp(0, 0, 1);

// The centre and offset variants a 5-position handle switches between.
struct CentreOffsetPair
{
    const char* centre;
    const char* offset;
};
// SetCentreOrOffsetPosition compares type names exactly with these rows. A type without a row
// keeps its type when the handle moves.
const CentreOffsetPair kCentreOffsetPairs[] = {
    {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_OFFSET"},
    {"ITEM_LASER_CATCHER_CENTER", "ITEM_LASER_CATCHER_OFFSET"},
    {"ITEM_LASER_RELAY_CENTER", "ITEM_LASER_RELAY_OFFSET"},
};

Matrix4x4 RotationAbout(const IntVector3D& axis, float degrees)
{
    Matrix4x4 rotation;
    Matrix4x4FromAxisAngle(rotation, ToQVector3D(axis), degrees);
    return rotation;
}

// Rounds the turned vector back to whole numbers, because axes are compared exactly with normals
// elsewhere and a small float error would make them differ.
IntVector3D RotatedAxis(const Matrix4x4& rotation, const IntVector3D& v)
{
    return RoundToIntVector3D(Rotated(rotation, ToQVector3D(v)));
}

QVector3D Scaled(const IntVector3D& v, float k) { return QVector3D(float(v.x) * k, float(v.y) * k, float(v.z) * k); }

// Whole degrees of acos, truncated towards zero.
int AcosDegrees(int cosine) { return int(acosf(float(cosine)) * kRadiansToDegrees); }

}  // namespace

void CEditorItemBase::PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    OrientToSurface(voxel, normal);
}

bool CEditorItemBase::IsOnQuindleableSurface() const
{
    return g_VoxelTestChamber.IsQuindleable(m_VoxelPosition, OrientationFromNormal(m_UpVector));
}

// The normal points away from the surface, so facing up means standing on a floor and facing down
// hanging from a ceiling. Without a definition, any direction but zero is valid.
bool CEditorItemBase::IsValidFacing(const IntVector3D& normal) const
{
    if (normal.IsZero())
        return false;
    const int invalid = m_pDefinition ? m_pDefinition->invalidSurface : 0;
    const bool isFloor = normal == kWorldUp;
    const bool isCeiling = normal == -kWorldUp;
    if ((invalid & INVALID_SURFACE_FLOOR) && isFloor)
        return false;
    if ((invalid & INVALID_SURFACE_CEILING) && isCeiling)
        return false;
    if ((invalid & INVALID_SURFACE_WALL) && !isFloor && !isCeiling)
        return false;
    return true;
}

// Tries the present up first, so an item that can keep its orientation does, then the directions
// in table order. Only solid voxels count as backing here, not goo. Zero means that nothing fits.
IntVector3D CEditorItemBase::FindValidFacing(const IntVector3D& voxel) const
{
    if (IsValidFacing(m_UpVector) && g_VoxelTestChamber.IsSolid(voxel - m_UpVector))
        return m_UpVector;
    for (int orientation = 0; orientation < kOrientationCount; ++orientation)
    {
        const IntVector3D& direction = g_OrientationNormals[orientation];
        if (IsValidFacing(direction) && g_VoxelTestChamber.IsSolid(voxel - direction))
            return direction;
    }
    return IntVector3D();
}

// Turns the item onto the surface and moves it to voxel. The asked normal is only a wish: if it is
// barred or has nothing behind it, FindValidFacing picks another.
void CEditorItemBase::OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    IntVector3D facing = normal;
    // The surface is the voxel behind the item: for voxel (2, 2, 1) and normal (0, 0, 1) that is
    // (2, 2, 0).
    const bool backed = g_VoxelTestChamber.IsSolid(voxel - facing) ||
                        (CanAnchorOnGoo() && g_VoxelTestChamber.IsGoo(voxel - facing));
    if (!IsValidFacing(facing) || !backed)
        facing = FindValidFacing(voxel);
    // No facing at all, or standing where it stands in an invalid position:
    // the item moves without turning.
    const bool turns = !facing.IsZero() && !(facing == m_UpVector && HasErrorFlag(ITEM_ERROR_INVALID_POSITION));
    if (turns)
    {
        const IntVector3D oldUp = m_UpVector;
        // A forward along the new normal would point into the wall: tip it
        // over the edge between the two surfaces first.
        if (m_ForwardVector == facing || m_ForwardVector == -facing)
        {
            // With up (0, 0, 1) and both forward and facing at (1, 0, 0), the axis lies along y
            // and the quarter turn leaves forward vertical, in the plane of the wall. Parallel ups
            // give a zero axis, which describes no turn.
            const IntVector3D axis = oldUp.Cross(facing);
            if (!axis.IsZero())
                TurnForwardAndOffset(RotationAbout(axis, 90.0f));
        }
        // Only a move from floor or ceiling to a wall applies the desired facing; from wall to
        // wall the item keeps its turn. It comes after the tipping because DesiredFacingTurn
        // measures the forward as it now stands.
        if (facing.z == 0 && oldUp.z != 0)
            TurnForwardAndOffset(RotationAbout(facing, float(DesiredFacingTurn(facing))));
        m_UpVector = facing;
    }
    // The angles follow from both axes, so they are worked out once forward and up are final.
    IntAxesToAngles(m_ForwardVector, m_UpVector, m_Angles);
    InvalidateOccupiedVoxels();
    m_VoxelPosition = voxel;
}

// Gives the degrees to turn about the wall normal. All vectors lie along axes, so d is 1 for a
// forward pointing up, 0 for level and -1 for down.
int CEditorItemBase::DesiredFacingTurn(const IntVector3D& wallNormal) const
{
    const int desire = m_pDefinition ? m_pDefinition->desiredFacing : DESIRES_ANYTHING;
    const int d = m_ForwardVector.Dot(kWorldUp);
    const int side = wallNormal.Dot(m_ForwardVector.Cross(kWorldUp));
    if (desire == DESIRES_UP && d != 1)
    {
        // For wall normal (1, 0, 0) and forward (0, 1, 0), d is 0 and side is 1, so the turn is
        // +90. A forward pointing down gives side 0 and -180, where the sign makes no difference.
        const int angle = AcosDegrees(d);
        return side > 0 ? angle : -angle;
    }
    if (desire == DESIRES_DOWN && d != -1)
    {
        const int angle = AcosDegrees(-d);
        return side < 0 ? angle : -angle;
    }
    // A vertical forward needs a quarter turn to become level. One that is level already, or an
    // item without a wish, stays.
    return (d != 0 && desire == DESIRES_HORIZONTAL) ? -90 : 0;
}

// The offset turns along with forward, so an item set back from its centre stays set back the same
// way. Up is left to the caller.
void CEditorItemBase::TurnForwardAndOffset(const Matrix4x4& rotation)
{
    m_ForwardVector = RotatedAxis(rotation, m_ForwardVector);
    m_LocalOffset = Rotated(rotation, m_LocalOffset);
}

// The turn adds to the present forward, so repeating a call turns the item again. The offset is
// not turned; SetBackedOffPosition sets it anew afterwards.
void CEditorItemBase::RotateAboutUp(int degrees)
{
    m_ForwardVector = RotatedAxis(RotationAbout(m_UpVector, -float(degrees)), m_ForwardVector);
    IntAxesToAngles(m_ForwardVector, m_UpVector, m_Angles);
    InvalidateOccupiedVoxels();
}

void CEditorItemBase::ApplyHandlePosition(int index)
{
    SetHandlePosition(index);
    InvalidateOccupiedVoxels();
    // The grid still holds the old voxels. The rebuild is only asked for here, and ServeRequests
    // does it later.
    RequestItemGridRebuild();
}

// Turns or switches the item as its handle type asks and then records the index. A position the
// handle does not have returns early, so m_nHandlePosition keeps its last value.
void CEditorItemBase::SetHandlePosition(int index)
{
    switch (GetHandleType())
    {
    case HANDLE_NONE:
        return;
    case HANDLE_4_DIRECTIONS:
        if (!IsQuarterTurnHandlePosition(index))
            return;
        RotateAboutUp(index * kDegreesPerHandleStep);
        break;
    case HANDLE_36_DIRECTIONS:
        SetFacingFromHandle(index);
        break;
    case HANDLE_8_POSITIONS:
    case HANDLE_6_POSITIONS:
        if (!SetBackedOffPosition(index))
            return;
        break;
    case HANDLE_5_POSITIONS:
        SetCentreOrOffsetPosition(index);
        break;
    default:
        break;
    }
    m_nHandlePosition = index;
}

// Writes only m_Facing and leaves the forward vector alone, so the index counts from a fixed
// direction: 18 is 90 degrees however often it is set.
void CEditorItemBase::SetFacingFromHandle(int index)
{
    const QVector3D up = ToQVector3D(m_UpVector);
    const QVector3D turned =
        Rotated(RotationAbout(m_UpVector, -float(index * kDegreesPerFineHandleStep)), ToQVector3D(m_ForwardVector));
    AxesToAngles(turned, up, m_Facing);
}

bool CEditorItemBase::SetBackedOffPosition(int index)
{
    if (IsQuarterTurnHandlePosition(index))
    {
        // Turn first: the offset below is measured along the new forward.
        RotateAboutUp(index * kDegreesPerHandleStep);
        m_LocalOffset = Scaled(m_ForwardVector, kBackOffsetMainDirection);
        return true;
    }
    if (!IsQuarterTurnHandlePosition(index - kInBetweenStep))
        return false;
    // At 10 degrees a step, index 13 gives 130 - 40 = 90, the same turn as index 9; only the
    // offset tells the two apart.
    RotateAboutUp(index * kDegreesPerHandleStep - kInBetweenStep * kDegreesPerHandleStep);
    // The 6-position handle's in-between positions stand at the centre.
    m_LocalOffset =
        GetHandleType() == HANDLE_6_POSITIONS ? QVector3D() : Scaled(m_ForwardVector, kBackOffsetInBetween);
    return true;
}

void CEditorItemBase::SetCentreOrOffsetPosition(int index)
{
    // The name is held in a local, so the loops compare with the type the item had on entry, even
    // after ChangeItemType.
    const CUtlText type = GetTypeName();
    if (IsQuarterTurnHandlePosition(index))
    {
        for (const CentreOffsetPair& pair : kCentreOffsetPairs)
            if (type.EqualsCString(pair.centre))
                g_EditorItemFactory.ChangeItemType(this, CUtlText(pair.offset));
        // Runs for items already of the offset type and for types without a row too. The centre
        // position below switches the type but does not turn the item.
        RotateAboutUp(index * kDegreesPerHandleStep);
    }
    else if (index == kHandlePositionFiveCentre)
    {
        for (const CentreOffsetPair& pair : kCentreOffsetPairs)
            if (type.EqualsCString(pair.offset))
                g_EditorItemFactory.ChangeItemType(this, CUtlText(pair.centre));
    }
}

void CEditorItemBase::OnDragStart() { m_flDragStartTime = float(Plat_FloatTime()); }

void CEditorItemBase::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                              const QVector3D&, const IntVector3D&)
{
    // Sounds only for a selected pseudo-handle during a drag, and not while the action manager is
    // busy, so moves made in that state stay silent.
    if (IsPseudoHandle() && g_InteractionState == INTERACTION_ITEM_DRAG && m_nSelectionState == kItemSelected &&
        !EditorActions().IsBusy())
        g_EditorItemFactory.PlayEditorSound(kSoundPseudoHandleChanged);
}
